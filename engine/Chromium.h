#pragma once
// The browser component: the program's handle on the engine's browsers. One
// main browser lives inside a host widget; pages may open pop-up windows, which
// the component tracks as browsers of their own (multi-browser mode).
//
// Browsers are named by an identifier (> 0). Events are Qt signals emitted on the
// UI thread, in the order the engine reports them; whoever needs one connects to
// it. Signals only tell: what the engine must be answered (close, menu entries,
// download target, history visit) it asks the component's one client
// (engine/ChromiumClient.h). Handlers that change windows in answer to
// life-cycle events post window messages (browser/MainMessages.h) instead.

#include <QImage>
#include <QList>
#include <QPoint>
#include <climits>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <set>

class QMenu;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;
class TChromiumClient;
class TChromiumPage;
struct TProtocolFrame;

// What becomes of a browser that is about to close (TChromiumClient::CloseAction).
enum TCefCloseBrowserAction {
  cbaClose,  // the component closes the browser itself
  cbaDelay,  // the owner destroys the browser's host widget; closing ends then
  cbaCancel  // the browser stays open
};

// WebRTC IP handling and the on/off states of the engine's preferences.
enum TCefWebRTCHandlingPolicy {
  hpDefault,
  hpDefaultPublicAndPrivateInterfaces,
  hpDefaultPublicInterfaceOnly,
  hpDisableNonProxiedUDP
};
enum TCefState { STATE_DEFAULT, STATE_ENABLED, STATE_DISABLED };

// ===== Downloads, certificates and keys: types =====
// Where a download stands.
enum TDownloadState { dsInProgress, dsComplete, dsCancelled, dsInterrupted };

// The file a download goes to: `fileName` in `dir`, or, when a file or a download
// not yet ended (`busy`) holds that name, the first free name with " (1)", " (2)",
// ... before the extension (up to 100, then a time stamp).
QString UniqueDownloadPath(const QString& dir, const QString& fileName,
                           const std::set<QString>& busy = {});
// The longest name (UTF-8 bytes) to give a download: the file system's 255, less
// the ending of the engine's partial file (".download") and the longest ending
// UniqueDownloadPath adds (" - yyyy-MM-ddThhmmss.zzz").
inline constexpr int DownloadNameMaxBytes = 255 - 9 - 24;
// ===== End of downloads, certificates and keys: types =====

// Zoom steps in percent; index 6 is 100 %.
inline constexpr double ZoomStepPct[16] = {25,  33,  50,  67,  75,  90,  100, 110,
                                           125, 150, 175, 200, 250, 300, 400, 500};
inline constexpr int ZoomStepDefault = 6;
// The step one click away from `step` (+1 or -1), held inside 0..15.
int NextZoomStep(int step, int direction);

// The engine's error code and text of a finished load, or code 0 when the load
// succeeded (HTTP error statuses are pages, not load errors). `text` loses the
// engine's "net::" prefix. A stopped load is -3 "ERR_ABORTED".
struct TLoadResult {
  int code = 0;
  QString text;
};
TLoadResult LoadResultFrom(int status, int domain, int code, const QString& text);

// Readies `host` for a browser put into it later (CreateBrowser). The browser's
// view draws its page through a scene-graph widget, and a window that had none
// at its first show gets a new native window when the page's drawing arrives
// (the window vanishes, comes back and loses its maximised state). A hidden
// scene-graph widget in the host from the start gives the window that surface
// from its first show on. Pop-up windows get the same.
void PrepareBrowserHost(QWidget* host);

class TChromium : public QObject {
  Q_OBJECT
 public:
  // `profile` (not owned) must outlive the component; the browsers, downloads,
  // cookies and the private channel are those of this profile. Without one no
  // browser can be created.
  TChromium(QObject* owner, QWebEngineProfile* profile);
  ~TChromium() override;

  // The one that answers the engine's questions (not owned; nullptr: none, the
  // safe answers apply, see TChromiumClient). It must outlive the component or
  // be taken away first.
  void SetClient(TChromiumClient* client) { FClient = client; }

