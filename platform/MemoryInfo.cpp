/*
 * Reads the system's and the program's memory figures from a /proc tree. ReadMemoryFigures parses
 * meminfo for total and available memory and derives the load from them. It then sums the Pss of
 * the running process and of every process below it, found by mapping each numeric entry's parent
 * pid from its stat file. A file that cannot be read counts as absent, so a process that ends
 * during the scan adds nothing.
 */
#include "platform/MemoryInfo.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "platform/MainUtil.h"
#include "platform/Files.h"

namespace {

// The whole text of a /proc file; empty when it cannot be read (a process that
// has ended meanwhile).
std::string ReadAll(const std::string& path) {
  std::string text;
  return ReadWholeFile(path, text) ? text : std::string();
}

// The value in kB of the line "name: value kB" of a /proc text; -1 when absent.
long long FieldKb(const std::string& text, const std::string& name) {
  size_t at = 0;
  while ((at = text.find(name + ':', at)) != std::string::npos) {
    // Only a match at a line's start counts, so "Pss:" inside "SwapPss:" is skipped; atoll skips
    // the spaces after the colon and stops at " kB".
    if (at == 0 || text[at - 1] == '\n') return std::atoll(text.c_str() + at + name.size() + 1);
    at += name.size();
  }
  return -1;
}

// The parent pid of a /proc/PID/stat text: the 4th field, after the command in
// parentheses (which may hold spaces and parentheses itself).
pid_t ParentPid(const std::string& stat) {
  // The last ')' is taken, so a command such as "a) b" cannot end the name early.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 1));
  std::string state;
  long ppid = -1;
  in >> state >> ppid;
  return pid_t(ppid);
}

}  // namespace

bool ParseMeminfo(const std::string& text, uint64_t& total, uint64_t& available) {
  const long long t = FieldKb(text, "MemTotal");
  const long long a = FieldKb(text, "MemAvailable");
  if (t < 0 || a < 0) return false;
  // kB to bytes, e.g. MemTotal 8000000 kB gives 8192000000.
  total = uint64_t(t) * 1024;
  available = uint64_t(a) * 1024;
  return true;
}

double MemoryLoad(uint64_t total, uint64_t available) {
  if (total == 0) return 0;
  // An available figure above the total gives 0 rather than wrapping; total 8 GiB with 2 GiB
  // available gives 75.
  const uint64_t usedAll = available < total ? total - available : 0;
  return double(usedAll) * 100.0 / double(total);
}

uint64_t ProcessTreePss(pid_t pid, const std::string& procRoot) {
  std::map<pid_t, std::vector<pid_t>> children;
  if (DIR* d = opendir(procRoot.c_str())) {
    while (dirent* e = readdir(d)) {
      char* end = nullptr;
      const long p = std::strtol(e->d_name, &end, 10);
      // Skips entries that are not wholly a positive number, such as "self" or "meminfo".
      if (p <= 0 || *end) continue;
      const pid_t parent = ParentPid(ReadAll(procRoot + "/" + e->d_name + "/stat"));
      if (parent > 0) children[parent].push_back(pid_t(p));
    }
    closedir(d);
  }
  uint64_t sum = 0;
  std::vector<pid_t> todo{pid};
  while (!todo.empty()) {
    const pid_t p = todo.back();
    todo.pop_back();
    const long long kb =
        FieldKb(ReadAll(procRoot + "/" + std::to_string(p) + "/smaps_rollup"), "Pss");
    // An unreadable smaps_rollup gives -1 and adds nothing.
    if (kb > 0) sum += uint64_t(kb) * 1024;
    for (pid_t c : children[p]) todo.push_back(c);
  }
  return sum;
}

TMemoryFigures ReadMemoryFigures(const std::string& procRoot) {
  TMemoryFigures m;
  // The result is not checked: on failure total and available stay 0, and the load is then 0.
  ParseMeminfo(ReadAll(procRoot + "/meminfo"), m.total, m.available);
  m.load = MemoryLoad(m.total, m.available);
  m.used = ProcessTreePss(getpid(), procRoot);
  return m;
}

std::string MemoryInfoText(const TMemoryFigures& m) {
  const double gib = 1073741824.0;
  return "전체 메모리 : " + float_str2(double(m.total) / gib) + " gb\r\n" +
         "사용 메모리 : " + float_str2(double(m.used) / gib) + " gb\r\n" +
         "가용 메모리 : " + float_str2(double(m.available) / gib) + " gb\r\n" +
         "현재 사용율 : " + float_str2(m.load) + " %";
}

bool ReleaseFreeMemory() {
  // malloc_trim returns 1 when it released memory.
  return malloc_trim(0) != 0;
}
