#pragma once
// Whether the engine runs its sub-processes in its sandbox. It does wherever
// the system allows: an unprivileged user has it (user namespaces and the
// system-call filter). The engine cannot run sandboxed as root, and a caller
// may turn the sandbox off for the program (QTWEBENGINE_DISABLE_SANDBOX set to
// something other than "0", or --no-sandbox among QTWEBENGINE_CHROMIUM_FLAGS);
// then it is off, and the log says why.

#include <sys/types.h>

#include <string>

struct TSandboxChoice {
  bool on = true;
  std::string reason;  // why it is off; empty when on
};

// The choice for a process with effective user `euid` and the values of
// QTWEBENGINE_DISABLE_SANDBOX and QTWEBENGINE_CHROMIUM_FLAGS (nullptr: unset).
TSandboxChoice EngineSandboxChoice(uid_t euid, const char* disableSandbox,
                                   const char* chromiumFlags);
