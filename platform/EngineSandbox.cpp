/*
 * Decides whether the engine's sandbox stays on, checking the caller's two opt-outs before the
 * root case, so the reason given names the first cause found.
 */
#include "platform/EngineSandbox.h"

#include <sstream>

TSandboxChoice EngineSandboxChoice(uid_t euid, const char* disableSandbox,
                                   const char* chromiumFlags) {
  // Any non-empty value other than exactly "0" turns it off, so "00" or " 0" count as set.
  if (disableSandbox && *disableSandbox && std::string(disableSandbox) != "0")
    return {false, "QTWEBENGINE_DISABLE_SANDBOX is set by the caller"};
  if (chromiumFlags) {
    std::istringstream words(chromiumFlags);
    // The flags are split on whitespace, so only the whole word "--no-sandbox" matches, not
    // "--no-sandbox=1".
    for (std::string w; words >> w;)
      if (w == "--no-sandbox") return {false, "--no-sandbox is in QTWEBENGINE_CHROMIUM_FLAGS"};
  }
  if (euid == 0) return {false, "the program runs as root, where the engine cannot be sandboxed"};
  return {};
}
