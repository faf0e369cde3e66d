// Fuzz target: the settings-file reader and writer on a file's text. The input
// is a section name, a key and a value, one per line, then the text of a file.
// Besides crashes, leaks and hangs, it checks what callers rely on:
//  - a written value reads back as it would from a file holding only it;
//  - writing one value changes no other value of the file;
//  - writing the same value again changes nothing;
//  - a value that cannot be stored leaves the text as it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Ini.h"

namespace {

// Cuts the next line off `rest`.
std::string NextLine(std::string& rest) {
  const size_t nl = rest.find('\n');
  std::string line = rest.substr(0, nl);
  rest.erase(0, nl == std::string::npos ? rest.size() : nl + 1);
  return line;
}

std::string TrimBlanks(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Section and key names that occur in `text`, to watch while another value is
// written: what looks like a header ("[name") and what stands before a "=".
std::vector<std::pair<std::string, std::string>> NamesIn(const std::string& text) {
  std::vector<std::string> sections, keys;
  std::string rest = text;
  while (!rest.empty() && sections.size() < 4 && keys.size() < 4) {
    const std::string line = NextLine(rest);
    const size_t open = line.find('[');
    if (open != std::string::npos)
      sections.push_back(line.substr(open + 1, line.find(']', open) - open - 1));
    const size_t eq = line.find('=');
    if (eq != std::string::npos) keys.push_back(line.substr(0, eq));
  }
  std::vector<std::pair<std::string, std::string>> names;
  for (const auto& s : sections)
    for (const auto& k : keys) names.emplace_back(s, k);
  return names;
}

const char kAbsent[] = "\x01" "absent";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string rest(reinterpret_cast<const char*>(data), size);
  const TIniValue value{NextLine(rest), NextLine(rest), NextLine(rest)};
  const std::string text = rest;

  const auto watched = NamesIn(text);
  std::vector<std::string> before;
  for (const auto& [s, k] : watched) before.push_back(IniTextReadString(text, s, k, kAbsent));

  std::string written = text;
  const bool stored = IniTextWriteValues(written, {value});
  std::string alone;
  if (IniTextWriteValues(alone, {value}) != stored) __builtin_trap();
  if (!stored) {
    if (written != text) __builtin_trap();
    return 0;
  }
  if (IniTextReadString(written, value.Section, value.Key, kAbsent) !=
      IniTextReadString(alone, value.Section, value.Key, kAbsent))
    __builtin_trap();
  for (size_t i = 0; i < watched.size(); ++i) {
    const auto& [s, k] = watched[i];
    const bool same = SameTextAscii(TrimBlanks(s), TrimBlanks(value.Section)) &&
                      SameTextAscii(TrimBlanks(k), TrimBlanks(value.Key));
    if (!same && IniTextReadString(written, s, k, kAbsent) != before[i]) __builtin_trap();
  }
  std::string again = written;
  if (!IniTextWriteValues(again, {value}) || again != written) __builtin_trap();
  return 0;
}
