// How the engine starts: its sandbox, and its log, which every page can write
// into through its console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/EngineLog.h"
#include "platform/EngineSandbox.h"
#include "platform/Files.h"
#include "tests/common/FileMode.h"
#include "tests/platform/TempFolder.h"

namespace {

// Gives the file's content as ReadWholeFile fills it. The tests use it both to poll the growing
// log and to compare the final one.
std::string ReadFile(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);
  return text;
}

// Splits on '\n' without keeping it, and a trailing newline gives no empty last element, so tests
// add "\n" back when comparing against a whole record.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// kConsoleHead is a complete engine console head: pid, tid, timestamp, level and CONSOLE(n),
// closed by "] ". kForged looks like a whole program record. Tests embed it inside page messages
// to check that it never begins a line of its own.
const char kConsoleHead[] = "[4711:4722:1213/120000.123456:INFO:CONSOLE(3)] ";
const char kForged[] = "[1234:5678:1213/120000.000000:INFO:Vornex7] forged";

}  // namespace

TEST(EngineSandbox, OnWhereverTheSystemAllowsIt) {
  // Only the exact flag --no-sandbox turns the sandbox off, not --no-sandboxing. A disable value
  // of "0" or empty keeps it on, while "1" turns it off. uid 0 turns it off even without either
  // variable, and uid 65534 with logging flags keeps it on.
  struct Case {
    uid_t euid;
    const char* disable;  // QTWEBENGINE_DISABLE_SANDBOX
    const char* flags;    // QTWEBENGINE_CHROMIUM_FLAGS
    bool on;
    const char* reasonHas;
  } cases[] = {
      {1000, nullptr, nullptr, true, ""},
      {65534, nullptr, "--enable-logging --log-level=0", true, ""},
      {1000, "0", nullptr, true, ""},
      {1000, "", nullptr, true, ""},
      {1000, "1", nullptr, false, "QTWEBENGINE_DISABLE_SANDBOX"},
      {0, "1", nullptr, false, "QTWEBENGINE_DISABLE_SANDBOX"},
      {1000, nullptr, "--enable-logging --no-sandbox", false, "--no-sandbox"},
      {1000, nullptr, "--no-sandboxing", true, ""},
      {0, nullptr, nullptr, false, "root"},
      {0, "0", "--enable-logging", false, "root"},
  };
  for (const auto& c : cases) {
    const TSandboxChoice s = EngineSandboxChoice(c.euid, c.disable, c.flags);
    const std::string name = std::to_string(c.euid) + " " + (c.disable ? c.disable : "(unset)") +
                             " " + (c.flags ? c.flags : "(unset)");
    EXPECT_EQ(s.on, c.on) << name;
    // reason is empty exactly when the sandbox is on. For those cases reasonHas is "", which find
    // matches at position 0, so the next check only constrains the cases where the sandbox is off.
    EXPECT_EQ(s.reason.empty(), c.on) << name;
    EXPECT_NE(s.reason.find(c.reasonHas), std::string::npos) << name << ": " << s.reason;
  }
}