  // --- Properties ---
  QString DefaultUrl;             // the first page of the main browser
  bool MultiBrowserMode = false;  // track pop-up windows opened by pages
  // WebRTC policy of the browsers. On this engine the policy is a process-wide
  // switch fixed at engine start (GlobalCEFApp); WebRTCPolicyInEffect() tells
  // whether the running engine enforces what is set here.
  TCefWebRTCHandlingPolicy WebRTCIPHandlingPolicy = hpDefault;
  TCefState WebRTCMultipleRoutes = STATE_DEFAULT;
  TCefState WebRTCNonproxiedUDP = STATE_DEFAULT;
  bool WebRTCPolicyInEffect() const;

  // --- Life span ---
  // Creates the main browser filling `parent` and loads DefaultUrl. False, doing
  // nothing, without a profile or when a main browser exists already.
  // OnAfterCreated is emitted before it returns (a pop-up's follows from the
  // event loop).
  bool CreateBrowser(QWidget* parent);
  // Starts the main browser's page and its load in `parent` before the window
  // shows, so that the engine works on it meanwhile; nothing is reported and the
  // browser does not count as created until CreateBrowser(parent) takes it over.
  // False, doing nothing, where CreateBrowser would refuse.
  bool PrepareBrowser(QWidget* parent);
  // Asks every browser to close (the page may run its unload handlers first).
  void CloseAllBrowsers();
  void CloseBrowser(int browser);
  bool IsSameBrowser(int browser) const { return browser != 0 && browser == FMainId; }
  int BrowserId() const { return FMainId; }  // 0 when there is no main browser
  bool Initialized() const;                  // a main browser exists and is not closing
  int BrowserCount() const { return int(FBrowsers.size()); }
  QList<int> BrowserIds() const;
  // The browser's view and its top-level window (nullptr when unknown).
  QWebEngineView* BrowserView(int browser) const;
  QWidget* BrowserWindow(int browser) const;
  void UpdateSize();
  // The host window moves: close the engine's open pop-up widgets (drop-down lists).
  void NotifyMoveOrResizeStarted();

  // --- Navigation (main browser unless a browser is given) ---
  void LoadURL(const QString& url);
  void LoadURL(int browser, const QString& url);
  void GoBack();
  void GoForward();
  void Reload();
  void StopLoad();
  bool CanGoBack() const;
  bool CanGoForward() const;
  bool IsLoading() const;
  QString DocumentURL() const;

  // --- Zoom of the main browser, by steps of ZoomStepPct ---
  int ZoomStep() const { return FZoomStep; }
  void IncZoomStep();
  void DecZoomStep();
  void ResetZoomStep();
  double ZoomPct() const { return ZoomStepPct[FZoomStep]; }

  // --- Scripts ---
  // Runs `code` in the main frame of the main browser; returns at once, nothing is
  // awaited. `scriptUrl` and `startLine` name the script's source in the page's
  // error messages (this engine keeps neither; they are accepted for the callers).
  void ExecuteJavaScript(const QString& code, const QString& scriptUrl = QString(),
                         int startLine = 0);

  // --- Find in the main browser's page ---
  // One step of the search `identifier` for `searchText`: forwards or backwards,
  // with or without letter case. `findNext` false starts afresh from where the
  // page's selection stands (the top of the page when nothing is selected);
  // true moves on from the current match. Returns at once; the answer comes with
  // OnFindResult. An empty text does nothing.
  void Find(int identifier, const QString& searchText, bool forward, bool matchCase,
            bool findNext);
  // Ends the search and its highlight; `clearSelection` also removes the
  // selection the current match leaves behind, so that the next fresh search
  // starts from the top of the page.
  void StopFinding(bool clearSelection);
 signals:
  // The answer to a Find step: the number of matches and the ordinal of the
  // current one (1-based; 0 when nothing matched). A step overtaken by the next
  // one before it was answered reports 0 and 0.
  void OnFindResult(int browser, int identifier, int count, int activeMatchOrdinal,
                    bool finalUpdate);

