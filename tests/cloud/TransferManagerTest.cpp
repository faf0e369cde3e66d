// The transfer manager: registration, listeners and their threads.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "cloud/Transfer.h"

namespace {

class TTestJob final : public TCloudTransferJob {
 public:
  explicit TTestJob(TTransferJobStatus s = tjsWAITING) { FJobStatus = s; }
};

TTransferJobUpdateListener Listener(std::function<void(TCloudTransferJob&)> f) {
  return std::make_shared<std::function<void(TCloudTransferJob&)>>(std::move(f));
}

TCloudTransferManager& M() {
  return TCloudTransferManager::Instance();
}

TEST(TransferManager, RegistrationNotifiesOncePerChange) {
  int calls = 0;
  auto counter = Listener([&](TCloudTransferJob&) { ++calls; });
  M().AddListener(counter);
  M().AddListener(counter);  // the same listener twice is kept once

  TTestJob a, b;
  EXPECT_TRUE(M().AddJob(&a));
  EXPECT_TRUE(M().AddJob(&a));  // already registered: nobody is told
  EXPECT_TRUE(M().AddJob(&b));
  EXPECT_TRUE(M().AddJob(nullptr));
  EXPECT_EQ(M().Size(), 2);
  EXPECT_EQ(calls, 2);

  std::vector<TCloudTransferJob*> seen;
  M().ForEachJob([&](TCloudTransferJob& j) { seen.push_back(&j); });
  EXPECT_EQ(seen, (std::vector<TCloudTransferJob*>{&a, &b}));

  M().RemoveJob(&a);
  M().RemoveJob(&a);  // not registered any more
  M().RemoveJob(nullptr);
  EXPECT_EQ(M().Size(), 1);
  EXPECT_EQ(calls, 3);

  M().RemoveListener(counter);
  M().RemoveJob(&b);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(M().Size(), 0);
}

TEST(TransferManager, AFailingListenerDoesNotSilenceTheOthers) {
  int before = 0, after = 0;
  auto l1 = Listener([&](TCloudTransferJob&) { ++before; });
  auto bad = Listener([](TCloudTransferJob&) { throw std::runtime_error("listener"); });
  auto l2 = Listener([&](TCloudTransferJob&) { ++after; });
  M().AddListener(l1);
  M().AddListener(bad);
  M().AddListener(l2);
  TTestJob job;
  M().AddJob(&job);
  M().RemoveJob(&job);
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 2);
  M().RemoveListener(l1);
  M().RemoveListener(bad);
  M().RemoveListener(l2);
}

TEST(TransferManager, AListenerMayChangeTheListenersWhileCalled) {
  int extraCalls = 0;
  auto extra = Listener([&](TCloudTransferJob&) { ++extraCalls; });
  TTransferJobUpdateListener self;
  self = Listener([&](TCloudTransferJob&) {
    M().AddListener(extra);
    M().RemoveListener(self);
  });
  M().AddListener(self);
  TTestJob job;
  M().AddJob(&job);  // self swaps itself for extra; extra is not called for this change
  EXPECT_EQ(extraCalls, 0);
  M().RemoveJob(&job);
  EXPECT_EQ(extraCalls, 1);
  M().RemoveListener(extra);
}

TEST(TransferManager, ConcurrentJobsAndListeners) {
  std::atomic<int> added{0}, removed{0};
  auto counter = Listener([&](TCloudTransferJob& j) {
    if (j.JobStatus() == tjsFINISHED)
      ++removed;
    else
      ++added;
  });
  M().AddListener(counter);
  constexpr int kThreads = 8, kJobs = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kJobs; ++i) {
        TTestJob job;
        M().AddJob(&job);
        (void)M().Size();
        M().ForEachJob([](TCloudTransferJob& j) { (void)j.FileName(); });
        job.Terminate();
        TTestJob done(tjsFINISHED);
        M().AddJob(&done);
        M().RemoveJob(&job);
        M().RemoveJob(&done);
      }
    });
  }
  // Listeners come and go meanwhile.
  std::thread churn([] {
    for (int i = 0; i < 500; ++i) {
      auto l = Listener([](TCloudTransferJob&) {});
      M().AddListener(l);
      M().RemoveListener(l);
    }
  });
  for (auto& t : threads) t.join();
  churn.join();
  M().RemoveListener(counter);
  EXPECT_EQ(M().Size(), 0);
  // Each round: a waiting job registered and removed, a finished one registered and removed.
  EXPECT_EQ(added.load(), kThreads * kJobs * 2);
  EXPECT_EQ(removed.load(), kThreads * kJobs * 2);
}

}  // namespace
