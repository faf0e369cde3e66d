#pragma once
// The log file "debug.log". Every process of the engine writes its lines to
// standard error, and the engine writes there every console message of every
// page. The browser process therefore never hands the file itself to standard
// error: it points standard error (inherited by the engine's sub-processes) at
// a datagram socket, and a thread of its own writes what arrives into the file.
// Each write of a process arrives as one record, so the thread can tell where
// a line of the engine or the program starts and where a page's text merely
// contains a line break:
//  - a page's console message ("[pid:tid:time:LEVEL:CONSOLE(n)] ..." from the
//    engine, "[...:js] ..." from the program) is written as one line, its line
//    breaks and other control characters escaped;
//  - any other record keeps its first line; its further lines are indented,
//    so that none of them passes for a record of its own;
//  - page messages stop being written once a run has written kLogPageCap
//    bytes of them, and everything stops at kLogRunCap; each is said once;
//  - at start a log larger than kLogRotateSize becomes "debug.log.1" (one
//    older file is kept) and a new log is begun.
// The file is its user's only (0600).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

inline constexpr std::uint64_t kLogRotateSize = 10u << 20;
inline constexpr std::uint64_t kLogPageCap = 8u << 20;
inline constexpr std::uint64_t kLogRunCap = 64u << 20;

// Whether `record`, one write of a process, is a page's console message (by
// its head, which the engine or the program writes, never the page).
bool IsPageRecord(std::string_view record);

// `text` with its control characters (line breaks included, tab excepted)
// and the Unicode line and paragraph separators written as escapes (\n, \r,
// \xHH, \u2028), so that it stays on one line.
std::string EscapeControls(std::string_view text);

// What of each record goes into the file, with the caps of one run.
class TLogShaper {
 public:
  explicit TLogShaper(std::uint64_t pageCap = kLogPageCap, std::uint64_t runCap = kLogRunCap)
      : FPageCap(pageCap), FRunCap(runCap) {}
  // The text to append for `record`: whole lines, or nothing.
  std::string Shape(std::string_view record);

 private:
  std::uint64_t FPageCap, FRunCap;
  std::uint64_t FPageBytes = 0, FBytes = 0;
  bool FPageCapSaid = false, FRunCapSaid = false;
};

// Moves the file `path` to `path`.1 (replacing that) when it is larger than
// `limit`. True when it was moved.
bool RotateLog(const std::string& path, std::uint64_t limit);

// The file end of the log, running from Start to Stop.
class TEngineLog {
 public:
  TEngineLog() = default;
  TEngineLog(const TEngineLog&) = delete;
  TEngineLog& operator=(const TEngineLog&) = delete;
  ~TEngineLog() { Stop(); }

  // Rotates and opens the log at `path` (a plain file of this user, never a
  // link; made 0600, tightened when looser) and points `fd` (standard error)
  // at the socket the thread reads. False when the file cannot be used; `fd`
  // is then left as it was.
  bool Start(const std::string& path, int fd = 2);
  // Writes what has arrived so far, ends the thread and points `fd` at the
  // file itself, so that the last lines of the process still reach it.
  void Stop();
  bool Running() const { return FThread.joinable(); }

 private:
  void Run();

  int FFile = -1, FRead = -1, FWake = -1, FTarget = -1;
  size_t FMaxRecord = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
  TLogShaper FShaper;
};
