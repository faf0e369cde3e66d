// The delayed refresh: re-arming while waiting, one refresh per burst, and the
// hand-over between transfer threads and the refresh thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "browser/DelayedRefresh.h"

namespace {

// A sleep the test ends by hand: the refresh thread blocks in Sleep() until Release().
class TGate {
 public:
  void Sleep(int ms) {
    std::unique_lock lock(FLock);
    FSleeps.push_back(ms);
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return FReleased >= int(FSleeps.size()); });
  }
  void WaitSleeping(int n) {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] { return int(FSleeps.size()) >= n; });
  }
  void Release() {
    std::lock_guard lock(FLock);
    ++FReleased;
    FChanged.notify_all();
  }
  std::vector<int> Sleeps() {
    std::lock_guard lock(FLock);
    return FSleeps;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<int> FSleeps;
  int FReleased = 0;
};

}  // namespace

TEST(DelayedRefresh, DelayIsClamped) {
  struct Case {
    int in, out;
  } cases[] = {{0, 500}, {-7, 500}, {1, 1}, {1000, 1000}, {60000, 60000}, {60001, 2000}};
  for (const Case& c : cases) EXPECT_EQ(TDelayedRefreshThread::ClampDelay(c.in), c.out) << c.in;
}

TEST(DelayedRefresh, FinishesDuringTheWaitExtendItByWholePeriods) {
  TGate gate;
  std::atomic<int> refreshes{0};
  TDelayedRefreshControl control([&] { ++refreshes; }, 1000, [&](int ms) { gate.Sleep(ms); });

  control.JobUpdated(1);  // running, not finished: nothing starts
  EXPECT_FALSE(control.Pending());

  control.JobUpdated(2);
  gate.WaitSleeping(1);
  EXPECT_TRUE(control.Pending());
  control.JobUpdated(2);  // two finishes in one period re-arm once
  control.JobUpdated(2);
  gate.Release();
  gate.WaitSleeping(2);
  EXPECT_EQ(refreshes, 0);
  gate.Release();
  control.WaitIdle();

  EXPECT_EQ(gate.Sleeps(), (std::vector<int>{1000, 1000}));
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(control.Pending());

  // The next finish starts a new thread.
  control.JobUpdated(2);
  gate.WaitSleeping(3);
  gate.Release();
  control.WaitIdle();
  EXPECT_EQ(refreshes, 2);
}

// A finish reported at the worst moment, as the thread hands over its refresh,
// must not be lost on the thread that is leaving: it starts a new one.
TEST(DelayedRefresh, AFinishWhileTheThreadLeavesStartsANewOne) {
  std::atomic<int> refreshes{0};
  TDelayedRefreshControl* self = nullptr;
  TDelayedRefreshControl control(
      [&] {
        if (++refreshes == 1) self->JobUpdated(2);
      },
      1, [](int) {});
  self = &control;
  control.JobUpdated(2);
  for (int i = 0; i < 1000 && refreshes < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  control.WaitIdle();
  EXPECT_EQ(refreshes, 2);
}

// While the leaving thread hands its refresh over, the control is still pending:
// whoever waits for nothing pending never misses a refresh on its way.
TEST(DelayedRefresh, PendingUntilTheRefreshIsHandedOver) {
  std::mutex lock;
  std::condition_variable changed;
  bool handing = false, release = false;
  TDelayedRefreshControl control(
      [&] {
        std::unique_lock l(lock);
        handing = true;
        changed.notify_all();
        changed.wait(l, [&] { return release; });
      },
      1, [](int) {});
  control.JobUpdated(2);
  {
    std::unique_lock l(lock);
    changed.wait(l, [&] { return handing; });
  }
  EXPECT_TRUE(control.Pending());
  {
    std::lock_guard l(lock);
    release = true;
  }
  changed.notify_all();
  control.WaitIdle();
  EXPECT_FALSE(control.Pending());
}

TEST(DelayedRefresh, DestroyingTheControlStopsAWaitWithoutRefreshing) {
  std::atomic<int> refreshes{0};
  const auto start = std::chrono::steady_clock::now();
  {
    TDelayedRefreshControl control([&] { ++refreshes; }, 30000);
    control.JobUpdated(2);
    EXPECT_TRUE(control.Pending());
  }
  EXPECT_EQ(refreshes, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Many transfer threads report finishes while refresh threads come and go. Every
// finish must be covered by a later refresh: the last refresh sees them all.
TEST(DelayedRefresh, EveryFinishIsFollowedByARefresh) {
  std::atomic<int> finished{0};
  std::atomic<int> refreshes{0};
  std::atomic<int> seenAtLastRefresh{0};
  std::mutex seenLock;
  {
    TDelayedRefreshControl control(
        [&] {
          std::lock_guard lock(seenLock);
          seenAtLastRefresh = std::max(seenAtLastRefresh.load(), finished.load());
          ++refreshes;
        },
        1, [](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });

    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
      workers.emplace_back([&, w] {
        std::mt19937 rng(w);
        for (int i = 0; i < 400; ++i) {
          const int status = i % 5 == 0 ? 1 : 2;  // 1: a job update that is no finish
          if (status == 2) ++finished;
          control.JobUpdated(status);
          if (rng() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300));
        }
      });
    }
    for (auto& t : workers) t.join();
    control.WaitIdle();
    EXPECT_FALSE(control.Pending());
  }
  EXPECT_GT(refreshes, 0);
  EXPECT_EQ(seenAtLastRefresh, finished);
}
