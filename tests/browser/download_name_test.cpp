// The name a download is saved under, from the name a server suggests.
#include <gtest/gtest.h>

#include <string>

#include "browser/DownloadName.h"

namespace {

// "가" (U+AC00): three bytes in UTF-8.
const std::string Ga = "\xEA\xB0\x80";

// Returns n copies of s joined together, so n of zero or less gives an empty string; the long-name
// cases use it to build names of whole three-byte syllables.
std::string Times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Checks only the framing of the bytes: the lead byte sets the sequence length, and that many
// continuation bytes must follow before the end.
bool WellFormedUtf8(const std::string& s) {
  // Every lead byte is followed by exactly its continuation bytes.
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte's range gives the sequence length; for example, 0xEA, the first byte of 가, is
    // below 0xF0 but not below 0xE0, so the sequence is three bytes.
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A continuation byte (10xxxxxx) where a lead byte should stand, or a sequence that runs past
    // the end of the string, fails at once.
    if ((b & 0xC0) == 0x80 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Each suggested name maps to the expected saved name; when nothing usable is left after dropping
// folders, controls and bad bytes, the expected name is DownloadDefaultName.
TEST(CleanDownloadName, PathsControlsAndEmptyNames) {
  struct Case {
    const char* why;
    std::string suggested;
    std::string name;
  } cases[] = {
      {"plain", "report.pdf", "report.pdf"},
      {"Korean", "도면 1.pdf", "도면 1.pdf"},
      {"dots inside", "a..b.tar.gz", "a..b.tar.gz"},
      {"hidden file", ".profile", ".profile"},
      {"parent, slash", "../x", "x"},
      {"parent, backslash", "..\\x", "x"},
      {"deep", "../../.config/autostart/x.desktop", "x.desktop"},
      {"mixed separators", "a\\b/c\\d.txt", "d.txt"},
      {"absolute", "/tmp/x", "x"},
      {"Windows absolute", "C:\\Windows\\x.dll", "x.dll"},
      {"ends with a separator", "dir/", DownloadDefaultName},
      {"empty", "", DownloadDefaultName},
      {"dot", ".", DownloadDefaultName},
      {"dot dot", "..", DownloadDefaultName},
      {"dot dot after a folder", "a/..", DownloadDefaultName},
      {"dots joined by a control", ".\x01.", DownloadDefaultName},
      {"spaces only", "   ", DownloadDefaultName},
      {"spaces at the ends", "  a b.txt  ", "a b.txt"},
      {"line breaks", "a\nb\r\n.txt", "ab.txt"},
      {"tab, NUL, DEL", std::string("a\tb\0c\x7F", 7) + ".txt", "abc.txt"},
      {"C1 control (U+0085)",
       "a\xC2\x85"
       "b",
       "ab"},
      {"line separator (U+2028)",
       "a\xE2\x80\xA8"
       "b",
       "ab"},
      {"right-to-left override", "photo\xE2\x80\xAEgpj.exe", "photogpj.exe"},
      {"isolate (U+2066)",
       "a\xE2\x81\xA6"
       "b",
       "ab"},
      {"byte-order mark", "\xEF\xBB\xBFname", "name"},
      {"not UTF-8", "a\xFF\xC3(b", "a(b"},
      {"overlong slash is no separator",
       "a\xC0\xAF"
       "b",
       "ab"},
      {"surrogate bytes",
       "a\xED\xA0\x80"
       "b",
       "ab"},
      {"cut sequence at the end", "ab\xE2\x82", "ab"},
      {"four-byte character", "\xF0\x9F\x93\x84.txt", "\xF0\x9F\x93\x84.txt"},
      {"engine-style path", "/home/u/Documents/a.pdf", "a.pdf"},
  };
  // The case's why text is streamed into the failure message, so a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(CleanDownloadName(c.suggested), c.name) << c.why;
}

TEST(CleanDownloadName, LongNamesKeepTheirExtensionAndWholeCharacters) {
  struct Case {
    const char* why;
    std::string suggested;
    // The limit counts bytes, not characters.
    std::size_t max;
    std::string name;
  } cases[] = {
      {"fits exactly", std::string(251, 'a') + ".txt", 255, std::string(251, 'a') + ".txt"},
      {"one over", std::string(252, 'a') + ".txt", 255, std::string(251, 'a') + ".txt"},
      {"300 bytes", std::string(296, 'a') + ".pdf", 255, std::string(251, 'a') + ".pdf"},
      // 100 syllables of 3 bytes: 251 bytes of room hold 83 of them (249 bytes).
      {"Korean", Times(Ga, 100) + ".pdf", 255, Times(Ga, 83) + ".pdf"},
      {"Korean, smaller room", Times(Ga, 100) + ".txt", 222, Times(Ga, 72) + ".txt"},
      {"no extension", Times(Ga, 100), 255, Times(Ga, 85)},
      {"an extension too long to keep", "a." + std::string(300, 'b'), 255,
       "a." + std::string(253, 'b')},
      {"Korean extension", "a." + Times(Ga, 100), 255, "a." + Times(Ga, 84)},
      {"counted after the clean-up", "dir/" + std::string(255, 'a'), 255, std::string(255, 'a')},
      {"no space left before the extension", std::string(250, 'a') + "  x.txt", 255,
       std::string(250, 'a') + ".txt"},
      {"no space left at the end", std::string(254, 'a') + " bb", 255, std::string(254, 'a')},
  };
  // Each result must match exactly, fit within max bytes, and stay well-formed UTF-8, so a cut
  // never splits a character. For example, with a max of 222, keeping ".txt" leaves 218 bytes: 72
  // syllables use 216 bytes, and a 73rd would need 219.
  for (const Case& c : cases) {
    const std::string name = CleanDownloadName(c.suggested, c.max);
    EXPECT_EQ(name, c.name) << c.why;
    EXPECT_LE(name.size(), c.max) << c.why;
    EXPECT_TRUE(WellFormedUtf8(name)) << c.why;
  }
}

}  // namespace
