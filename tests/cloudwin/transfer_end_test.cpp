// Program end while transfers run: the windows wait for the jobs for a bounded
// time, and after the manager's shutdown a job that is still running calls no
// listener and tells the user nothing (its window and status line are gone).
// Each test runs in a process of its own (the shutdown is for good).
#include <gtest/gtest.h>

#include "cloud/AmazonPopulator.h"
#include "cloud/Transfer.h"
#include "tests/cloud/CloudTestSupport.h"

namespace {

TCloudTransferManager& M() {
  return TCloudTransferManager::Instance();
}

// A store whose every answer waits until the test lets it go.
struct THeldStore {
  std::mutex lock;
  std::condition_variable cv;
  bool released = false;
  TFaultServer server{[this](int fd, const TFaultServer::TRequest&, TFaultServer&) {
    std::unique_lock g(lock);
    cv.wait(g, [this] { return released; });
    TFaultServer::Send(fd, TFaultServer::Answer(404, "Not Found", "gone"));
  }};
  void Release() {
    {
      std::lock_guard g(lock);
      released = true;
    }
    cv.notify_all();
  }
  ~THeldStore() { Release(); }
};

struct TJobFixture {
  TRecordingNotice notice;
  TScratchDir dir;
  THeldStore store;
  TAmazonConnectionInfo settings;
  std::unique_ptr<TCloudPopulator> populator;
  std::atomic<int> starts{0}, ends{0};
  TTransferJobUpdateListener listener = std::make_shared<std::function<void(TCloudTransferJob&)>>(
      [this](TCloudTransferJob& j) { (j.JobStatus() == tjsFINISHED ? ends : starts)++; });

  TJobFixture() {
    settings.StorageEndpoint = store.server.Endpoint();
    TCloudConnection conn("QF3NZ8RWT2XKM5DLYP7C", "secret", "Amazon", &settings);
    populator = GetPopulator(&conn, "7kx3-user");
    M().AddListener(listener);
  }
  TTransferOutcomePtr StartDownload() {
    TCloudFile f("a.KX5", "7kx3-user", "kim_pw/", cftFile);
    EXPECT_TRUE(populator->DownloadFile(f, dir.Path()));
    return populator->LastTransfer();
  }
};

TEST(TransferEnd, WaitForJobsWaitsUntilTheJobThreadIsGone) {
  TJobFixture f;
  const TTransferOutcomePtr outcome = f.StartDownload();
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(M().Size(), 1);
  EXPECT_FALSE(M().WaitForJobs(50));  // held by the store
  f.store.Release();
  ASSERT_TRUE(M().WaitForJobs(60000));
  EXPECT_EQ(M().Size(), 0);
  EXPECT_TRUE(outcome->Finished());
  EXPECT_FALSE(outcome->Succeeded());
  EXPECT_EQ(f.starts, 1);
  EXPECT_EQ(f.ends, 1);
  // The failure reached the status line.
  EXPECT_EQ(f.notice.Posted().size(), 1u);
  M().RemoveListener(f.listener);
}

TEST(TransferEnd, AfterShutdownARunningJobReportsToNobody) {
  TJobFixture f;
  const TTransferOutcomePtr outcome = f.StartDownload();
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(f.starts, 1);
  EXPECT_FALSE(M().WaitForJobs(50));
  M().Shutdown();
  f.store.Release();
  ASSERT_TRUE(M().WaitForJobs(60000));
  // The job ended (its starter can still read how) but called no listener and
  // posted nothing.
  EXPECT_TRUE(outcome->Finished());
  EXPECT_FALSE(outcome->Succeeded());
  EXPECT_FALSE(outcome->Message().empty());
  EXPECT_EQ(f.ends, 0);
  EXPECT_EQ(f.notice.Posted(), std::vector<std::string>{});
}

}  // namespace
