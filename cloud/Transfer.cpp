#include "cloud/Transfer.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "cloud/S3Client.h"
#include "platform/UserNotice.h"

// --- Outcome ---

bool TTransferOutcome::Finished() const {
  std::lock_guard g(FLock);
  return FFinished;
}

bool TTransferOutcome::Succeeded() const {
  std::lock_guard g(FLock);
  return FFinished && FSucceeded;
}

std::string TTransferOutcome::Message() const {
  std::lock_guard g(FLock);
  return FMessage;
}

void TTransferOutcome::Finish(bool succeeded, const std::string& message) {
  std::function<void()> callback;
  {
    std::lock_guard g(FLock);
    if (FFinished) return;
    FFinished = true;
    FSucceeded = succeeded;
    FMessage = succeeded ? std::string() : message;
    callback.swap(FOnFinished);
  }
  if (callback) callback();
}

void TTransferOutcome::OnFinished(std::function<void()> callback) {
  {
    std::lock_guard g(FLock);
    if (!FFinished) {
      FOnFinished = std::move(callback);
      return;
    }
  }
  if (callback) callback();
}

// --- Manager ---

TCloudTransferManager& TCloudTransferManager::Instance() {
  // Never destroyed: jobs still running at program end may reach it.
  static TCloudTransferManager* instance = new TCloudTransferManager();
  return *instance;
}

bool TCloudTransferManager::AddJob(TCloudTransferJob* job) {
  if (!job) return true;
  {
    std::lock_guard g(FJobsLock);
    if (std::find(FJobs.begin(), FJobs.end(), job) != FJobs.end()) return true;
    FJobs.push_back(job);
    FSize = static_cast<int>(FJobs.size());
  }
  NotifyListeners(job);
  return true;
}

void TCloudTransferManager::RemoveJob(TCloudTransferJob* job) {
  if (!job) return;
  {
    std::lock_guard g(FJobsLock);
    auto it = std::find(FJobs.begin(), FJobs.end(), job);
    if (it == FJobs.end()) return;
    FJobs.erase(it);
    FSize = static_cast<int>(FJobs.size());
  }
  NotifyListeners(job);
  FJobsChanged.notify_all();
}

void TCloudTransferManager::ForEachJob(const TTransferJobVisitor& visitor) {
  std::lock_guard g(FJobsLock);
  for (TCloudTransferJob* job : FJobs) visitor(*job);
}

void TCloudTransferManager::AddListener(const TTransferJobUpdateListener& listener) {
  if (!listener) return;
  std::lock_guard g(FListenersLock);
  if (FShutdown) return;
  if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end())
    FListeners.push_back(listener);
}

void TCloudTransferManager::RemoveListener(const TTransferJobUpdateListener& listener) {
  std::lock_guard g(FListenersLock);
  auto it = std::find(FListeners.begin(), FListeners.end(), listener);
  if (it != FListeners.end()) FListeners.erase(it);
}

void TCloudTransferManager::NotifyListeners(TCloudTransferJob* job) {
  if (!job) return;
  std::lock_guard g(FListenersLock);
  if (FShutdown) return;
  // A copy: a listener may add or remove listeners while it runs.
  std::vector<TTransferJobUpdateListener> listeners = FListeners;
  for (const auto& listener : listeners) {
    try {
      (*listener)(*job);
    } catch (...) {
      // A failing listener must not keep the others from hearing of the job.
    }
  }
}

bool TCloudTransferManager::WaitForJobs(int timeoutMs) {
  std::unique_lock g(FJobsLock);
  return FJobsChanged.wait_for(g, std::chrono::milliseconds(timeoutMs),
                               [this] { return FJobs.empty() && FThreads == 0; });
}

void TCloudTransferManager::Shutdown() {
  {
    // Taken after any listener call under way has returned.
    std::lock_guard g(FListenersLock);
    FShutdown = true;
    FListeners.clear();
  }
  {
    // Likewise for a report under way: whatever the jobs would tell the user
    // afterwards has nobody to go to.
    std::lock_guard g(FReportLock);
    FReportsOff = true;
  }
  ForEachJob([](TCloudTransferJob& job) { job.Terminate(); });
}