 public:
  // --- Events ---
  // Signals on the UI thread, in the order the engine reports them; anyone may
  // connect, in any way: none of them is answered.
 signals:
  void OnAfterCreated(int browser);
  // The browser is about to close; the client is asked what becomes of it right after.
  void OnClose(int browser);
  void OnBeforeClose(int browser);
  void OnAddressChange(int browser, const QString& url);
  void OnTitleChange(int browser, const QString& title);
  void OnStatusMessage(int browser, const QString& value);
  void OnLoadingStateChange(int browser, bool isLoading, bool canGoBack, bool canGoForward);
  void OnLoadingProgressChange(int browser, double progress);  // 0..1
  // Main-frame load failures: the engine's negative code and its text.
  void OnLoadError(int browser, int errorCode, const QString& errorText, const QString& failedUrl);
  void OnFullScreenModeChange(int browser, bool fullscreen);
  void OnZoomPctAvailable(int browser, double zoomPct);

  // ===== Printing =====
 public:
  // Options of PrintToPDF. The paper is A4 without margins, headers, footers or
  // background graphics; the page prints whole.
  struct TPdfPrintOptions {
    bool landscape = false;
  };
  TPdfPrintOptions PdfPrintOptions;
  // Writes the main browser's page as a PDF file at `file` in the background and
  // returns at once; OnPdfPrintFinished tells how it ended. False, asking
  // nothing, when there is no page to print. `title` and `url` would fill the
  // header and footer, which are off.
  bool PrintToPDF(const QString& file, const QString& title, const QString& url);
  // The print dialog with a preview of the page of `browser` (0: the main
  // browser); returns when the dialog has closed. A page's own window.print()
  // opens the same dialog. False when there is no such browser or a print
  // dialog is open already.
  bool Print(int browser = 0);
  bool Printing() const { return FPrinting; }

 signals:
  // A PrintToPDF request ended: `ok` when `file` was written.
  void OnPdfPrintFinished(int browser, bool ok, const QString& file);

 private:
  void WirePrinting(int id, TChromiumPage* page);
  // A browser whose page is still writing a PDF file is asked to close (OnClose)
  // once the file is done: the engine must not lose the page under a running
  // job. True when the close is put off.
  bool HoldCloseWhilePrinting(int browser);
  void PdfJobEnded(int browser);
  bool FPrinting = false;
  std::map<int, int> FPdfJobs;  // browser -> PDF files being written
  std::set<int> FCloseAfterPdf;  // browsers whose close waits for their PDF files
  // ===== End of printing =====

  // ===== Developer-tools protocol channel =====
  // A private protocol session to the main browser's page (engine/DevToolsChannel.h),
  // independent of the developer tools the user opens. Without it (not started, not
  // ready yet, a failure) the calls below answer as documented: no headers, ok false,
  // or the page's own fallback.
 public:
  // Starts the private channel to the main browser (idempotent; no-op without a main browser).
  // A channel that failed (its hub did not answer) starts afresh.
  void StartProtocolChannel();
  // The channel answers on a session to the main browser's page.
  bool ProtocolChannelReady() const;
 signals:
  // Headers of the last request / response of the MAIN FRAME of the MAIN browser, one
  // "name=value" line per header in the engine's order; a header sent several times (two
  // Set-Cookie values) gives several lines. Sub-frames, pop-ups and devtools are left out.
  // Emitted on the UI thread with the complete list (never half-built). The traffic of a
  // page that loads before the channel is attached (the very first page, normally) is not
  // seen.
  void OnRequestHeaders(int browser, const QStringList& lines);
  void OnResponseHeaders(int browser, const QStringList& lines);
  // The answer to RetrieveHTML / RetrieveText.
  void OnTextResultAvailable(const QString& text);
  // The channel answers on a session to the main browser (again, after a rebuild).
  void OnProtocolChannelReady();

