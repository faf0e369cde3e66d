/*
 * Holds the program's shared folder paths and flags, turns numbers into short text, encodes text
 * with the program's own 64-character alphabet, tests files for exclusive reading and keeps the
 * saved sign-in in Default.ini. Every save goes through WriteDefaultIni, which chooses the file
 * mode from the values the file will hold after the write. The credentials are stored only in that
 * encoding.
 */
#include "platform/MainUtil.h"

#include <charconv>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/ExclusiveOpen.h"
#include "platform/Files.h"
#include "platform/Ini.h"
#include "platform/UserNotice.h"

std::string MainDir;
std::string Download_Dir;
std::string cache_Dir;
std::string DownloadChrome;
std::string addHome7KX3;
std::string gZoomFont;
std::atomic<bool> bFinishedPDF{false};

const char Codes64[65] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";

namespace {

// Fixed notation with `decimals` digits and a "." whatever the locale.
std::string Fixed(double f, int decimals) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

std::string FloatStr(double f, int decimals) {
  if (f == 0) return "0";
  // The zero case comes first because RightTrimZero leaves text without a "." alone. Otherwise
  // 2.50 becomes "2.5", and 3.0 with one decimal goes from "3.0" to "3".
  return RightTrimZero(Fixed(f, decimals));
}

// Appends code point `c` (0..0x10FFFF) as UTF-8.
void AppendUtf8(std::string& out, unsigned c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code points of a UTF-8 text that are all at most U+00FF; nullopt for a
// wider character or a malformed sequence.
std::optional<std::string> Latin1Codes(const std::string& s) {
  std::string codes;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      codes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() &&
               (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      // Lead bytes 0xC2 and 0xC3 are exactly those of U+0080..U+00FF. For example, "é" (C3 A9)
      // gives (0x03 << 6) | 0x29 = 0xE9.
      codes += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F));
    } else {
      return std::nullopt;
    }
  }
  return codes;
}

int DigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string float_str1(double f) {
  return FloatStr(f, 1);
}
std::string float_str2(double f) {
  return FloatStr(f, 2);
}

std::string RightTrimZero(const std::string& str) {
  if (str.find('.') == std::string::npos) return str;
  size_t i = str.size();
  while (i > 0 && str[i - 1] == '0') --i;
  if (i > 0 && str[i - 1] == '.') --i;
  return str.substr(0, i);
}

std::optional<std::string> Base64_Encode(const std::string& s) {
  auto codes = Latin1Codes(s);
  if (!codes) return std::nullopt;
  std::string out;
  out.reserve((codes->size() * 8 + 5) / 6);
  unsigned b = 0;
  int a = 0;
  for (unsigned char x : *codes) {
    // b holds the bits not yet written and a their count. For "A" (65), the first pass writes
    // Codes64[16] and keeps the low 2 bits (1), which the final step shifts up to 16 again, giving
    // "GG" with no padding.
    b = b * 256 + x;
    a += 8;
    while (a >= 6) {
      a -= 6;
      out += Codes64[b >> a];
      b &= (1u << a) - 1;
    }
  }
  if (a > 0) out += Codes64[b << (6 - a)];
  return out;
}

std::string Base64_Decode(const std::string& s) {
  std::string out;
  unsigned b = 0;
  int a = 0;
  for (char c : s) {
    int x = DigitOf(c);
    // Decoding stops at the first character outside the alphabet, and leftover bits short of a
    // full byte are dropped.
    if (x < 0) break;
    b = b * 64 + static_cast<unsigned>(x);
    a += 6;
    if (a >= 8) {
      a -= 8;
      // Each byte is taken as a code point up to U+00FF and goes out as UTF-8, which undoes
      // Latin1Codes.
      AppendUtf8(out, (b >> a) % 256);
      b &= (1u << a) - 1;
    }
  }
  return out;
}

bool isReadAccessFile(const std::string& fname9) {
  switch (TestExclusiveRead(fname9)) {
    case exrMissing:
      return false;
    case exrFree:
      return true;
    case exrBusy:
      break;
  }
  UserNotice().SetStatus("작업중... 잠시만 기다리세요");
  return false;
}

void RemoveFolder(const std::string& dir, bool bFolder) {
  RemoveTree(dir, bFolder);
}

namespace {

const char kLogin[] = "LOGIN";
const char kUserID[] = "eWebserverUserID";
const char kUserPW[] = "eWebserverUserPW";

// Writes `values` into Default.ini, for its owner only when the file will hold
// credentials afterwards.
bool WriteDefaultIni(const std::vector<TIniValue>& values) {
  const std::string file = DefaultIniPath();
  bool credentials = false;
  // The ID and password are each taken as they will be after the write: the new value if `values`
  // sets it, the file's value otherwise. If either is non-empty, the write asks for owner-only
  // access, even for a write like SaveDefaultIni's that touches no credential.
  for (const char* key : {kUserID, kUserPW}) {
    std::string value = IniReadString(file, kLogin, key);
    for (const TIniValue& v : values)
      if (SameTextAscii(v.Section, kLogin) && SameTextAscii(v.Key, key)) value = v.Value;
    if (!value.empty()) credentials = true;
  }
  return IniWriteValues(file, values, credentials ? facOwnerOnly : facAsBefore);
}

}  // namespace

std::string DefaultIniPath() {
  return MainDir + "Default.ini";
}

void ReadDefaultIni() {
  gZoomFont = "Arial";
}

void SaveDefaultIni() {
  WriteDefaultIni({{"CONFIG", "r207ePerspectEyeHgt", ""}});
}

bool SaveLoginCredentials(const std::string& id, const std::string& pw, std::string* why) {
  // Both are encoded before anything is written, so one character the encoding cannot hold leaves
  // the file as it was.
  const std::optional<std::string> codedId = Base64_Encode(id), codedPw = Base64_Encode(pw);
  if (!codedId || !codedPw) {
    if (why) *why = "ID 혹은 PW에 저장할 수 없는 문자가 있어 로그인 정보를 저장하지 않았습니다";
    return false;
  }
  if (!WriteDefaultIni({{kLogin, kUserID, *codedId}, {kLogin, kUserPW, *codedPw}})) {
    if (why) *why = "로그인 정보를 저장하지 못했습니다 : " + DefaultIniPath();
    return false;
  }
  return true;
}

void LoadLoginCredentials(std::string& id, std::string& pw) {
  const std::string file = DefaultIniPath();
  // A missing key reads as empty text, which decodes to empty text.
  id = Base64_Decode(IniReadString(file, kLogin, kUserID));
  pw = Base64_Decode(IniReadString(file, kLogin, kUserPW));
}
