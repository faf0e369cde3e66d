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
#include "tests/engine/TestServer.h"

// After Qt: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

const char kCaption[] = "KX5Browser (스캔 전용 웹브라우저)";

// Windows come and go while we look: errors about vanished windows are expected.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// The X server as the window manager arranges it: managed windows are found
// through the manager's client list (they are no longer children of the root).
class TXView {
 public:
  Display* d = nullptr;

  bool Open(const QString& display) {
    XSetErrorHandler(IgnoreErrors);
    d = XOpenDisplay(display.toLocal8Bit().constData());
    return d;
  }
  void Close() {
    if (d) XCloseDisplay(d);
    d = nullptr;
  }

  Atom A(const char* name) { return XInternAtom(d, name, False); }

  // A property as a list of 32-bit items (longs, as Xlib hands them out).
  QList<unsigned long> Prop(Window w, const char* name, Atom type) {
    QList<unsigned long> out;
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, A(name), 0, 1024, False, type, &actual, &format, &n, &after,
                           &data) == Success &&
        data) {
      if (format == 32)
        for (unsigned long i = 0; i < n; ++i) out << reinterpret_cast<unsigned long*>(data)[i];
      XFree(data);
    }
    return out;
  }

  QString Title(Window w) {
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    QString out;
    if (XGetWindowProperty(d, w, A("_NET_WM_NAME"), 0, 4096, False, A("UTF8_STRING"), &actual,
                           &format, &n, &after, &data) == Success &&
        data) {
      out = QString::fromUtf8(reinterpret_cast<char*>(data), int(n));
      XFree(data);
    }
    return out;
  }

  bool ManagerRunning() {
    return !Prop(DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty();
  }

  // The managed, mapped window of `pid` whose title starts with `prefix`.
  Window ClientOf(qint64 pid, const QString& prefix) {
    XSync(d, False);
    for (unsigned long w : Prop(DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW)) {
      const auto wp = Prop(w, "_NET_WM_PID", XA_CARDINAL);
      if (!wp.isEmpty() && qint64(wp[0]) == pid && Viewable(w) && Title(w).startsWith(prefix))
        return w;
    }
    return 0;
  }

  bool Viewable(Window w) {
    XSync(d, False);
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  }

  QRect WorkArea() {
    const auto wa = Prop(DefaultRootWindow(d), "_NET_WORKAREA", XA_CARDINAL);
    return wa.size() >= 4 ? QRect(int(wa[0]), int(wa[1]), int(wa[2]), int(wa[3])) : QRect();
  }

  bool Maximised(Window w) {
    const auto st = Prop(w, "_NET_WM_STATE", XA_ATOM);
    return st.contains(A("_NET_WM_STATE_MAXIMIZED_VERT")) &&
           st.contains(A("_NET_WM_STATE_MAXIMIZED_HORZ"));
  }

  // The client area in root coordinates.
  QRect ClientRect(Window w) {
    XSync(d, False);
    XWindowAttributes a;
    int x = 0, y = 0;
    Window child;
    if (!XGetWindowAttributes(d, w, &a) ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
      return {};
    return QRect(x, y, a.width, a.height);
  }

  // Left, right, top, bottom widths of the manager's frame.
  QList<unsigned long> FrameExtents(Window w) { return Prop(w, "_NET_FRAME_EXTENTS", XA_CARDINAL); }

  // The frame with its title bar, in root coordinates.
  QRect FrameRect(Window w) {
    const QRect c = ClientRect(w);
    const auto e = FrameExtents(w);
    if (c.isNull() || e.size() != 4) return {};
    return c.adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
  }

  // WM_DELETE_WINDOW sent straight to the window, as a frame's close button does.
  void SendDelete(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = A("WM_PROTOCOLS");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(A("WM_DELETE_WINDOW"));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
  }
};

bool Run(const QString& program, const QStringList& args) {
  return QProcess::execute(program, args) == 0;
}

bool Click(const QPoint& at) {
  return Run("xdotool",
             {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

QString Hex(Window w) {
  return "0x" + QString::number(qulonglong(w), 16);
}

}  // namespace

class TestProgramWm : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  QTemporaryDir tmp;
  TProgramCopy program;
  QProcess xserver, manager;
  TXView x;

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
      const Window w = x.ClientOf(p->processId(), QString::fromUtf8(kCaption));
      if (!first) first = w;
      const QString log = ReadAll(program.appDir + "/debug.log");
      if (w && log.contains("top bar enabled") && log.contains("start page ran")) return w;
      QTest::qWait(20);
    }
    return 0;
  }

 private slots:
  void initTestCase() {
    QVERIFY(tmp.isValid());
    // An X server of our own, so the manager neither meets another one nor
    // stays behind for the tests that expect a bare server.
    const QString fdFile = tmp.filePath("display");
    xserver.start("sh", {"-c",
                         "exec Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension GLX "
                         "-nolisten tcp 3>\"$0\" 2>/dev/null",
                         fdFile});
    QVERIFY(xserver.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(fdFile).endsWith('\n'), 10000);
    const QString display = ":" + ReadAll(fdFile).trimmed();
    qputenv("DISPLAY", display.toLocal8Bit());  // for the program, xdotool and wmctrl
    QVERIFY(x.Open(display));

    QProcessEnvironment me = QProcessEnvironment::systemEnvironment();
    me.insert("XDG_CONFIG_HOME", tmp.filePath("config"));  // the manager's own defaults
    manager.setProcessEnvironment(me);
    manager.setStandardOutputFile(QProcess::nullDevice());
    manager.setStandardErrorFile(QProcess::nullDevice());
    manager.start("openbox", {"--sm-disable"});
    QVERIFY2(manager.waitForStarted(), "openbox is missing: run scripts/setup.sh");
    QTRY_VERIFY_WITH_TIMEOUT(x.ManagerRunning(), 10000);

    server.Pages["/start"] =
        "<html><head><title>Start</title><script>console.log('start page ran')</script></head>"
        "<body style='background:#e8f0ff'><h1>Start</h1></body></html>";
    QVERIFY(server.isListening());
    QVERIFY(program.Prepare(tmp.path(), QStringLiteral(VX_PROGRAM)));
  }

  void cleanupTestCase() {
    x.Close();  // before the server goes, or Xlib ends this process
    manager.terminate();
    manager.waitForFinished(5000);
    xserver.terminate();
    xserver.waitForFinished(5000);
  }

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
    const auto stop = qScopeGuard([&p] {
      if (p && p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    });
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
    QVERIFY2(title.startsWith(QString::fromUtf8(kCaption) + " - Start"), qPrintable(title));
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
      // The exit button, 34 x 32, at the right end of the top bar: 4 pixels in
      // from the bar's inner right edge (2 in from the window's), 2 down from its top.
      QVERIFY(Click({client.right() - 2 - 4 - 17, client.top() + 2 + 2 + 16}));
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
