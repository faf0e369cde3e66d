#pragma once
// The system's millisecond tick count: milliseconds since an arbitrary point
// (the machine's start), never going backwards.

#include <cstdint>

// Wraps around after about 49.7 days; compare ticks by their difference.
std::uint32_t GetTickCount();
std::uint64_t GetTickCount64();
