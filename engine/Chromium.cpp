#include "engine/Chromium.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QEventLoop>
#include <QLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QQuickWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <functional>

#include "engine/ChromiumClient.h"
#include "engine/ChromiumInternal.h"

// --- Pure helpers ---

int NextZoomStep(int step, int direction) {
  const int next = step + (direction > 0 ? 1 : direction < 0 ? -1 : 0);
  if (next < 0 || next > 15) return qBound(0, step, 15);
  return next;
}

TLoadResult LoadResultFrom(int status, int domain, int code, const QString& text) {
  switch (QWebEngineLoadingInfo::LoadStatus(status)) {
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      return {-3, QStringLiteral("ERR_ABORTED")};
    case QWebEngineLoadingInfo::LoadFailedStatus: {
      // An HTTP error status still delivers a page: not a load error.
      if (QWebEngineLoadingInfo::ErrorDomain(domain) == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return {};
      QString t = text;
      if (t.startsWith(QLatin1String("net::"))) t.remove(0, 5);
      if (code == 0) return {-2, t.isEmpty() ? QStringLiteral("ERR_FAILED") : t};
      return {code, t};
    }
    default:
      return {};
  }
}

// --- Pop-up window ---

namespace {

// A pop-up browser's own top-level window. Closing it by the window frame asks
// the component to close the browser; the component deletes the window.
class TPopupView : public TChromiumView {
 public:
  using TChromiumView::TChromiumView;
  std::function<void()> OnCloseRequest;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (OnCloseRequest) OnCloseRequest();
  }
};

}  // namespace

// A closing browser whose page asks before it is left (its unload handler). The
// engine waits for the answer; "no" keeps the page, and no close follows. When
// every browser closes (the program ends) the page goes without asking; a single
// close asks the user, and after "no" the browser is open again and can be closed
// later.
bool TChromiumPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
  TChromium::TBrowser* b = FOwner ? FOwner->Find(FId) : nullptr;
  if (!b || !b->closing || b->closeAsked)
    return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
  if (b->leaveUnasked) return true;
  const int id = FId;
  const bool leave = QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
  b = FOwner ? FOwner->Find(id) : nullptr;
  if (!leave && b && !b->closeAsked) {
    if (b->leaveUnasked) return true;  // every browser began closing meanwhile
    b->closing = false;
    b->leaveDeclined = true;
  }
  return leave;
}

// --- Browser host ---

void PrepareBrowserHost(QWidget* host) {
  if (!host) return;
  auto* surface = new QQuickWidget(host);
  surface->setObjectName(QStringLiteral("BrowserSurface"));
  surface->setFocusPolicy(Qt::NoFocus);
  surface->hide();
}

// --- TChromium ---

TChromium::TChromium(QObject* owner, QWebEngineProfile* profile)
    : QObject(owner), FProfile(profile) {}

TChromiumClient& TChromium::Client() const {
  static TChromiumClient none;
  return FClient ? *FClient : none;
}

TChromium::~TChromium() {
  StopProtocolChannel();
  // Browsers still open are torn down without events: their handlers may be gone.
  for (auto& [id, b] : FBrowsers) {
    if (b->view) {
      QObject::disconnect(b->view, nullptr, this, nullptr);
      if (!b->isMain) delete b->view;
    }
  }
}

bool TChromium::WebRTCPolicyInEffect() const {
  if (WebRTCIPHandlingPolicy != hpDisableNonProxiedUDP) return true;
  return qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
      .contains(QLatin1String("--force-webrtc-ip-handling-policy=disable_non_proxied_udp"));
}

TChromium::TBrowser* TChromium::Find(int browser) const {
  auto it = FBrowsers.find(browser);
  return it == FBrowsers.end() ? nullptr : it->second.get();
}

QList<int> TChromium::BrowserIds() const {
  QList<int> ids;
  for (auto& [id, b] : FBrowsers) ids << id;
  return ids;
}

bool TChromium::Initialized() const {
  const TBrowser* b = Find(FMainId);
  return b && !b->closing;
}

QWebEngineView* TChromium::BrowserView(int browser) const {
  const TBrowser* b = Find(browser);
  return b ? b->view.data() : nullptr;
}

QWidget* TChromium::BrowserWindow(int browser) const {
  QWebEngineView* v = BrowserView(browser);
  return v ? v->window() : nullptr;
}

