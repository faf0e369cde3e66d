// Fuzz target: the name a download is saved under, from the name a server
// suggests. The first byte picks the room (14 to 269 bytes), the rest is the
// suggested name. Besides crashes and hangs, it checks what the download relies on:
//  - the name is never empty, ".", "..", and fits the room;
//  - it holds no separator, no control character and only well-formed UTF-8;
//  - it has no space at either end;
//  - cleaning it again keeps it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/DownloadName.h"

namespace {

// Every character well-formed (shortest form, no surrogates), none of them a
// control character or a separator.
bool PlainUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t c;
    if (b < 0x80) {
      len = 1;
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      c = b & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    const char32_t least = len == 1 ? 0 : len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == '\\' || c == 0x200E ||
        c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF)
      return false;
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t room = 14 + data[0];
  const std::string suggested(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string name = CleanDownloadName(suggested, room);
  if (name.empty() || name == "." || name == ".." || name.size() > room) __builtin_trap();
  if (!PlainUtf8(name)) __builtin_trap();
  if (name.front() == ' ' || name.back() == ' ') __builtin_trap();
  if (CleanDownloadName(name, room) != name) __builtin_trap();
  return 0;
}
