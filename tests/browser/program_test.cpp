// The program as the user starts it: a copy of the executable in a folder of its
// own, started from another working folder, its page served on loopback, closed
// the way a window manager closes windows.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "tests/browser/ProgramCopy.h"
#include "tests/browser/XWindows.h"
#include "tests/common/FileMode.h"
#include "tests/engine/TestServer.h"

namespace {

// Runs `args` as the user nobody; its exit code, or -1.
int RunAsNobody(const QStringList& args, QProcess* keep = nullptr) {
  QProcess own;
  QProcess& p = keep ? *keep : own;
  p.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--"} + args);
  if (keep) return p.waitForStarted() ? 0 : -1;
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) return -1;
  return p.exitCode();
}

// A line a page tries to pass for one of the program's own.
const char kForged[] = "[1234:5678:1213/120000.000000:INFO:Vornex7] forged";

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
    // About 12 MB of console messages, each with a line of the program's shape.
    server.Pages["/flood"] =
        QByteArray(
            "<html><head><title>Flood</title><script>"
            "var big = 'x'.repeat(30000);"
            "console.warn('warn\\nFORGED by warn');"
            "for (var i = 0; i < 400; ++i) console.log('m' + i + '\\nFORGED ' + i + "
            "'\\r\\n' + big);"
            "console.log('flood done');"
            "</script></head><body><h1>Flood</h1></body></html>")
            .replace("FORGED", kForged);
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
    // The engine's sandbox: off only as root, and the log says why.
    if (geteuid() == 0)
      QVERIFY(
          log.contains(":WARNING:Vornex7] the engine's sandbox is off: the program runs as root"));
    else
      QVERIFY2(SandboxProblem(int(p->processId())).isEmpty(),
               qPrintable(SandboxProblem(int(p->processId()))));
    // The folder with the lock, the lock and the log are the user's only.
    QCOMPARE(ModeOf(program.appDir + "/cache"), mode_t(0700));
    QCOMPARE(ModeOf(program.appDir + "/cache/lock"), mode_t(0600));
    QCOMPARE(ModeOf(program.appDir + "/debug.log"), mode_t(0600));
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
    // What the program wrote last reached the log before it ended.
    QVERIFY(program.Log().contains("Vornex7] the program ends (code 0)\n"));
  }

  // A page that floods its console: the log keeps to its bound, no page text
  // starts a line, and a large log from before becomes the one older file.
  void aFloodingPageNeitherFillsNorForgesTheLog() {
    TProgramCopy copy;
    QVERIFY(copy.Prepare(tmp.path() + "/flood", QStringLiteral(VX_PROGRAM)));
    const QString logPath = copy.appDir + "/debug.log";
    {
      QFile old(logPath);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("older run\n" + QByteArray(11 << 20, 'o') + "\n");
    }
    QFile(logPath + ".1").open(QIODevice::WriteOnly);  // the oldest, replaced
    auto p = copy.Start(server.Url("/flood"));
    const auto kill = qScopeGuard([&] { KillIfRunning(p); });
    const unsigned long win = XWaitForWindow(*p, "KX5Browser");
    QVERIFY(win);
    const auto readLog = [&] {
      QFile f(logPath);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The log is read whole: a few times a second is enough.
    QElapsedTimer waited;
    waited.start();
    while (!readLog().contains("console messages are not logged any more") &&
           waited.elapsed() < 60000)
      QTest::qWait(250);
    QVERIFY(XSendClose(win));
    copy.ExpectCleanEnd(*p);

    QVERIFY(ReadAll(logPath + ".1").startsWith("older run\n"));
    const QByteArray log = readLog();
    QVERIFY2(log.size() < (9 << 20), qPrintable(QString::number(log.size())));
    QCOMPARE(log.count("console messages are not logged any more"), 1);
    QVERIFY(!log.contains("flood done"));
    QVERIFY(log.contains("folders (next to the executable)"));
    int forged = 0;
    for (const QByteArray& line : log.split('\n')) {
      QVERIFY2(!line.startsWith("[1234:5678:"), line.left(200).constData());
      if (line.contains(QByteArray("\\n") + kForged)) ++forged;
    }
    QVERIFY(forged > 100);  // the messages are there, each on one line
    QVERIFY(log.contains(QByteArray(":WARNING:js] warn\\n") + kForged + " by warn"));
  }

  // Another user can neither take the lock nor keep the program from
  // starting: before the program, another user may have locked the folder as
  // an older version did; once it runs, the folder is closed to others.
  void anotherUserCannotTakeTheLock() {
    if (geteuid() != 0) QSKIP("needs root to run a process as another user");
    TProgramCopy copy;
    QVERIFY(copy.Prepare(tmp.path() + "/locked", QStringLiteral(VX_PROGRAM)));
    const QString cache = copy.appDir + "/cache";
    QVERIFY(QDir().mkpath(cache));
    QVERIFY(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    for (const QString& dir : {tmp.path() + "/locked", copy.appDir, cache})
      QCOMPARE(chmod(QFile::encodeName(dir).constData(), 0755), 0);
    QProcess holder;
    const auto stop = qScopeGuard([&] {
      holder.kill();
      holder.waitForFinished(5000);
    });
    QCOMPARE(RunAsNobody({"flock", "--nonblock", cache, "sleep", "120"}, &holder), 0);
    QVERIFY(RunAsNobody({"flock", "--nonblock", cache + "/lock", "true"}) != 0);
    QTest::qWait(200);
    QCOMPARE(holder.state(), QProcess::Running);  // it holds the folder

    auto p = copy.Start(server.Url("/start"));
    const auto kill = qScopeGuard([&] { KillIfRunning(p); });
    const unsigned long win = XWaitForWindow(*p, "KX5Browser");
    QVERIFY(win);
    QTRY_VERIFY_WITH_TIMEOUT(copy.Log().contains("start page ran"), 30000);
    QCOMPARE(ModeOf(cache), mode_t(0700));
    QVERIFY(RunAsNobody({"flock", "--nonblock", cache + "/lock", "true"}) != 0);
    QVERIFY(RunAsNobody({"flock", "--nonblock", cache, "true"}) != 0);
    QVERIFY(XSendClose(win));
    copy.ExpectCleanEnd(*p);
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
