#pragma once
// Helpers shared by the cloud tests: a notice that records what the user would
// see, a scratch folder, and the fault server (tests/common/FaultServer.h),
// whose answers the test writes byte by byte (for faults a real server does not
// produce).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cloud/Transfer.h"
#include "platform/AsciiCase.h"
#include "platform/UserNotice.h"
#include "tests/common/FaultServer.h"

class TRecordingNotice final : public TUserNotice {
 public:
  TRecordingNotice() { FPrev = SetUserNotice(this); }
  ~TRecordingNotice() override { SetUserNotice(FPrev); }

  void SetStatus(const std::string& text) override { Push(FStatus, text); }
  void PostStatus(const std::string& text) override { Push(FPosted, text); }
  void ShowMessage(const std::string& text) override { Push(FMessages, text); }
  bool Confirm(const std::string& text) override {
    Push(FMessages, text);
    return true;
  }

  std::vector<std::string> Status() const { return Get(FStatus); }
  std::vector<std::string> Posted() const { return Get(FPosted); }
  std::vector<std::string> Messages() const { return Get(FMessages); }
  void Clear() {
    std::lock_guard g(FLock);
    FStatus.clear();
    FPosted.clear();
    FMessages.clear();
  }

 private:
  void Push(std::vector<std::string>& v, const std::string& t) {
    std::lock_guard g(FLock);
    v.push_back(t);
  }
  std::vector<std::string> Get(const std::vector<std::string>& v) const {
    std::lock_guard g(FLock);
    return v;
  }
  mutable std::mutex FLock;
  std::vector<std::string> FStatus, FPosted, FMessages;
  TUserNotice* FPrev = nullptr;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TScratchDir {
 public:
  TScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vxcloud-XXXXXX").string();
    FPath = mkdtemp(tmpl.data());
    FPath += '/';
  }
  ~TScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  const std::string& Path() const { return FPath; }
  std::string Write(const std::string& rel, const std::string& content) const {
    std::filesystem::path p = FPath + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Names of the entries of the folder (not recursive).
  std::vector<std::string> List(const std::string& rel = "") const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(FPath + rel))
      out.push_back(e.path().filename().string());
    return out;
  }

 private:
  std::string FPath;
};

// Waits until every transfer job has ended; false after `limit`.
inline bool WaitForJobs(std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (TCloudTransferManager::Instance().Size() > 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The job's thread deletes the job right after unregistering it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return true;
}