bool TChromium::PrepareBrowser(QWidget* parent) {
  if (!parent || FMainId != 0 || FPreparedId != 0) return false;
  if (!FProfile) return false;
  WatchCookieStore();
  auto* view = new TChromiumView(this, parent);
  if (!parent->layout()) {
    auto* lay = new QVBoxLayout(parent);
    lay->setContentsMargins(0, 0, 0, 0);
  }
  parent->layout()->addWidget(view);
  FPreparedId = AddBrowser(view, true);
  ApplyZoom(FPreparedId);
  FPreparedUrl = DefaultUrl;
  if (!DefaultUrl.isEmpty()) view->page()->load(QUrl::fromUserInput(DefaultUrl));
  return true;
}

bool TChromium::CreateBrowser(QWidget* parent) {
  if (!parent || FMainId != 0) return false;
  TBrowser* prepared = Find(FPreparedId);
  if (!prepared || !prepared->view || prepared->view->parentWidget() != parent) {
    FPreparedId = 0;
    if (!PrepareBrowser(parent)) return false;
  }
  const int id = FPreparedId;
  FPreparedId = 0;
  FMainId = id;
  // The start address changed since the page was started: the newer one wins.
  if (DefaultUrl != FPreparedUrl && !DefaultUrl.isEmpty())
    BrowserView(id)->page()->load(QUrl::fromUserInput(DefaultUrl));
  ProtocolChannelMainPage();
  BrowserView(id)->show();
  // Created at once, so reported at once: a listener that posts its work has it
  // done on the loop's first turn, before the window's first paint.
  emit OnAfterCreated(id);
  return true;
}

int TChromium::AddBrowser(QWebEngineView* view, bool isMain) {
  const int id = FNextId++;
  auto b = std::make_unique<TBrowser>();
  b->id = id;
  b->isMain = isMain;
  b->view = view;
  auto* page = new TChromiumPage(this, FProfile, view);
  page->FId = id;
  b->page = page;
  view->setPage(page);
  FBrowsers[id] = std::move(b);
  WirePage(id, page);
  connect(view, &QObject::destroyed, this, [this, id] { FinishClose(id); });
  return id;
}

void TChromium::WirePage(int id, TChromiumPage* page) {
  connect(page, &QWebEnginePage::urlChanged, this,
          [this, id](const QUrl& url) { emit OnAddressChange(id, url.toString()); });
  connect(page, &QWebEnginePage::titleChanged, this,
          [this, id](const QString& title) { emit OnTitleChange(id, title); });
  connect(page, &QWebEnginePage::linkHovered, this,
          [this, id](const QString& url) { emit OnStatusMessage(id, url); });
  connect(page, &QWebEnginePage::loadProgress, this,
          [this, id](int pct) { emit OnLoadingProgressChange(id, pct / 100.0); });
  connect(page, &QWebEnginePage::loadingChanged, this,
          [this, id](const QWebEngineLoadingInfo& info) {
            TBrowser* b = Find(id);
            if (!b) return;
            b->isLoading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
            ReportLoadingState(id);
            const TLoadResult r = LoadResultFrom(int(info.status()), int(info.errorDomain()),
                                                 info.errorCode(), info.errorString());
            if (r.code != 0) emit OnLoadError(id, r.code, r.text, info.url().toString());
          });
  for (auto action : {QWebEnginePage::Back, QWebEnginePage::Forward}) {
    connect(page->action(action), &QAction::changed, this, [this, id] { ReportLoadingState(id); });
  }
  connect(page, &QWebEnginePage::fullScreenRequested, this,
          [this, id](QWebEngineFullScreenRequest request) {
            request.accept();
            emit OnFullScreenModeChange(id, request.toggleOn());
          });
  connect(page, &QWebEnginePage::windowCloseRequested, this,
          [this, id] { BrowserCloseRequested(id); });
  connect(page, &QWebEnginePage::geometryChangeRequested, this, [this, id](const QRect& geom) {
    TBrowser* b = Find(id);
    if (b && !b->isMain && b->view) b->view->setGeometry(geom);
  });
  WirePrinting(id, page);
  WirePolicy(id, page);
}

