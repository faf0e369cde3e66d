// Memory figures: /proc texts as the kernel writes them, the process tree's sum
// and the four lines of the figures box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/MemoryInfo.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

}  // namespace

TEST(MemoryInfo, MeminfoFields) {
  uint64_t total = 0, avail = 0;
  ASSERT_TRUE(ParseMeminfo(
      "MemTotal:       16777216 kB\nMemFree:          100 kB\nMemAvailable:    4194304 kB\n", total,
      avail));
  EXPECT_EQ(total, 17179869184ull);
  EXPECT_EQ(avail, 4294967296ull);
  EXPECT_DOUBLE_EQ(MemoryLoad(total, avail), 75.0);
  // A kernel without MemAvailable gives no figures rather than wrong ones.
  EXPECT_FALSE(ParseMeminfo("MemTotal: 100 kB\nMemFree: 50 kB\n", total, avail));
  EXPECT_EQ(MemoryLoad(0, 0), 0.0);
}

TEST(MemoryInfo, TreeSumsPssOfChildrenOnly) {
  const fs::path root = fs::temp_directory_path() / ("vx-proc-" + std::to_string(getpid()));
  fs::remove_all(root);
  // 10 is the program; 11 and 12 its sub-processes, 13 a child of 12; 20 a stranger.
  // The command names hold spaces and parentheses, as process titles can.
  const struct {
    int pid, ppid;
    long pssKb;
  } procs[] = {{10, 1, 1000}, {11, 10, 200}, {12, 10, 300}, {13, 12, 40}, {20, 1, 99999}};
  for (const auto& p : procs) {
    Write(root / std::to_string(p.pid) / "stat",
          std::to_string(p.pid) + " (a (b) c) S " + std::to_string(p.ppid) + " 0 0\n");
    Write(root / std::to_string(p.pid) / "smaps_rollup",
          "00400000-7fff [rollup]\nRss:  999999 kB\nPss:  " + std::to_string(p.pssKb) +
              " kB\nPss_Anon: 1 kB\n");
  }
  EXPECT_EQ(ProcessTreePss(10, root.string()), (1000ull + 200 + 300 + 40) * 1024);
  EXPECT_EQ(ProcessTreePss(12, root.string()), 340ull * 1024);
  // A process that ended meanwhile counts nothing.
  EXPECT_EQ(ProcessTreePss(77, root.string()), 0u);
  fs::remove_all(root);
}

TEST(MemoryInfo, BoxText) {
  TMemoryFigures m;
  m.total = 17179869184ull;  // 16 GiB
  m.used = 536870912ull;     // 0.5 GiB
  m.available = 5368709120ull;
  m.load = 68.75;
  EXPECT_EQ(
      MemoryInfoText(m),
      "전체 메모리 : 16 gb\r\n사용 메모리 : 0.5 gb\r\n가용 메모리 : 5 gb\r\n현재 사용율 : 68.75 %");
}

TEST(MemoryInfo, RunningProgramHasFigures) {
  const TMemoryFigures m = ReadMemoryFigures();
  EXPECT_GT(m.total, 0u);
  EXPECT_GT(m.used, 0u);
  EXPECT_LE(m.available, m.total);
}
