#pragma once
// Where the program keeps its files: the settings file Default.ini, the folder
// "Download" (page captures and cloud downloads), the engine's folder "cache"
// and its log "debug.log".
//
// A portable copy keeps them all next to the executable. A copy is portable
// when its user can write the executable's folder and the program was not
// installed there (an installed program has its desktop entry in
// ../share/applications beside its bin folder).
//
// Otherwise each user keeps them in the user's own folders (the XDG base
// directories), in a folder named after the program:
//   Default.ini   $XDG_CONFIG_HOME/Vornex7/   (default ~/.config)
//   Download      $XDG_DATA_HOME/Vornex7/     (default ~/.local/share)
//   cache         $XDG_CACHE_HOME/Vornex7/    (default ~/.cache)
//   debug.log     $XDG_STATE_HOME/Vornex7/    (default ~/.local/state)
// Those program folders are private to their user (mode 0700), and so is a
// portable copy's cache folder; the log is the user's only (0600) in both.

#include <string>
#include <vector>

// The folder named after the program inside each of the user's base folders,
// and the desktop entry an installation puts into share/applications.
inline constexpr char AppFolderName[] = "Vornex7";
inline constexpr char AppDesktopEntry[] = "vornex7.desktop";

// One user's base folders: absolute, without a trailing "/"; empty when unknown.
struct TXdgHomes {
  std::string config, data, cache, state;
};
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_STATE_HOME when set to
// an absolute path, otherwise ~/.config, ~/.local/share, ~/.cache and
// ~/.local/state of the home folder (empty without one).
TXdgHomes XdgHomesFromEnvironment();

struct TAppFolders {
  bool portable = true;
  std::string settingsDir;  // holds Default.ini; ends with "/"
  std::string dataDir;      // holds "Download"; ends with "/"
  std::string cacheHome;    // holds "cache"; ends with "/"
  std::string stateDir;     // holds "debug.log"; ends with "/"

  std::string DownloadDir() const { return dataDir + "Download"; }
  std::string CacheDir() const { return cacheHome + "cache"; }
  std::string LogFile() const { return stateDir + "debug.log"; }
};

// The folders for an executable in `exeDir` (no trailing "/"): all of them
// `exeDir` for a portable copy, otherwise the program's folder in each of
// `homes` (empty text for a home that is unknown).
TAppFolders AppFoldersFor(const std::string& exeDir, bool portable, const TXdgHomes& homes);

// Whether an executable in `exeDir` is a portable copy for this user (above).
bool IsPortableCopy(const std::string& exeDir);

// The folders of this process, decided once from the executable's place and
// the environment.
const TAppFolders& AppFolders();

// Creates `dir`, one of the folders of `f`, with any missing parents. For a
// portable copy the folder is made as any folder is (the copy's folder is the
// user's choice). In the user's own folders the program's folder holding `dir`
// is made private to its user (0700, tightened when looser; it must belong to
// this user) and so is every folder created inside it. The cache folder, which
// holds the running program's lock, is made private in the same way in both.
// True when `dir` exists afterwards (and, where it must be, is private).
bool PrepareAppFolder(const TAppFolders& f, const std::string& dir);
