#pragma once
// One running program per set of folders: the browser process holds an
// exclusive lock on the file "lock" in its cache folder while it runs, so a
// second start never empties the cache and the engine profile of a program
// that uses them. The lock goes with the process however it ends, and engine
// sub-processes do not inherit it.
//
// Only the folder's owner can take it: the folder must belong to this user
// and be writable by nobody else (PrepareAppFolder makes it private), and the
// lock file must be a plain file of this user (never a link), mode 0600.
// Emptying the cache at start keeps the lock file (EmptyLockedFolder).

#include <string>

inline constexpr char InstanceLockName[] = "lock";

enum TInstanceLockResult {
  ilrAcquired,       // this process holds the lock now
  ilrHeldElsewhere,  // another running program holds it
  ilrUnavailable,    // the folder or its lock file cannot be used (missing,
                     // another user's, open to others, a link)
};

class TInstanceLock {
 public:
  TInstanceLock() = default;
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;
  ~TInstanceLock() { Release(); }

  // Tries once, without waiting, to lock `folder`/lock (made when missing).
  TInstanceLockResult Acquire(const std::string& folder);
  bool Held() const { return FFd >= 0; }
  void Release();

 private:
  int FFd = -1;
};

// Deletes everything inside `folder` except its lock file.
bool EmptyLockedFolder(const std::string& folder);
// The same, with the deleting done by a thread of its own: the entries are moved
// at once into a folder inside `folder` that the thread then deletes, so that
// `folder` holds nothing else of before when this returns. What a run ending
// early leaves of that folder is moved away and deleted by the next one. False
// when an entry could not be moved (it is deleted here then, as before).
bool EmptyLockedFolderInBackground(const std::string& folder);

// The running program is asked over a local socket (see app/RunningInstance.h):
// one line "show" goes out, one line comes back.
enum TShowAnswer {
  saShown,     // "shown": its window came forward
  saClosing,   // "closing": it is ending; its lock goes soon
  saNoAnswer,  // nobody listens, or no answer in time
};
// Sends "show" to the socket at `socketPath` and waits up to `timeoutMs` for the answer.
TShowAnswer AskRunningInstanceToShow(const std::string& socketPath, int timeoutMs);
