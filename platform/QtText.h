#pragma once
// The core's texts (UTF-8) as the windows' texts.

#include <QString>
#include <string>

inline QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
