#pragma once
// Letter case of ASCII letters only, whatever the locale. The C library's
// tolower/toupper follow the locale, and a single-byte one folds the bytes of
// UTF-8 text as if they were letters; names, header names, extensions and the
// hosts of addresses are compared by these helpers instead. Other bytes (UTF-8
// included) are left exactly as they are.

#include <cstddef>
#include <string>
#include <string_view>

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

// Equality ignoring the case of ASCII letters.
constexpr bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// True when `s` begins with `prefix`, ignoring the case of ASCII letters.
constexpr bool StartsTextAscii(std::string_view s, std::string_view prefix) {
  return prefix.size() <= s.size() && SameTextAscii(s.substr(0, prefix.size()), prefix);
}

// True when `s` ends with `suffix` (an extension, say), ignoring the case of
// ASCII letters.
constexpr bool EndsTextAscii(std::string_view s, std::string_view suffix) {
  return suffix.size() <= s.size() && SameTextAscii(s.substr(s.size() - suffix.size()), suffix);
}
