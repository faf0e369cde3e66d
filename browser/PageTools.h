#pragma once
// The main window's page tools: the settings menu under the settings button, the
// entries added to the page's right-click menu, the docked developer tools, the
// tools that read the page through the engine's protocol channel (headers,
// frames, texts, scripts, snapshot), the engine settings, memory figures, the
// cookie store, the find bar and the text viewer. One object, owned by the main
// window, built from the browser component, the status line and the few widgets
// it needs. Commands reach it as window messages posted to the main window.

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

#include "browser/ToolHost.h"
#include "engine/Chromium.h"

class QAction;
class QFrame;
class QMenu;
class QWidget;

// The frame's widgets the page tools work on.
struct TPageToolsWidgets {
  // The main window: the dialogs' parent, whose width the docked tools take a
  // quarter of.
  QWidget* window = nullptr;
  // The bar and the area at the right of the page the developer tools dock into.
  QFrame* Splitter1 = nullptr;
  QWidget* DevTools = nullptr;
};

class TPageTools : public QObject {
  Q_OBJECT
 public:
  TPageTools(TChromium& chromium, TToolHost& host, const TPageToolsWidgets& widgets);

  // The settings menu, made empty with the tools; the other tools put their
  // entries in first, then Wire completes it.
  QMenu* PopupMenu1 = nullptr;
  // Completes the settings menu, connects the tools' engine events and
  // registers their window messages with the host.
  void Wire();
  // The find bar and the text viewer, made after the window's other windows and
  // kept for the run.
  void CreateWindows();

  // --- The settings menu ---
  QAction* N1 = nullptr;
  QAction* mmZoomReset = nullptr;
  QAction* N2 = nullptr;
  QAction* mmFindText = nullptr;
  QAction* N3 = nullptr;
  QAction* mmMemoryInfo = nullptr;
  QAction* N5 = nullptr;
  QAction* mmFlushCookies = nullptr;
  void mmZoomResetClick();
  void mmFindTextClick();
  void mmMemoryInfoClick();
  void mmFlushCookiesClick();

  // --- The engine's questions (through the main window) and events ---
  // The entries of the right-click menu.
  TChromium::TCefMenuModel Chromium1BeforeContextMenu(int browser,
                                                      const TChromium::TContextMenuParams& params);
  void Chromium1ContextMenuCommand(int browser, const TChromium::TContextMenuParams& params,
                                   int commandId);
  void Chromium1TextResultAvailable(const QString& aText);
  // One history entry: true to go on with the next.
  bool Chromium1NavigationVisitorResultAvailable(const QString& entry, bool current, int index,
                                                 int total);
  void Chromium1CookiesFlushed(bool ok);
  void Chromium1PrefsAvailable(bool aResultOK);

  // The docked developer tools: a quarter of the window's width at the right.
  void ShowDevTools(const QPoint& inspectElementAt);
  void ShowDevTools();
  void HideDevTools();
  bool DevToolsVisible() const;

  // --- Window-message handlers ---
  void ShowDevToolsMsg(qintptr wParam);
  void HideDevToolsMsg();
  void CopyHTMLMsg();
  void ShowResponseMsg();
  void CopyFramesIDsMsg();
  void CopyFramesNamesMsg();
  void SavePreferencesMsg();
  void CopyAllTextMsg();
  void TakeSnapshotMsg();
  void ShowNavigationMsg();
  void CookiesFlushedMsg(qintptr lParam);
  void PreferencesAvailableMsg(qintptr lParam);

  // The save dialog of the snapshot and the preferences: the start folder, the
  // default extension and the filter; the chosen file or an empty text.
  // Replaceable (tests answer it themselves).
  std::function<QString(const QString& dir, const QString& ext, const QString& filter)> SaveDialog1;
  // SaveDialog1 in the Download folder; empty without a dialog or a choice.
  QString AskSaveFile(const QString& ext, const QString& filter);
  // The frame-name question of "Copy displayed text"; replaceable likewise.
  std::function<QString()> AskFrameName;
  // Runs `code` in the frame under `at` (view coordinates of the main browser).
  void RunScriptInClickedFrame(const QPoint& at, const QString& code);

  // --- State ---
  QStringList FResponse;    // the main frame's last response headers
  QStringList FRequest;     // and request headers
  QStringList FNavigation;  // the history list being gathered
  bool FStartMemoryReleased = false;

 private:
  // The tools that read the page through the protocol channel (PageChannelTools.cpp).
  void WireChannelTools();

  TChromium& Chromium1;
  TToolHost& FHost;
  QWidget* FWindow;
  QFrame* Splitter1;
  QWidget* DevTools;
};
