#include "cloud/AmazonPopulator.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cloud/Transfer.h"
#include "platform/AsciiCase.h"
#include "platform/UserNotice.h"

TAmazonPopulator::TAmazonPopulator(TAmazonConnectionInfo* conn, const std::string& prjname,
                                   TS3ClientOptions options)
    : FPath(),
      FContainer(prjname),
      FConnection(conn),
      FStorageService(std::make_shared<TS3Client>(conn, options)),
      FPrjBucket(prjname) {}

bool TAmazonPopulator::LoadRootFiles(TCloudFilesPtr& files) {
  FPath.clear();
  FContainer = FPrjBucket;
  return GetCurrentFiles(files);
}

std::string TAmazonPopulator::NormalisePath(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p.back() != '/') p += '/';
  if (!p.empty() && p.front() == '/') p.erase(0, 1);
  return p;
}

bool TAmazonPopulator::SetPath(const std::string& container, const std::string& path,
                               TCloudFilesPtr& files) {
  FContainer = container;
  FPath = NormalisePath(path);
  return GetCurrentFiles(files);
}

bool TAmazonPopulator::GetCurrentFiles(TCloudFilesPtr& files) {
  return GetFiles(FContainer, FPath, files);
}

void TAmazonPopulator::Fail(const std::string& text) {
  FLastError = text;
  UserNotice().ShowMessage(text);
}

bool TAmazonPopulator::GetFiles(const std::string& container, const std::string& path,
                                TCloudFilesPtr& files) {
  FLastError.clear();
  if (!files)
    files = std::make_shared<TCloudFiles>();
  else
    files->Clear();

  TS3Response resp;
  if (container.empty()) {
    std::vector<std::string> names;
    if (!FStorageService->ListBuckets(names, resp)) {
      Fail(resp.Describe());
      return false;
    }
    for (const std::string& n : names) {
      if (!files->Add(n, std::make_shared<TCloudFile>(n, "", "", cftBucket))) {
        Fail(DuplicatesNotAllowed);
        return false;
      }
    }
    return true;
  }

  TS3ListResult list;
  if (!FStorageService->ListObjects(container, path, "/", list, resp)) {
    // Whatever cut the listing short is told here and kept: the service's
    // refusal with its message (a wrong key pair, a missing bucket, a clock too
    // far off), no answer, or one that could not be read. An empty dictionary
    // with true is a level that really is empty.
    Fail(resp.Describe());
    return false;
  }
  for (std::string p : list.CommonPrefixes) {
    if (!p.starts_with(path)) continue;  // not of this level: a faulty answer
    p.erase(0, path.size());
    if (!p.empty() && p.back() == '/') p.pop_back();
    if (!files->Add(p, std::make_shared<TCloudFile>(p, container, path, cftFolder))) {
      Fail(DuplicatesNotAllowed);
      return false;
    }
  }
  for (const TS3Object& o : list.Objects) {
    const std::string& k = o.Key;
    if (k == "folder.txt" || o.Size <= 0 || k.ends_with("_$folder$")) continue;
    if (!k.starts_with(path)) continue;
    std::string name = k.substr(path.size());
    // A file's name becomes a local file name on download: one name only, so
    // nothing from the listing writes outside the chosen folder, and no NUL,
    // which would cut the local name short.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos)
      continue;
    auto entry = std::make_shared<TCloudFile>(name, container, path, cftFile);
    entry->FileSize = o.Size;
    if (!files->Add(name, entry)) {
      Fail(DuplicatesNotAllowed);
      return false;
    }
  }
  return true;
}

