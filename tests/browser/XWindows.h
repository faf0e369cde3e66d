#pragma once
// The X server's view of a process's windows, and the window manager's close
// request (what the title bar's close button sends).

#include <string>
#include <vector>

struct TXWindow {
  unsigned long id = 0;
  std::string title;
  bool viewable = false;
};

// Top-level windows whose _NET_WM_PID is `pid`.
std::vector<TXWindow> XWindowsOfProcess(long pid);
// Sends WM_DELETE_WINDOW to `id`.
bool XSendClose(unsigned long id);