 public:
  // HTML / displayed text of the frame named `frameName` (empty: main frame) of the main
  // browser; the answer comes as OnTextResultAvailable. A name that matches no frame, or a
  // failure, gives no answer at all (callers leave the clipboard as it was). The main
  // frame's comes from the page itself while the channel is not ready.
  void RetrieveHTML(const QString& frameName = QString());
  void RetrieveText(const QString& frameName = QString());
  // Frame identifiers (the engine's text ids) / frame names of the main browser, main frame
  // first, then document order. ok=false when not available (no channel, timeout).
  void GetFrameIdentifiers(std::function<void(bool ok, const QStringList& ids)> done);
  void GetFrameNames(std::function<void(bool ok, const QStringList& names)> done);
  // Runs `code` in the frame of the main browser under `viewPoint` (view coordinates, as a
  // right-click position), cross-origin frames included, in the page's own script world;
  // the main frame when no frame is there. `done(false)` when the frame could not be found
  // or the script not run (a script that throws counts as not run).
  void ExecuteJavaScriptAt(const QPoint& viewPoint, const QString& code,
                           std::function<void(bool ok)> done = {});
  // A picture of the main browser's page as shown (iframes included); a null image when
  // none can be had. Falls back to grabbing the window from the screen when the channel is
  // not ready or cannot take one.
  void TakeSnapshot(std::function<void(const QImage& image)> done);

 private:
  void RetrieveFrameText(const QString& frameName, bool html);
  // One field of every frame of the main browser, in the order of GetFrameIdentifiers.
  void GetFrameField(QString TProtocolFrame::*field,
                     std::function<void(bool ok, const QStringList& values)> done);
  // With the component: the channel goes before the browsers.
  void StopProtocolChannel();
  // The main browser came or went: the channel follows.
  void ProtocolChannelMainPage();
  // Owned; made by StartProtocolChannel.
  class TDevToolsChannel* FChannel = nullptr;

  // ===== End of channel =====

  // ===== Right-click menu, developer tools and page tools =====
 public:
  // Where a right-click happened, in the coordinates of the browser's view.
  struct TContextMenuParams {
    int XCoord = 0;
    int YCoord = 0;
    bool isEditable = false;
    QString linkUrl;
  };
  // The entries the client adds to a right-click menu, after the engine's own.
  // Choosing one raises OnContextMenuCommand with its command id.
  class TCefMenuModel {
   public:
    void AddSeparator();
    void AddItem(int commandId, const QString& caption);
    QList<int> CommandIds() const;  // the entries, in order (0: a separator)
    QString Caption(int index) const;

   private:
    QList<int> FIds;
    QStringList FCaptions;
  };
  // No element to inspect (both coordinates).
  static constexpr int NoInspectCoord = INT_MIN;

  // The developer tools of the main browser, docked in `host` (a child widget of
  // the window); `inspectElementAt` in view coordinates, or NoInspectCoord twice.
  // The element there is chosen in the tools through the private channel, unseen
  // by the page; while the channel is not ready the tools open with none chosen.
  void ShowDevTools(const QPoint& inspectElementAt, QWidget* host);
  void CloseDevTools(QWidget* host);
  bool DevToolsShown() const;
  // The docked developer tools' own view (nullptr while hidden).
  QWebEngineView* DevToolsView() const;
  // The developer tools of `browser` (a pop-up or the developer tools themselves)
  // in a separate top-level window titled "DevTools" over that browser's window.
  QWidget* ShowDevToolsWindow(int browser);

  bool AudioMuted() const;
  void SetAudioMuted(bool muted);

  // The main browser's history, visited entry by entry from the event loop: the
  // client is told each (NavigationEntryVisited) and ends the visit by answering
  // false. False when there is no main browser.
  bool GetNavigationEntries(bool currentOnly);

  // Makes the cookie store write itself to disk now; OnCookiesFlushed tells
  // whether the store holds every cookie afterwards: true when the write was seen,
  // or when nothing was due (no cookie the disk keeps changed since the database
  // was last written); false only when a write was due and did not come. False
  // when the request cannot be made. Cookies are kept.
  bool FlushCookieStore(bool flushImmediately);
  // A cookie the disk keeps changed after the database was last written.
  bool CookieWritePending() const;
  // Writes the engine settings this engine has (settings attributes, fonts,
  // profile values, WebRTC policy) as readable text to `file`; OnPrefsAvailable
  // tells whether the file was written.
  void SavePreferences(const QString& file);
  QString PreferencesText() const;