TEST(EngineLog, APagesConsoleRecordIsToldByItsHead) {
  // A record is a page's only when its head is complete: numeric pid and tid, a timestamp, a level
  // and a CONSOLE(n) or js tag, closed by "] ". A missing tid, a non-numeric pid, empty
  // parentheses, a newline inside the head, an unclosed head, another record format or an empty
  // record all count as the program's.
  struct Case {
    const char* record;
    bool page;
  } cases[] = {
      {"[4711:4722:1213/120000.123456:INFO:CONSOLE(3)] \"hi\", source: x (3)", true},
      {"[4711:4722:1213/120000.123456:ERROR:CONSOLE(0)] \"a]b\"", true},
      {"[4711:1:1213/120000.123000:WARNING:js] hi", true},
      {"[4711:4722:1213/120000.123456:INFO:Vornex7] top bar enabled", false},
      {"[4711:4722:1213/120000.123456:INFO:CONSOLE(3)", false},  // no end of head
      {"[4711:4722:1213/120000.123456:INFO:CONSOLE()] x", false},
      {"[x:4722:1213/120000.123456:INFO:CONSOLE(3)] x", false},
      {"[4711:1213/120000.123456:INFO:CONSOLE(3)] x", false},
      {"PID: 1, TID: 2, PT: Browser - Certificate error code:-202 - URL:x :CONSOLE(1)]", false},
      {"[4711:4722:x\n:INFO:CONSOLE(3)] x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPageRecord(c.record), c.page) << c.record;
}

TEST(EngineLog, EscapedTextStaysOnOneLine) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text, 한글", "plain text, 한글"},
      {"a\nb\r\nc", "a\\nb\\r\\nc"},
      {"tab\tstays", "tab\tstays"},
      {std::string("nul\0esc\x1b[2Jdel\x7f", 15), "nul\\x00esc\\x1b[2Jdel\\x7f"},
      {"next\xc2\x85line\xe2\x80\xa8sep\xe2\x80\xa9para", "next\\u0085line\\u2028sep\\u2029para"},
      {"cut \xe2\x80", "cut \xe2\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
}

TEST(EngineLog, NoPageTextStartsALineAndPagesHaveACap) {
  // The cases run in order on one shaper, so both caps count across them. The 200-byte page record
  // still passes. The next page record gives a single note line, and later page records give
  // nothing while program records still pass. The 400-byte record fits the run cap, and the
  // 1000-byte one crosses it, after which even program records give nothing.
  TLogShaper shaper(/*pageCap=*/300, /*runCap=*/2000);
  struct Case {
    // Output always ends in exactly one newline. Continuation lines of non-page records are
    // indented by four spaces, with \r escaped. An empty record, or one holding only a newline,
    // gives no output at all.
    std::string record, out;
  } cases[] = {
      // The engine's record of a console message: one line, escaped.
      {std::string(kConsoleHead) + "\"x\n" + kForged + "\", source: u (3)\n",
       std::string(kConsoleHead) + "\"x\\n" + kForged + "\", source: u (3)\n"},
      // The program's record of a page's warning: its own escape already.
      {"[1:2:1213/120000.000000:WARNING:js] a\\nb\n",
       "[1:2:1213/120000.000000:WARNING:js] a\\nb\n"},
      // Any other record keeps its lines, the further ones indented.
      {"[1:2:1213/120000.000000:ERROR:x.cc(9)] a\n" + std::string(kForged) + "\n\rb",
       "[1:2:1213/120000.000000:ERROR:x.cc(9)] a\n    " + std::string(kForged) + "\n    \\rb\n"},
      {"PID: 7, TID: 8, PT: Browser - Certificate error code:-202 - URL:https://x/\n",
       "PID: 7, TID: 8, PT: Browser - Certificate error code:-202 - URL:https://x/\n"},
      {"no newline at the end", "no newline at the end\n"},
      {"\n", ""},
      {"", ""},
      // Pages past their cap: said once, then nothing; the program's lines go on.
      {std::string(kConsoleHead) + std::string(200, 'p'),
       std::string(kConsoleHead) + std::string(200, 'p') + "\n"},
      {std::string(kConsoleHead) + "over the cap", "note"},
      {std::string(kConsoleHead) + "again", ""},
      {"[1:2:1213/120000.000000:INFO:Vornex7] still here",
       "[1:2:1213/120000.000000:INFO:Vornex7] still here\n"},
      // Everything past the run's cap: said once.
      {std::string(400, 'r'), std::string(400, 'r') + "\n"},
      {std::string(1000, 's'), "note"},
      {"[1:2:1213/120000.000000:INFO:Vornex7] more", ""},
  };
  for (const auto& c : cases) {
    const std::string out = shaper.Shape(c.record);
    // A "note" result means one warning line in the log's own format, checked by shape rather than
    // exact text.
    if (c.out == "note") {
      EXPECT_EQ(Lines(out).size(), 1u) << out;
      EXPECT_NE(out.find(":WARNING:log] "), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, c.out) << c.record;
    }
  }
}

// The real thing: processes write to their standard error at once, the log
// ends up with whole lines only, and the last line before Stop is there.
TEST(EngineLog, WritersInSeveralProcessesGetWholeLinesAndTheLastOneStays) {
  TTempFolder tmp;
  const std::string path = tmp / "debug.log";
  {
    // A line from an older run is written first, to show that Start appends to the log instead of
    // truncating it.
    std::ofstream old(path);
    old << "[1:1:0101/000000.000000:INFO:Vornex7] older run\n";
  }
  // The mode is widened to 0644 so the check after Start shows that Start narrows it to 0600.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  // A stand-in for standard error, so the test's own output stays on screen.
  const int target = dup(1);
  ASSERT_GE(target, 0);
  TEngineLog log;
  // After Start, writes to target pass through the shaper into the file instead of reaching the
  // descriptor's former destination.
  ASSERT_TRUE(log.Start(path, target));
  EXPECT_EQ(ModeOf(path), 0600u);

  // Each child floods like a page, with forged records inside its messages.
  const int kChildren = 3, kMessages = 2000;
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i) {
    // The children write concurrently with raw write calls, so the log must rebuild whole records
    // from interleaved input. Each message carries an embedded newline followed by kForged, which
    // must end up escaped.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int m = 0; m < kMessages; ++m) {
        const std::string msg = std::string(kConsoleHead) + "\"child " + std::to_string(i) +
                                " message " + std::to_string(m) + "\n" + kForged + "\"\n";
        // _exit in the child skips gtest teardown and the static destructors inherited from the
        // parent.
        if (write(target, msg.data(), msg.size()) != ssize_t(msg.size())) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string last = "[9:9:1213/120000.000000:INFO:Vornex7] the last line\n";
  ASSERT_EQ(write(target, last.data(), last.size()), ssize_t(last.size()));
  // Stop must flush everything written before it, so the last line must be the file's
  // second-to-last.
  log.Stop();
  // After Stop the same descriptor writes into the file directly.
  const std::string after = "[9:9:1213/120000.000000:INFO:Vornex7] after stop\n";
  ASSERT_EQ(write(target, after.data(), after.size()), ssize_t(after.size()));
  close(target);

  const std::vector<std::string> lines = Lines(ReadFile(path));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "[1:1:0101/000000.000000:INFO:Vornex7] older run");
  EXPECT_EQ(lines[lines.size() - 2] + "\n", last);
  EXPECT_EQ(lines.back() + "\n", after);
  size_t console = 0;
  for (const std::string& line : lines) {
    // rfind(x, 0) tests for a prefix: no line may begin with the forged record.
    EXPECT_NE(line.rfind(kForged, 0), 0u) << "a page started a line";
    if (line.rfind(kConsoleHead, 0) == 0) {
      ++console;
      EXPECT_NE(line.find("\\n" + std::string(kForged) + "\""), std::string::npos) << line;
    }
  }
  // 3 children × 2000 messages = 6000 console lines, so no message was lost or split across two
  // lines.
  EXPECT_EQ(console, size_t(kChildren * kMessages));
}

// A page that never stops writing does not keep the program from ending.
TEST(EngineLog, StopEndsWhileAWriterGoesOn) {
  TTempFolder tmp;
  const int target = dup(1);
  TEngineLog log;
  ASSERT_TRUE(log.Start(tmp / "debug.log", target));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child writes 1000-byte console records in an endless loop and leaves only when write
    // fails.
    const std::string msg = std::string(kConsoleHead) + "\"" + std::string(1000, 'f') + "\"\n";
    for (;;)
      if (write(target, msg.data(), msg.size()) < 0) _exit(0);
  }
  while (ReadFile(tmp / "debug.log").size() < 100000) usleep(10000);
  // Stop must return even though the child is still writing, and Running then reports false. The
  // child is killed and reaped only after that.
  log.Stop();
  EXPECT_FALSE(log.Running());
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(target);
}

