/*
 * Runs the scan tool bar's three cloud windows and acts as their host. BuildOnce makes each window
 * lazily and hidden, and a QPointer tracks it so that a destroyed window reads as unbuilt; Built
 * and Button map a kind to its window and its button. Each button click goes through ShowOnly,
 * which closes the other built windows before showing its own. Finished transfers reach
 * ArmDelayedRefresh; the control's callback then posts DelayedRefreshStep to the UI thread, and
 * FRefreshesQueued counts the post as pending until that step has run.
 */
#include "browser/CloudTool.h"

#include <QToolButton>
#include <QWidget>

#include "browser/DelayedRefresh.h"
#include "browser/NavLogic.h"
#include "cloudwin/DataOpenKX5.h"
#include "cloudwin/DataOpenMemo.h"
#include "cloudwin/DataOpenPDF.h"
#include "engine/Chromium.h"
#include "platform/UiThread.h"

TCloudTool::TCloudTool(TChromium& chromium, TToolHost& host, const TCloudWidgets& widgets)
    : FChromium(chromium), FHost(host), FWidgets(widgets) {
  // The control calls this before it counts its thread as stopped, so raising the counter first
  // leaves no moment when DelayedRefreshPending reads false while a refresh is still on its way.
  FDelayRefresh = std::make_unique<TDelayedRefreshControl>([this] {
    // On the refresh thread: hand the refresh to the UI thread, no waiting. It
    // stays pending until it has run there.
    ++FRefreshesQueued;
    PostToUiThread(this, [this] {
      DelayedRefreshStep();
      // Lowered only after the step, so a step that is still running counts as pending.
      --FRefreshesQueued;
    });
  });
  connect(FWidgets.btn7KX3FileKX5, &QToolButton::clicked, this, [this] { btn7KX3FileKX5Click(); });
  connect(FWidgets.btn7KX3FilePDF, &QToolButton::clicked, this, [this] { btn7KX3FilePDFClick(); });
  connect(FWidgets.btn7KX3FileMemo, &QToolButton::clicked, this, [this] { btn7KX3FileMemoClick(); });
  // The memo button has no hint of its own: its caption names it.
  FWidgets.btn7KX3FileMemo->setAccessibleName(FWidgets.btn7KX3FileMemo->text().trimmed());
}

TCloudTool::~TCloudTool() {
  // data() is null for a window never built or already destroyed, and deleting null does nothing.
  delete FKX5.data();
  delete FPDF.data();
  delete FMemo.data();
  FDelayRefresh.reset();  // stops a waiting refresh thread
}

// --- The windows ---

template <class TWindow>
TWindow* TCloudTool::BuildOnce(QPointer<TWindow>& window) {
  // A QPointer turns null when its window is destroyed, so a deleted window is built again here.
  if (!window) {
    // The parent is the frame window, and the tool itself is passed to the window as its host.
    window = new TWindow(*this, FWidgets.window);
    window->hide();
  }
  return window;
}

TfrmDataOpenKX5* TCloudTool::KX5Window() {
  return BuildOnce(FKX5);
}

TfrmDataOpenPDF* TCloudTool::PDFWindow() {
  return BuildOnce(FPDF);
}

TfrmDataOpenMemo* TCloudTool::MemoWindow() {
  return BuildOnce(FMemo);
}

// The switch covers every kind; the final nullptr is reached only by a value outside the
// enumeration.
TCloudWindow* TCloudTool::Built(TCloudWindowKind kind) const {
  switch (kind) {
    case cwkKX5:
      return FKX5.data();
    case cwkPDF:
      return FPDF.data();
    case cwkMemo:
      return FMemo.data();
  }
  return nullptr;
}

QToolButton* TCloudTool::Button(TCloudWindowKind kind) const {
  switch (kind) {
    case cwkKX5:
      return FWidgets.btn7KX3FileKX5;
    case cwkPDF:
      return FWidgets.btn7KX3FilePDF;
    case cwkMemo:
      return FWidgets.btn7KX3FileMemo;
  }
  return nullptr;
}

// --- The buttons ---

