#pragma once
// The permission bits of a file as the system keeps them, for tests that check
// what the program creates (folders 0700, logs and locks 0600, ...).

#include <sys/stat.h>

#include <string>

#ifdef QT_CORE_LIB
#include <QFile>
#include <QString>
#endif

// The mode bits of `path` (permissions, set-id and sticky bits); 0 when it
// cannot be read.
inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

#ifdef QT_CORE_LIB
inline mode_t ModeOf(const QString& path) {
  return ModeOf(QFile::encodeName(path).toStdString());
}
#endif
