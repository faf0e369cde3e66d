#pragma once
// The program under a window manager, as a test sees it: an X server and
// openbox of the test's own, the manager's view of the program's windows
// (titles, places, the pixels on the screen), and real clicks and keys sent
// with xdotool. Shared by the program tests that drive the scan tool bar and
// the cloud windows.

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>

#include "tests/browser/ProgramCopy.h"

// After Qt: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wm {

inline int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// What the window manager shows of the program.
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

// Starts an X server (1920 x 1080) and openbox in `xserver` and `manager`,
// sets DISPLAY for the programs started later, and opens `x` on it.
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
  me.insert("XDG_CONFIG_HOME", workDir + "/config");
  manager.setProcessEnvironment(me);
  manager.setStandardOutputFile(QProcess::nullDevice());
  manager.setStandardErrorFile(QProcess::nullDevice());
  manager.start("openbox", {"--sm-disable"});
  if (!manager.waitForStarted()) return false;
  return QTest::qWaitFor(
      [&] {
        return !x.Prop(DefaultRootWindow(x.d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty();
      },
      10000);
}

// Ends what StartWindowManager started.
inline void StopWindowManager(QProcess& xserver, QProcess& manager, TScreen& x) {
  x.Close();
  manager.terminate();
  manager.waitForFinished(5000);
  xserver.terminate();
  xserver.waitForFinished(5000);
}

}  // namespace wm
