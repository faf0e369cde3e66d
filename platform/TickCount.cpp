/*
 * Millisecond ticks from the monotonic clock, seconds times 1000 plus nanoseconds over a million;
 * GetTickCount truncates to 32 bits.
 */
#include "platform/TickCount.h"

#include <time.h>

std::uint64_t GetTickCount64() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint32_t GetTickCount() {
  return static_cast<std::uint32_t>(GetTickCount64());
}