bool TAmazonPopulator::UploadFile(const TLocalFile& localFile, const std::string& basePath) {
  FLastTransfer.reset();
  if (localFile.Name.empty() || FContainer.empty()) return false;
  if (localFile.FileType == lftDirectory) {
    std::vector<TLocalFile> nested;
    GetNestedLocalFiles(localFile, nested);
    bool result = true;
    std::shared_ptr<TTransferOutcome> last;
    for (const TLocalFile& e : nested) {
      std::string base = e.Path.substr(std::min(localFile.Path.size(), e.Path.size()));
      for (char& c : base)
        if (c == '\\') c = '/';
      if (!UploadFile(e, base)) result = false;
      if (FLastTransfer) last = FLastTransfer;
    }
    FLastTransfer = last;
    return result;
  }
  if (localFile.FileType == lftFile) {
    const std::string local = localFile.Path + localFile.Name;
    struct stat st {};
    if (stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_size > TS3Client::MaxPutSize) {
      UserNotice().ShowMessage("파일이 너무 큽니다 (최대 5 GiB) : " + local);
      return false;
    }
    FLastTransfer = TAmazonTransferJob::Start(
        FStorageService, tjtUPLOAD, FPath + basePath + localFile.Name, FContainer, local, this);
    return true;
  }
  return false;
}

void TAmazonPopulator::UploadFolder(const std::string& localPath, const std::string& cloudPath) {
  FLastTransfer =
      TAmazonTransferJob::Start(FStorageService, tjtUPLOAD, cloudPath, FContainer, localPath, this);
}

bool TAmazonPopulator::DownloadFile(const TCloudFile& cloudFile, const std::string& directory) {
  FLastTransfer.reset();
  // The separator here is "/"; a backslash from a Windows-style path counts as one.
  std::string dir = directory;
  for (char& c : dir)
    if (c == '\\') c = '/';
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    int code = ec ? ec.value() : ENOTDIR;
    UserNotice().ShowMessage("에러 : " + std::to_string(code) + " (" + directory + ")");
    return false;
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::string key = cloudFile.Path + cloudFile.Name;
  for (char& c : key)
    if (c == '\\') c = '/';
  FLastTransfer = TAmazonTransferJob::Start(FStorageService, tjtDOWNLOAD, key, cloudFile.Container,
                                            dir + cloudFile.Name, this);
  return true;
}

bool TAmazonPopulator::DeleteFile(const TCloudFile& cloudFile) {
  FLastError.clear();
  if (cloudFile.FileType == cftContainer) return false;
  UserNotice().SetStatus("삭제 : " + cloudFile.Path + cloudFile.Name);
  TS3Response resp;
  switch (cloudFile.FileType) {
    case cftBucket: {
      // The service's refusal (a bucket that is not empty) is not shown.
      bool ok = FStorageService->DeleteBucket(cloudFile.Name, resp);
      if (!ok && resp.Failure != s3fNone) Fail(resp.Describe());
      return ok;
    }
    case cftFolder: {
      TS3ListResult list;
      const std::string prefix = cloudFile.Path + cloudFile.Name + "/";
      if (!FStorageService->ListObjects(cloudFile.Container, prefix, "", list, resp)) {
        Fail(resp.Describe());  // nothing deleted; the user learns why
        return false;
      }
      bool result = true;
      for (const TS3Object& o : list.Objects) {
        if (!FStorageService->DeleteObject(cloudFile.Container, o.Key, resp)) {
          Fail(resp.Describe());
          if (resp.Failure != s3fNone) return false;  // the service is out of reach
          result = false;
        }
      }
      return result;
    }
    case cftFile: {
      bool ok =
          FStorageService->DeleteObject(cloudFile.Container, cloudFile.Path + cloudFile.Name, resp);
      if (!ok) Fail(resp.Describe());
      return ok;
    }
    case cftContainer:
      break;
  }
  return false;
}

bool TAmazonPopulator::CreateContainer(const std::string& name) {
  FLastError.clear();
  TS3Response resp;
  // Bucket names are ASCII: lower-casing their letters is all the Unicode rules do
  // to a valid name, and the service refuses any other.
  if (FStorageService->CreateBucket(AsciiLower(name), resp)) {
    UserNotice().SetStatus("생성 : " + name);
    return true;
  }
  Fail(resp.Describe());
  return false;
}
