#include "platform/ExclusiveOpen.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsNumber(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  return true;
}

// The access mode of descriptor `fd` of process `pid`, from its fdinfo; -1 if unknown.
int AccessModeOf(const std::string& pid, const char* fd) {
  std::string info = "/proc/" + pid + "/fdinfo/" + fd;
  FILE* f = std::fopen(info.c_str(), "re");
  if (!f) return -1;
  int mode = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "flags:", 6) == 0) {
      mode = static_cast<int>(std::strtol(line + 6, nullptr, 8) & O_ACCMODE);
      break;
    }
  }
  std::fclose(f);
  return mode;
}

}  // namespace

bool IsOpenForWritingByScan(dev_t dev, ino_t ino) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (!found) {
    dirent* p = readdir(proc);
    if (!p) break;
    if (!IsNumber(p->d_name)) continue;
    const std::string pid = p->d_name;
    const std::string fdDir = "/proc/" + pid + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) continue;  // gone, or not ours to see
    while (dirent* e = readdir(fds)) {
      if (!IsNumber(e->d_name)) continue;
      struct stat st {};
      if (stat((fdDir + "/" + e->d_name).c_str(), &st) != 0) continue;
      if (st.st_dev != dev || st.st_ino != ino) continue;
      int mode = AccessModeOf(pid, e->d_name);
      if (mode == O_WRONLY || mode == O_RDWR) {
        found = true;
        break;
      }
    }
    closedir(fds);
  }
  closedir(proc);
  return found;
}

TExclusiveRead TestExclusiveRead(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return exrMissing;
  // O_NONBLOCK: a write lease held elsewhere makes the open fail at once
  // instead of waiting for the lease to be broken.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? exrMissing : exrBusy;

  // Should a writer open the file in the instant the lease is held, the kernel
  // signals the holder; SIGIO would end the process, SIGURG is ignored.
  fcntl(fd, F_SETSIG, SIGURG);
  TExclusiveRead result;
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
    result = exrFree;
  } else if (errno == EAGAIN || errno == EBUSY) {
    result = exrBusy;
  } else {
    // EACCES (not our file, no CAP_LEASE), EINVAL (no leases on this file
    // system) and the like: look for writers instead.
    struct stat fst {};
    fstat(fd, &fst);
    result = IsOpenForWritingByScan(fst.st_dev, fst.st_ino) ? exrBusy : exrFree;
  }
  close(fd);
  return result;
}
