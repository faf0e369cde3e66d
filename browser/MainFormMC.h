#pragma once
// The main window: one browser inside a host widget, the top bar (mode switch,
// address bar or scan tool bar), the status area, and the close protocol that
// lets the engine close its browsers before the window goes.

#include "platform/MainDefine.h"
#include "browser/ScanTools.h"
#include "cloud/SubCloud.h"
#include "engine/Chromium.h"
#include "engine/ChromiumClient.h"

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
class TDownloadTools;
class TPageTools;
class TToggleSwitch;
class TMainFormNotice;
class TWindowMessage;

class TMainForm : public QWidget, private TChromiumClient {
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
  std::atomic<bool> FCanClose{false};
  bool FClosing = false;

  // ===== Navigation area (bar, modes, page status): bodies in MainFormNav.cpp =====
  // Connects the top bar's controls and the browser's page events to their handlers.
  void WireNavigation();
  // The settings menu under btnHttpConfig (the page tools'); its print entry
  // shows in ordinary mode only.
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

  // ===== Page tools and downloads: browser/MainFormTools.h, MainFormPolicy.h =====
  // The settings menu's tools, the right-click entries, the docked developer
  // tools and the page's channel tools; the downloads and the F12 key.
  TPageTools* PageTools() const { return FPageTools; }
  TDownloadTools* Downloads() const { return FDownloads; }
  // ===== End of page tools and downloads =====

  // Places the scan tool bar's buttons for its width: as designed (the cloud
  // buttons at their distance from the right edge) while there is room, else
  // closed up, with short captions, or with their pictures alone, so that no
  // button ever lies under another.
  void LayoutScanBar();

  // Registers the handler of a window message (browser/MainMessages.h); each tool
  // registers its own.
  void OnMessage(int msg, std::function<void(const TWindowMessage&)> handler);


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
  TCefCloseBrowserAction Chromium1Close(int browser);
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

  // The engine's questions, each handed to the part of the window that owns it.
  TPageTools* FPageTools = nullptr;  // children of the window
  TDownloadTools* FDownloads = nullptr;
  TCefCloseBrowserAction CloseAction(int browser) override;
  TChromium::TCefMenuModel ContextMenu(int browser,
                                       const TChromium::TContextMenuParams& params) override;
  bool NavigationEntryVisited(const QString& entryUrl, bool current, int index,
                              int total) override;
  QString DownloadTarget(int browser, int download, const QString& url,
                         const QString& suggestedName, qint64 totalBytes) override;
};

extern TMainForm* MainForm;

// The window's caption before the first page title arrives.
inline const char* const MainFormCaption = "KX5Browser (스캔 전용 웹브라우저)";