void TCloudTransferManager::CancelAll() {
  ForEachJob([](TCloudTransferJob& job) { job.Terminate(); });
}

void TCloudTransferManager::ReportStatus(const std::string& text) {
  std::lock_guard g(FReportLock);
  if (!FReportsOff) UserNotice().PostStatus(text);
}

void TCloudTransferManager::ThreadStarted() {
  std::lock_guard g(FJobsLock);
  ++FThreads;
}

void TCloudTransferManager::ThreadEnded() {
  {
    std::lock_guard g(FJobsLock);
    --FThreads;
  }
  FJobsChanged.notify_all();
}

// --- Amazon job ---

TAmazonTransferJob::TAmazonTransferJob(std::shared_ptr<TS3Client> service, TTransferJobType jobType,
                                       const std::string& fileName,
                                       const std::string& containerName,
                                       const std::string& localFilePath, TCloudPopulator* populator)
    : FStorageService(std::move(service)), FPopulator(populator) {
  FJobType = jobType;
  FFileName = fileName;
  FContainerName = containerName;
  FLocalFilePath = localFilePath;
  FJobStatus = tjsWAITING;
}

TTransferOutcomePtr TAmazonTransferJob::Start(std::shared_ptr<TS3Client> service,
                                              TTransferJobType jobType, const std::string& fileName,
                                              const std::string& containerName,
                                              const std::string& localFilePath,
                                              TCloudPopulator* populator) {
  auto* job = new TAmazonTransferJob(std::move(service), jobType, fileName, containerName,
                                     localFilePath, populator);
  TTransferOutcomePtr outcome = job->FOutcome;
  // Listeners hear of the new job on this thread, before its own thread runs.
  TCloudTransferManager& manager = TCloudTransferManager::Instance();
  manager.AddJob(job);
  manager.ThreadStarted();
  try {
    std::thread(&TAmazonTransferJob::Run, job).detach();
  } catch (const std::system_error& e) {
    // No thread to be had: the job ends here, failed, rather than staying
    // registered for ever.
    const std::string text =
        std::string("전송을 시작할 수 없습니다 : ") + e.what() + " (" + localFilePath + ")";
    manager.ReportStatus(text);
    job->FOutcome->Finish(false, text);
    job->FJobStatus = tjsFINISHED;
    manager.RemoveJob(job);
    delete job;
    manager.ThreadEnded();
  }
  return outcome;
}

void TAmazonTransferJob::Terminate() {
  TCloudTransferJob::Terminate();
  FOutcome->Cancel();
}

void TAmazonTransferJob::Run(TAmazonTransferJob* job) {
  job->Execute();
  // Listeners hear of the end on this thread, the job still intact.
  TCloudTransferManager& manager = TCloudTransferManager::Instance();
  manager.RemoveJob(job);
  delete job;  // lets go of the client, which may close its connections
  manager.ThreadEnded();
}

void TAmazonTransferJob::Execute() {
  FJobStatus = tjsRUNNING;
  TS3Response resp;
  bool ok = false;
  if (FOutcome->Control().Cancel.load()) {
    // Cancelled before it began.
    resp.Failure = s3fTransport;
    resp.FailureText = "전송이 취소되었습니다";
  } else if (FJobType == tjtUPLOAD) {
    struct stat st {};
    if (stat(FLocalFilePath.c_str(), &st) != 0) {
      resp.Failure = s3fLocalFile;
      resp.FailureText = FLocalFilePath + " (파일이 없습니다)";
    } else {
      ok = FStorageService->PutObjectFromFile(FContainerName, FFileName, FLocalFilePath, resp,
                                              &FOutcome->Control());
    }
  } else {
    ok = FStorageService->GetObjectToFile(FContainerName, FFileName, FLocalFilePath, resp,
                                          &FOutcome->Control());
  }
  const std::string text = ok ? std::string() : resp.Describe();
  if (!ok) TCloudTransferManager::Instance().ReportStatus(text);
  FSucceeded = ok;
  // Before the end is announced, so a listener that hears of it can read the outcome.
  FOutcome->Finish(ok, text);
  FJobStatus = tjsFINISHED;
}
