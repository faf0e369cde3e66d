#pragma once
// The storage interface on Amazon S3. It stands at a position (a bucket and a
// key prefix), lists one level of it, starts transfer jobs, and deletes and
// creates objects and buckets. UI thread only; the jobs it starts use its client
// on their own threads and keep it alive until they end, so the populator may be
// replaced or released while they run.

#include <memory>
#include <string>

#include "cloud/S3Client.h"
#include "cloud/SubCloud.h"

class TAmazonPopulator final : public TCloudPopulator {
 public:
  TAmazonPopulator(TAmazonConnectionInfo* conn, const std::string& prjname,
                   TS3ClientOptions options = {});

  bool LoadRootFiles(TCloudFilesPtr& files) override;
  std::string GetPath() override { return FPath; }
  std::string GetPrjBucket() override { return FPrjBucket; }
  std::string GetContainer() override { return FContainer; }
  bool SetPath(const std::string& container, const std::string& path,
               TCloudFilesPtr& files) override;
  bool GetCurrentFiles(TCloudFilesPtr& files) override;
  bool UploadFile(const TLocalFile& localFile, const std::string& basePath) override;
  void UploadFolder(const std::string& localPath, const std::string& cloudPath) override;
  bool DeleteFile(const TCloudFile& cloudFile) override;
  bool DownloadFile(const TCloudFile& cloudFile, const std::string& directory) override;
  bool CreateContainer(const std::string& name) override;

  TS3Client& StorageService() { return *FStorageService; }

  // The prefix as SetPath keeps it: "a/b" -> "a/b/", "/a" -> "a/", "/" -> "".
  static std::string NormalisePath(const std::string& path);

 private:
  bool GetFiles(const std::string& container, const std::string& path, TCloudFilesPtr& files);
  // Shows `text` and keeps it as LastError.
  void Fail(const std::string& text);

  std::string FPath;
  std::string FContainer;
  TAmazonConnectionInfo* FConnection;
  std::shared_ptr<TS3Client> FStorageService;  // shared with the running jobs
  std::string FPrjBucket;
};
