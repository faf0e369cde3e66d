// The navigation's handlers and its wiring (browser/NavTool.h).
#include "browser/NavTool.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <string>
#include <vector>

#include "browser/NavLogic.h"
#include "browser/ToggleSwitch.h"
#include "browser/ToolHost.h"
#include "engine/Chromium.h"
#include "engine/GlobalCEFApp.h"
#include "platform/Deploy.h"
#include "platform/MainUtil.h"
#include "platform/QtText.h"

namespace {

// Hands the address box's character keys to the navigation before the box sees them.
class TAddressKeyFilter : public QObject {
 public:
  TAddressKeyFilter(QObject* parent, TNavTool* nav) : QObject(parent), FNav(nav) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) return FNav->cbHttpURLKeyPress(static_cast<QKeyEvent*>(e));
    return QObject::eventFilter(watched, e);
  }

 private:
  TNavTool* FNav;
};

std::vector<std::string> Items(const QComboBox* box) {
  std::vector<std::string> items;
  items.reserve(box->count());
  for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
  return items;
}

}  // namespace

TNavTool::TNavTool(TChromium& chromium, TToolHost& host, const TNavWidgets& widgets)
    : FChromium(chromium), FHost(host), FUi(widgets) {
  QComboBox* cbHttpURL = FUi.cbHttpURL;
  // The mode follows the switch's state whoever changes it: a click, Space, or an
  // assistive tool's toggle action.
  connect(FUi.tgsHttpType, &QAbstractButton::toggled, this, [this] { tgsHttpTypeClick(); });
  connect(FUi.btn7KX3Home, &QToolButton::clicked, this, [this] { btn7KX3HomeClick(); });
  connect(FUi.btnHttpBack, &QToolButton::clicked, this, [this] { btnHttpBackClick(); });
  connect(FUi.btnHttpForward, &QToolButton::clicked, this, [this] { btnHttpForwardClick(); });
  connect(FUi.btnHttpReload, &QToolButton::clicked, this, [this] { btnHttpReloadClick(); });
  connect(FUi.btnHttpGo, &QToolButton::clicked, this, [this] { btnHttpGoClick(); });
  connect(FUi.btnHttpFontZoomIn, &QToolButton::clicked, this, [this] { btnHttpFontZoomInClick(); });
  connect(FUi.btnHttpFontZoomOut, &QToolButton::clicked, this,
          [this] { btnHttpFontZoomOutClick(); });

  // The address box completes from its list itself (cbHttpURLKeyPress). Its only
  // user changes are typing (no item chosen any more) and choosing an item from
  // the list or with the arrow keys. The box's own habit of choosing an item
  // when editing ends on a text equal to it is not one of them: that would
  // navigate on a mere change of focus.
  cbHttpURL->setCompleter(nullptr);
  QObject::disconnect(cbHttpURL->lineEdit(), &QLineEdit::editingFinished, cbHttpURL, nullptr);
  cbHttpURL->installEventFilter(new TAddressKeyFilter(cbHttpURL, this));
  connect(cbHttpURL->lineEdit(), &QLineEdit::textEdited, this, [this] {
    FURLItemIndex = -1;
    cbHttpURLChange();
  });
  connect(cbHttpURL, &QComboBox::activated, this, [this](int index) {
    FURLItemIndex = index;
    cbHttpURLChange();
  });

  connect(&FChromium, &TChromium::OnAddressChange, this, &TNavTool::Chromium1AddressChange);
  connect(&FChromium, &TChromium::OnTitleChange, this, &TNavTool::Chromium1TitleChange);
  connect(&FChromium, &TChromium::OnStatusMessage, this, &TNavTool::Chromium1StatusMessage);
  connect(&FChromium, &TChromium::OnLoadingStateChange, this,
          &TNavTool::Chromium1LoadingStateChange);
  connect(&FChromium, &TChromium::OnLoadingProgressChange, this,
          &TNavTool::Chromium1LoadingProgressChange);
  connect(&FChromium, &TChromium::OnLoadError, this, &TNavTool::Chromium1LoadError);
  connect(&FChromium, &TChromium::OnFullScreenModeChange, this,
          &TNavTool::Chromium1FullScreenModeChange);
  connect(&FChromium, &TChromium::OnZoomPctAvailable, this, &TNavTool::Chromium1ZoomPctAvailable);
}

// --- Browsing mode ---

void TNavTool::tgsHttpTypeClick() {
  DownloadChrome = PathToMyDocuments().toStdString();
  addHome7KX3 = NavScanHomeUrl(DownloadChrome);
  FChromium.StopLoad();
  const TNavModeView v =
      NavModeView(FUi.tgsHttpType->isChecked(), FUi.cbHttpURL->currentText().toStdString(),
                  Deploy::StartUrl(), addHome7KX3, DownloadChrome, Download_Dir);
  if (v.setBoxText) {
    // Set by the program: not a user change, so it does not navigate by itself.
    FURLItemIndex = NavFindItem(Items(FUi.cbHttpURL), v.loadUrl);
    if (FURLItemIndex >= 0) FUi.cbHttpURL->setCurrentIndex(FURLItemIndex);
    FUi.cbHttpURL->setEditText(Q(v.loadUrl));
  }
  // In ordinary mode the box's text goes to the engine as it stands (untrimmed).
  FChromium.LoadURL(Q(v.loadUrl));
  emit PrintAllowedChanged(v.printVisible);
  FUi.pnHttp7KX3->setVisible(v.scanBarVisible);
  FUi.pnHttpGeneral->setVisible(!v.scanBarVisible);
  FUi.downloadPanel->setText(Q(v.downloadPanel));
  if (v.closeCloudWindows) FHost.DialogAllClose();
  // Usable again once a drawing is open.
  FUi.btn7KX3FilePDF->setEnabled(false);
  FUi.btn7KX3FileMemo->setEnabled(false);
}

