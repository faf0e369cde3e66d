#pragma once
// Background transfers: one thread per job, and the single manager that keeps
// the set of running jobs and tells listeners when a job is registered (on the
// creating thread, state tjsWAITING) and when it goes away (on the job's own
// thread, state tjsFINISHED).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloud/S3Client.h"

class TCloudPopulator;

// What became of one transfer: shared by the job, which fills it in once when it
// ends, and whoever started the job, who may look at it from any thread while
// it runs (its bytes) and may cancel it.
class TTransferOutcome {
 public:
  bool Finished() const;
  bool Succeeded() const;  // false until finished
  // The text the job reported on failure (as on the status line); empty on success.
  std::string Message() const;
  // The job's side: records the end (the first call counts) and then calls the
  // OnFinished callback on the calling thread.
  void Finish(bool succeeded, const std::string& message);
  // `callback` runs once when the transfer has ended: on the job's thread, or at
  // once on this one when it has ended already. It must not block. A later call
  // replaces an earlier callback that has not run yet.
  void OnFinished(std::function<void()> callback);

  // Body bytes moved so far, and the body's size (-1 while unknown).
  int64_t BytesDone() const { return FControl.Done.load(); }
  int64_t BytesTotal() const { return FControl.Total.load(); }
  // Asks the transfer to stop: it ends soon after, failed, leaving no partial file.
  void Cancel() { FControl.Cancel = true; }
  // The transfer's side of the figures and of the cancel request.
  TS3TransferControl& Control() { return FControl; }

 private:
  mutable std::mutex FLock;
  bool FFinished = false;
  bool FSucceeded = false;
  std::string FMessage;
  std::function<void()> FOnFinished;
  TS3TransferControl FControl;
};
using TTransferOutcomePtr = std::shared_ptr<TTransferOutcome>;

enum TTransferJobType : uint8_t { tjtUPLOAD = 0, tjtDOWNLOAD = 1 };
enum TTransferJobStatus : uint8_t { tjsWAITING = 0, tjsRUNNING = 1, tjsFINISHED = 2 };

class TCloudTransferJob {
 public:
  virtual ~TCloudTransferJob() = default;

  const std::string& LocalFilePath() const { return FLocalFilePath; }
  const std::string& ContainerName() const { return FContainerName; }
  const std::string& FileName() const { return FFileName; }
  TTransferJobType JobType() const { return FJobType; }
  TTransferJobStatus JobStatus() const { return FJobStatus.load(); }
  // Whether the transfer succeeded; meaningful once the job is tjsFINISHED.
  bool Succeeded() const { return FSucceeded.load(); }

  // Asks the job to stop; a running transfer is abandoned.
  virtual void Terminate() { FTerminated = true; }

 protected:
  std::string FLocalFilePath;
  std::string FContainerName;
  std::string FFileName;
  TTransferJobType FJobType = tjtUPLOAD;
  std::atomic<TTransferJobStatus> FJobStatus{tjsWAITING};
  std::atomic<bool> FSucceeded{false};
  std::atomic<bool> FTerminated{false};
};

// Listeners and visitors are shared callables; a listener is identified by the
// object it points to, so keep the pointer to remove it again.
using TTransferJobUpdateListener = std::shared_ptr<std::function<void(TCloudTransferJob&)>>;
using TTransferJobVisitor = std::function<void(TCloudTransferJob&)>;

class TCloudTransferManager {
 public:
  // The single instance; it lives until the process ends.
  static TCloudTransferManager& Instance();

  bool AddJob(TCloudTransferJob* job);  // always true
  void RemoveJob(TCloudTransferJob* job);
  void ForEachJob(const TTransferJobVisitor& visitor);
  void AddListener(const TTransferJobUpdateListener& listener);
  void RemoveListener(const TTransferJobUpdateListener& listener);
  int Size() const { return FSize.load(); }  // registered jobs; read without a lock
  int GetSize() const { return Size(); }

  // Waits until no job is registered and every job thread has ended, at most
  // `timeoutMs` milliseconds; true when none is left.
  bool WaitForJobs(int timeoutMs);
  // Program end: from its return on, no job calls a listener or reports to the
  // user any more, and every running job is asked to stop.
  void Shutdown();
  // Asks every registered job to stop (their transfers end soon after, failed).
  void CancelAll();

  // A job's text for the status line (any thread); dropped after Shutdown.
  void ReportStatus(const std::string& text);

  // A job thread begins / has ended and freed its job (counted for WaitForJobs).
  void ThreadStarted();
  void ThreadEnded();

 private:
  TCloudTransferManager() = default;
  void NotifyListeners(TCloudTransferJob* job);

  std::recursive_mutex FJobsLock;
  std::condition_variable_any FJobsChanged;  // with FJobsLock
  std::vector<TCloudTransferJob*> FJobs;
  int FThreads = 0;  // under FJobsLock
  std::atomic<int> FSize{0};

  std::mutex FReportLock;
  bool FReportsOff = false;  // under FReportLock

  std::recursive_mutex FListenersLock;
  std::vector<TTransferJobUpdateListener> FListeners;
  bool FShutdown = false;  // under FListenersLock
};

// A transfer between a local file and one S3 object. Creating it registers it
// and starts its thread; the job destroys itself when the transfer has ended.
// Success and failure are reported on the status line (through PostStatus).
class TAmazonTransferJob final : public TCloudTransferJob {
 public:
  // The job keeps `service` alive until it ends; `populator` (not owned) is only
  // recorded, so the populator that started the job may go away meanwhile. The
  // result tells the caller how this job ended, once it has.
  static TTransferOutcomePtr Start(std::shared_ptr<TS3Client> service, TTransferJobType jobType,
                                   const std::string& fileName, const std::string& containerName,
                                   const std::string& localFilePath, TCloudPopulator* populator);

  void Terminate() override;

 private:
  TAmazonTransferJob(std::shared_ptr<TS3Client> service, TTransferJobType jobType,
                     const std::string& fileName, const std::string& containerName,
                     const std::string& localFilePath, TCloudPopulator* populator);
  void Execute();
  static void Run(TAmazonTransferJob* job);

  std::shared_ptr<TS3Client> FStorageService;
  TCloudPopulator* FPopulator;
  TTransferOutcomePtr FOutcome = std::make_shared<TTransferOutcome>();
};
