/*
 * Takes and drops the lock that allows one program per cache folder, empties such a folder around
 * its lock file either at once or through a detached thread, and asks a running program over a
 * Unix stream socket to come forward. A TInstanceLock holds the lock only through its one open
 * descriptor, so Acquire, Release and the destructor all work on that descriptor.
 */
#include "platform/InstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Files.h"

TInstanceLockResult TInstanceLock::Acquire(const std::string& folder) {
  if (FFd >= 0) return ilrAcquired;
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return ilrUnavailable;
  // A folder another user may write is one where the lock file could be
  // swapped under the holder: no lock there.
  struct stat st {};
  if (fstat(dir, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    close(dir);
    return ilrUnavailable;
  }
  // The file is opened relative to the folder descriptor just checked, so it lies in that very
  // folder. O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a special file of that name from
  // stalling the open.
  const int fd =
      openat(dir, InstanceLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  close(dir);
  if (fd < 0) return ilrUnavailable;
  if (!KeepOwnFileOwnerOnly(fd)) {
    close(fd);
    return ilrUnavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved first because close may change it. Only EWOULDBLOCK, meaning another open of
    // the file holds the lock, counts as a running program.
    const int err = errno;
    close(fd);
    return err == EWOULDBLOCK ? ilrHeldElsewhere : ilrUnavailable;
  }
  FFd = fd;
  return ilrAcquired;
}

void TInstanceLock::Release() {
  if (FFd < 0) return;
  close(FFd);  // ends the lock
  FFd = -1;
}

bool EmptyLockedFolder(const std::string& folder) {
  return EmptyFolderKeeping(folder, InstanceLockName);
}

bool EmptyLockedFolderInBackground(const std::string& folder) {
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  // A name of this run's own, made here: never an entry of someone else.
  std::string trash;
  // Up to 100 names are tried, from .emptied-<pid>-0 onward. mkdirat fails on any existing entry,
  // so the folder found was made by this call.
  for (int n = 0; n < 100 && trash.empty(); ++n) {
    const std::string name = ".emptied-" + std::to_string(getpid()) + "-" + std::to_string(n);
    if (mkdirat(dir, name.c_str(), 0700) == 0) trash = name;
  }
  bool moved = !trash.empty();
  if (moved) {
    for (const TFolderEntry& e : ListFolder(folder)) {
      if (e.Name == InstanceLockName || e.Name == trash) continue;
      if (renameat(dir, e.Name.c_str(), dir, (trash + "/" + e.Name).c_str()) != 0) moved = false;
    }
  }
  close(dir);
  // Both a missing trash folder and a failed rename end here. EmptyLockedFolder then deletes the
  // trash folder too, with whatever it already holds.
  if (!moved) {
    // Deleted here then, as before, with what was moved already.
    EmptyLockedFolder(folder);
    return false;
  }
  // The thread gets its own copy of the path, since it outlives this call.
  std::thread([path = folder + "/" + trash] { RemoveTree(path, true); }).detach();
  return true;
}

TShowAnswer AskRunningInstanceToShow(const std::string& socketPath, int timeoutMs) {
  sockaddr_un addr{};
  if (socketPath.empty() || socketPath.size() >= sizeof(addr.sun_path)) return saNoAnswer;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return saNoAnswer;
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
      send(fd, "show\n", 5, MSG_NOSIGNAL) == 5) {
    // Reads until a line end arrives, the time is up or the peer closes. Each poll waits only for
    // what is left of timeoutMs, recounted after an interrupted call.
    while (reply.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      const int ready = poll(&p, 1, int(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char buf[64];
      const ssize_t n = recv(fd, buf, sizeof(buf), 0);
      if (n <= 0) break;
      reply.append(buf, size_t(n));
    }
  }
  close(fd);
  // Only the start of the reply counts: "shown\n" followed by more text still gives saShown, while
  // "shown" without its line end gives saNoAnswer.
  if (reply.rfind("shown\n", 0) == 0) return saShown;
  if (reply.rfind("closing\n", 0) == 0) return saClosing;
  return saNoAnswer;
}
