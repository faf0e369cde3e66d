#pragma once
// Root reads and writes anything, so checks of what another user may do run in
// a forked child that has dropped to that user (nobody by default).

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// The child's exit code: the value of `body`, 64 when the user could not be
// changed, -1 when the child could not run or did not exit.
inline int RunAsUser(const std::function<int()>& body, uid_t uid = 65534, gid_t gid = 65534) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0)
      _exit(64);
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The same in a child that keeps this process's user.
inline int RunInChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(body());
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
