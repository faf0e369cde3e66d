#pragma once
// The program under a window manager, as a test sees it: an X server and
// openbox of the test's own, the manager's view of the program's windows
// (titles, places, the pixels on the screen), and real clicks and keys sent
// with xdotool. Shared by the program tests that drive the scan tool bar and
// the cloud windows.

#include <QDir>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "tests/browser/ProgramCopy.h"
#include "tests/engine/TestServer.h"

// After Qt: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wm {

// Windows come and go while we look: errors about vanished windows are expected.
inline int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// What the window manager shows of the program. Managed windows are found
// through the manager's client list (they are no longer children of the root).
class TScreen {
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
  bool Viewable(Window w) {
    XSync(d, False);
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  }
  // The mapped window of `pid` whose title `match` accepts.
  template <class F>
  Window ClientOf(qint64 pid, F match) {
    XSync(d, False);
    for (unsigned long w : Prop(DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW)) {
      const auto wp = Prop(w, "_NET_WM_PID", XA_CARDINAL);
      if (!wp.isEmpty() && qint64(wp[0]) == pid && Viewable(w) && match(Title(w))) return w;
    }
    return 0;
  }
  // ClientOf once it shows within `timeoutMs`; 0 if it does not.
  template <class F>
  Window WaitForClient(qint64 pid, F match, int timeoutMs = 20000) {
    Window w = 0;
    return QTest::qWaitFor([&] { return (w = ClientOf(pid, match)) != 0; }, timeoutMs) ? w : 0;
  }
  // The program's main window once it shows the page titled "Start", maximised
  // by the manager; 0 if it does not.
  Window WaitForStartedMainWindow(qint64 pid) {
    const Window w = WaitForClient(pid, IsMainTitle, 40000);
    if (!w || !QTest::qWaitFor([&] { return Title(w).contains(" - Start"); }, 40000) ||
        !QTest::qWaitFor([&] { return Maximised(w) && ClientRect(w).width() > 1500; }, 10000))
      return 0;
    return w;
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
  // The share of pixels in `r` (root coordinates) of the colour `rgb`.
  double Share(const QRect& r, unsigned long rgb) {
    XImage* img = XGetImage(d, DefaultRootWindow(d), r.x(), r.y(), unsigned(r.width()),
                            unsigned(r.height()), AllPlanes, ZPixmap);
    if (!img) return 0;
    long n = 0;
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x) n += (XGetPixel(img, x, y) & 0xFFFFFF) == rgb;
    XDestroyImage(img);
    return double(n) / (double(r.width()) * r.height());
  }
};

inline bool Run(const QString& program, const QStringList& args) {
  return QProcess::execute(program, args) == 0;
}
inline bool Click(const QPoint& at) {
  return Run("xdotool",
             {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}
inline bool Keys(const QStringList& keys) {
  return Run("xdotool", QStringList{"key", "--delay", "50"} + keys);
}
inline bool Type(const QString& text) {
  return Run("xdotool", {"type", "--delay", "50", text});
}

// A picture of the screen into $VX_SCREENSHOT_DIR/`name`, when that is set.
inline void Shot(const QString& name) {
  const QString dir = qEnvironmentVariable("VX_SCREENSHOT_DIR");
  if (!dir.isEmpty()) Run("import", {"-window", "root", QDir(dir).filePath(name)});
}

// The main window's top bar, in its client area `client`: 2 pixels of frame,
// the switch at (11, 7) in the 114-wide panel on the left, the exit button
// (34 x 32) 4 pixels in from the bar's right end and 2 down from its top.
inline QPoint ScanSwitch(const QRect& client) {
  return {client.left() + 2 + 11 + 17, client.top() + 2 + 7 + 11};
}
inline QPoint ExitButton(const QRect& client) {
  return {client.right() - 2 - 4 - 17, client.top() + 2 + 2 + 16};
}

// The local cloud's demo account.
const char kDemoId[] = "demo";
const char kDemoPw[] = "drawing7";

// Signs in as the demo account from the keyboard: a click into the ID box at
// `idBox`, the ID, Tab, the password, Enter.
inline bool TypeDemoSignIn(const QPoint& idBox) {
  return Click(idBox) && Type(kDemoId) && Keys({"Tab"}) && Type(kDemoPw) && Keys({"Return"});
}

// Starts an X server (1920 x 1080) and openbox in `xserver` and `manager`,
// sets DISPLAY for the programs started later (the program, xdotool, wmctrl),
// and opens `x` on it. An X server of the test's own: the manager neither meets
// another one nor stays behind for the tests that expect a bare server.
inline bool StartWindowManager(QProcess& xserver, QProcess& manager, TScreen& x,
                               const QString& workDir) {
  const QString fdFile = workDir + "/display";
  xserver.start("sh", {"-c",
                       "exec Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension GLX "
                       "-nolisten tcp 3>\"$0\" 2>/dev/null",
                       fdFile});
  if (!xserver.waitForStarted() ||
      !QTest::qWaitFor([&] { return ReadAll(fdFile).endsWith('\n'); }, 10000))
    return false;
  const QString display = ":" + ReadAll(fdFile).trimmed();
  qputenv("DISPLAY", display.toLocal8Bit());
  if (!x.Open(display)) return false;
  QProcessEnvironment me = QProcessEnvironment::systemEnvironment();
  me.insert("XDG_CONFIG_HOME", workDir + "/config");  // the manager's own defaults
  manager.setProcessEnvironment(me);
  manager.setStandardOutputFile(QProcess::nullDevice());
  manager.setStandardErrorFile(QProcess::nullDevice());
  manager.start("openbox", {"--sm-disable"});
  if (!manager.waitForStarted()) return false;
  return QTest::qWaitFor([&] { return x.ManagerRunning(); }, 10000);
}

// Ends what StartWindowManager started.
inline void StopWindowManager(QProcess& xserver, QProcess& manager, TScreen& x) {
  x.Close();  // before the server goes, or Xlib ends this process
  manager.terminate();
  manager.waitForFinished(5000);
  xserver.terminate();
  xserver.waitForFinished(5000);
}

// What a program test under a window manager holds, for its test class to
// derive from: a folder of its own with the program's copy, an X server and
// openbox of its own seen through `x`, and a server on loopback for the start
// page.
class TManagedProgram {
 protected:
  TTestServer server;
  QTemporaryDir tmp;
  TProgramCopy program;
  QProcess xserver, manager;
  TScreen x;

  // For initTestCase: starts the manager, serves `startPage` at /start and
  // copies the program; a failure fails the test case (QTest::currentTestFailed).
  void StartManagedProgram(const char* startPage) {
    QVERIFY(tmp.isValid());
    QVERIFY2(StartWindowManager(xserver, manager, x, tmp.path()),
             "no X server or openbox: run scripts/setup.sh");
    server.Pages["/start"] = startPage;
    QVERIFY(server.isListening());
    QVERIFY(program.Prepare(tmp.path(), QStringLiteral(VX_PROGRAM)));
  }
  // For cleanupTestCase.
  void StopManagedProgram() { StopWindowManager(xserver, manager, x); }
};

}  // namespace wm
