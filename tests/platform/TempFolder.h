#pragma once
// A fresh folder under /tmp for one test, deleted with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

class TTempFolder {
 public:
  TTempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vx-test.XXXXXX").string();
    FPath = mkdtemp(tmpl.data());
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};