void TChromium::ReportLoadingState(int browser) {
  TBrowser* b = Find(browser);
  if (!b || !b->page) return;
  const bool back = b->page->action(QWebEnginePage::Back)->isEnabled();
  const bool fwd = b->page->action(QWebEnginePage::Forward)->isEnabled();
  if (b->stateReported && b->canGoBack == back && b->canGoForward == fwd &&
      b->isLoading == b->reportedLoading)
    return;
  b->canGoBack = back;
  b->canGoForward = fwd;
  b->stateReported = true;
  b->reportedLoading = b->isLoading;
  emit OnLoadingStateChange(browser, b->isLoading, back, fwd);
}

TChromiumPage* TChromium::CreatePopup() {
  if (!MultiBrowserMode || !Initialized()) return nullptr;
  auto* view = new TPopupView(this);
  view->setAttribute(Qt::WA_QuitOnClose, false);
  view->resize(800, 600);
  PrepareBrowserHost(view);  // the page's drawing arrives after the window shows
  const int id = AddBrowser(view, false);
  view->OnCloseRequest = [this, id] { CloseBrowser(id); };
  view->show();
  QTimer::singleShot(0, this, [this, id] {
    if (Find(id)) emit OnAfterCreated(id);
  });
  return Find(id)->page;
}

void TChromium::CloseAllBrowsers() {
  // Pop-ups first, so that none outlives the main browser.
  QList<int> ids = BrowserIds();
  std::stable_partition(ids.begin(), ids.end(), [this](int id) { return id != FMainId; });
  for (int id : ids) {
    if (TBrowser* b = Find(id)) b->leaveUnasked = true;
    CloseBrowser(id);
  }
}

void TChromium::CloseBrowser(int browser) {
  TBrowser* b = Find(browser);
  if (!b || b->closing) return;
  b->closing = true;
  // The page runs its unload handlers and answers with windowCloseRequested.
  if (b->page && b->page->lifecycleState() == QWebEnginePage::LifecycleState::Active &&
      b->page->renderProcessPid() > 0 && !b->leaveDeclined) {
    b->page->triggerAction(QWebEnginePage::RequestClose);
  } else {
    QTimer::singleShot(0, this, [this, browser] { BrowserCloseRequested(browser); });
  }
}

void TChromium::BrowserCloseRequested(int browser) {
  TBrowser* b = Find(browser);
  if (!b || b->view.isNull()) return;
  if (b->closeAsked) return;
  b->closing = true;
  if (HoldCloseWhilePrinting(browser)) return;
  emit OnClose(browser);
  if (!Find(browser)) return;  // a listener closed it meanwhile
  const TCefCloseBrowserAction action = Client().CloseAction(browser);
  b = Find(browser);
  if (!b) return;
  if (action == cbaCancel) {
    b->closing = false;
    b->leaveUnasked = false;
    return;
  }
  b->closeAsked = true;
  // cbaDelay: the owner destroys the host widget, which takes the view with it.
  if (action == cbaClose && b->view) b->view->deleteLater();
}

void TChromium::FinishClose(int browser) {
  auto it = FBrowsers.find(browser);
  if (it == FBrowsers.end()) return;
  FBrowsers.erase(it);
  if (browser == FMainId) FMainId = 0;
  if (browser == FPreparedId) FPreparedId = 0;
  emit OnBeforeClose(browser);
}

void TChromium::UpdateSize() {
  TBrowser* b = Find(FMainId);
  if (!b || !b->view) return;
  if (QWidget* host = b->view->parentWidget()) {
    if (host->layout()) host->layout()->activate();
    b->view->setGeometry(host->rect());
  }
}

void TChromium::NotifyMoveOrResizeStarted() {
  // The engine's drop-down lists and other pop-up widgets stay where they were
  // opened; close them when the window they belong to moves.
  if (FBrowsers.empty()) return;
  // They are pop-up windows drawn by the engine's scene widget.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowType() == Qt::Popup && w->inherits("QQuickWidget")) w->close();
  }
}

// --- Navigation ---

void TChromium::LoadURL(const QString& url) {
  LoadURL(FMainId, url);
}

void TChromium::LoadURL(int browser, const QString& url) {
  TBrowser* b = Find(browser);
  if (b && b->page) b->page->load(QUrl::fromUserInput(url));
}

void TChromium::GoBack() {
  if (TBrowser* b = Find(FMainId); b && b->page) b->page->triggerAction(QWebEnginePage::Back);
}

