#include "platform/EngineLog.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/Files.h"

namespace {

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The file at `path` made its owner's only, when it is a plain file of this user.
void MakeOwnerOnly(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  KeepOwnFileOwnerOnly(fd);
  close(fd);
}

// A line of the log's own, in the engine's line format.
std::string Note(const char* text) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d%02d/%02d%02d%02d.%06ld", local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, long(now.tv_nsec / 1000));
  return "[" + std::to_string(getpid()) + ":0:" + stamp + ":WARNING:log] " + text + "\n";
}

}  // namespace

bool IsPageRecord(std::string_view record) {
  if (record.empty() || record[0] != '[') return false;
  const size_t close = record.find(']');
  if (close == std::string_view::npos) return false;
  const std::string_view head = record.substr(1, close - 1);
  if (head.find('\n') != std::string_view::npos) return false;
  // pid:tid: first, as both the engine and the program write it.
  const size_t c1 = head.find(':');
  const size_t c2 = c1 == std::string_view::npos ? c1 : head.find(':', c1 + 1);
  if (c2 == std::string_view::npos || !IsDigits(head.substr(0, c1)) ||
      !IsDigits(head.substr(c1 + 1, c2 - c1 - 1)))
    return false;
  if (EndsWith(head, ":js")) return true;
  const size_t open = head.rfind(":CONSOLE(");
  return open != std::string_view::npos && EndsWith(head, ")") &&
         IsDigits(head.substr(open + 9, head.size() - open - 10));
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x85) {
      out += "\\u0085";  // next line
      ++i;
    } else if (c == 0xe2 && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) & 0xfe) == 0xa8) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string TLogShaper::Shape(std::string_view record) {
  if (!record.empty() && record.back() == '\n') record.remove_suffix(1);
  if (record.empty() || FRunCapSaid) return {};
  std::string out;
  const bool page = IsPageRecord(record);
  if (page && FPageBytes >= FPageCap) {
    if (FPageCapSaid) return {};
    FPageCapSaid = true;
    out = Note("the pages' console messages are not logged any more in this run");
  } else if (page) {
    out = EscapeControls(record) + "\n";
    FPageBytes += out.size();
  } else {
    // The writer's first line, then its further lines indented.
    size_t start = 0;
    while (start <= record.size()) {
      size_t end = record.find('\n', start);
      if (end == std::string_view::npos) end = record.size();
      if (start > 0) out += "    ";
      out += EscapeControls(record.substr(start, end - start));
      out += '\n';
      start = end + 1;
    }
  }
  if (FBytes + out.size() > FRunCap) {
    FRunCapSaid = true;
    out = Note("the log is full: nothing more is written in this run");
  }
  FBytes += out.size();
  return out;
}

bool RotateLog(const std::string& path, std::uint64_t limit) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) <= limit)
    return false;
  const std::string older = path + ".1";
  if (rename(path.c_str(), older.c_str()) != 0) return false;
  MakeOwnerOnly(older);  // it holds the same addresses as the log
  return true;
}

bool TEngineLog::Start(const std::string& path, int fd) {
  if (Running()) return true;
  RotateLog(path, kLogRotateSize);
  const int file =
      open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (file < 0) return false;
  if (!KeepOwnFileOwnerOnly(file)) {
    close(file);
    return false;
  }
  fcntl(file, F_SETFL, O_APPEND);  // writes may wait for the disk
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) {
    close(file);
    return false;
  }
  // Room for bursts, so that writers rarely wait for the thread.
  const int size = 4 << 20;
  setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  // A record is at most what the writers' send buffer holds.
  int sndbuf = 0;
  socklen_t len = sizeof sndbuf;
  getsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &sndbuf, &len);
  FMaxRecord = size_t(std::max(sndbuf, 64 << 10));
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0 || dup2(pair[1], fd) < 0) {  // the copy at `fd` is inherited
    if (wake >= 0) close(wake);
    close(pair[0]);
    close(pair[1]);
    close(file);
    return false;
  }
  close(pair[1]);
  FFile = file;
  FRead = pair[0];
  FWake = wake;
  FTarget = fd;
  FShaper = TLogShaper();
  FStop = false;
  FThread = std::thread([this] { Run(); });
  return true;
}

void TEngineLog::Stop() {
  if (!Running()) return;
  FStop = true;
  const std::uint64_t one = 1;
  (void)!write(FWake, &one, sizeof one);
  FThread.join();
  dup2(FFile, FTarget);
  close(FFile);
  close(FRead);
  close(FWake);
  FFile = FRead = FWake = FTarget = -1;
}

void TEngineLog::Run() {
  // Room for the largest record, left untouched (not zeroed): the system gives
  // the program memory for the parts the records really fill, which are small.
  const std::unique_ptr<char[]> buf(new char[FMaxRecord]);
  std::string out;
  bool stopping = false;
  while (!stopping) {
    pollfd p[2] = {{FRead, POLLIN, 0}, {FWake, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Everything there now; once stopping, at most what a moment brings (a
    // writer that never pauses must not keep the program from ending).
    for (int records = 0;; ++records) {
      if (!stopping && FStop.load()) {
        stopping = true;
        records = 0;
      }
      if (stopping && records >= 100000) break;
      const ssize_t n = recv(FRead, buf.get(), FMaxRecord, MSG_DONTWAIT | MSG_TRUNC);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      const size_t got = std::min(size_t(n), FMaxRecord);
      out += FShaper.Shape(std::string_view(buf.get(), got));
      if (out.size() >= (64u << 10)) {
        WriteAll(FFile, out);
        out.clear();
      }
    }
    WriteAll(FFile, out);
    out.clear();
  }
}
