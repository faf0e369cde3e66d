#pragma once
// What the cloud windows need from the window that hosts them, and nothing
// more: where to stand, the browser's two uses (open a drawing, hand a memo to
// the viewer), the host's buttons held during a transfer, the delayed refresh,
// whether the program is closing, and the connection settings every sign-in
// writes into. The main window's cloud tool implements it; tests may give the
// windows a host of their own.

#include <QPoint>
#include <string>

#include "cloud/SubCloud.h"
#include "cloudwin/CloudLogic.h"

class QScreen;

// Where a cloud window is placed, on the screen as things are now: its
// button's top-right corner and the top and bottom edges of the tool bar it
// opens below.
struct TCloudAnchor {
  bool Valid = false;  // false: no button to stand beside, the window stays where it is
  QPoint ButtonTopRight;
  int BarTop = 0;
  int BarBottom = 0;
  QScreen* Screen = nullptr;  // the button's screen; none: the primary one
};

class TCloudHost {
 public:
  virtual ~TCloudHost() = default;

  // Where the window of `kind` opens.
  virtual TCloudAnchor Anchor(TCloudWindowKind kind) const = 0;
  // Opens drawing `name` of the user folder `key` in the scan viewer; the
  // buttons that work on an open drawing become usable.
  virtual void OpenDrawing(const std::string& key, const std::string& name) = 0;
  // Hands memo `name` of the user folder `key` to the scan viewer. False, with
  // nothing done, when the browser does not show the viewer (the memo's path
  // names the user's folder: no other page may have it).
  virtual bool ShowMemo(const std::string& key, const std::string& name) = 0;
  // Disables the host's buttons that would leave the page during a transfer,
  // or enables them again.
  virtual void SetMainButtonsEnabled(bool enabled) = 0;
  // A transfer job's status changed (any thread): status 2 (finished) re-arms
  // the delayed refresh of the visible cloud window, or starts it.
  virtual void ArmDelayedRefresh(int jobStatus) = 0;
  // The program is closing: waits end, nothing new starts.
  virtual bool Closing() const = 0;
  // The S3 connection settings every sign-in writes its account into.
  virtual TAmazonConnectionInfo& ConnectionInfo() = 0;
};