void TChromium::GoForward() {
  if (TBrowser* b = Find(FMainId); b && b->page) b->page->triggerAction(QWebEnginePage::Forward);
}

void TChromium::Reload() {
  if (TBrowser* b = Find(FMainId); b && b->page) b->page->triggerAction(QWebEnginePage::Reload);
}

void TChromium::StopLoad() {
  if (TBrowser* b = Find(FMainId); b && b->page) b->page->triggerAction(QWebEnginePage::Stop);
}

bool TChromium::CanGoBack() const {
  const TBrowser* b = Find(FMainId);
  return b && b->page && b->page->action(QWebEnginePage::Back)->isEnabled();
}

bool TChromium::CanGoForward() const {
  const TBrowser* b = Find(FMainId);
  return b && b->page && b->page->action(QWebEnginePage::Forward)->isEnabled();
}

bool TChromium::IsLoading() const {
  const TBrowser* b = Find(FMainId);
  return b && b->isLoading;
}

QString TChromium::DocumentURL() const {
  const TBrowser* b = Find(FMainId);
  return b && b->page ? b->page->url().toString() : QString();
}

// --- Scripts ---

void TChromium::ExecuteJavaScript(const QString& code, const QString& scriptUrl, int startLine) {
  Q_UNUSED(scriptUrl);
  Q_UNUSED(startLine);
  TBrowser* b = Find(FMainId);
  if (b && b->page) b->page->runJavaScript(code);
}

// --- Zoom ---

void TChromium::ApplyZoom(int browser) {
  TBrowser* b = Find(browser ? browser : FMainId);
  if (b && b->page) b->page->setZoomFactor(ZoomStepPct[FZoomStep] / 100.0);
}

void TChromium::IncZoomStep() {
  FZoomStep = NextZoomStep(FZoomStep, +1);
  ApplyZoom();
  emit OnZoomPctAvailable(FMainId, ZoomPct());
}

void TChromium::DecZoomStep() {
  FZoomStep = NextZoomStep(FZoomStep, -1);
  ApplyZoom();
  emit OnZoomPctAvailable(FMainId, ZoomPct());
}

void TChromium::ResetZoomStep() {
  FZoomStep = ZoomStepDefault;
  ApplyZoom();
  emit OnZoomPctAvailable(FMainId, ZoomPct());
}

// --- Printing ---

namespace {

// Prints the page of `view` on `printer` and waits, processing events, until the
// engine has finished (or the view is gone). A request that arrives while one is
// under way (the preview asks again when its settings change) is left out: the
// engine prints one job per view at a time.
void PrintViewOn(QWebEngineView* view, QPrinter* printer) {
  static bool busy = false;
  if (!view || !printer || busy) return;
  busy = true;
  QEventLoop loop;
  bool done = false;
  const auto finished = QObject::connect(view, &QWebEngineView::printFinished, &loop, [&] {
    done = true;
    loop.quit();
  });
  const auto gone = QObject::connect(view, &QObject::destroyed, &loop, [&] {
    done = true;
    loop.quit();
  });
  view->print(printer);
  if (!done) loop.exec();
  QObject::disconnect(finished);
  QObject::disconnect(gone);
  busy = false;
}

}  // namespace

void TChromium::WirePrinting(int id, TChromiumPage* page) {
  connect(page, &QWebEnginePage::pdfPrintingFinished, this,
          [this, id](const QString& file, bool ok) {
            emit OnPdfPrintFinished(id, ok, file);
            PdfJobEnded(id);
          });
  // The page's own print request: the same dialog, once the engine's event is over.
  connect(page, &QWebEnginePage::printRequested, this,
          [this, id] { QTimer::singleShot(0, this, [this, id] { Print(id); }); });
}

bool TChromium::PrintToPDF(const QString& file, const QString& title, const QString& url) {
  Q_UNUSED(title);
  Q_UNUSED(url);
  TBrowser* b = Find(FMainId);
  if (!b || !b->page || b->closing || file.isEmpty()) return false;
  const QPageLayout layout(
      QPageSize(QPageSize::A4),
      PdfPrintOptions.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
      QMarginsF(0, 0, 0, 0));
  ++FPdfJobs[FMainId];
  b->page->printToPdf(file, layout);
  return true;
}

