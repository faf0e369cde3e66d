// The program as the user starts it: a copy of the executable in a folder of its
// own, started from another working folder, its page served on loopback, closed
// the way a window manager closes windows.
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/browser/ProgramCopy.h"
#include "tests/browser/XWindows.h"
#include "tests/engine/TestServer.h"

namespace {

// Every process whose parent chain leads to `pid`.
QList<int> Descendants(int pid) {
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

}  // namespace

class TestProgram : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  QTemporaryDir tmp;
  TProgramCopy program;

  // Starts the program; `env` is added to the environment.
  std::unique_ptr<QProcess> Start(const QStringList& env = {}) {
    return program.Start(server.Url("/start"), env);
  }

  bool Viewable(QProcess& p, unsigned long id) {
    for (const TXWindow& w : XWindowsOfProcess(p.processId()))
      if (w.id == id) return w.viewable;
    return false;
  }

 private slots:
  void initTestCase() {
    server.Pages["/start"] =
        "<html><head><title>Start</title><script>console.log('start page ran')</script></head>"
        "<body><h1>Start</h1></body></html>";
    QVERIFY(server.isListening());
    QVERIFY(tmp.isValid());
    QVERIFY(program.Prepare(tmp.path(), QStringLiteral(VX_PROGRAM)));
  }

  void runAndCloseByTheWindowManager() {
    QDir().mkpath(program.appDir + "/cache/old");
    QFile stale(program.appDir + "/cache/old/stale.txt");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();

    auto p = Start();
    const unsigned long win = XWaitForWindow(*p, "KX5Browser");
    QVERIFY(win);
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(program.appDir + "/debug.log").contains("start page ran"),
                             30000);

    // Folders next to the executable, never in the working folder.
    QVERIFY(QFileInfo(program.appDir + "/Download").isDir());
    QVERIFY(QFileInfo(program.appDir + "/cache").isDir());
    QVERIFY(!QFile::exists(program.appDir + "/cache/old/stale.txt"));
    QVERIFY(QDir(program.cwd).isEmpty());

    // The log holds the engine's lines (the page's console) and the program's;
    // the engine was ready when the window first showed, so its browser came
    // without the creation retry.
    const QString log = ReadAll(program.appDir + "/debug.log");
    QVERIFY(log.contains(":INFO:CONSOLE("));
    QVERIFY(log.contains("Vornex7] top bar enabled"));
    QVERIFY(!log.contains("main browser created after"));
    // Emptying the cache folder did not pull files from under the engine.
    QVERIFY(!log.contains("Could not initialize"));

    // The engine's sub-processes are this executable, with a process type.
    const QList<int> children = Descendants(int(p->processId()));
    QVERIFY(children.size() >= 2);
    for (int c : children) {
      QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(c)), program.exe);
      QVERIFY(ReadAll(QStringLiteral("/proc/%1/cmdline").arg(c)).contains("--type="));
      QVERIFY(XWindowsOfProcess(c).empty());  // sub-processes show nothing
    }

    QFile::remove(program.appDir + "/Default.ini");
    // The window first shown holds the browser now: the same X window, still shown.
    QVERIFY(Viewable(*p, win));
    QVERIFY(XSendClose(win));
    QTRY_VERIFY_WITH_TIMEOUT(!Viewable(*p, win), 2000);  // hidden at once
    QVERIFY(XSendClose(win));                            // a second request changes nothing
    program.ExpectCleanEnd(*p);
  }

  void closeRightAfterStart() {
    auto p = Start();
    const unsigned long win = XWaitForWindow(*p, "KX5Browser");
    QVERIFY(win);
    QVERIFY(XSendClose(win));
    QTRY_COMPARE_WITH_TIMEOUT(p->state(), QProcess::NotRunning, 20000);
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QTRY_COMPARE(ProcessesRunning(program.exe), QList<int>());
  }

  void missingEngineFilesEndTheProgram() {
    QDir(program.appDir + "/Download").removeRecursively();
    QTemporaryDir empty;
    auto p = Start({"QTWEBENGINE_RESOURCES_PATH=" + empty.path()});
    const unsigned long box = XWaitForWindow(*p, "Vornex7");
    QVERIFY(box);
    for (const TXWindow& w : XWindowsOfProcess(p->processId()))
      QVERIFY(!QString::fromStdString(w.title).startsWith("KX5Browser"));
    QVERIFY(ReadAll(program.appDir + "/debug.log")
                .contains(empty.path() + "/qtwebengine_resources.pak"));
    QVERIFY(XSendClose(box));
    QTRY_COMPARE_WITH_TIMEOUT(p->state(), QProcess::NotRunning, 20000);
    QVERIFY(p->exitCode() != 0);
    QVERIFY(!QFileInfo(program.appDir + "/Download").exists());  // no window was created
  }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "program_test.moc"
