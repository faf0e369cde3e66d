#pragma once
// One running program per set of folders: the browser process holds an
// exclusive lock on its cache folder while it runs, so a second start never
// empties the cache and the engine profile of a program that uses them. The
// lock goes with the process however it ends, and engine sub-processes do not
// inherit it.

#include <string>

enum TInstanceLockResult {
  ilrAcquired,       // this process holds the lock now
  ilrHeldElsewhere,  // another running program holds it
  ilrUnavailable,    // the folder cannot be opened (missing, or another user's)
};

class TInstanceLock {
 public:
  TInstanceLock() = default;
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;
  ~TInstanceLock() { Release(); }

  // Tries once, without waiting.
  TInstanceLockResult Acquire(const std::string& folder);
  bool Held() const { return FFd >= 0; }
  void Release();

 private:
  int FFd = -1;
};

// The running program is asked over a local socket (see app/RunningInstance.h):
// one line "show" goes out, one line comes back.
enum TShowAnswer {
  saShown,     // "shown": its window came forward
  saClosing,   // "closing": it is ending; its lock goes soon
  saNoAnswer,  // nobody listens, or no answer in time
};
// Sends "show" to the socket at `socketPath` and waits up to `timeoutMs` for the answer.
TShowAnswer AskRunningInstanceToShow(const std::string& socketPath, int timeoutMs);
