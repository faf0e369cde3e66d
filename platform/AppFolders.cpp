#include "platform/AppFolders.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/KnownFolders.h"

namespace {

// `home`/Vornex7/, or empty text for an unknown home.
std::string ProgramFolderIn(const std::string& home) {
  if (home.empty()) return {};
  return (home == "/" ? std::string() : home) + "/" + AppFolderName + "/";
}

std::string ExecutableFolder() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  std::string path(buf, size_t(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Creates `path` and its missing parents; folders created get `mode` (less
// the umask). True when `path` is a folder afterwards.
bool MakeFolders(const std::string& path, mode_t mode) {
  if (path.empty() || path[0] != '/') return false;
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  return DirectoryExists(path);
}

// The program's own folder: made with mode 0700, or tightened to it when it
// grants anything to others. It must belong to this user.
bool MakePrivateFolder(const std::string& dir) {
  const std::string path = WithoutTrailingSlash(dir);
  if (!MakeFolders(path, 0700)) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), st.st_mode & 0700) != 0) return false;
  return true;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TXdgHomes XdgHomesFromEnvironment() {
  const std::string home = HomeFolder();
  TXdgHomes h;
  h.config = XdgBaseFolder("XDG_CONFIG_HOME", home, ".config");
  h.data = XdgBaseFolder("XDG_DATA_HOME", home, ".local/share");
  h.cache = XdgBaseFolder("XDG_CACHE_HOME", home, ".cache");
  h.state = XdgBaseFolder("XDG_STATE_HOME", home, ".local/state");
  return h;
}

TAppFolders AppFoldersFor(const std::string& exeDir, bool portable, const TXdgHomes& homes) {
  TAppFolders f;
  f.portable = portable;
  if (portable) {
    const std::string dir = (exeDir == "/" ? std::string() : exeDir) + "/";
    f.settingsDir = f.dataDir = f.cacheHome = f.stateDir = dir;
    return f;
  }
  f.settingsDir = ProgramFolderIn(homes.config);
  f.dataDir = ProgramFolderIn(homes.data);
  f.cacheHome = ProgramFolderIn(homes.cache);
  f.stateDir = ProgramFolderIn(homes.state);
  return f;
}

bool IsPortableCopy(const std::string& exeDir) {
  if (exeDir.empty()) return false;
  // Installed: bin/ and share/applications/ under one prefix.
  const size_t slash = exeDir.rfind('/');
  const std::string prefix = slash == std::string::npos ? std::string() : exeDir.substr(0, slash);
  if (FileExists(prefix + "/share/applications/" + AppDesktopEntry)) return false;
  return access(exeDir.c_str(), W_OK | X_OK) == 0;
}

const TAppFolders& AppFolders() {
  static const TAppFolders folders = [] {
    const std::string exeDir = ExecutableFolder();
    return AppFoldersFor(exeDir, IsPortableCopy(exeDir), XdgHomesFromEnvironment());
  }();
  return folders;
}

bool PrepareAppFolder(const TAppFolders& f, const std::string& dir) {
  if (dir.empty() || dir[0] != '/') return false;
  const std::string path = WithoutTrailingSlash(dir);
  if (f.portable) {
    // The copy's folder is the user's choice; the cache folder inside, which
    // holds the running program's lock and the engine's profile, is private.
    if (path == f.CacheDir()) return MakePrivateFolder(path);
    return MakeFolders(path, 0777);
  }
  for (const std::string* own : {&f.settingsDir, &f.dataDir, &f.cacheHome, &f.stateDir}) {
    if (own->empty() || !StartsWith(path + "/", *own)) continue;
    // The base folder above it is made as the desktop makes it: 0700. The
    // cache folder holds the lock: private even if made otherwise before.
    return MakePrivateFolder(*own) &&
           (path == f.CacheDir() ? MakePrivateFolder(path) : MakeFolders(path, 0700));
  }
  return false;  // not one of the program's folders
}
