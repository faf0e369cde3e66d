#pragma once
// A second process that holds a file open until told to let go, for tests of
// the exclusive-open check.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class TWriterProcess {
 public:
  // Forks a child that opens `path` with `flags` and holds it open. Returns once
  // the file is open in the child; false if that failed.
  bool Start(const std::string& path, int flags) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return false;
    FPid = fork();
    if (FPid == 0) {
      // Only async-signal-safe calls in the child.
      close(ready[0]);
      close(release[1]);
      int fd = open(path.c_str(), flags, 0644);
      char ok = fd >= 0 ? 'y' : 'n';
      (void)!write(ready[1], &ok, 1);
      char c;
      (void)!read(release[0], &c, 1);  // returns when the parent closes its end
      if (fd >= 0) close(fd);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    FRelease = release[1];
    char ok = 'n';
    bool started = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
    return FPid > 0 && started;
  }
  // Makes the child close the file and end; returns once it has ended.
  void Stop() {
    if (FRelease >= 0) close(FRelease);
    FRelease = -1;
    if (FPid > 0) waitpid(FPid, nullptr, 0);
    FPid = -1;
  }
  ~TWriterProcess() { Stop(); }

 private:
  pid_t FPid = -1;
  int FRelease = -1;
};
