// The program under a real window manager, on an X server of the test's own: a
// copy of the executable in a folder of its own, started from another working
// folder, its page served on loopback. The window is maximised to the work area
// and titled, and keeps the native window it was first shown with when the
// browser arrives; each way of closing it (the frame's close button, the window
// manager's close, the exit button, two requests at once) hides it at once, ends
// the process with code 0 and leaves the settings file written.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "tests/browser/ProgramCopy.h"
#include "tests/browser/WmScreen.h"
#include "tests/engine/TestServer.h"

using namespace wm;

namespace {

QString Hex(Window w) {
  return "0x" + QString::number(qulonglong(w), 16);
}

}  // namespace

class TestProgramWm : public QObject, TManagedProgram {
  Q_OBJECT

 private:
  std::unique_ptr<QProcess> Start() { return program.Start(server.Url("/start")); }

  // Starts the program and waits until its browser shows the start page in the
  // top-level window; returns that window, and in `first` the window first shown.
  Window StartShown(std::unique_ptr<QProcess>& p, Window& first) {
    QFile::remove(program.appDir + "/debug.log");
    QFile::remove(program.appDir + "/Default.ini");
    p = Start();
    first = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 40000 && p->state() != QProcess::NotRunning) {
      const Window w = x.ClientOf(p->processId(), IsMainTitle);
      if (!first) first = w;
      const QString log = program.Log();
      if (w && log.contains("top bar enabled") && log.contains("start page ran")) return w;
      QTest::qWait(20);
    }
    return 0;
  }

 private slots:
  void initTestCase() {
    StartManagedProgram(
        "<html><head><title>Start</title><script>console.log('start page ran')</script></head>"
        "<body style='background:#e8f0ff'><h1>Start</h1></body></html>");
  }

  void cleanupTestCase() { StopManagedProgram(); }

  void closeWays_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("frame close button") << "frame";
    QTest::newRow("window manager") << "manager";
    QTest::newRow("exit button") << "exit";
    QTest::newRow("two requests at once") << "twice";
  }

  void closeWays() {
    QFETCH(QString, how);
    std::unique_ptr<QProcess> p;
    // A failed check leaves no program behind for the next case.
    const auto stop = qScopeGuard([&p] { KillIfRunning(p); });
    Window first = 0;
    const Window win = StartShown(p, first);
    QVERIFY(win);
    // The browser went into the window first shown: no new window, no flicker.
    QCOMPARE(Hex(win), Hex(first));

    // Maximised by the manager: its frame covers the work area.
    const QRect work = x.WorkArea();
    QVERIFY(!work.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(x.Maximised(win) && x.FrameRect(win) == work, 10000);
    const QString title = x.Title(win);
    QVERIFY2(title.startsWith(QString::fromUtf8(kMainCaption) + " - Start"), qPrintable(title));
    QVERIFY(QDir(program.cwd).isEmpty());

    const QByteArray shot = qgetenv("VX_WM_SCREENSHOT");
    if (!shot.isEmpty() && how == "frame")
      QVERIFY(Run("import", {"-window", "root", QString::fromLocal8Bit(shot)}));

    const QRect client = x.ClientRect(win);
    if (how == "frame") {
      // The close button is the last one of the title bar, at its right end: a
      // square as high as the bar.
      const QRect frame = x.FrameRect(win);
      const auto e = x.FrameExtents(win);
      const int bar = int(e[2]);
      QVERIFY(bar > 0);
      QVERIFY(Click({frame.right() - int(e[1]) - bar / 2, frame.top() + bar / 2}));
    } else if (how == "manager") {
      QVERIFY(Run("wmctrl", {"-i", "-c", Hex(win)}));
    } else if (how == "exit") {
      QVERIFY(Click(ExitButton(client)));
    } else {
      QVERIFY(Run("wmctrl", {"-i", "-c", Hex(win)}));
      QVERIFY(Run("wmctrl", {"-i", "-c", Hex(win)}));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!x.Viewable(win), 2000);  // hidden at once
    if (how == "twice") {
      // The manager no longer forwards requests for a hidden window: ask directly.
      x.SendDelete(win);
      QTest::qWait(100);
      QVERIFY(!x.Viewable(win));
    }
    program.ExpectCleanEnd(*p);
  }
};

QTEST_GUILESS_MAIN(TestProgramWm)
#include "program_wm_test.moc"
