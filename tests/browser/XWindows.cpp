/*
 * Answers questions about a process's windows and the keyboard focus by asking the X server over
 * one shared connection, opened on first use with an error handler that ignores every X error.
 * XWindowsOfProcess scans the root window's direct children for a matching _NET_WM_PID, and
 * XWaitForWindow polls that scan until a viewable window with the wanted title prefix appears. The
 * remaining functions send a close request, find the focused window's root-level ancestor, and
 * clear the focus.
 */
#include "tests/browser/XWindows.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTest>

// After Qt: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Windows come and go while we look: errors about vanished windows are expected.
int IgnoreErrors(Display*, XErrorEvent*) {
  // Xlib's default handler exits the program, so returning 0 lets the failing request's caller
  // carry on.
  return 0;
}

Display* Dpy() {
  // The lambda runs only once, so a failed open stays null for good and every caller must check
  // for it.
  static Display* d = [] {
    XSetErrorHandler(IgnoreErrors);
    return XOpenDisplay(nullptr);
  }();
  return d;
}

std::string Title(Display* d, Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(d, w, netName, 0, 4096, False, utf8, &type, &format, &n, &after, &data) ==
          Success &&
      data) {
    out.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  return out;
}

}  // namespace

std::vector<TXWindow> XWindowsOfProcess(long pid) {
  std::vector<TXWindow> out;
  Display* d = Dpy();
  if (!d) return out;
  XSync(d, False);
  Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
  for (unsigned int i = 0; i < count; ++i) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                           &after, &data) != Success ||
        !data)
      continue;
    // A property with no items counts as pid 0; only the first 32-bit value is read.
    const long wpid = n ? long(*reinterpret_cast<unsigned long*>(data)) : 0;
    XFree(data);
    if (wpid != pid) continue;
    XWindowAttributes attrs;
    TXWindow w;
    w.id = children[i];
    w.title = Title(d, children[i]);
    // A window that vanished makes XGetWindowAttributes fail, so it reports not viewable.
    w.viewable = XGetWindowAttributes(d, children[i], &attrs) && attrs.map_state == IsViewable;
    out.push_back(w);
  }
  if (children) XFree(children);
  return out;
}

unsigned long XWaitForWindow(QProcess& p, const QString& prefix, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs && p.state() != QProcess::NotRunning) {
    for (const TXWindow& w : XWindowsOfProcess(p.processId()))
      if (w.viewable && QString::fromStdString(w.title).startsWith(prefix)) return w.id;
    // qWait keeps Qt events running between scans.
    QTest::qWait(20);
  }
  return 0;
}

bool XSendClose(unsigned long id) {
  Display* d = Dpy();
  if (!d) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = id;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  // ICCCM layout: the protocol atom, then a timestamp.
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  const bool ok = XSendEvent(d, id, False, NoEventMask, &ev) != 0;
  XFlush(d);
  return ok;
}

unsigned long XFocusTopLevel() {
  Display* d = Dpy();
  if (!d) return 0;
  Window w = 0;
  int revert = 0;
  XGetInputFocus(d, &w, &revert);
  const Window rootWindow = DefaultRootWindow(d);
  // The loop climbs parents until the next one is the root; no focus (0) or PointerRoot gives 0.
  while (w != 0 && w != PointerRoot && w != rootWindow) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == rootWindow) return w;
    w = parent;
  }
  return 0;
}

void XFocusNothing() {
  Display* d = Dpy();
  if (!d) return;
  XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
  // The sync makes sure the server has applied the focus change before returning.
  XSync(d, False);
}