 signals:
  // A right-click menu shows; `model` holds the entries the client added.
  void OnBeforeContextMenu(int browser, const TContextMenuParams& params,
                           const TCefMenuModel& model);
  void OnContextMenuCommand(int browser, const TContextMenuParams& params, int commandId);
  void OnCookiesFlushed(bool ok);
  void OnPrefsAvailable(bool aResultOK);

 private:
  friend class TChromiumView;
  // A right-click in the view of `browser` (or of the developer tools, id < 0).
  // `engineMenu`: the engine asked for its menu (it has entries of its own).
  void ContextMenuRequested(int browser, QWebEngineView* view, const QPoint& globalPos,
                            bool engineMenu = true);
  void VisitNavigationEntry(int index, bool currentOnly);
  void InspectElementAt(const QPoint& viewPoint);
  // Follows the changes of the profile's cookies (from the main browser's creation).
  void WatchCookieStore();
  QPointer<QWebEngineProfile> FCookieProfile;  // whose cookies are followed
  qint64 FCookieChangedMs = 0;  // last change of a cookie the disk keeps; 0: none yet
  QPointer<QWebEngineView> FDevToolsView;
  int FDevToolsId = -1;          // ids of developer-tools views count down from -1
  std::map<int, QPointer<QWebEngineView>> FDevToolsViews;
  // ===== End of menus and tools =====

  // ===== Downloads, certificates and keys =====
 public:
  // Refuses the certificate errors of `page`, a page of the profile the component
  // does not own (the developer tools), and reports them as those of `browser`.
  // The component's own browsers are watched from their creation on.
  void RefuseCertificateErrors(QWebEnginePage* page, int browser = 0);

 signals:
  // A page met a certificate error: the component has refused the certificate (the
  // load fails and OnLoadError follows) and written an error line to the log.
  // `code` is the engine's negative net error number (-202: unknown authority).
  void OnCertificateError(int browser, int code, const QString& url);
  // The main browser starts a download (other browsers' downloads are left to the
  // engine, which drops them); the client is asked for its file right after
  // (TChromiumClient::DownloadTarget). `suggestedName` is the file name the
  // server gives, as it gives it (hostile), empty when it gives none.
  void OnBeforeDownload(int browser, int download, const QString& url, const QString& suggestedName,
                        qint64 totalBytes);
  // An accepted download moved on. `fullPath` is the file it goes to; `total` is
  // the size the server announced, -1 while unknown or when it announced none.
  // An interrupted download may start again from the beginning (the engine tries
  // a few times by itself), into the same file and without a new OnBeforeDownload.
  void OnDownloadUpdated(int browser, int download, const QString& fullPath,
                         TDownloadState state, qint64 received, qint64 total);

 private:
  void WirePolicy(int id, QWebEnginePage* page);
  void WireDownloads();
  void DownloadRequested(QWebEngineDownloadRequest* request);
  QWebEngineProfile* FDownloadProfile = nullptr;  // whose downloads are watched
  std::set<QString> FDownloadTargets;             // files of downloads not yet ended
  std::map<quint32, QString> FDownloadPaths;      // accepted downloads: engine id -> file
  // ===== End of downloads, certificates and keys =====

 private:
  struct TBrowser;
  friend class TChromiumPage;

  TBrowser* Find(int browser) const;
  int AddBrowser(QWebEngineView* view, bool isMain);
  void WirePage(int id, TChromiumPage* page);
  // A page asks for a new window (window.open, target=_blank).
  TChromiumPage* CreatePopup();
  // Tells OnClose and asks the client, then closes or waits for the host widget.
  void BrowserCloseRequested(int browser);
  void FinishClose(int browser);
  void ReportLoadingState(int browser);
  void ApplyZoom(int browser = 0);  // 0: the main browser
  QWebEngineProfile* FProfile;
  TChromiumClient* FClient = nullptr;
  // The client, or without one a client with the safe answers only.
  TChromiumClient& Client() const;
  std::map<int, std::unique_ptr<TBrowser>> FBrowsers;
  int FMainId = 0;
  int FPreparedId = 0;    // a main browser started by PrepareBrowser, not yet created
  QString FPreparedUrl;   // the address it was started on
  int FNextId = 1;
  int FZoomStep = ZoomStepDefault;
};
