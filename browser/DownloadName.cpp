#include "browser/DownloadName.h"

namespace {

// Characters that never belong in a file name shown to the user.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// The length of the well-formed UTF-8 sequence at `s[i]` and its character;
// 0 when the bytes there are not one (overlong forms and surrogates included).
std::size_t DecodeAt(const std::string& s, std::size_t i, char32_t& c) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) {
    c = b;
    return 1;
  }
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    c = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    c = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char t = byte(i + k);
    if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  return len;
}

}  // namespace

std::string CleanDownloadName(const std::string& suggested, std::size_t maxBytes) {
  // Well-formed characters without controls; the name starts after the last separator.
  std::string name;
  for (std::size_t i = 0; i < suggested.size();) {
    char32_t c = 0;
    const std::size_t len = DecodeAt(suggested, i, c);
    if (len == 0) {
      ++i;
      continue;
    }
    if (c == '/' || c == '\\')
      name.clear();
    else if (!IsControl(c))
      name.append(suggested, i, len);
    i += len;
  }
  const std::size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? std::string()
                                    : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.empty() || name == "." || name == "..") return DownloadDefaultName;
  if (name.size() <= maxBytes) return name;

  const std::size_t dot = name.rfind('.');
  std::string ext;
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= maxBytes / 4)
    ext = name.substr(dot);
  std::size_t keep = maxBytes - ext.size();
  // Back to the start of a character: never half of one; no spaces before the
  // extension or at the end.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  while (keep > 0 && name[keep - 1] == ' ') --keep;
  name = name.substr(0, keep) + ext;
  if (name.empty() || name == "." || name == "..") return DownloadDefaultName;
  return name;
}
