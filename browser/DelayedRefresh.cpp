#include "browser/DelayedRefresh.h"

#include <chrono>
#include <thread>

int TDelayedRefreshThread::ClampDelay(int DelayTime) {
  if (DelayTime < 1) return 500;
  if (DelayTime > 60000) return 2000;
  return DelayTime;
}

TDelayedRefreshThread::TDelayedRefreshThread(TDelayedRefreshControl& owner, int DelayTime)
    : FDelayTime(ClampDelay(DelayTime)), FOwner(owner) {}

TDelayedRefreshThread::~TDelayedRefreshThread() = default;

void TDelayedRefreshThread::Execute() {
  TDelayedRefreshControl& c = FOwner;
  bool refresh = false;
  {
    std::unique_lock lock(c.FLock);
    FDelayed = true;
    while (FDelayed && FDelayTime >= 1 && FDelayTime <= 59999 && !c.FStopping) {
      FDelayed = false;
      if (c.FSleep) {
        lock.unlock();
        c.FSleep(FDelayTime);
        lock.lock();
      } else {
        c.FChanged.wait_for(lock, std::chrono::milliseconds(FDelayTime),
                            [&] { return c.FStopping; });
      }
    }
    // Leaving the wait and leaving FDelayThread happen under one lock: a finish
    // reported before this point re-armed the loop above, one reported after it
    // finds no thread and starts a new one.
    if (c.FDelayThread == this) c.FDelayThread = nullptr;
    refresh = !c.FStopping;
  }
  if (refresh && c.FQueueRefresh) c.FQueueRefresh();
  delete this;
  std::lock_guard lock(c.FLock);
  --c.FRunning;
  c.FChanged.notify_all();
}

TDelayedRefreshControl::TDelayedRefreshControl(std::function<void()> queueRefresh, int delayTime,
                                               TSleep sleep)
    : FQueueRefresh(std::move(queueRefresh)), FDelayTime(delayTime), FSleep(std::move(sleep)) {}

TDelayedRefreshControl::~TDelayedRefreshControl() {
  std::unique_lock lock(FLock);
  FStopping = true;
  FChanged.notify_all();
  FChanged.wait(lock, [this] { return FRunning == 0; });
}

void TDelayedRefreshControl::JobUpdated(int status) {
  if (status != 2) return;
  std::lock_guard lock(FLock);
  if (FStopping) return;
  if (FDelayThread) {
    FDelayThread->FDelayed = true;
    return;
  }
  auto* t = new TDelayedRefreshThread(*this, FDelayTime);
  FDelayThread = t;
  ++FRunning;
  std::thread([t] { t->Execute(); }).detach();
}

bool TDelayedRefreshControl::Pending() const {
  std::lock_guard lock(FLock);
  // A thread that has left its wait is no longer FDelayThread but is still
  // handing over its refresh until it stops running.
  return FDelayThread != nullptr || FRunning > 0;
}

void TDelayedRefreshControl::WaitIdle() {
  std::unique_lock lock(FLock);
  FChanged.wait(lock, [this] { return FRunning == 0; });
}
