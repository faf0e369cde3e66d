#pragma once
// The main window: a frame that lays out one browser inside a host widget, the
// top bar (mode switch, address bar or scan tool bar) and the status area, owns
// the tools that work on them (navigation, capture, ...), hands every window
// message to the handler registered for it, and keeps the close protocol that
// lets the engine close its browsers before the window goes.

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/MainDefine.h"
#include "browser/CaptureTool.h"
#include "browser/NavTool.h"
#include "browser/ScanTools.h"
#include "browser/ToolHost.h"
#include "cloud/SubCloud.h"
#include "engine/Chromium.h"

class TDelayedRefreshControl;
class TToggleSwitch;
class TfrmDataOpenKX5;
class TfrmDataOpenPDF;
class TfrmDataOpenMemo;
class TMainFormNotice;
class TWindowMessage;

class TMainForm : public QWidget, public TToolHost {
  Q_OBJECT
public:
  TMainForm();
  ~TMainForm() override;  // FormDestroy

  // --- Controls the cloud windows and the page tools still reach ---
  QFrame* pnNavControl = nullptr;
  TToggleSwitch* tgsHttpType = nullptr;
  QComboBox* cbHttpURL = nullptr;
  QFrame* pnHttp7KX3 = nullptr;
  QToolButton* btn7KX3Home = nullptr;
  QToolButton* btn7KX3FileKX5 = nullptr;
  QToolButton* btn7KX3FilePDF = nullptr;
  QToolButton* btn7KX3FileMemo = nullptr;
  QWidget* DevTools = nullptr;
  QFrame* Splitter1 = nullptr;
  QLabel* PanelStatusM = nullptr;  // the program's one-line status

  // --- Components ---
  TChromium* Chromium1 = nullptr;

  // --- The tools this window owns ---
  TNavTool& Nav() { return *FNav; }
  TCaptureTool& Capture() { return *FCapture; }

  // --- Operations for the tools and the other windows (TToolHost) ---
  void MainButtonEnable(bool b) override;
  void DialogAllClose() override;
  void ShowStatusText(const QString& aText) override;
  bool Closing() const override { return FClosing; }
  void OnMessage(int msg, std::function<void(const TWindowMessage&)> handler) override;
  // A transfer job's status changed (any thread): status 2 (finished) re-arms the
  // delayed refresh of the visible cloud window, or starts it.
  void ArmDelayedRefresh(int jobStatus);
  bool DelayedRefreshPending() const;

  // --- State ---
  QStringList FResponse;
  QStringList FRequest;
  QStringList FNavigation;
  bool FStartMemoryReleased = false;
  std::atomic<bool> FCanClose{false};
  bool FClosing = false;

  // The settings menu under btnHttpConfig: the capture adds its print entry
  // first, the page tools theirs after it.
  QMenu* PopupMenu1 = nullptr;
  void btnHttpConfigClick();

  // ===== Cloud windows: bodies in browser/MainFormCloud.cpp =====
  // The S3 connection settings every sign-in writes its account into.
  TAmazonConnectionInfo AmazonConnectionInfo1;
  // Connects the tool bar's three cloud buttons.
  void WireCloudWindows();
  // Each shows its window and closes the other two (one visible at a time).
  void btn7KX3FileKX5Click();
  void btn7KX3FilePDFClick();
  void btn7KX3FileMemoClick();
  // ===== End of cloud windows =====

  // ===== Menus and browser tools: bodies in browser/MainFormTools.cpp =====
  // Completes the settings menu, adds the right-click entries and connects the
  // tools' engine events and window messages.
  void WireTools();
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

  void Chromium1BeforeContextMenu(int browser, const TChromium::TContextMenuParams& params,
                                  TChromium::TCefMenuModel& model);
  void Chromium1ContextMenuCommand(int browser, const TChromium::TContextMenuParams& params,
                                   int commandId);
  void Chromium1TextResultAvailable(const QString& aText);
  void Chromium1NavigationVisitorResultAvailable(const QString& entry, bool current, int index,
                                                 int total, bool& aResult);
  void Chromium1CookiesFlushed(bool ok);
  void Chromium1PrefsAvailable(bool aResultOK);

