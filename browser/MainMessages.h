#pragma once
// The main window's messages: work posted from other code paths (engine events,
// menus, worker threads) to the window's thread. Each is a posted event whose
// type is the message identifier; the window handles them in the order posted.

#include <QCoreApplication>
#include <QEvent>

enum TMainMessage : int {
  CEF_AFTERCREATED = 0x8A03,
  CEF_DESTROY = 0x8A06,
  MAINFORM_SHOWDEVTOOLS = 0x8101,
  MAINFORM_HIDEDEVTOOLS = 0x8102,
  MAINFORM_COPYHTML = 0x8103,
  MAINFORM_SHOWRESPONSE = 0x8104,
  MAINFORM_COPYFRAMEIDS = 0x8105,
  MAINFORM_COPYFRAMENAMES = 0x8106,
  MAINFORM_SAVEPREFERENCES = 0x8107,
  MAINFORM_COPYALLTEXT = 0x8108,
  MAINFORM_TAKESNAPSHOT = 0x8109,
  MAINFORM_SHOWNAVIGATION = 0x810A,
  MAINFORM_COOKIESFLUSHED = 0x810B,
  MAINFORM_PDFPRINT_END = 0x810C,
  MAINFORM_PREFS_AVLBL = 0x810D,
  // The window's own close request (the platform's close message).
  WM_CLOSE_MSG = 0x8010,
};

class TWindowMessage : public QEvent {
 public:
  TWindowMessage(int msg, qintptr wParam = 0, qintptr lParam = 0)
      : QEvent(QEvent::Type(msg)), WParam(wParam), LParam(lParam) {}
  int Msg() const { return int(type()); }
  qintptr WParam;
  qintptr LParam;
};

// Posts `msg` to `target` (any thread).
inline void PostMessageTo(QObject* target, int msg, qintptr wParam = 0, qintptr lParam = 0) {
  if (target) QCoreApplication::postEvent(target, new TWindowMessage(msg, wParam, lParam));
}
