#pragma once
// The user's folders as the desktop names them.

#include <string>

// The user's home folder ($HOME, else the password database); empty if unknown.
std::string HomeFolder();
// An XDG base folder: $`name` when it holds an absolute path, else `fallback`
// under `home`; empty when neither is known. No trailing separator.
std::string XdgBaseFolder(const char* name, const std::string& home, const char* fallback);
// `path` without trailing separators; "/" stays.
std::string WithoutTrailingSlash(std::string path);
// The user's personal documents folder: XDG_DOCUMENTS_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Documents. No
// trailing separator. Empty text when it cannot be determined. The folder is
// not created.
std::string DocumentsFolder();