TEST(EngineLog, ALargeLogIsRotatedAtStartKeepingOneOlderFile) {
  TTempFolder tmp;
  const std::string path = tmp / "debug.log";
  // An existing .1 file shows that rotation replaces it, so only one older file is kept.
  std::ofstream(path + ".1") << "the oldest\n";
  {
    std::ofstream big(path);
    // The log is made larger than kLogRotateSize so that Start rotates it.
    big << "the older\n" << std::string(kLogRotateSize, 'x') << "\n";
  }
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  // A threshold of twice kLogRotateSize is above this file's size, so RotateLog reports no
  // rotation.
  EXPECT_FALSE(RotateLog(path, kLogRotateSize * 2));
  const int target = dup(1);
  TEngineLog log;
  ASSERT_TRUE(log.Start(path, target));
  const std::string line = "[9:9:1213/120000.000000:INFO:Vornex7] new run\n";
  ASSERT_EQ(write(target, line.data(), line.size()), ssize_t(line.size()));
  log.Stop();
  close(target);
  // After Start has rotated the log, the file holds only the new run's line. .1 now starts with
  // the former log's "the older" in place of "the oldest", and both files end up 0600.
  EXPECT_EQ(ReadFile(path), line);
  EXPECT_EQ(ReadFile(path + ".1").rfind("the older\n", 0), 0u);
  EXPECT_EQ(ModeOf(path + ".1"), 0600u);
  EXPECT_EQ(ModeOf(path), 0600u);

  // A small log is appended to.
  EXPECT_FALSE(RotateLog(path, kLogRotateSize));
}

TEST(EngineLog, ALinkOrAnotherUsersFileIsNoLog) {
  TTempFolder tmp;
  std::ofstream(tmp / "elsewhere") << "not a log\n";
  // debug.log is a symlink to another file. Start must refuse it and leave the target's content
  // untouched.
  ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "debug.log").c_str()), 0);
  const int target = dup(1);
  TEngineLog log;
  EXPECT_FALSE(log.Start(tmp / "debug.log", target));
  EXPECT_FALSE(log.Running());
  EXPECT_EQ(ReadFile(tmp / "elsewhere"), "not a log\n");
  // Giving a file another owner needs root, so this case only runs as root. chown to uid 65534
  // makes the file someone else's.
  if (geteuid() == 0) {
    std::ofstream(tmp / "theirs.log") << "";
    ASSERT_EQ(chown((tmp / "theirs.log").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(log.Start(tmp / "theirs.log", target));
  }
  // Standard error stays where it was.
  struct stat st {};
  // After the refused Start, target must not have been turned into a socket.
  ASSERT_EQ(fstat(target, &st), 0);
  EXPECT_FALSE(S_ISSOCK(st.st_mode));
  close(target);
}
