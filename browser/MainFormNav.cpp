// The main window's navigation area: the top bar's handlers (mode switch, scan
// home, back, forward, reload, go, address box, zoom, settings menu) and the
// page-status events of the browsers (address, title, status text, loading
// state and progress, load errors, full screen, zoom).
#include <QKeyEvent>
#include <QLineEdit>
#include <string>
#include <vector>

#include "platform/Deploy.h"
#include "engine/GlobalCEFApp.h"
#include "platform/MainUtil.h"
#include "browser/MainFormMC.h"
#include "browser/NavLogic.h"
#include "browser/ToggleSwitch.h"

namespace {

// Hands the address box's character keys to the window before the box sees them.
class TAddressKeyFilter : public QObject {
 public:
  TAddressKeyFilter(QObject* parent, TMainForm* form) : QObject(parent), FForm(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) return FForm->cbHttpURLKeyPress(static_cast<QKeyEvent*>(e));
    return QObject::eventFilter(watched, e);
  }

 private:
  TMainForm* FForm;
};

std::vector<std::string> Items(const QComboBox* box) {
  std::vector<std::string> items;
  items.reserve(box->count());
  for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
  return items;
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

void TMainForm::WireNavigation() {
  mmPrint = PopupMenu1->addAction(QStringLiteral("인쇄"));

  // The mode follows the switch's state whoever changes it: a click, Space, or an
  // assistive tool's toggle action.
  connect(tgsHttpType, &QAbstractButton::toggled, this, [this] { tgsHttpTypeClick(); });
  connect(btn7KX3Home, &QToolButton::clicked, this, [this] { btn7KX3HomeClick(); });
  connect(btnHttpBack, &QToolButton::clicked, this, [this] { btnHttpBackClick(); });
  connect(btnHttpForward, &QToolButton::clicked, this, [this] { btnHttpForwardClick(); });
  connect(btnHttpReload, &QToolButton::clicked, this, [this] { btnHttpReloadClick(); });
  connect(btnHttpGo, &QToolButton::clicked, this, [this] { btnHttpGoClick(); });
  connect(btnHttpFontZoomIn, &QToolButton::clicked, this, [this] { btnHttpFontZoomInClick(); });
  connect(btnHttpFontZoomOut, &QToolButton::clicked, this, [this] { btnHttpFontZoomOutClick(); });
  connect(btnHttpConfig, &QToolButton::clicked, this, [this] { btnHttpConfigClick(); });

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

  connect(Chromium1, &TChromium::OnAddressChange, this, &TMainForm::Chromium1AddressChange);
  connect(Chromium1, &TChromium::OnTitleChange, this, &TMainForm::Chromium1TitleChange);
  connect(Chromium1, &TChromium::OnStatusMessage, this, &TMainForm::Chromium1StatusMessage);
  connect(Chromium1, &TChromium::OnLoadingStateChange, this,
          &TMainForm::Chromium1LoadingStateChange);
  connect(Chromium1, &TChromium::OnLoadingProgressChange, this,
          &TMainForm::Chromium1LoadingProgressChange);
  connect(Chromium1, &TChromium::OnLoadError, this, &TMainForm::Chromium1LoadError);
  connect(Chromium1, &TChromium::OnFullScreenModeChange, this,
          &TMainForm::Chromium1FullScreenModeChange);
  connect(Chromium1, &TChromium::OnZoomPctAvailable, this, &TMainForm::Chromium1ZoomPctAvailable);
}

// --- Browsing mode ---

void TMainForm::tgsHttpTypeClick() {
  DownloadChrome = PathToMyDocuments().toStdString();
  addHome7KX3 = NavScanHomeUrl(DownloadChrome);
  Chromium1->StopLoad();
  const TNavModeView v =
      NavModeView(tgsHttpType->isChecked(), cbHttpURL->currentText().toStdString(),
                  Deploy::StartUrl(), addHome7KX3, DownloadChrome, Download_Dir);
  if (v.setBoxText) {
    // Set by the program: not a user change, so it does not navigate by itself.
    FURLItemIndex = NavFindItem(Items(cbHttpURL), v.loadUrl);
    if (FURLItemIndex >= 0) cbHttpURL->setCurrentIndex(FURLItemIndex);
    cbHttpURL->setEditText(Q(v.loadUrl));
  }
  // In ordinary mode the box's text goes to the engine as it stands (untrimmed).
  Chromium1->LoadURL(Q(v.loadUrl));
  mmPrint->setVisible(v.printVisible);
  pnHttp7KX3->setVisible(v.scanBarVisible);
  pnHttpGeneral->setVisible(!v.scanBarVisible);
  StatusBarPanels[0]->setText(Q(v.downloadPanel));
  if (v.closeCloudWindows) DialogAllClose();
  // Usable again once a drawing is open.
  btn7KX3FilePDF->setEnabled(false);
  btn7KX3FileMemo->setEnabled(false);
}

void TMainForm::btn7KX3HomeClick() {
  DialogAllClose();
  Chromium1->LoadURL(Q(addHome7KX3));
}

// --- Navigation buttons and the address box ---

void TMainForm::btnHttpBackClick() {
  Chromium1->GoBack();
}
void TMainForm::btnHttpForwardClick() {
  Chromium1->GoForward();
}
void TMainForm::btnHttpReloadClick() {
  Chromium1->Reload();
}
void TMainForm::btnHttpGoClick() {
  Chromium1->LoadURL(cbHttpURL->currentText());
}

void TMainForm::cbHttpURLChange() {
  if (FURLItemIndex != -1 && !NavIsBlank(cbHttpURL->currentText().toStdString())) btnHttpGoClick();
}

bool TMainForm::cbHttpURLKeyPress(QKeyEvent* e) {
  const QString typed = e->text();
  if (typed.isEmpty()) return false;  // not a character key
  char32_t ch = typed.toUcs4().value(0);
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ch = U'\r';

  const QString text = cbHttpURL->currentText();
  if (NavAddressKey(text.toStdString(), ch) == nkGo) {
    btnHttpGoClick();
    return true;
  }
  if (!NavCompletes(ch)) return false;

  // Completion: the text as it would be with the key typed over the selection,
  // looked up as the start of a list item.
  QLineEdit* edit = cbHttpURL->lineEdit();
  const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  const int length = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
  QString wouldBe = text;
  wouldBe.replace(start, length, typed);
  const int index = NavCompleteIndex(Items(cbHttpURL), wouldBe.toStdString());
  if (index < 0) return false;

  const QString item = cbHttpURL->itemText(index);
  cbHttpURL->setCurrentIndex(index);
  cbHttpURL->setEditText(item);
  edit->setSelection(int(wouldBe.size()), int(item.size() - wouldBe.size()));
  // Standing on another item counts as choosing it.
  if (index != FURLItemIndex) {
    FURLItemIndex = index;
    cbHttpURLChange();
  }
  return true;
}

void TMainForm::AddURL(const QString& aURL) {
  const std::string url = aURL.toStdString();
  std::vector<std::string> items = Items(cbHttpURL);
  switch (NavAddUrlAction(items, url)) {
    case nauIgnore:
      return;
    case nauAppend:
      cbHttpURL->addItem(aURL);
      items.push_back(url);
      break;
    case nauSetText:
      break;
  }
  // Set by the program: not a user change, so it does not navigate.
  FURLItemIndex = NavFindItem(items, url);
  cbHttpURL->setCurrentIndex(FURLItemIndex);
  cbHttpURL->setEditText(aURL);
}

// --- Zoom and the settings menu ---

void TMainForm::btnHttpFontZoomInClick() {
  Chromium1->IncZoomStep();
}
void TMainForm::btnHttpFontZoomOutClick() {
  Chromium1->DecZoomStep();
}

void TMainForm::btnHttpConfigClick() {
  PopupMenu1->popup(btnHttpConfig->mapToGlobal(QPoint(0, btnHttpConfig->height())));
}

// --- Page events ---

void TMainForm::Chromium1AddressChange(int browser, const QString& url) {
  if (Chromium1->IsSameBrowser(browser)) AddURL(url);
}

void TMainForm::Chromium1TitleChange(int browser, const QString& title) {
  if (!Chromium1->IsSameBrowser(browser)) return;
  // A page without a title of its own (the program's error pages among them)
  // gives the caption without " - ".
  const std::string own = NavPageTitle(title.toStdString(), Chromium1->DocumentURL().toStdString());
  setWindowTitle(Q(NavCaption(own)));
}

void TMainForm::Chromium1StatusMessage(int browser, const QString& value) {
  if (Chromium1->IsSameBrowser(browser)) ShowStatusText(value);
}

void TMainForm::Chromium1LoadingStateChange(int browser, bool isLoading, bool canGoBack,
                                            bool canGoForward) {
  if (!Chromium1->IsSameBrowser(browser) || !NavStatusAllowed(nskLoadingState, FClosing)) return;
  btnHttpBack->setEnabled(canGoBack);
  btnHttpForward->setEnabled(canGoForward);
  PanelStatusM->setText(Q(NavLoadingText(isLoading)));
  btnHttpReload->setEnabled(!isLoading);
}

void TMainForm::Chromium1LoadingProgressChange(int browser, double progress) {
  Q_UNUSED(browser);  // every browser, also while closing
  PanelStatusM->setText(Q(NavProgressText(progress)));
}

void TMainForm::Chromium1LoadError(int browser, int errorCode, const QString& errorText,
                                   const QString& failedUrl) {
  const std::string page =
      NavErrorPageUrl(failedUrl.toStdString(), errorText.toStdString(), errorCode);
  if (page.empty()) return;  // an aborted load shows nothing
  // An error page that itself fails to load gets no error page of its own.
  if (failedUrl.startsWith(QLatin1String("data:text/html;charset=utf-8;base64,"))) return;
  Chromium1->LoadURL(browser, Q(page));
}

void TMainForm::Chromium1FullScreenModeChange(int browser, bool fullscreen) {
  if (!Chromium1->IsSameBrowser(browser)) return;
  if (fullscreen) {
    if (isMaximized()) showNormal();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    showMaximized();
  } else {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    showNormal();
  }
}

void TMainForm::Chromium1ZoomPctAvailable(int browser, double zoomPct) {
  Q_UNUSED(browser);
  ShowStatusText(Q(NavZoomText(zoomPct)));
}
