// Where the program keeps its files, and the lock that keeps a second start
// away from a running program's folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "platform/MainUtil.h"
#include "platform/AppFolders.h"
#include "platform/Files.h"
#include "platform/InstanceLock.h"
#include "tests/common/FileMode.h"
#include "tests/platform/OtherUser.h"
#include "tests/platform/TempFolder.h"

// Declared here so the spawn below can hand the child this process's environment.
extern char** environ;

namespace {

// Sets environment variables for one test and puts the old values back.
class TEnvScope {
 public:
  // Records a name's value only at its first Set in the scope, so setting the same name twice
  // still restores the value from before the scope. A nullopt value unsets the variable instead of
  // setting it empty.
  void Set(const char* name, std::optional<std::string> value) {
    if (!FSaved.count(name)) {
      const char* old = std::getenv(name);
      // A variable that was unset is saved as nullopt, so the destructor unsets it again rather
      // than leaving it set to an empty string.
      FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // Puts back every name touched through Set, each to its value from before its first Set, or
  // unsets it.
  ~TEnvScope() {
    for (const auto& [name, value] : FSaved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  // Each name maps to its value from before its first Set; nullopt means it was unset.
  std::map<std::string, std::optional<std::string>> FSaved;
};

}  // namespace

// --- Which folders ---

TEST(AppFolders, PortableCopyKeepsEverythingNextToTheExecutable) {
  // The homes in the order config, data, cache, state. The portable cases below show that none of
  // them shows up in a portable copy's paths.
  const TXdgHomes homes{"/h/.config", "/h/.local/share", "/h/.cache", "/h/.local/state"};
  struct Case {
    const char* exeDir;
    const char* dir;
  } cases[] = {{"/opt/vx", "/opt/vx/"}, {"/", "/"}, {"/home/u/a b/빌드", "/home/u/a b/빌드/"}};
  for (const auto& c : cases) {
    const TAppFolders f = AppFoldersFor(c.exeDir, true, homes);
    EXPECT_TRUE(f.portable);
    EXPECT_EQ(f.settingsDir, c.dir);
    // The file and folder names are appended straight to the folder, which already ends in a
    // slash.
    EXPECT_EQ(f.DownloadDir(), std::string(c.dir) + "Download");
    EXPECT_EQ(f.CacheDir(), std::string(c.dir) + "cache");
    EXPECT_EQ(f.LogFile(), std::string(c.dir) + "debug.log");
  }
}

// Config holds the settings, data the Download folder, cache the cache, and state the log. Each
// sits under a Vornex7 folder of its own.
TEST(AppFolders, OtherwiseEachFileGoesToItsXdgHome) {
  const TAppFolders f = AppFoldersFor(
      "/usr/bin", false, {"/h/.config", "/h/.local/share", "/h/.cache", "/h/.local/state"});
  EXPECT_FALSE(f.portable);
  EXPECT_EQ(f.settingsDir, "/h/.config/Vornex7/");
  EXPECT_EQ(f.DownloadDir(), "/h/.local/share/Vornex7/Download");
  EXPECT_EQ(f.CacheDir(), "/h/.cache/Vornex7/cache");
  EXPECT_EQ(f.LogFile(), "/h/.local/state/Vornex7/debug.log");

  // A home that cannot be told gives no folder, never a relative one.
  const TAppFolders none = AppFoldersFor("/usr/bin", false, {});
  EXPECT_EQ(none.settingsDir, "");
  EXPECT_FALSE(PrepareAppFolder(none, none.settingsDir));
}

// Each case gets its own TEnvScope, so the environment is restored before the next case sets it
// again.
TEST(AppFolders, XdgHomesFollowTheEnvironment) {
  struct Case {
    const char* name;
    std::optional<std::string> config, cache;  // XDG_CONFIG_HOME, XDG_CACHE_HOME
    std::string wantConfig, wantCache;
  } cases[] = {
      {"defaults under HOME", std::nullopt, std::nullopt, "/home/u/.config", "/home/u/.cache"},
      {"absolute values win", "/x/conf/", "/y/c", "/x/conf", "/y/c"},
      {"relative and empty values are ignored", "rel/conf", "", "/home/u/.config",
       "/home/u/.cache"},
  };
  for (const auto& c : cases) {
    TEnvScope env;
    // The trailing slash of HOME must not double: "/home/u/" gives "/home/u/.config". A trailing
    // slash on an XDG value is dropped too, so "/x/conf/" gives "/x/conf".
    env.Set("HOME", "/home/u/");
    env.Set("XDG_CONFIG_HOME", c.config);
    env.Set("XDG_CACHE_HOME", c.cache);
    // Data and state are unset, so they must fall back to their defaults under HOME.
    env.Set("XDG_DATA_HOME", std::nullopt);
    env.Set("XDG_STATE_HOME", std::nullopt);
    const TXdgHomes h = XdgHomesFromEnvironment();
    EXPECT_EQ(h.config, c.wantConfig) << c.name;
    EXPECT_EQ(h.cache, c.wantCache) << c.name;
    EXPECT_EQ(h.data, "/home/u/.local/share") << c.name;
    EXPECT_EQ(h.state, "/home/u/.local/state") << c.name;
  }
}

TEST(AppFolders, APortableCopyIsAWritableFolderWithoutAnInstallation) {
  TTempFolder tmp;
  const std::string bin = tmp / "bin";
  ASSERT_TRUE(CreateFolder(bin));
  EXPECT_TRUE(IsPortableCopy(bin));
  // A missing folder and the empty path are never a portable copy.
  EXPECT_FALSE(IsPortableCopy(tmp / "missing"));
  EXPECT_FALSE(IsPortableCopy(""));

  // Installed (the desktop entry beside bin/): the user's folders, even where
  // the user may write bin/ (a prefix in the home folder, or root).
  ASSERT_TRUE(CreateFolder(tmp / "share/applications"));
  // A desktop entry under share/applications, beside bin's parent, marks an installed copy.
  // Deleting it makes the same folder portable again.
  std::ofstream(tmp / "share/applications/vornex7.desktop") << "[Desktop Entry]\n";
  EXPECT_FALSE(IsPortableCopy(bin));
  ASSERT_TRUE(DeleteFile(tmp / "share/applications/vornex7.desktop"));
  EXPECT_TRUE(IsPortableCopy(bin));

  // A folder the user cannot write.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  // With 0755, the other user can reach bin but cannot write in it.
  ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
  const int code = RunAsUser([&] { return IsPortableCopy(bin) ? 1 : 0; });
  // Exit code 64 means the child could not change user, not that the check failed.
  if (code == 64) GTEST_SKIP() << "cannot change to another user here";
  EXPECT_EQ(code, 0);
}

// --- Making them ---

TEST(AppFolders, TheUsersFoldersArePrivate) {
  TTempFolder tmp;
  // With umask 022 a new folder would get 0755. The 0700 modes expected below therefore come from
  // PrepareAppFolder itself; the mask is restored afterwards.
  const mode_t oldMask = umask(022);
  const TAppFolders f = AppFoldersFor(
      "/usr/bin", false,
      {tmp / "home/.config", tmp / "home/.local/share", tmp / "home/.cache", tmp / "state"});
  ASSERT_TRUE(CreateFolder(tmp / "state/Vornex7"));
  // Folders that already exist with looser modes (this one and the cache at 0775) must be
  // tightened to 0700.
  ASSERT_EQ(chmod((tmp / "state/Vornex7").c_str(), 0755), 0);  // made by someone too open
  ASSERT_TRUE(CreateFolder(f.CacheDir()));
  ASSERT_EQ(chmod(f.CacheDir().c_str(), 0775), 0);  // the lock's folder, open to the group

  for (const std::string& dir : {f.settingsDir, f.DownloadDir(), f.CacheDir(), f.stateDir})
    EXPECT_TRUE(PrepareAppFolder(f, dir)) << dir;
  umask(oldMask);
  struct Case {
    std::string path;
    mode_t mode;
  } cases[] = {
      {tmp / "home/.config", 0700},
      {tmp / "home/.config/Vornex7", 0700},
      {tmp / "home/.local/share/Vornex7", 0700},
      {f.DownloadDir(), 0700},
      {tmp / "home/.cache/Vornex7", 0700},
      {f.CacheDir(), 0700},
      {tmp / "state/Vornex7", 0700},
  };
  // The config home itself is also expected at 0700, as are all the Vornex7 folders and the two
  // folders inside them.
  for (const auto& c : cases) EXPECT_EQ(ModeOf(c.path), c.mode) << c.path;

  // Only the program's own folders are made.
  EXPECT_FALSE(PrepareAppFolder(f, tmp / "elsewhere"));
  EXPECT_FALSE(DirectoryExists(tmp / "elsewhere"));

  // The settings file in there is out of another user's reach, whatever its mode.
  MainDir = f.settingsDir;
  SaveDefaultIni();
  MainDir.clear();
  ASSERT_TRUE(FileExists(f.settingsDir + "Default.ini"));
  if (geteuid() != 0) return;
  // The folders above are opened to others, so only the modes PrepareAppFolder set can stop the
  // other user's read.
  ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((tmp / "home").c_str(), 0755), 0);
  const int code = RunAsUser([&] {
    std::string text;
    // The child exits with 1 when it could read the settings file, which fails the test.
    return ReadWholeFile(f.settingsDir + "Default.ini", text) ? 1 : 0;
  });
  if (code == 64) GTEST_SKIP() << "cannot change to another user here";
  EXPECT_EQ(code, 0) << "another user read the settings file";
}

TEST(AppFolders, AProgramFolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  TTempFolder tmp;
  const TAppFolders f =
      AppFoldersFor("/usr/bin", false, {tmp / "c", tmp / "d", tmp / "k", tmp / "s"});
  ASSERT_TRUE(CreateFolder(tmp / "c/Vornex7"));
  // Root gives the Vornex7 folder to uid 65534, and PrepareAppFolder must then refuse it.
  ASSERT_EQ(chown((tmp / "c/Vornex7").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(PrepareAppFolder(f, f.settingsDir));
}

// In a portable copy, Download and the settings folder keep the umask's 0755. The cache is
// tightened to 0700 even when it already existed.
TEST(AppFolders, PortableFoldersAreMadeAsBeforeButTheCacheIsPrivate) {
  TTempFolder tmp;
  const TAppFolders f = AppFoldersFor(tmp.Path(), true, {});
  const mode_t oldMask = umask(022);
  EXPECT_TRUE(PrepareAppFolder(f, f.DownloadDir()));
  EXPECT_TRUE(PrepareAppFolder(f, f.settingsDir));
  ASSERT_TRUE(CreateFolder(f.CacheDir()));  // as an older version left it
  EXPECT_EQ(ModeOf(f.CacheDir()), 0755u);
  EXPECT_TRUE(PrepareAppFolder(f, f.CacheDir()));
  umask(oldMask);
  EXPECT_EQ(ModeOf(f.DownloadDir()), 0755u);
  EXPECT_EQ(ModeOf(f.CacheDir()), 0700u);
  // A relative path is refused.
  EXPECT_FALSE(PrepareAppFolder(f, "relative/Download"));

  // Another user's cache folder is not taken over.
  if (geteuid() != 0) return;
  ASSERT_EQ(chown(f.CacheDir().c_str(), 65534, 65534), 0);
  EXPECT_FALSE(PrepareAppFolder(f, f.CacheDir()));
}

// --- One program per folder ---

TEST(InstanceLock, OneHolderAtATime) {
  TTempFolder tmp;
  const std::string cache = tmp / "cache";
  ASSERT_TRUE(CreateFolder(cache));
  ASSERT_EQ(chmod(cache.c_str(), 0700), 0);
  // Runs Acquire in a forked child and returns its result as the exit code. For the child, the
  // lock this process holds counts as held elsewhere.
  const auto other = [&] {
    return RunInChild([&] {
      TInstanceLock lock;
      return int(lock.Acquire(cache));
    });
  };

  TInstanceLock lock;
  // A missing folder gives ilrUnavailable. The same lock object can then still acquire a real
  // folder.
  EXPECT_EQ(lock.Acquire(tmp / "missing"), ilrUnavailable);
  ASSERT_EQ(lock.Acquire(cache), ilrAcquired);
  EXPECT_EQ(other(), ilrHeldElsewhere);

  // The lock file is created with mode 0600.
  EXPECT_EQ(ModeOf(cache + "/" + InstanceLockName), 0600u);

  // Emptying the folder at start, as the holder does, keeps the lock.
  std::ofstream(cache + "/f") << "x";
  ASSERT_TRUE(CreateFolder(cache + "/sub"));
  EXPECT_TRUE(EmptyLockedFolder(cache));
  // The one entry left after emptying is the lock file. The lock is still held, as the next check
  // shows.
  EXPECT_EQ(ListFolder(cache).size(), 1u);
  EXPECT_EQ(other(), ilrHeldElsewhere);

  // A process started meanwhile (an engine sub-process) does not inherit it.
  pid_t child = 0;
  const char* argv[] = {"sleep", "30", nullptr};
  // The sleep process is started while the lock is held. After Release, a child acquires the lock
  // even though sleep is still running, so sleep did not carry the lock with it.
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  lock.Release();
  EXPECT_EQ(other(), ilrAcquired);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Emptying the cache at start without waiting for the deleting: when the call
// returns the folder holds only the lock and the folder being deleted, which
// goes by itself; a link is deleted, never followed; what an earlier run left
// being deleted goes too.
TEST(InstanceLock, TheCacheIsEmptiedAtOnceAndDeletedInTheBackground) {
  TTempFolder tmp;
  const std::string cache = tmp / "cache";
  const std::string outside = tmp / "outside";
  ASSERT_TRUE(CreateFolder(cache));
  ASSERT_EQ(chmod(cache.c_str(), 0700), 0);
  ASSERT_TRUE(CreateFolder(outside));
  // The file outside must survive, which shows the link in the cache is deleted and not followed.
  std::ofstream(outside + "/keep") << "x";
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire(cache), ilrAcquired);
  std::ofstream(cache + "/f") << "x";
  ASSERT_TRUE(CreateFolder(cache + "/Cache/deep/deeper"));
  std::ofstream(cache + "/Cache/deep/deeper/entry") << "x";
  ASSERT_EQ(symlink(outside.c_str(), (cache + "/link").c_str()), 0);
  // A leftover folder from an earlier run, which must be gone at once or later.
  ASSERT_TRUE(CreateFolder(cache + "/.emptied-1-0/left"));  // an earlier run's

  EXPECT_TRUE(EmptyLockedFolderInBackground(cache));
  // At once: the lock, and at most this run's folder being deleted.
  const std::vector<TFolderEntry> now = ListFolder(cache);
  EXPECT_LE(now.size(), 2u);
  for (const TFolderEntry& e : now)
    EXPECT_TRUE(e.Name == InstanceLockName || (e.Name.rfind(".emptied-", 0) == 0 &&
                                                e.Name != ".emptied-1-0"))
        << e.Name;

  // The deleting thread ends; nothing but the lock stays.
  for (int i = 0; i < 1000 && ListFolder(cache).size() > 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(ListFolder(cache).size(), 1u);
  EXPECT_EQ(ListFolder(cache)[0].Name, InstanceLockName);
  EXPECT_EQ(ListFolder(outside).size(), 1u);
  EXPECT_EQ(ModeOf(cache), 0700u);
}

// Nobody but the folder's owner can take the lock, or keep its owner from taking it.
TEST(InstanceLock, OnlyAPlainFileOfTheOwnerInAPrivateFolderIsLocked) {
  TTempFolder tmp;
  // Makes tmp/name with the given mode and returns its path. It uses EXPECT, so a failed step
  // still lets the other cases run.
  const auto prepare = [&](const std::string& name, mode_t mode) {
    const std::string dir = tmp / name;
    EXPECT_TRUE(CreateFolder(dir));
    EXPECT_EQ(chmod(dir.c_str(), mode), 0);
    return dir;
  };
  struct Case {
    const char* name;
    mode_t mode;
    std::function<void(const std::string&)> setUp;
    TInstanceLockResult want;
  } cases[] = {
      {"private", 0700, [](const std::string&) {}, ilrAcquired},
      {"readable by others", 0755, [](const std::string&) {}, ilrAcquired},
      {"an older, looser lock file", 0700,
       [](const std::string& d) {
         // A lock file left at 0666 is taken over and tightened to 0600, as checked below for
         // every acquired case.
         std::ofstream(d + "/lock") << "";
         chmod((d + "/lock").c_str(), 0666);
       },
       ilrAcquired},
      {"writable by others", 0777, [](const std::string&) {}, ilrUnavailable},
      {"writable by the group", 0770, [](const std::string&) {}, ilrUnavailable},
      {"a link as the lock file", 0700,
       [&](const std::string& d) {
         std::ofstream(tmp / "target") << "";
         EXPECT_EQ(symlink((tmp / "target").c_str(), (d + "/lock").c_str()), 0);
       },
       ilrUnavailable},
      {"a folder as the lock file", 0700, [](const std::string& d) { CreateFolder(d + "/lock"); },
       ilrUnavailable},
      {"a pipe as the lock file", 0700,
       [](const std::string& d) { mkfifo((d + "/lock").c_str(), 0600); }, ilrUnavailable},
  };
  for (const auto& c : cases) {
    const std::string dir = prepare(c.name, c.mode);
    c.setUp(dir);
    TInstanceLock lock;
    EXPECT_EQ(lock.Acquire(dir), c.want) << c.name;
    if (c.want == ilrAcquired) {
      EXPECT_EQ(ModeOf(dir + "/lock"), 0600u) << c.name;
    }
  }

  if (geteuid() != 0) return;
  // Another user's lock file, and another user's folder.
  const std::string theirsFile = prepare("their lock file", 0700);
  // A lock file owned by uid 65534, and then a whole folder owned by it: both are refused to this
  // user.
  std::ofstream(theirsFile + "/lock") << "";
  ASSERT_EQ(chown((theirsFile + "/lock").c_str(), 65534, 65534), 0);
  const std::string theirsDir = prepare("their folder", 0700);
  ASSERT_EQ(chown(theirsDir.c_str(), 65534, 65534), 0);
  for (const std::string& dir : {theirsFile, theirsDir}) {
    TInstanceLock lock;
    EXPECT_EQ(lock.Acquire(dir), ilrUnavailable) << dir;
  }

  // Another user can neither take the owner's lock nor hold it beforehand.
  ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
  const std::string mine = prepare("mine", 0700);
  const int code = RunAsUser([&] {
    TInstanceLock lock;
    // A failed open shows the other user cannot even enter the owner's folder.
    const int fd = open(mine.c_str(), O_RDONLY | O_DIRECTORY);
    return (lock.Acquire(mine) == ilrUnavailable && fd < 0) ? 0 : 1;
  });
  if (code == 64) GTEST_SKIP() << "cannot change to another user here";
  EXPECT_EQ(code, 0);
  TInstanceLock lock;
  EXPECT_EQ(lock.Acquire(mine), ilrAcquired);
  // While the owner holds the lock, the other user is still told ilrUnavailable and never
  // ilrHeldElsewhere.
  EXPECT_EQ(RunAsUser([&] {
              TInstanceLock other;
              return other.Acquire(mine) == ilrUnavailable ? 0 : 1;
            }),
            0);
}

// AskRunningInstanceToShow connects to the socket at the path and sends "show\n". Only an exact
// "shown" or "closing" line maps to an answer; anything else gives saNoAnswer.
TEST(InstanceLock, TheRunningProgramsAnswer) {
  TTempFolder tmp;
  struct Case {
    const char* name;
    const char* reply;  // nullptr: nobody listens
    TShowAnswer want;
  } cases[] = {
      {"shown", "shown\n", saShown},
      {"closing", "closing\n", saClosing},
      {"a line of something else", "what?\n", saNoAnswer},
      {"hangs up without a word", "", saNoAnswer},
      {"nobody listens", nullptr, saNoAnswer},
  };
  for (const auto& c : cases) {
    const std::string path = tmp / "instance";
    // Removes the previous case's socket file so that bind can create it again.
    unlink(path.c_str());
    std::thread server;
    int fd = -1;
    if (c.reply) {
      fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
      ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      ASSERT_EQ(listen(fd, 1), 0);
      // The server takes one connection and replies only when exactly "show\n" arrived. A saShown
      // result therefore also proves the request was sent in that form.
      server = std::thread([fd, reply = std::string(c.reply)] {
        const int s = accept(fd, nullptr, nullptr);
        char buf[16] = {};
        const ssize_t n = recv(s, buf, sizeof buf - 1, 0);
        if (n == 5 && std::string(buf) == "show\n")
          (void)!send(s, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(s);
      });
    }
    EXPECT_EQ(AskRunningInstanceToShow(path, 5000), c.want) << c.name;
    // Joined before the listening socket is closed, so the thread never accepts on a closed
    // descriptor.
    if (server.joinable()) server.join();
    if (fd >= 0) close(fd);
  }
  // A 200-byte path is longer than a Unix socket address can hold, and it gives saNoAnswer.
  EXPECT_EQ(AskRunningInstanceToShow(std::string(200, 'x'), 100), saNoAnswer);
}
