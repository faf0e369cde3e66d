#pragma once
// The user's folders as the desktop names them.

#include <string>

// The user's home folder ($HOME, else the password database); empty if unknown.
std::string HomeFolder();
// The user's personal documents folder: XDG_DOCUMENTS_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Documents. No
// trailing separator. Empty text when it cannot be determined. The folder is
// not created.
std::string DocumentsFolder();
