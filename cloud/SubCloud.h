#pragma once
// The vocabulary of the cloud storage layer: remote and local entries, the file
// dictionary, the account selector, the storage interface and its factory, and
// two small file helpers. No Qt here.

#include <cstdint>
#include <ctime>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class TTransferOutcome;

// --- Remote entries ---

enum TCloudFileType : uint8_t { cftBucket = 0, cftContainer = 1, cftFolder = 2, cftFile = 3 };

class TCloudFile {
 public:
  TCloudFile(std::string name, std::string container, std::string path, TCloudFileType fileType)
      : Container(std::move(container)),
        Path(std::move(path)),
        Name(std::move(name)),
        FileType(fileType) {}

  std::string Container;  // the bucket; empty for a bucket entry
  std::string Path;       // the listing's key prefix: "" or "a/b/"
  std::string Name;       // relative to Path; a folder without its trailing "/"
  TCloudFileType FileType;
  int64_t FileSize = 0;  // bytes, for objects
};

// Entries are shared: a dictionary holds references, so an entry a caller keeps
// survives later listings.
using TCloudFileRef = std::shared_ptr<TCloudFile>;

// A dictionary of entries keyed by name (exact, case-sensitive comparison). It
// remembers the order in which entries were added.
class TCloudFiles {
 public:
  // False (and nothing added) when the key is already present.
  bool Add(const std::string& key, TCloudFileRef file);
  void Clear();
  TCloudFileRef Find(const std::string& key) const;  // nullptr when absent
  bool Contains(const std::string& key) const { return FIndex.count(key) != 0; }
  size_t Count() const { return FItems.size(); }
  // Entries in the order they were added.
  const std::vector<TCloudFileRef>& Items() const { return FItems; }

 private:
  std::vector<TCloudFileRef> FItems;
  std::unordered_map<std::string, size_t> FIndex;
};
using TCloudFilesPtr = std::shared_ptr<TCloudFiles>;

// The dictionary's error for a key that is already present.
extern const char* const DuplicatesNotAllowed;  // "Duplicates not allowed"

// --- Local entries ---

enum TLocalFileType : uint8_t { lftDrive = 0, lftDirectory = 1, lftFile = 2 };

class TLocalFile {
 public:
  TLocalFile(std::string name, std::string path, TLocalFileType fileType)
      : Path(std::move(path)), Name(std::move(name)), FileType(fileType) {}

  std::string Path;  // the folder holding the entry, ending in "/" when gathered
  std::string Name;
  TLocalFileType FileType;
  double SizeGB = 0;  // bytes * 1e-9
  int32_t Time = 0;   // last write, local time, packed as an MS-DOS date-time
};

// Bytes to decimal gigabytes, and a local time packed as date (high 16 bits) and
// time (low 16 bits) the MS-DOS way.
double BytesToGB(int64_t bytes);
int32_t PackDosTime(std::time_t t);

// Appends every file beneath the folder `localFile` (Path + Name): the files of a
// folder first, in the order the file system gives them, then those of each
// subfolder. Hidden files are included; folders whose name begins with "." or is
// "$Recycle.Bin" (any case) are not entered; folders themselves are not listed.
// A folder that does not exist or cannot be read adds nothing.
void GetNestedLocalFiles(const TLocalFile& localFile, std::vector<TLocalFile>& fileList);

// The whole content of a stream from its start; empty for nullptr.
std::vector<uint8_t> ByteContent(std::istream* dataStream);

// --- Connection settings and account ---

// The S3 connection settings: account, protocol and endpoint. The main window
// holds one long-lived instance that every connection and client share. Read on
// any thread, written on the UI thread.
class TAmazonConnectionInfo {
 public:
  TAmazonConnectionInfo();  // protocol "http", endpoint from the deployment values

  std::string AccountName() const;
  std::string AccountKey() const;
  void SetAccount(const std::string& name, const std::string& key);

  std::string Protocol = "http";
  std::string StorageEndpoint;       // host[:port]
  bool UseDefaultEndpoints = false;  // requests go to StorageEndpoint

  // The region the endpoint names ("s3.<region>.amazonaws.com"); for any other
  // host, ap-northeast-2.
  std::string Region() const;

 private:
  mutable std::mutex FLock;
  std::string FAccountName, FAccountKey;
};

class TCloudConnection {
 public:
  // Selects the settings for `cloudType` and writes the account into them.
  // Only "Amazon" is known; for another type Connection() is nullptr.
  TCloudConnection(const std::string& accountName, const std::string& accountPass,
                   const std::string& cloudType, TAmazonConnectionInfo* amazonSettings);

  const std::string& CloudType() const { return FCloudType; }
  TAmazonConnectionInfo* Connection() const { return FConnection; }  // not owned

 private:
  std::string FCloudType;
  TAmazonConnectionInfo* FConnection = nullptr;
};

// --- Storage interface ---
//
// Listings (LoadRootFiles, SetPath, GetCurrentFiles) empty `files` (making it
// when null) and fill it with one level of the store, in the order the service
// gives. They return true when the level was listed, also when it is empty: a
// sign-in whose listing works and finds no user folder has a wrong ID or
// password. They return false, with LastError() set and the user already told
// (a message box through TUserNotice), when the level could not be listed: the
// service refused (its own message: a wrong key pair, a missing bucket, a clock
// too far off), could not be reached, sent an answer that could not be read, or
// the level holds one name twice ("Duplicates not allowed"; what was added
// before stays in `files`). SetPath changes the position even when its listing
// fails.

class TCloudPopulator {
 public:
  virtual ~TCloudPopulator() = default;

  virtual bool LoadRootFiles(TCloudFilesPtr& files) = 0;
  virtual std::string GetPath() = 0;
  virtual std::string GetPrjBucket() = 0;
  virtual std::string GetContainer() = 0;
  virtual bool SetPath(const std::string& container, const std::string& path,
                       TCloudFilesPtr& files) = 0;
  virtual bool GetCurrentFiles(TCloudFilesPtr& files) = 0;
  virtual bool UploadFile(const TLocalFile& localFile, const std::string& basePath) = 0;
  virtual void UploadFolder(const std::string& localPath, const std::string& cloudPath) = 0;
  virtual bool DeleteFile(const TCloudFile& cloudFile) = 0;
  virtual bool DownloadFile(const TCloudFile& cloudFile, const std::string& directory) = 0;
  virtual bool CreateContainer(const std::string& name) = 0;

  // The failure the last listing, delete or bucket creation showed the user, or
  // "" when it showed none. Whatever a populator shows in a message box is kept
  // here too, so a caller that finds it set knows the user has been told and
  // stops what it was doing, as after an error.
  const std::string& LastError() const { return FLastError; }

  // How the transfer job started by the last UploadFile/DownloadFile call ends,
  // or nullptr when that call started none. Several jobs (a folder): the last one.
  const std::shared_ptr<TTransferOutcome>& LastTransfer() const { return FLastTransfer; }

 protected:
  std::string FLastError;
  std::shared_ptr<TTransferOutcome> FLastTransfer;
};

// A new populator for the connection's cloud type, standing at the top of
// `bucket`; nullptr for no connection or an unknown type. The caller owns it.
std::unique_ptr<TCloudPopulator> GetPopulator(const TCloudConnection* conn,
                                              const std::string& bucket);

// The populator in use; replaced at sign-in, released at program end (UI thread).
extern std::unique_ptr<TCloudPopulator> FPopulator;
