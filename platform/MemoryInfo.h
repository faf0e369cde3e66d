#pragma once
// The memory figures of the settings menu: the system's memory from /proc/meminfo
// and the program's own use, summed over its process tree (the engine's
// sub-processes are children of the program).

#include <sys/types.h>

#include <cstdint>
#include <string>

struct TMemoryFigures {
  uint64_t total = 0;      // bytes of system memory
  uint64_t used = 0;       // bytes the program and its sub-processes use (PSS)
  uint64_t available = 0;  // bytes available for new work
  double load = 0;         // percent of system memory in use
};

// MemTotal and MemAvailable (kB) of a /proc/meminfo text, in bytes. False when
// either is missing.
bool ParseMeminfo(const std::string& text, uint64_t& total, uint64_t& available);
// Percent in use: (total - available) / total * 100; 0 without a total.
double MemoryLoad(uint64_t total, uint64_t available);
// The proportional set size (Pss, shared pages divided among their users, so
// that sub-processes sharing the engine's libraries are not counted many times)
// of `pid` and every process below it, read from `procRoot` ("/proc").
uint64_t ProcessTreePss(pid_t pid, const std::string& procRoot = "/proc");
// All four figures for the running program.
TMemoryFigures ReadMemoryFigures(const std::string& procRoot = "/proc");
// The four lines of the figures box, joined by CR LF: sizes in GiB, the load in percent.
std::string MemoryInfoText(const TMemoryFigures& m);
// Gives the heap's free pages back to the system (the start-up's engine and
// window set-up free more than they keep). Returns whether any were released.
bool ReleaseFreeMemory();
