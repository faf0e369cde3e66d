/*
 * Wraps POSIX calls for file tests, folder listing, recursive deletion and atomic replacement of a
 * file's contents. RemoveContentsAt does the deleting for both RemoveTree and EmptyFolderKeeping,
 * walking by descriptor and never following links. WriteFileAtomic uses WriteAll and FolderOf to
 * write a temporary file, flush it, rename it into place and flush the folder.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// Callers stat with AT_SYMLINK_NOFOLLOW, so a link maps to fekLink rather than to its target's
// kind.
TFolderEntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return fekFile;
  if (S_ISDIR(mode)) return fekFolder;
  if (S_ISLNK(mode)) return fekLink;
  return fekOther;
}

// Empties the folder open at `dirFd` (which it closes), except the entry named
// `keep`; true when all went.
bool RemoveContentsAt(int dirFd, const char* keep = nullptr) {
  // On success the DIR owns dirFd and closedir closes it; on failure it is closed here, so the
  // descriptor is released either way.
  DIR* d = fdopendir(dirFd);
  if (!d) {
    close(dirFd);
    return false;
  }
  bool all = true;
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // Only the top level honours `keep`: the recursive call passes none, so a nested entry with
    // the same name is deleted.
    if (keep && std::strcmp(name, keep) == 0) continue;
    struct stat st {};
    if (fstatat(dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      all = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW: should the entry have been swapped for a link since the
      // stat, the open fails instead of walking into the link's target.
      int sub = openat(dirfd(d), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        all = false;
        continue;
      }
      if (!RemoveContentsAt(sub)) all = false;
      // The folder goes only after its contents; if anything stayed inside, rmdir fails and the
      // result turns false.
      if (unlinkat(dirfd(d), name, AT_REMOVEDIR) != 0) all = false;
    } else if (unlinkat(dirfd(d), name, 0) != 0) {
      all = false;
    }
  }
  closedir(d);
  return all;
}

// "a/b" gives "a", "/x" gives "/", and a bare "x" gives ".".
std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t w = write(fd, text.data(), text.size());
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so a file that takes nothing more cannot loop
    // forever.
    if (w <= 0) return false;
    text.remove_prefix(static_cast<size_t>(w));
  }
  return true;
}

bool KeepOwnFileOwnerOnly(int fd) {
  struct stat st {};
  // Tightens only when a group or other bit is set: 0640 becomes 0600, while 0400 is left as it
  // is.
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
         ((st.st_mode & 077) == 0 || fchmod(fd, 0600) == 0);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  auto slash = path.find_last_of('/');
  // The parent's result is ignored; the mkdir below and the final check decide. The recursion
  // stops before a leading slash.
  if (slash != std::string::npos && slash > 0) CreateFolder(path.substr(0, slash));
  if (mkdir(path.c_str(), 0777) == 0) return true;
  // When mkdir fails because the folder appeared meanwhile, this check still reports success.
  return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
  struct stat st {};
  // lstat, so a link to a folder is deleted as a link; only a real folder is refused.
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(path.c_str()) == 0;
}

std::vector<TFolderEntry> ListFolder(const std::string& dir) {
  std::vector<TFolderEntry> result;
  DIR* d = opendir(dir.c_str());
  if (!d) return result;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st {};
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    result.push_back({e->d_name, KindOf(st.st_mode), static_cast<std::uint64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtime)});
  }
  closedir(d);
  return result;
}

bool RemoveTree(const std::string& dir, bool removeSelf) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool all = RemoveContentsAt(fd);
  if (removeSelf && rmdir(dir.c_str()) != 0) all = false;
  return all;
}

bool EmptyFolderKeeping(const std::string& dir, const std::string& keep) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  return RemoveContentsAt(fd, keep.c_str());
}

bool WriteFileAtomic(const std::string& path, const std::string& data, TFileAccess access) {
  std::string target = path;
  struct stat st {};
  bool exists = lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    // The temporary file is created beside the link's final target, so the rename stays within one
    // folder and replaces the target, leaving the link in place.
    if (realpath(path.c_str(), real)) target = real;
    exists = stat(target.c_str(), &st) == 0;
  }
  std::string tmp = target + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  mode_t mode = exists ? (st.st_mode & 07777) : 0644;
  // fchmod sets the mode exactly, without the umask: an existing 0664 with facOwnerOnly becomes
  // 0600, while an existing 0400 stays 0400.
  if (access == facOwnerOnly) mode = exists ? (mode & 0700) : 0600;
  bool ok = fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, data) && fsync(fd) == 0;
  // close runs even after an earlier failure, and its own error counts too.
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  // The rename is durable only once the folder's entry is on disk too.
  int dfd = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

unsigned FileCreationMask() {
  // Linux reports it in /proc; reading it with umask() means setting it, which
  // would race with files other threads create meanwhile.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value is octal: "\t0022" gives 18.
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
  }
  // The fallback sets 022 for a moment; the mutex serialises only this function's own
  // set-and-restore pairs.
  static std::mutex lock;
  std::lock_guard g(lock);
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

bool ReadWholeFile(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  data = ss.str();
  return true;
}
