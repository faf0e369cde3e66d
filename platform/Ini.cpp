#include "platform/Ini.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Files.h"

namespace {

std::mutex gIniLock;  // one read-modify-write at a time within the process

const char kBom[] = "\xEF\xBB\xBF";

struct TIniLine {
  std::string Text;  // without its line end
  std::string End;   // as it was in the file: "\r\n" or "\n"
};

// A file's lines. Lines that a write does not touch are written back exactly as
// they were, so a write changes no other value, whatever the file's line ends.
struct TIniText {
  bool Bom = false;
  std::vector<TIniLine> Lines;
  std::string Eol = "\n";  // for new lines: the first line's end
};

TIniText Parse(const std::string& text) {
  TIniText t;
  t.Bom = text.compare(0, 3, kBom) == 0;
  const std::string_view data = std::string_view(text).substr(t.Bom ? 3 : 0);
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t end = nl == std::string::npos ? data.size() : nl;
    TIniLine line{std::string(data.substr(pos, end - pos)), "\n"};
    if (!line.Text.empty() && line.Text.back() == '\r') {
      line.Text.pop_back();
      line.End = "\r\n";
    }
    if (t.Lines.empty()) t.Eol = line.End;
    // A last line without an end gets the file's own.
    if (nl == std::string::npos && line.End == "\n") line.End = t.Eol;
    t.Lines.push_back(std::move(line));
    pos = nl == std::string::npos ? data.size() : nl + 1;
  }
  return t;
}

std::string Serialize(const TIniText& t) {
  std::string out = t.Bom ? kBom : "";
  for (const TIniLine& l : t.Lines) out += l.Text + l.End;
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A section header's name, if `line` is one.
std::optional<std::string> SectionOf(const std::string& line) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return std::nullopt;
  size_t close = t.find(']');
  return Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

bool IsComment(const std::string& trimmed) {
  return trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#';
}

// Splits a "key = value" line; false for blank, comment and section lines.
bool KeyValueOf(const std::string& line, std::string& key, std::string& value) {
  std::string t = Trim(line);
  if (IsComment(t) || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

// Index of the first header of `section`, or -1.
long FindSection(const TIniText& t, const std::string& section) {
  for (size_t i = 0; i < t.Lines.size(); ++i) {
    auto s = SectionOf(t.Lines[i].Text);
    if (s && SameTextAscii(*s, section)) return static_cast<long>(i);
  }
  return -1;
}

// Cuts `s` to at most `maxChars` UTF-8 characters, never inside a character.
std::string CutChars(const std::string& s, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == maxChars) return s.substr(0, i);
      ++chars;
    }
  }
  return s;
}

bool HasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

std::string IniTextReadString(const std::string& text, const std::string& section,
                              const std::string& key, const std::string& def) {
  TIniText t = Parse(text);
  long s = FindSection(t, Trim(section));
  if (s < 0) return def;
  const std::string wanted = Trim(key);
  for (size_t i = static_cast<size_t>(s) + 1; i < t.Lines.size(); ++i) {
    if (SectionOf(t.Lines[i].Text)) break;
    std::string k, v;
    if (KeyValueOf(t.Lines[i].Text, k, v) && SameTextAscii(k, wanted))
      return CutChars(v, IniMaxValueChars);
  }
  return def;
}

namespace {

// False when a name or the value cannot be stored on one line.
bool Storable(const TIniValue& v) {
  const std::string sec = Trim(v.Section), k = Trim(v.Key);
  return !sec.empty() && !k.empty() && !HasLineBreak(sec) && !HasLineBreak(k) &&
         !HasLineBreak(v.Value) && sec.find(']') == std::string::npos &&
         k.find('=') == std::string::npos && k[0] != '[' && !IsComment(k);
}

// Sets one (storable) value in the parsed text.
void SetValue(TIniText& t, const TIniValue& v) {
  const std::string sec = Trim(v.Section), k = Trim(v.Key);
  const std::string line = k + "=" + v.Value;

  long s = FindSection(t, sec);
  if (s < 0) {
    if (!t.Lines.empty() && !Trim(t.Lines.back().Text).empty()) t.Lines.push_back({"", t.Eol});
    t.Lines.push_back({"[" + sec + "]", t.Eol});
    t.Lines.push_back({line, t.Eol});
  } else {
    size_t end = static_cast<size_t>(s) + 1;  // just after the section's last non-blank line
    bool replaced = false;
    for (size_t i = static_cast<size_t>(s) + 1; i < t.Lines.size(); ++i) {
      if (SectionOf(t.Lines[i].Text)) break;
      std::string lk, lv;
      if (KeyValueOf(t.Lines[i].Text, lk, lv) && SameTextAscii(lk, k)) {
        t.Lines[i].Text = line;
        replaced = true;
        break;
      }
      if (!Trim(t.Lines[i].Text).empty()) end = i + 1;
    }
    if (!replaced) t.Lines.insert(t.Lines.begin() + static_cast<long>(end), {line, t.Eol});
  }
}

}  // namespace

bool IniTextWriteValues(std::string& text, const std::vector<TIniValue>& values) {
  for (const TIniValue& v : values)
    if (!Storable(v)) return false;
  TIniText t = Parse(text);
  for (const TIniValue& v : values) SetValue(t, v);
  text = Serialize(t);
  return true;
}

std::string IniReadString(const std::string& fileName, const std::string& section,
                          const std::string& key, const std::string& def) {
  std::string data;
  {
    std::lock_guard lock(gIniLock);
    if (!ReadWholeFile(fileName, data)) return def;
  }
  return IniTextReadString(data, section, key, def);
}

bool IniWriteValues(const std::string& fileName, const std::vector<TIniValue>& values,
                    TFileAccess access) {
  for (const TIniValue& v : values)
    if (!Storable(v)) return false;

  std::lock_guard lock(gIniLock);
  std::string data;
  if (!ReadWholeFile(fileName, data)) {
    // Only a missing file starts empty: rewriting a file we could not read
    // would throw away every other setting in it.
    struct stat st;
    if (lstat(fileName.c_str(), &st) == 0 || errno != ENOENT) return false;
    data.clear();
  }
  if (!IniTextWriteValues(data, values)) return false;
  return WriteFileAtomic(fileName, data, access);
}

bool IniWriteString(const std::string& fileName, const std::string& section, const std::string& key,
                    const std::string& value, TFileAccess access) {
  return IniWriteValues(fileName, {{section, key, value}}, access);
}