void TChromium::PdfJobEnded(int browser) {
  auto it = FPdfJobs.find(browser);
  if (it == FPdfJobs.end() || --it->second > 0) return;
  FPdfJobs.erase(it);
  if (FCloseAfterPdf.erase(browser)) BrowserCloseRequested(browser);  // put off till now
}

bool TChromium::HoldCloseWhilePrinting(int browser) {
  if (!FPdfJobs.count(browser)) return false;
  if (FCloseAfterPdf.insert(browser).second) {
    // An engine that never reports does not keep the browser open for good.
    QTimer::singleShot(30000, this, [this, browser] {
      if (!FCloseAfterPdf.count(browser)) return;
      FPdfJobs.erase(browser);
      FCloseAfterPdf.erase(browser);
      BrowserCloseRequested(browser);
    });
  }
  return true;
}

bool TChromium::Print(int browser) {
  TBrowser* b = Find(browser ? browser : FMainId);
  if (!b || !b->view || b->closing || FPrinting) return false;
  QPointer<QWebEngineView> view = b->view;
  QPointer<TChromium> self = this;
  FPrinting = true;
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPointer<QPrintPreviewDialog> dialog = new QPrintPreviewDialog(printer.get(), view->window());
  dialog->setWindowTitle(QStringLiteral("인쇄 미리보기"));
  dialog->setAccessibleName(QStringLiteral("인쇄 미리보기"));
  connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
          [view](QPrinter* p) { PrintViewOn(view, p); });
  // The browser closes (the program ends): the dialog goes with it.
  connect(view, &QObject::destroyed, dialog, [dialog] { dialog->reject(); });
  dialog->exec();
  delete dialog.data();  // gone already if its parent went first
  if (self) FPrinting = false;
  return true;
}

// --- Find ---

void TChromium::Find(int identifier, const QString& searchText, bool forward, bool matchCase,
                     bool findNext) {
  TBrowser* b = Find(FMainId);
  if (!b || !b->page || searchText.isEmpty()) return;
  // The engine takes a step as a continuation exactly when its text equals the
  // previous step's; a fresh search makes it forget the previous text first.
  if (!findNext) b->page->findText(QString());
  QWebEnginePage::FindFlags flags;
  if (!forward) flags |= QWebEnginePage::FindBackward;
  if (matchCase) flags |= QWebEnginePage::FindCaseSensitively;
  const int browser = b->id;
  b->page->findText(
      searchText, flags,
      [self = QPointer<TChromium>(this), browser, identifier](const QWebEngineFindTextResult& r) {
        if (self)
          emit self->OnFindResult(browser, identifier, r.numberOfMatches(), r.activeMatch(), true);
      });
}

void TChromium::StopFinding(bool clearSelection) {
  TBrowser* b = Find(FMainId);
  if (!b || !b->page) return;
  if (clearSelection) {
    // This engine ends a search only by keeping its match selected, and the page
    // remembers that match as the start of the next fresh search. A search that
    // cannot match takes the selection away and makes the page forget the match,
    // so the next fresh search starts from the top again.
    b->page->findText(QStringLiteral("\uE000\uF8FF\uE000\uF8FF"));
  }
  b->page->findText(QString());
}

// --- Right-click menu ---

void TChromiumView::contextMenuEvent(QContextMenuEvent* e) {
  FEngineMenuSince = true;
  if (!FOwner) return QWebEngineView::contextMenuEvent(e);
  int id = FDevToolsId;
  if (auto* p = dynamic_cast<TChromiumPage*>(page())) id = p->FId;
  FOwner->ContextMenuRequested(id, this, e->globalPos());
}

bool TChromiumView::event(QEvent* e) {
  // The page's drawing widget (replaced when the renderer restarts) gets the mouse.
  if (FDevToolsId < 0 && e->type() == QEvent::ChildAdded) {
    if (QObject* child = static_cast<QChildEvent*>(e)->child(); child && child->isWidgetType())
      child->installEventFilter(this);
  }
  return QWebEngineView::event(e);
}

bool TChromiumView::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
    FEngineMenuSince = false;
    const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
    QPointer<TChromiumView> self = this;
    QTimer::singleShot(300, this, [self, at] {
      if (self && !self->FEngineMenuSince && self->FOwner)
        self->FOwner->ContextMenuRequested(self->FDevToolsId, self, at, false);
    });
  }
  return QWebEngineView::eventFilter(o, e);
}
