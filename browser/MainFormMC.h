#pragma once
// The main window: one browser inside a host widget, the top bar (mode switch,
// address bar or scan tool bar), the status area, and the close protocol that
// lets the engine close its browsers before the window goes.

#include "platform/MainDefine.h"
#include "browser/ScanTools.h"
#include "cloud/SubCloud.h"
#include "engine/Chromium.h"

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

class TCloudTool;
class TToggleSwitch;
class TMainFormNotice;
class TWindowMessage;

class TMainForm : public QWidget {
  Q_OBJECT
public:
  TMainForm();
  ~TMainForm() override;  // FormDestroy

  // --- Controls ---
  QFrame* pnNavControl = nullptr;
  QFrame* Panel1 = nullptr;
  TToggleSwitch* tgsHttpType = nullptr;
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
  QComboBox* cbHttpURL = nullptr;
  QFrame* pnConfig = nullptr;
  QToolButton* btnHttpGo = nullptr;
  QToolButton* btnHttpFontZoomIn = nullptr;
  QToolButton* btnHttpFontZoomOut = nullptr;
  QFrame* pnHttp7KX3 = nullptr;
  QToolButton* btn7KX3Home = nullptr;
  QToolButton* btn7KX3Comment = nullptr;
  QToolButton* btn7KX3CapturePDF = nullptr;
  QToolButton* btn7KX3FileKX5 = nullptr;
  QToolButton* btn7KX3FilePDF = nullptr;
  QToolButton* btn7KX3FileMemo = nullptr;
  QWidget* CEFWindowParent1 = nullptr;  // browser host; destroyed by the close protocol
  QWidget* DevTools = nullptr;
  QFrame* Splitter1 = nullptr;
  QFrame* pnMainDown = nullptr;
  QFrame* StatusBarMain = nullptr;
  QLabel* StatusBarPanels[2] = {nullptr, nullptr};
  QLabel* PanelStatusM = nullptr;  // the program's one-line status

  // --- Components ---
  TChromium* Chromium1 = nullptr;
  QTimer* Timer1 = nullptr;  // browser creation retry, 300 ms

  // --- Operations for the other windows ---
  void MainButtonEnable(bool b);
  void DialogAllClose();
  void ShowStatusText(const QString& aText);

  // --- State ---
  QStringList FResponse;
  QStringList FRequest;
  QStringList FNavigation;
  bool FStartMemoryReleased = false;
  std::atomic<bool> FCanClose{false};
  bool FClosing = false;

  // ===== Navigation area (bar, modes, page status): bodies in MainFormNav.cpp =====
  // Connects the top bar's controls and the browser's page events to their handlers.
  void WireNavigation();
  // The settings menu under btnHttpConfig; its print entry shows in ordinary mode only.
  QMenu* PopupMenu1 = nullptr;
  QAction* mmPrint = nullptr;

  void tgsHttpTypeClick();
  void btn7KX3HomeClick();
  void btnHttpBackClick();
  void btnHttpForwardClick();
  void btnHttpReloadClick();
  void btnHttpGoClick();
  // The address box's text changed by the user (typing or choosing an item).
  void cbHttpURLChange();
  // A character typed into the address box; true when the key is used up here.
  bool cbHttpURLKeyPress(QKeyEvent* e);
  void btnHttpFontZoomInClick();
  void btnHttpFontZoomOutClick();
  void btnHttpConfigClick();
  // Records a visited address in the address list and shows it in the box.
  void AddURL(const QString& aURL);

  void Chromium1AddressChange(int browser, const QString& url);
  void Chromium1TitleChange(int browser, const QString& title);
  void Chromium1StatusMessage(int browser, const QString& value);
  void Chromium1LoadingStateChange(int browser, bool isLoading, bool canGoBack, bool canGoForward);
  void Chromium1LoadingProgressChange(int browser, double progress);
  void Chromium1LoadError(int browser, int errorCode, const QString& errorText,
                          const QString& failedUrl);
  void Chromium1FullScreenModeChange(int browser, bool fullscreen);
  void Chromium1ZoomPctAvailable(int browser, double zoomPct);

  // The list item the address box stands on, -1 once the user has typed.
  int FURLItemIndex = -1;
  // ===== End of navigation area =====

  // ===== Page capture, printing and comments: bodies in MainFormCapture.cpp and
  // DataComment.cpp =====
  // Connects the capture and comment buttons, the print entry and the browser's
  // print events to their handlers.
  void WireCapture();
  void btn7KX3CapturePDFClick();
  void btn7KX3CommentClick();
  void mmPrintClick();
  void Chromium1PdfPrintFinished(int browser, bool aResultOK, const QString& file);
  void PrintPDFEndMsg(qintptr lParam);
  // The local time that names a capture's file (the system clock unless set).
  std::function<QDateTime()> CaptureClock;
  // How long a capture waits: CaptureReportSweeps seconds for the engine's
  // report, then CaptureFilePasses looks at the file, 500 ms apart.
  int CaptureReportSweeps = 101;
  int CaptureFilePasses = 51;
  bool CaptureRunning() const { return FCapturing; }

private:
  bool FCapturing = false;
  int FCaptureSeq = 0;
  QString FCaptureFile;         // what the engine writes for the running capture
  QStringList FAbandonedFiles;  // asked of the engine by captures that stopped waiting
  bool FPdfResultOK = false;

public:
  // ===== End of capture area =====

  // ===== Cloud windows: the tool in browser/CloudTool.h =====
  // The cloud buttons, their windows (built on first use) and the connection settings.
  TCloudTool& Cloud() const { return *FCloud; }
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

  // Registers the handler of a window message (browser/MainMessages.h); each tool
  // registers its own.
  void OnMessage(int msg, std::function<void(const TWindowMessage&)> handler);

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

  // The scan tool bar's buttons from their one description (MainFormMC.cpp).
  void BuildScanBar();
  std::vector<TScanBarSlot> FScanBarSlots;

  bool FShown = false;
  QStringList FMissingFolders;  // program folders that could not be made
  int FCreateRetries = 0;
  std::unique_ptr<TCloudTool> FCloud;
  std::unique_ptr<TMainFormNotice> FNotice;
  std::map<int, std::function<void(const TWindowMessage&)>> FMessageHandlers;
};

extern TMainForm* MainForm;

// The window's caption before the first page title arrives.
inline const char* const MainFormCaption = "KX5Browser (스캔 전용 웹브라우저)";
