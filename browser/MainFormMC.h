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

#include "browser/CaptureTool.h"
#include "browser/NavTool.h"
#include "browser/ScanTools.h"
#include "browser/ToolHost.h"
#include "engine/Chromium.h"
#include "engine/ChromiumClient.h"

class TCloudTool;
class TDownloadTools;
class TPageTools;
class TToggleSwitch;
class TMainFormNotice;
class TWindowMessage;

class TMainForm : public QWidget, public TToolHost, private TChromiumClient {
  Q_OBJECT
public:
  TMainForm();
  ~TMainForm() override;  // FormDestroy

  // --- Components ---
  TChromium* Chromium1 = nullptr;

  // --- The tools this window owns ---
  TNavTool& Nav() { return *FNav; }
  TCaptureTool& Capture() { return *FCapture; }

  // --- Operations for the tools and the other windows (TToolHost) ---
  void MainButtonEnable(bool b) override;
  void DialogAllClose() override;
  void CloseCloudWindow(TCloudWindowKind kind) override;
  void ShowStatusText(const QString& aText) override;
  bool Closing() const override { return FClosing; }
  void OnMessage(int msg, std::function<void(const TWindowMessage&)> handler) override;

  // --- State ---
  std::atomic<bool> FCanClose{false};
  bool FClosing = false;

  void btnHttpConfigClick();

  // ===== Cloud windows: the tool in browser/CloudTool.h =====
  // The cloud buttons, their windows (built on first use) and the connection settings.
  TCloudTool& Cloud() const { return *FCloud; }
  // ===== End of cloud windows =====

  // ===== Page tools and downloads: browser/PageTools.h, DownloadTools.h =====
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
 QFrame* pnNavControl = nullptr;
 QFrame* Panel1 = nullptr;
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
 // The settings menu under btnHttpConfig (the page tools'): the capture adds
 // its print entry first, the page tools theirs after it.
 QMenu* PopupMenu1 = nullptr;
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
 TCefCloseBrowserAction Chromium1Close(int browser);
 void Chromium1BeforeClose(int browser);
 void BrowserCreatedMsg();
 void BrowserDestroyMsg();

 // The scan tool bar's buttons from their one description (MainFormMC.cpp).
 struct TScanBarButtonLook;
 static const std::vector<TScanBarButtonLook>& ScanBarButtonLooks();
 void BuildScanBar();
 std::vector<TScanBarSlot> FScanBarSlots;

 bool FShown = false;
 QStringList FMissingFolders;  // program folders that could not be made
 int FCreateRetries = 0;
 std::unique_ptr<TMainFormNotice> FNotice;
 // The one registry of window messages: the window's own and each tool's.
 std::map<int, std::function<void(const TWindowMessage&)>> FMessageHandlers;
 // The tools, made after the controls and gone before them.
 std::unique_ptr<TNavTool> FNav;
 std::unique_ptr<TCaptureTool> FCapture;
 std::unique_ptr<TCloudTool> FCloud;
 TPageTools* FPageTools = nullptr;  // children of the window
 TDownloadTools* FDownloads = nullptr;

 // The engine's questions, each handed to the part of the window that owns it.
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