void TNavTool::btn7KX3HomeClick() {
  FHost.DialogAllClose();
  FChromium.LoadURL(Q(addHome7KX3));
}

// --- Navigation buttons and the address box ---

void TNavTool::btnHttpBackClick() {
  FChromium.GoBack();
}
void TNavTool::btnHttpForwardClick() {
  FChromium.GoForward();
}
void TNavTool::btnHttpReloadClick() {
  FChromium.Reload();
}
void TNavTool::btnHttpGoClick() {
  FChromium.LoadURL(FUi.cbHttpURL->currentText());
}

void TNavTool::cbHttpURLChange() {
  if (FURLItemIndex != -1 && !NavIsBlank(FUi.cbHttpURL->currentText().toStdString()))
    btnHttpGoClick();
}

bool TNavTool::cbHttpURLKeyPress(QKeyEvent* e) {
  const QString typed = e->text();
  if (typed.isEmpty()) return false;  // not a character key
  char32_t ch = typed.toUcs4().value(0);
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ch = U'\r';

  const QString text = FUi.cbHttpURL->currentText();
  if (NavAddressKey(text.toStdString(), ch) == nkGo) {
    btnHttpGoClick();
    return true;
  }
  if (!NavCompletes(ch)) return false;

  // Completion: the text as it would be with the key typed over the selection,
  // looked up as the start of a list item.
  QLineEdit* edit = FUi.cbHttpURL->lineEdit();
  const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  const int length = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
  QString wouldBe = text;
  wouldBe.replace(start, length, typed);
  const int index = NavCompleteIndex(Items(FUi.cbHttpURL), wouldBe.toStdString());
  if (index < 0) return false;

  const QString item = FUi.cbHttpURL->itemText(index);
  FUi.cbHttpURL->setCurrentIndex(index);
  FUi.cbHttpURL->setEditText(item);
  edit->setSelection(int(wouldBe.size()), int(item.size() - wouldBe.size()));
  // Standing on another item counts as choosing it.
  if (index != FURLItemIndex) {
    FURLItemIndex = index;
    cbHttpURLChange();
  }
  return true;
}

void TNavTool::AddURL(const QString& aURL) {
  const std::string url = aURL.toStdString();
  std::vector<std::string> items = Items(FUi.cbHttpURL);
  switch (NavAddUrlAction(items, url)) {
    case nauIgnore:
      return;
    case nauAppend:
      FUi.cbHttpURL->addItem(aURL);
      items.push_back(url);
      break;
    case nauSetText:
      break;
  }
  // Set by the program: not a user change, so it does not navigate.
  FURLItemIndex = NavFindItem(items, url);
  FUi.cbHttpURL->setCurrentIndex(FURLItemIndex);
  FUi.cbHttpURL->setEditText(aURL);
}

// --- Zoom ---

void TNavTool::btnHttpFontZoomInClick() {
  FChromium.IncZoomStep();
}
void TNavTool::btnHttpFontZoomOutClick() {
  FChromium.DecZoomStep();
}

// --- Page events ---

void TNavTool::Chromium1AddressChange(int browser, const QString& url) {
  if (FChromium.IsSameBrowser(browser)) AddURL(url);
}

void TNavTool::Chromium1TitleChange(int browser, const QString& title) {
  if (!FChromium.IsSameBrowser(browser)) return;
  // A page without a title of its own (the program's error pages among them)
  // gives the caption without " - ".
  const std::string own = NavPageTitle(title.toStdString(), FChromium.DocumentURL().toStdString());
  FUi.window->setWindowTitle(Q(NavCaption(own)));
}

void TNavTool::Chromium1StatusMessage(int browser, const QString& value) {
  if (FChromium.IsSameBrowser(browser)) FHost.ShowStatusText(value);
}

void TNavTool::Chromium1LoadingStateChange(int browser, bool isLoading, bool canGoBack,
                                           bool canGoForward) {
  if (!FChromium.IsSameBrowser(browser) || !NavStatusAllowed(nskLoadingState, FHost.Closing()))
    return;
  FUi.btnHttpBack->setEnabled(canGoBack);
  FUi.btnHttpForward->setEnabled(canGoForward);
  FUi.PanelStatusM->setText(Q(NavLoadingText(isLoading)));
  FUi.btnHttpReload->setEnabled(!isLoading);
}

void TNavTool::Chromium1LoadingProgressChange(int browser, double progress) {
  Q_UNUSED(browser);  // every browser, also while closing
  FUi.PanelStatusM->setText(Q(NavProgressText(progress)));
}

void TNavTool::Chromium1LoadError(int browser, int errorCode, const QString& errorText,
                                  const QString& failedUrl) {
  const std::string page =
      NavErrorPageUrl(failedUrl.toStdString(), errorText.toStdString(), errorCode);
  if (page.empty()) return;  // an aborted load shows nothing
  // An error page that itself fails to load gets no error page of its own.
  if (failedUrl.startsWith(QLatin1String("data:text/html;charset=utf-8;base64,"))) return;
  FChromium.LoadURL(browser, Q(page));
}

void TNavTool::Chromium1FullScreenModeChange(int browser, bool fullscreen) {
  if (!FChromium.IsSameBrowser(browser)) return;
  QWidget* window = FUi.window;
  if (fullscreen) {
    if (window->isMaximized()) window->showNormal();
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window->showMaximized();
  } else {
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    window->showNormal();
  }
}

void TNavTool::Chromium1ZoomPctAvailable(int browser, double zoomPct) {
  Q_UNUSED(browser);
  FHost.ShowStatusText(Q(NavZoomText(zoomPct)));
}
