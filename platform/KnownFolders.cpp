/*
 * Finds the user's home, XDG base and documents folders from the environment, the password
 * database and the user-dirs.dirs file. DocumentsFolder builds on the other two, and every result
 * is stripped of trailing slashes.
 */
#include "platform/KnownFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/Files.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one both give empty text, and callers treat both as absent.
  return v ? std::string(v) : std::string();
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs text, expanded; empty if
// absent or not of the form "$HOME/..." or "/...".
std::string DocumentsEntry(const std::string& text, const std::string& home) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    size_t b = line.find_first_not_of(" \t");
    // Only lines whose first non-blank character is not "#" and that begin with the key are looked
    // at. The first usable one wins, and an unusable one lets later lines count.
    if (b == std::string::npos || line[b] == '#') continue;
    const std::string prefix = "XDG_DOCUMENTS_DIR=";
    if (line.compare(b, prefix.size(), prefix) != 0) continue;
    std::string raw = line.substr(b + prefix.size());
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r'))
      raw.pop_back();
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') continue;
    // Shell double-quoted text: a backslash escapes the next character.
    std::string value;
    // For "$HOME/Docs" the copy starts after "$HOME" and gives "/Docs", so the result is home +
    // "/Docs". A bare "$HOME" gives home itself.
    bool homeRef = raw.compare(1, 5, "$HOME") == 0;
    for (size_t i = homeRef ? 6 : 1; i + 1 < raw.size(); ++i) {
      // A backslash just before the closing quote is kept as it is rather than escaping the quote.
      if (raw[i] == '\\' && i + 2 < raw.size()) ++i;
      value += raw[i];
    }
    if (homeRef) {
      if (home.empty() || !(value.empty() || value[0] == '/')) continue;
      return WithoutTrailingSlash(home + value);
    }
    if (!value.empty() && value[0] == '/') return WithoutTrailingSlash(value);
  }
  return {};
}

}  // namespace

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string XdgBaseFolder(const char* name, const std::string& home, const char* fallback) {
  const std::string v = Env(name);
  if (!v.empty() && v[0] == '/') return WithoutTrailingSlash(v);
  if (home.empty()) return {};
  // A home of "/" gives "/.config", not "//.config".
  return (home == "/" ? std::string() : home) + "/" + fallback;
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return WithoutTrailingSlash(home);
  // A buffer too small for the entry makes getpwuid_r fail with ERANGE, which gives empty text.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return WithoutTrailingSlash(found->pw_dir);
  return {};
}

std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  const std::string config = XdgBaseFolder("XDG_CONFIG_HOME", home, ".config");
  std::string text;
  if (!config.empty() && ReadWholeFile(config + "/user-dirs.dirs", text)) {
    std::string dir = DocumentsEntry(text, home);
    if (!dir.empty()) return dir;
  }
  if (home.empty()) return {};
  return (home == "/" ? std::string() : home) + "/Documents";
}
