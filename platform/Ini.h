#pragma once
// The private-profile (INI) file service: one value read or written at a time.
//
// Reading: a missing file, section or key gives the default (empty text); a
// value is read back at most IniMaxValueChars characters long. Section and key
// names match without regard to ASCII case and surrounding spaces; blank lines,
// comment lines (";" or "#"), spaces around "=" and CRLF line ends are accepted.
//
// Writing: the file is created by the first write; a write is on disk before the
// call returns and replaces the file atomically (a crash leaves the old or the
// new file, never a half-written one). Other lines, comments included, are kept.
// Several values written together reach the file in one such write: all or none.
// Who may read the file afterwards is the caller's choice (TFileAccess): an
// existing file keeps its mode unless the caller asks for owner-only access.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Files.h"

constexpr std::size_t IniMaxValueChars = 2047;

struct TIniValue {
  std::string Section, Key, Value;
};

std::string IniReadString(const std::string& fileName, const std::string& section,
                          const std::string& key, const std::string& def = std::string());
// False when the file cannot be written, or when a name or the value cannot be
// stored on one line (a line break, "]" in the section, "=" in the key, an empty
// name).
bool IniWriteString(const std::string& fileName, const std::string& section, const std::string& key,
                    const std::string& value, TFileAccess access = facAsBefore);
// Writes every value in one replacement of the file; false, with the file
// untouched, when any of them cannot be stored or the file cannot be written.
bool IniWriteValues(const std::string& fileName, const std::vector<TIniValue>& values,
                    TFileAccess access = facAsBefore);

// The same on the text of a file instead of the file itself.
std::string IniTextReadString(const std::string& text, const std::string& section,
                              const std::string& key, const std::string& def = std::string());
// False, with `text` unchanged, when a value cannot be stored.
bool IniTextWriteValues(std::string& text, const std::vector<TIniValue>& values);

// A settings-file object for one read or write, in the manner of the callers.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
  const std::string& FileName() const { return FFileName; }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def = std::string()) const {
    return IniReadString(FFileName, section, key, def);
  }
  bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                   TFileAccess access = facAsBefore) {
    return IniWriteString(FFileName, section, key, value, access);
  }

 private:
  std::string FFileName;
};
