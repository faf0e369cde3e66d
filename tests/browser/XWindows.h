#pragma once
// The X server's view of a process's windows, the keyboard focus, and the
// window manager's close request (what the title bar's close button sends).

#include <string>
#include <vector>

class QProcess;
class QString;

struct TXWindow {
  unsigned long id = 0;
  std::string title;
  bool viewable = false;
};

// Top-level windows whose _NET_WM_PID is `pid`.
std::vector<TXWindow> XWindowsOfProcess(long pid);
// The first viewable window of `p` whose title starts with `prefix`, once one
// shows within `timeoutMs` while `p` runs; 0 otherwise.
unsigned long XWaitForWindow(QProcess& p, const QString& prefix, int timeoutMs = 20000);
// Sends WM_DELETE_WINDOW to `id`.
bool XSendClose(unsigned long id);
// The top-level window that holds the keyboard focus (0 for none or the root).
unsigned long XFocusTopLevel();
// Gives the keyboard focus to no window (it follows the pointer).
void XFocusNothing();
