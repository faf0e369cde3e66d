/*
 * Keeps the process-wide notice in an atomic pointer that SetUserNotice swaps and UserNotice
 * reads, falling back to a standard-error printer while it is null. The fallback prints each
 * notice as a "[kind] text" line under one mutex, so calls from several threads print one at a
 * time, and it declines every question.
 */
#include "platform/UserNotice.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

class TStderrNotice final : public TUserNotice {
public:
  void SetStatus(const std::string& text) override { Print("status", text); }
  void PostStatus(const std::string& text) override { Print("status", text); }
  void ShowMessage(const std::string& text) override { Print("message", text); }
  bool Confirm(const std::string& text) override {
    Print("question", text);
    return false;
  }

private:
  void Print(const char* kind, const std::string& text) {
    std::lock_guard lock(FLock);
    std::fprintf(stderr, "[%s] %s\n", kind, text.c_str());
  }
  std::mutex FLock;
};

TStderrNotice gStderrNotice;
std::atomic<TUserNotice*> gNotice{nullptr};

}  // namespace

TUserNotice& UserNotice() {
  TUserNotice* n = gNotice.load(std::memory_order_acquire);
  return n ? *n : gStderrNotice;
}

TUserNotice* SetUserNotice(TUserNotice* notice) {
  return gNotice.exchange(notice, std::memory_order_acq_rel);
}