void TCloudTool::ShowOnly(TCloudWindow* shown) {
  // An unbuilt kind gives nullptr, which never equals `shown`, and CloseWindow ignores it; `shown`
  // must not be null.
  for (TCloudWindowKind kind : {cwkKX5, cwkPDF, cwkMemo})
    if (Built(kind) != shown) CloseWindow(kind);
  // An already visible window is not shown a second time.
  if (!shown->isVisible()) shown->show();
}

void TCloudTool::btn7KX3FileKX5Click() {
  ShowOnly(KX5Window());
}

void TCloudTool::btn7KX3FilePDFClick() {
  ShowOnly(PDFWindow());
}

void TCloudTool::btn7KX3FileMemoClick() {
  ShowOnly(MemoWindow());
}

void TCloudTool::CloseWindow(TCloudWindowKind kind) {
  if (TCloudWindow* w = Built(kind); w && w->isVisible()) w->close();
}

void TCloudTool::DialogAllClose() {
  for (TCloudWindowKind kind : {cwkKX5, cwkPDF, cwkMemo}) CloseWindow(kind);
}

// --- Delayed refresh ---

void TCloudTool::ArmDelayedRefresh(int jobStatus) {
  // The control ignores every status other than 2, and FDelayRefresh is null only once the
  // destructor has reset it.
  if (FDelayRefresh) FDelayRefresh->JobUpdated(jobStatus);
}

bool TCloudTool::DelayedRefreshPending() const {
  // The counter covers the gap after the thread has handed its refresh over but before the UI step
  // runs.
  return FRefreshesQueued > 0 || (FDelayRefresh && FDelayRefresh->Pending());
}

// Only the first visible window is refreshed, checked in the order PDF, KX5, memo; the PDF window
// also reloads its local list.
void TCloudTool::DelayedRefreshStep() {
  if (FPDF && FPDF->isVisible()) {
    qInfo("delayed refresh: PDF window");
    FPDF->RefreshCloud();
    FPDF->RefreshLocal();
  } else if (FKX5 && FKX5->isVisible()) {
    qInfo("delayed refresh: KX5 window");
    FKX5->RefreshCloud();
  } else if (FMemo && FMemo->isVisible()) {
    qInfo("delayed refresh: memo window");
    FMemo->RefreshCloud();
  }
}

// --- The host of the windows ---

TCloudAnchor TCloudTool::Anchor(TCloudWindowKind kind) const {
  TCloudAnchor a;
  QWidget* button = Button(kind);
  QWidget* bar = FWidgets.pnNavControl;
  // Valid is set only when both the button and the bar exist; otherwise the anchor keeps its
  // defaults.
  if (!button || !bar) return a;
  a.Valid = true;
  a.ButtonTopRight = button->mapToGlobal(QPoint(button->width(), 0));
  // Both edges are global y values: a bar at global y 100 that is 40 high gives BarTop 100 and
  // BarBottom 140.
  a.BarTop = bar->mapToGlobal(QPoint(0, 0)).y();
  a.BarBottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
  a.Screen = button->screen();
  return a;
}

void TCloudTool::OpenDrawing(const std::string& key, const std::string& name) {
  FChromium.LoadURL(QString::fromStdString(NavScanViewerUrl(key, name)));
  // Once a drawing is open, the PDF and memo buttons become usable.
  FWidgets.btn7KX3FilePDF->setEnabled(true);
  FWidgets.btn7KX3FileMemo->setEnabled(true);
}

bool TCloudTool::ShowMemo(const std::string& key, const std::string& name) {
  // Off the viewer page nothing runs, and false tells the window so.
  if (!NavIsScanViewerUrl(FChromium.DocumentURL().toStdString())) return false;
  // The path goes in as a script string: any name arrives as written. The page
  // checks once more that it is still the viewer when the script runs.
  FChromium.ExecuteJavaScript(
      QString::fromStdString(OnlyOnPageScript(MemoScript(key, name), NavScanViewerPage())),
      QStringLiteral("about: blank"), 0);
  return true;
}

void TCloudTool::SetMainButtonsEnabled(bool enabled) {
  FHost.MainButtonEnable(enabled);
}

bool TCloudTool::Closing() const {
  return FHost.Closing();
}

// The settings live in the tool and are shared by all three windows for as long as it exists.
TAmazonConnectionInfo& TCloudTool::ConnectionInfo() {
  return FConnection;
}
