/*
 * Implements the shared cloud pieces: an ordered, key-indexed entry dictionary, converters for
 * local file size and time, a recursive folder walk, whole-stream reading, locked account fields
 * with a region guess from the endpoint, and a factory that picks a populator by cloud type. A
 * TCloudConnection writes the account into the shared settings when it is built, and GetPopulator
 * later passes those same settings to the populator, so the connection has to be built first.
 */
#include "cloud/SubCloud.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/Deploy.h"
#include "cloud/AmazonPopulator.h"
#include "platform/AsciiCase.h"

const char* const DuplicatesNotAllowed = "Duplicates not allowed";

// Starts empty. Because it is a unique_ptr, assigning a new populator destroys the previous one.
std::unique_ptr<TCloudPopulator> FPopulator;

// --- TCloudFiles ---

bool TCloudFiles::Add(const std::string& key, TCloudFileRef file) {
  // A repeated key is rejected before either container changes, so FItems and FIndex stay the same
  // size and every index points into FItems.
  if (FIndex.count(key)) return false;
  // The index is the slot that push_back fills next. Adding "a" and then "b" maps them to 0 and 1.
  FIndex.emplace(key, FItems.size());
  FItems.push_back(std::move(file));
  return true;
}

void TCloudFiles::Clear() {
  FItems.clear();
  FIndex.clear();
}

TCloudFileRef TCloudFiles::Find(const std::string& key) const {
  auto it = FIndex.find(key);
  // Returns a shared reference, so a caller's copy stays alive after Clear.
  return it == FIndex.end() ? nullptr : FItems[it->second];
}

// --- Local files ---

double BytesToGB(int64_t bytes) {
  // Decimal units: 1,500,000,000 bytes gives 1.5.
  return static_cast<double>(bytes) * 1e-9;
}

int32_t PackDosTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // The DOS year is held in 7 bits counted from 1980, so it is clamped to 0..127. A 1975 time is
  // stored as 1980.
  int year = std::clamp(tm.tm_year + 1900, 1980, 2107) - 1980;
  // Year is in bits 9-15, month in 5-8 and day in 0-4. For 2000-03-15: (20<<9)|(3<<5)|15 = 10351.
  uint32_t date = (year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday;
  // Five bits hold only 0..29, so seconds are halved. For 13:45:30: (13<<11)|(45<<5)|15 = 28079.
  uint32_t time = (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2);
  // From year offset 64 (2044) the top bit is set, so the int32 result is negative.
  return static_cast<int32_t>((date << 16) | time);
}

static bool SkipFolder(const std::string& name) {
  // Empty names and names starting with a dot are never entered.
  if (name.empty() || name[0] == '.') return true;
  return SameTextAscii(name, "$recycle.bin");
}

void GetNestedLocalFiles(const TLocalFile& localFile, std::vector<TLocalFile>& fileList) {
  if (localFile.FileType == lftFile) return;
  std::string dir = localFile.Path + localFile.Name;
  // A trailing slash lets names be appended directly. An empty Path+Name opens "." and leaves the
  // prefix empty.
  if (!dir.empty() && dir.back() != '/') dir += '/';

  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  // Subfolders are walked only after closedir, so only one directory handle is open at a time and
  // a folder's files come before its subfolders' files.
  std::vector<std::string> folders;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // stat follows links, so a link to a file is listed with its target's size and time.
    if (stat((dir + name).c_str(), &st) != 0) continue;  // a dangling link, say
    if (S_ISDIR(st.st_mode)) {
      // Linked folders are not entered: a link to a parent would never end.
      struct stat lst {};
      bool link = lstat((dir + name).c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
      if (!link && !SkipFolder(name)) folders.push_back(name);
      continue;
    }
    // Anything other than a regular file is skipped, such as a fifo or a device.
    if (!S_ISREG(st.st_mode)) continue;
    TLocalFile f(name, dir, lftFile);
    f.SizeGB = BytesToGB(st.st_size);
    f.Time = PackDosTime(st.st_mtime);
    fileList.push_back(std::move(f));
  }
  closedir(d);
  for (const std::string& name : folders)
    GetNestedLocalFiles(TLocalFile(name, dir, lftDirectory), fileList);
}

std::vector<uint8_t> ByteContent(std::istream* dataStream) {
  std::vector<uint8_t> out;
  if (!dataStream) return out;
  // Clears eof/fail flags left by an earlier read; otherwise seekg would fail.
  dataStream->clear();
  dataStream->seekg(0, std::ios::end);
  std::streamoff size = dataStream->tellg();
  dataStream->seekg(0, std::ios::beg);
  // tellg gives -1 on a stream that cannot seek, which yields an empty result.
  if (size <= 0) return out;
  out.resize(static_cast<size_t>(size));
  dataStream->read(reinterpret_cast<char*>(out.data()), size);
  // Shrinks the buffer to what read actually delivered.
  out.resize(static_cast<size_t>(std::max<std::streamsize>(dataStream->gcount(), 0)));
  return out;
}

// --- Connection settings ---

TAmazonConnectionInfo::TAmazonConnectionInfo() : StorageEndpoint(Deploy::S3Endpoint()) {}

std::string TAmazonConnectionInfo::AccountName() const {
  // The string is copied under the lock, so a reader never sees a name that the UI thread is
  // halfway through writing.
  std::lock_guard lock(FLock);
  return FAccountName;
}

std::string TAmazonConnectionInfo::AccountKey() const {
  std::lock_guard lock(FLock);
  return FAccountKey;
}

void TAmazonConnectionInfo::SetAccount(const std::string& name, const std::string& key) {
  // Name and key change under one lock. Two separate getter calls can still fall on either side of
  // a SetAccount.
  std::lock_guard lock(FLock);
  FAccountName = name;
  FAccountKey = key;
}

std::string TAmazonConnectionInfo::Region() const {
  // s3.<region>.amazonaws.com or s3-<region>.amazonaws.com
  std::string host = StorageEndpoint.substr(0, StorageEndpoint.find(':'));
  const std::string suffix = ".amazonaws.com";
  if (host.size() > suffix.size() && host.ends_with(suffix) &&
      (host.starts_with("s3.") || host.starts_with("s3-"))) {
    // For "s3.eu-west-1.amazonaws.com", length 26 minus suffix 14 minus 3 gives "eu-west-1".
    std::string region = host.substr(3, host.size() - suffix.size() - 3);
    if (!region.empty() && region.find('.') == std::string::npos) return region;
  }
  // Used for every other host, including an empty or custom endpoint.
  return "ap-northeast-2";
}

TCloudConnection::TCloudConnection(const std::string& accountName, const std::string& accountPass,
                                   const std::string& cloudType,
                                   TAmazonConnectionInfo* amazonSettings)
    : FCloudType(cloudType) {
  // The comparison is exact and case-sensitive.
  if (cloudType == "Amazon") FConnection = amazonSettings;
  // This writes into the shared settings, so every holder of that object sees the new account.
  if (FConnection) FConnection->SetAccount(accountName, accountPass);
}

std::unique_ptr<TCloudPopulator> GetPopulator(const TCloudConnection* conn,
                                              const std::string& bucket) {
  if (!conn || !conn->Connection()) return nullptr;
  if (conn->CloudType() == "Amazon")
    return std::make_unique<TAmazonPopulator>(conn->Connection(), bucket);
  return nullptr;
}
