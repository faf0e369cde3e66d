#pragma once
// Runs the accessibility walker (tests/a11y/vxatspi.py) against this very
// process, for window tests that want to see their windows as assistive tools
// do. The process answers the accessibility bus from its own event loop, so the
// loop keeps turning while the walker works. Build with vx_a11y_ui_test
// (tests/CMakeLists.txt), which runs the test on an accessibility bus of its own.

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

struct TAtspiRun {
  int exitCode = -1;  // 0: nothing wrong; -1: the walker did not finish
  QString output;
};

// `args`: the walker's command and options, e.g. {"check", "--window", "Find Text",
// "--expect", "push button|Find next|disabled"}; the process id is added.
inline TAtspiRun RunAtspiWalker(const QStringList& args, int timeoutMs = 90000) {
  TAtspiRun r;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral(VX_SYSTEM_PYTHON),
          QStringList{QStringLiteral(VX_ATSPI_WALKER)} + args +
              QStringList{QStringLiteral("--pid"),
                          QString::number(QCoreApplication::applicationPid())});
  if (!p.waitForStarted(10000)) {
    r.output = QStringLiteral("the walker did not start: ") + p.errorString();
    return r;
  }
  if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
    p.kill();
    p.waitForFinished(5000);
    r.output = QStringLiteral("the walker did not finish\n");
  } else if (p.exitStatus() == QProcess::NormalExit) {
    r.exitCode = p.exitCode();
  }
  r.output += QString::fromUtf8(p.readAll());
  return r;
}

// Fails the current test with the walker's report unless it found nothing wrong.
#define VX_VERIFY_ATSPI(...)                                 \
  do {                                                       \
    const TAtspiRun vxRun = RunAtspiWalker({__VA_ARGS__});   \
    QVERIFY2(vxRun.exitCode == 0, qPrintable(vxRun.output)); \
  } while (0)
