#pragma once
// The delayed refresh of the cloud windows: after a burst of finished transfers,
// one refresh about a quiet period after the last one. Transfer threads report
// job updates; a refresh thread sleeps, is re-armed by each finish that arrives
// while it sleeps, and finally hands the refresh to a callback (which queues it
// to the UI thread). Qt-free.

#include <condition_variable>
#include <functional>
#include <mutex>

class TDelayedRefreshControl;

// One waiting period. Starts running when constructed and frees itself at its
// end. FDelayed is guarded by the control's mutex.
class TDelayedRefreshThread {
 public:
  // DelayTime below 1 becomes 500, above 60000 becomes 2000.
  static int ClampDelay(int DelayTime);

  int FDelayTime;
  bool FDelayed = false;  // re-arm: wait one more full period

 private:
  friend class TDelayedRefreshControl;
  TDelayedRefreshThread(TDelayedRefreshControl& owner, int DelayTime);
  ~TDelayedRefreshThread();
  void Execute();

  TDelayedRefreshControl& FOwner;
};

class TDelayedRefreshControl {
 public:
  using TSleep = std::function<void(int ms)>;
  // `queueRefresh` runs on the refresh thread when a period ends quietly; it must
  // not block. `sleep` replaces the timed wait (tests); by default the wait ends
  // early only when the control is destroyed.
  explicit TDelayedRefreshControl(std::function<void()> queueRefresh, int delayTime = 1000,
                                  TSleep sleep = {});
  // Stops a waiting thread without refreshing and waits for it to end.
  ~TDelayedRefreshControl();
  TDelayedRefreshControl(const TDelayedRefreshControl&) = delete;
  TDelayedRefreshControl& operator=(const TDelayedRefreshControl&) = delete;

  // A transfer job's status changed (any thread). Status 2 (finished) re-arms the
  // waiting thread, or starts one.
  void JobUpdated(int status);
  // A refresh thread is waiting, or has yet to hand its refresh over: false only
  // when no refresh is on its way.
  bool Pending() const;
  // Blocks until no refresh thread runs (tests).
  void WaitIdle();

 private:
  friend class TDelayedRefreshThread;

  std::function<void()> FQueueRefresh;
  int FDelayTime;
  TSleep FSleep;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  TDelayedRefreshThread* FDelayThread = nullptr;  // the waiting thread, if any
  int FRunning = 0;
  bool FStopping = false;
};
