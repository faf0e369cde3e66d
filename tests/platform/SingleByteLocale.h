#pragma once
// Switches LC_CTYPE to a single-byte locale (ISO-8859-1) for the lifetime of the
// object, where the C library takes bytes such as 0xC9 or 0xEB for letters. The
// locale is built with localedef in a folder of its own, so the test does not
// depend on the locales the machine has installed.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

class TSingleByteLocale {
 public:
  TSingleByteLocale() {
    char dir[] = "/tmp/vx-locale-XXXXXX";
    if (!mkdtemp(dir)) return;
    FDir = dir;
    const std::string make =
        "localedef -i en_US -f ISO-8859-1 " + FDir + "/en_US.ISO-8859-1 >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    setenv("LOCPATH", FDir.c_str(), 1);
    FActive = std::setlocale(LC_CTYPE, "en_US.ISO-8859-1") != nullptr;
  }
  ~TSingleByteLocale() {
    std::setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");
    std::error_code ec;
    if (!FDir.empty()) std::filesystem::remove_all(FDir, ec);
  }
  TSingleByteLocale(const TSingleByteLocale&) = delete;
  TSingleByteLocale& operator=(const TSingleByteLocale&) = delete;

  // False when the locale could not be built or chosen.
  bool Active() const { return FActive; }

 private:
  std::string FDir;
  bool FActive = false;
};
