#pragma once
// What a tool of the main window reaches of the window itself: the status line,
// the closing state, the cloud windows and the top bar's switches, and the one
// registry of window messages. The main window implements it; a tool is handed
// it with the engine component and the few widgets it works on.

#include <QString>
#include <functional>

#include "cloudwin/CloudLogic.h"

class TWindowMessage;

class TToolHost {
 public:
  // The program's one-line status; nothing once closing has begun.
  virtual void ShowStatusText(const QString& aText) = 0;
  // Closing has begun: waits end, and nothing new is shown.
  virtual bool Closing() const = 0;
  // Closes whichever cloud window is open.
  virtual void DialogAllClose() = 0;
  // Closes the cloud window of `kind` if it is open.
  virtual void CloseCloudWindow(TCloudWindowKind kind) = 0;
  // Enables or disables the mode switch and the scan home button.
  virtual void MainButtonEnable(bool b) = 0;
  // Registers the handler of a window message (browser/MainMessages.h): the
  // window hands every posted message to the handler registered for it.
  virtual void OnMessage(int msg, std::function<void(const TWindowMessage&)> handler) = 0;

 protected:
  ~TToolHost() = default;
};
