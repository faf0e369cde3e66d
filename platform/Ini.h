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

#include <cstddef>
#include <string>

constexpr std::size_t IniMaxValueChars = 2047;

std::string IniReadString(const std::string& fileName, const std::string& section,
                          const std::string& key, const std::string& def = std::string());
// False when the file cannot be written, or when a name or the value cannot be
// stored on one line (a line break, "]" in the section, "=" in the key, an empty
// name).
bool IniWriteString(const std::string& fileName, const std::string& section, const std::string& key,
                    const std::string& value);

// A settings-file object for one read or write, in the manner of the callers.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
  const std::string& FileName() const { return FFileName; }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def = std::string()) const {
    return IniReadString(FFileName, section, key, def);
  }
  bool WriteString(const std::string& section, const std::string& key, const std::string& value) {
    return IniWriteString(FFileName, section, key, value);
  }

 private:
  std::string FFileName;
};