  // The docked developer tools: a quarter of the window's width at the right.
  void ShowDevTools(const QPoint& inspectElementAt);
  void ShowDevTools();
  void HideDevTools();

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
  std::function<QString(const QString& dir, const QString& ext, const QString& filter)>
      SaveDialog1;
  // SaveDialog1 in the Download folder; empty without a dialog or a choice.
  QString AskSaveFile(const QString& ext, const QString& filter);
  // The frame-name question of "Copy displayed text"; replaceable likewise.
  std::function<QString()> AskFrameName;
  // The tools that read the page through the engine's protocol channel
  // (browser/MainFormChannelTools.cpp): headers, frames, texts, scripts, snapshot.
  void WireChannelTools();
  void RunScriptInClickedFrame(const QPoint& at, const QString& code);
  // ===== End of menus and tools =====

  // Places the scan tool bar's buttons for its width: as designed (the cloud
  // buttons at their distance from the right edge) while there is room, else
  // closed up, with short captions, or with their pictures alone, so that no
  // button ever lies under another.
  void LayoutScanBar();

  // ===== Downloads, certificates and keys: bodies in browser/MainFormPolicy.cpp =====
  // Connects the browser's download events to their handlers and takes the F12
  // key of every window of the program for the developer tools, for as long as
  // this window exists.
  void WirePolicy();
  // The main browser's downloads go to the documents folder under the server's
  // name; the status line follows them.
  void Chromium1BeforeDownload(int browser, int download, const QString& url,
                               const QString& suggestedName, qint64 totalBytes, QString& fullPath);
  void Chromium1DownloadUpdated(int browser, int download, const QString& fullPath,
                                TDownloadState state, qint64 received, qint64 total);
  // ===== End of downloads, certificates and keys =====

signals:
  // The window has closed for good (the application's loop may end).
  void Closed();

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

private:
 // The window's own controls; tests find them by their accessible names (the
 // panels by their object names).
 QFrame* Panel1 = nullptr;
 QFrame* Panel4 = nullptr;
 QFrame* Panel5 = nullptr;
 QToolButton* btnHttpConfig = nullptr;
 QToolButton* btnMainExit = nullptr;
 QFrame* pnHttpGeneral = nullptr;
 QFrame* pnNavButton = nullptr;
 QToolButton* btnHttpBack = nullptr;
 QToolButton* btnHttpForward = nullptr;
 QToolButton* btnHttpReload = nullptr;
 QFrame* pnURLEdit = nullptr;
 QFrame* pnConfig = nullptr;
 QToolButton* btnHttpGo = nullptr;
 QToolButton* btnHttpFontZoomIn = nullptr;
 QToolButton* btnHttpFontZoomOut = nullptr;
 QToolButton* btn7KX3Comment = nullptr;
 QToolButton* btn7KX3CapturePDF = nullptr;
 QWidget* CEFWindowParent1 = nullptr;  // browser host; destroyed by the close protocol
 QFrame* pnMainDown = nullptr;
 QFrame* StatusBarMain = nullptr;
 QLabel* StatusBarPanels[2] = {nullptr, nullptr};
 QTimer* Timer1 = nullptr;  // browser creation retry, 300 ms

 void PrepareFolders();
 void BuildControls();
 void FormCreate();
 void FormShow();
 void FormCloseQuery(bool& CanClose);
 void FormClose();
 void FormDestroy();
 void Timer1Timer();
 void btnMainExitClick();

 void Chromium1AfterCreated(int browser);
 void Chromium1Close(int browser, TCefCloseBrowserAction& aAction);
 void Chromium1BeforeClose(int browser);
 void BrowserCreatedMsg();
 void BrowserDestroyMsg();
 void DelayedRefreshStep();

 // The scan tool bar's buttons from their one description (MainFormMC.cpp).
 struct TScanBarButton;
 static const std::vector<TScanBarButton>& ScanBarButtons();
 void BuildScanBar();
 std::vector<TScanBarSlot> FScanBarSlots;

 bool FShown = false;
 QStringList FMissingFolders;  // program folders that could not be made
 int FCreateRetries = 0;
 std::unique_ptr<TDelayedRefreshControl> FDelayRefresh;
 std::unique_ptr<TMainFormNotice> FNotice;
 // The one registry of window messages: the window's own and each tool's.
 std::map<int, std::function<void(const TWindowMessage&)>> FMessageHandlers;
 // The tools, made after the controls and gone before them.
 std::unique_ptr<TNavTool> FNav;
 std::unique_ptr<TCaptureTool> FCapture;
};

extern TMainForm* MainForm;

// The window's caption before the first page title arrives.
inline const char* const MainFormCaption = "KX5Browser (스캔 전용 웹브라우저)";
