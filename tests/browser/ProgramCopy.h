#pragma once
// The program as a user has it: a copy of the executable in a folder of its own,
// started from another working folder with its start page on loopback. Shared by
// the tests that run the real program.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <memory>

inline QString ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The processes whose executable is `exe`.
inline QList<int> ProcessesRunning(const QString& exe) {
  QList<int> out;
  for (const QString& e : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok;
    const int p = e.toInt(&ok);
    if (ok && QFile::symLinkTarget("/proc/" + e + "/exe") == exe) out << p;
  }
  return out;
}

// Every process whose parent chain leads to `pid`.
inline QList<int> Descendants(int pid) {
  QMap<int, int> parent;
  for (const QString& e : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok;
    const int p = e.toInt(&ok);
    if (!ok) continue;
    const QString stat = ReadAll("/proc/" + e + "/stat");
    const int close = stat.lastIndexOf(')');
    if (close < 0) continue;
    parent[p] = stat.mid(close + 2).section(' ', 1, 1).toInt();
  }
  QList<int> out;
  for (auto it = parent.begin(); it != parent.end(); ++it) {
    for (int q = it.value(); q > 1; q = parent.value(q, 0))
      if (q == pid) {
        out << it.key();
        break;
      }
  }
  return out;
}

// The engine's sandbox as seen from outside: no sub-process of `pid` was
// started with --no-sandbox, and some run under the system-call filter
// (the renderers). Empty when so, else what was seen.
inline QString SandboxProblem(int pid) {
  int filtered = 0;
  const QList<int> children = Descendants(pid);
  for (int c : children) {
    if (ReadAll(QStringLiteral("/proc/%1/cmdline").arg(c)).split(QChar(0)).contains("--no-sandbox"))
      return QStringLiteral("%1 runs with --no-sandbox").arg(c);
    if (ReadAll(QStringLiteral("/proc/%1/status").arg(c))
            .contains(QRegularExpression("\\nSeccomp:\\s+2\\n")))
      ++filtered;
  }
  return filtered ? QString()
                  : QStringLiteral("none of %1 sub-processes is filtered").arg(children.size());
}

// The main window's caption; its title adds " - " and the page's title.
const char kMainCaption[] = "KX5Browser (스캔 전용 웹브라우저)";

inline bool IsMainTitle(const QString& title) {
  return title.startsWith(QString::fromUtf8(kMainCaption));
}

// Kills `p` if it still runs, so that a failed check leaves no program behind.
inline void KillIfRunning(const std::unique_ptr<QProcess>& p) {
  if (p && p->state() != QProcess::NotRunning) {
    p->kill();
    p->waitForFinished(5000);
  }
}

struct TProgramCopy {
  QString appDir, exe, cwd;

  // Copies `program` into `root`/app; the working folder is `root`/elsewhere.
  bool Prepare(const QString& root, const QString& program) {
    appDir = root + "/app";
    cwd = root + "/elsewhere";
    exe = appDir + "/Vornex7";
    return QDir().mkpath(appDir) && QDir().mkpath(cwd) && QFile::copy(program, exe);
  }

  // The program's log and settings file, next to the executable.
  QString Log() const { return ReadAll(appDir + "/debug.log"); }
  QString Ini() const { return ReadAll(appDir + "/Default.ini"); }
  QDateTime IniTime() const { return QFileInfo(appDir + "/Default.ini").lastModified(); }

  // Starts the copy with `startUrl` as its start page; `env` ("NAME=value") is
  // added to the environment.
  std::unique_ptr<QProcess> Start(const QString& startUrl, const QStringList& env = {}) const {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove("QTWEBENGINE_DISABLE_SANDBOX");  // the program sets what it needs itself
    e.insert("VORNEX7_START_URL", startUrl);
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p->setProcessEnvironment(e);
    p->setWorkingDirectory(cwd);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(exe, {});
    return p;
  }

  // After a close request: the process ends with code 0, the settings file holds
  // the key written at close, and no copy of the program is left running.
  void ExpectCleanEnd(QProcess& p) const {
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), QProcess::NotRunning, 20000);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString ini = Ini();
    QVERIFY2(ini.contains("[CONFIG]") &&
                 ini.contains(QRegularExpression("r207ePerspectEyeHgt=\\s*(\\n|$)")),
             qPrintable(ini));
    QTRY_COMPARE(ProcessesRunning(exe), QList<int>());
  }
};
