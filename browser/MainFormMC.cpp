#include "browser/MainFormMC.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <algorithm>
#include <clocale>

#include "platform/Deploy.h"
#include "engine/GlobalCEFApp.h"
#include "platform/MainUtil.h"
#include "platform/MainUtilUi.h"
#include "platform/SubReadbox.h"
#include "platform/Theme.h"
#include "browser/CloudTool.h"
#include "browser/DownloadTools.h"
#include "browser/PageTools.h"
#include "browser/MainMessages.h"
#include "browser/ScanTools.h"
#include "browser/ToggleSwitch.h"
#include "cloud/Transfer.h"
#include "platform/AccessibleLabel.h"
#include "platform/AccessibleSweep.h"
#include "platform/AppFolders.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/UiThread.h"
#include "platform/UserNotice.h"

TMainForm* MainForm = nullptr;

// What the core tells the user reaches this window's status line and its
// message boxes.
class TMainFormNotice : public TUserNotice {
 public:
  // `status`: the window's status line.
  TMainFormNotice(QWidget* form, QLabel* status) : FForm(form), FStatus(status) {}
  void SetStatus(const std::string& text) override {
    FStatus->setText(QString::fromStdString(text));
    FStatus->repaint();
  }
  void PostStatus(const std::string& text) override {
    QLabel* panel = FStatus;
    PostToUiThread(panel, [panel, t = QString::fromStdString(text)] { panel->setText(t); });
  }
  // The busy popup stays on top of everything: it goes before a box is shown,
  // so that the box is never hidden under it.
  void ShowMessage(const std::string& text) override {
    stopped_thinking();
    Dialogs::ShowMessage(FForm, QString::fromStdString(text));
  }
  bool Confirm(const std::string& text) override {
    stopped_thinking();
    return Dialogs::ConfirmYesNo(FForm, QString::fromStdString(text));
  }

 private:
  QWidget* FForm;
  QLabel* FStatus;
};

namespace {

QFrame* Panel(QWidget* parent, bool lowered = false) {
  auto* p = new QFrame(parent);
  if (lowered) p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return p;
}

// A picture button with a 24 x 24 picture; the hint is kept with the control
// (tool tips are off in this window). Assistive tools read the caption as its
// name, or the hint where there is no caption. Tab reaches it; a mouse click
// leaves the keyboard where it was (the page or the address box).
QToolButton* PictureButton(QWidget* parent, const QRect& geom, QStyle::StandardPixmap pic,
                           const QString& hint, const QString& caption = {}) {
  auto* b = new QToolButton(parent);
  b->setGeometry(geom);
  b->setIcon(parent->style()->standardIcon(pic));
  b->setIconSize(QSize(24, 24));
  b->setFocusPolicy(Qt::TabFocus);
  if (!caption.isEmpty()) {
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  b->setProperty("hint", hint);
  b->setAccessibleName(caption.isEmpty() ? hint : caption.trimmed());
  b->setAccessibleDescription(hint);
  return b;
}

// The browser area hands the keyboard to its page: Tab into the area lands in the
// page (which then moves through its own links), and Shift+Tab coming back out
// of the page's first element goes on to the control before the area.
class TBrowserHostFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::FocusIn) return false;
    auto* host = static_cast<QWidget*>(o);
    auto* view = host->findChild<QWebEngineView*>();
    if (!view || !view->isVisible()) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::BacktabFocusReason) {
      view->setFocus(reason);
      return false;
    }
    for (QWidget* w = host->previousInFocusChain(); w && w != host; w = w->previousInFocusChain()) {
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
          !host->isAncestorOf(w) && w->window() == host->window()) {
        w->setFocus(Qt::BacktabFocusReason);
        break;
      }
    }
    return false;
  }
};

QHBoxLayout* HBox(QWidget* w, int l = 0, int t = 0, int r = 0, int b = 0) {
  auto* lay = new QHBoxLayout(w);
  lay->setContentsMargins(l, t, r, b);
  lay->setSpacing(0);
  return lay;
}

}  // namespace

TMainForm::TMainForm() {
  MainForm = this;
  setWindowTitle(QString::fromUtf8(MainFormCaption));
  setWindowIcon(ProgramIcon());
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(16);
  setFont(f);
  PrepareFolders();
  BuildControls();
  // The controls tests find by name where no accessible name is unique.
  for (auto [w, name] : std::initializer_list<std::pair<QObject*, const char*>>{
           {pnNavControl, "pnNavControl"},
           {tgsHttpType, "tgsHttpType"},
           {cbHttpURL, "cbHttpURL"},
           {btn7KX3Home, "btn7KX3Home"},
           {btn7KX3FileKX5, "btn7KX3FileKX5"},
           {btn7KX3FilePDF, "btn7KX3FilePDF"},
           {btn7KX3FileMemo, "btn7KX3FileMemo"},
           {DevTools, "DevTools"},
           {Splitter1, "Splitter1"},
           {PanelStatusM, "PanelStatusM"}})
    w->setObjectName(name);

  // On the engine's profile, made with the folders above.
  Chromium1 = new TChromium(this, GlobalCEFApp ? GlobalCEFApp->Profile() : nullptr);
  Chromium1->SetClient(this);
  connect(Chromium1, &TChromium::OnAfterCreated, this, &TMainForm::Chromium1AfterCreated);
  connect(Chromium1, &TChromium::OnBeforeClose, this, &TMainForm::Chromium1BeforeClose);
  // With assistive tools on, what the engine leaves of the pages before goes once
  // the next page has loaded.
  connect(Chromium1, &TChromium::OnLoadingStateChange, this,
          [this](int browser, bool isLoading, bool, bool) {
            if (isLoading || !QAccessible::isActive() || !Chromium1->IsSameBrowser(browser)) return;
            if (const int n = ReleaseStaleAccessibleObjects(Chromium1->BrowserView(browser)))
              qInfo("accessibility: %d objects of earlier pages released", n);
          });

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(300);
  connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
  connect(btnMainExit, &QToolButton::clicked, this, &TMainForm::btnMainExitClick);
  // The window's own messages go through the registry like every tool's.
  OnMessage(CEF_AFTERCREATED, [this](const TWindowMessage&) { BrowserCreatedMsg(); });
  OnMessage(CEF_DESTROY, [this](const TWindowMessage&) { BrowserDestroyMsg(); });
  OnMessage(WM_CLOSE_MSG, [this](const TWindowMessage&) { close(); });

  // The tools: each is handed the engine, this window as its host and the
  // widgets it works on, and wires itself.
  TNavWidgets nav;
  nav.window = this;
  nav.tgsHttpType = tgsHttpType;
  nav.btn7KX3Home = btn7KX3Home;
  nav.btnHttpBack = btnHttpBack;
  nav.btnHttpForward = btnHttpForward;
  nav.btnHttpReload = btnHttpReload;
  nav.cbHttpURL = cbHttpURL;
  nav.btnHttpGo = btnHttpGo;
  nav.btnHttpFontZoomIn = btnHttpFontZoomIn;
  nav.btnHttpFontZoomOut = btnHttpFontZoomOut;
  nav.pnHttpGeneral = pnHttpGeneral;
  nav.pnHttp7KX3 = pnHttp7KX3;
  nav.downloadPanel = StatusBarPanels[0];
  nav.PanelStatusM = PanelStatusM;
  nav.btn7KX3FilePDF = btn7KX3FilePDF;
  nav.btn7KX3FileMemo = btn7KX3FileMemo;
  FNav = std::make_unique<TNavTool>(*Chromium1, *this, nav);

  FPageTools = new TPageTools(*Chromium1, *this, {this, Splitter1, DevTools});
  FDownloads = new TDownloadTools(*Chromium1, *this, {this, DevTools});
  // The page tools own the settings menu; the capture tool adds its print entry first.
  PopupMenu1 = FPageTools->PopupMenu1;
  connect(btnHttpConfig, &QToolButton::clicked, this, &TMainForm::btnHttpConfigClick);
  TCaptureWidgets capture;
  capture.window = this;
  capture.btn7KX3Comment = btn7KX3Comment;
  capture.btn7KX3CapturePDF = btn7KX3CapturePDF;
  capture.PanelStatusM = PanelStatusM;
  capture.settingsMenu = PopupMenu1;
  FCapture = std::make_unique<TCaptureTool>(*Chromium1, *this, capture);
  connect(FNav.get(), &TNavTool::PrintAllowedChanged, FCapture.get(),
          &TCaptureTool::SetPrintAllowed);

  FCloud = std::make_unique<TCloudTool>(
      *Chromium1, *this,
      TCloudWidgets{this, pnNavControl, btn7KX3FileKX5, btn7KX3FilePDF, btn7KX3FileMemo});
  FPageTools->Wire();
  FDownloads->Wire();
  FormCreate();
  FPageTools->CreateWindows();
  // The engine starts on the page while the window shows; FormShow takes it over.
  Chromium1->PrepareBrowser(CEFWindowParent1);
}

TMainForm::~TMainForm() {
  FormDestroy();
}

void TMainForm::BuildControls() {
  // Restored size: a client area of 1184 x 712, centred on the screen. Every
  // control of the top bar stays reachable down to the least size.
  resize(1184, 712);
  setMinimumSize(800, 600);
  if (QScreen* s = QApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Top bar.
  pnNavControl = Panel(this, true);
  pnNavControl->setFixedHeight(41);
  pnNavControl->setEnabled(false);
  root->addWidget(pnNavControl);
  auto* navLay = HBox(pnNavControl, 1, 1, 1, 1);

  Panel1 = Panel(pnNavControl);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedWidth(114);
  navLay->addWidget(Panel1);
  tgsHttpType = new TToggleSwitch(Panel1);
  tgsHttpType->setGeometry(11, 7, 97, 22);
  tgsHttpType->SwitchWidth = 35;
  tgsHttpType->StateCaptionOff = QStringLiteral("일반 웹");
  tgsHttpType->StateCaptionOn = QStringLiteral("전용 웹");
  tgsHttpType->ThumbColor = palette().color(QPalette::Inactive, QPalette::WindowText);
  tgsHttpType->setProperty("hint", QStringLiteral("일반 브라우저/스캔 전용 브라우저 스위치"));
  tgsHttpType->setAccessibleDescription(tgsHttpType->property("hint").toString());
  // Keyboard users reach the switch with Tab and flip it with Space.
  tgsHttpType->setFocusPolicy(Qt::TabFocus);
  QFont sf(QStringLiteral("Tahoma"));
  sf.setPixelSize(18);
  sf.setBold(true);
  tgsHttpType->setFont(sf);

  Panel4 = Panel(pnNavControl);
  Panel4->setObjectName("Panel4");
  navLay->addWidget(Panel4, 1);
  auto* p4Lay = HBox(Panel4);
  auto* modeArea = new QWidget(Panel4);
  auto* modeGrid = new QGridLayout(modeArea);
  modeGrid->setContentsMargins(0, 0, 0, 0);
  p4Lay->addWidget(modeArea, 1);
  Panel5 = Panel(Panel4);
  Panel5->setObjectName("Panel5");
  Panel5->setFixedWidth(106);
  p4Lay->addWidget(Panel5);
  btnHttpConfig = PictureButton(Panel5, {4, 2, 34, 32}, QStyle::SP_FileDialogDetailedView,
                                QStringLiteral("설정"));
  btnMainExit =
      PictureButton(Panel5, {68, 2, 34, 32}, QStyle::SP_DialogCloseButton, QStringLiteral("종료"));

  // Ordinary mode: navigation buttons, address box, go and zoom.
  pnHttpGeneral = Panel(modeArea);
  pnHttpGeneral->setObjectName("pnHttpGeneral");
  modeGrid->addWidget(pnHttpGeneral, 0, 0);
  auto* genLay = HBox(pnHttpGeneral);
  pnNavButton = Panel(pnHttpGeneral);
  pnNavButton->setObjectName("pnNavButton");
  pnNavButton->setFixedWidth(139);
  genLay->addWidget(pnNavButton);
  btnHttpBack =
      PictureButton(pnNavButton, {9, 3, 34, 32}, QStyle::SP_ArrowBack, QStringLiteral("뒤로"));
  btnHttpForward = PictureButton(pnNavButton, {49, 3, 34, 32}, QStyle::SP_ArrowForward,
                                 QStringLiteral("앞으로"));
  btnHttpReload = PictureButton(pnNavButton, {99, 3, 34, 32}, QStyle::SP_BrowserReload,
                                QStringLiteral("새로고침"));
  pnURLEdit = Panel(pnHttpGeneral);
  pnURLEdit->setObjectName("pnURLEdit");
  genLay->addWidget(pnURLEdit, 1);
  auto* urlLay = HBox(pnURLEdit, 0, 9, 0, 8);
  cbHttpURL = new QComboBox(pnURLEdit);
  cbHttpURL->setEditable(true);
  cbHttpURL->setFixedHeight(24);
  cbHttpURL->setInsertPolicy(QComboBox::NoInsert);
  cbHttpURL->setAccessibleName(QStringLiteral("주소"));
  cbHttpURL->lineEdit()->setAccessibleName(QStringLiteral("주소"));
  urlLay->addWidget(cbHttpURL);
  pnConfig = Panel(pnHttpGeneral);
  pnConfig->setObjectName("pnConfig");
  pnConfig->setFixedWidth(168);
  genLay->addWidget(pnConfig);
  btnHttpGo =
      PictureButton(pnConfig, {6, 3, 34, 32}, QStyle::SP_CommandLink, QStringLiteral("검색"));
  btnHttpFontZoomIn =
      PictureButton(pnConfig, {65, 3, 34, 32}, QStyle::SP_ArrowUp, QStringLiteral("글꼴 확대"));
  btnHttpFontZoomOut =
      PictureButton(pnConfig, {104, 3, 34, 32}, QStyle::SP_ArrowDown, QStringLiteral("글꼴 축소"));

  // Scan mode: the scan tool bar, same place, hidden at start.
  pnHttp7KX3 = Panel(modeArea);
  pnHttp7KX3->setObjectName("pnHttp7KX3");
  modeGrid->addWidget(pnHttp7KX3, 0, 0);
  pnHttp7KX3->setVisible(false);
  BuildScanBar();

  // Browser area: host, splitter and developer tools (both hidden).
  auto* middle = new QWidget(this);
  auto* midLay = HBox(middle);
  root->addWidget(middle, 1);
  CEFWindowParent1 = new QWidget(middle);
  CEFWindowParent1->setFocusPolicy(Qt::TabFocus);
  CEFWindowParent1->setObjectName("CEFWindowParent1");
  CEFWindowParent1->setAccessibleName(QStringLiteral("웹 페이지"));
  CEFWindowParent1->installEventFilter(new TBrowserHostFocus(CEFWindowParent1));
  // The window keeps one native window from its first show, browser or not.
  PrepareBrowserHost(CEFWindowParent1);
  midLay->addWidget(CEFWindowParent1, 1);
  Splitter1 = Panel(middle);
  Splitter1->setFixedWidth(5);
  Splitter1->setVisible(false);
  midLay->addWidget(Splitter1);
  DevTools = new QWidget(middle);
  DevTools->setFixedWidth(0);
  DevTools->setVisible(false);
  midLay->addWidget(DevTools);

  // Bottom: the status bar's two panels and the status line.
  pnMainDown = Panel(this);
  pnMainDown->setObjectName("pnMainDown");
  pnMainDown->setFixedHeight(20);
  root->addWidget(pnMainDown);
  auto* downLay = HBox(pnMainDown);
  StatusBarMain = Panel(pnMainDown);
  StatusBarMain->setObjectName("StatusBarMain");
  StatusBarMain->setFixedWidth(600);
  downLay->addWidget(StatusBarMain);
  auto* sbLay = HBox(StatusBarMain);
  const int widths[2] = {300, 200};
  for (int i = 0; i < 2; ++i) {
    StatusBarPanels[i] = new QLabel(StatusBarMain);
    // The information lines keep one name whatever they show, so a reader finds them.
    SetInfoLabelName(StatusBarPanels[i],
                     i == 0 ? QStringLiteral("다운로드 폴더") : QStringLiteral("보조 상태"));
    StatusBarPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBarPanels[i]->setAlignment(Qt::AlignCenter);
    StatusBarPanels[i]->setTextFormat(Qt::PlainText);
    StatusBarPanels[i]->setFixedWidth(widths[i]);
    sbLay->addWidget(StatusBarPanels[i]);
  }
  sbLay->addStretch(1);
  PanelStatusM = new QLabel(pnMainDown);
  SetInfoLabelName(PanelStatusM, QStringLiteral("상태"), true);
  PanelStatusM->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Texts from pages and files are shown as they are, never as markup; a long
  // one is cut at the window's edge and never widens the window.
  PanelStatusM->setTextFormat(Qt::PlainText);
  PanelStatusM->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  downLay->addWidget(PanelStatusM, 1);

  // Tab follows the top bar from left to right, then the page.
  const QList<QWidget*> tabOrder = {
      tgsHttpType,       btnHttpBack,       btnHttpForward,     btnHttpReload,   cbHttpURL,
      btnHttpGo,         btnHttpFontZoomIn, btnHttpFontZoomOut, btn7KX3Home,     btn7KX3Comment,
      btn7KX3CapturePDF, btn7KX3FileKX5,    btn7KX3FilePDF,     btn7KX3FileMemo, btnHttpConfig,
      btnMainExit,       CEFWindowParent1};
  for (int i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// --- The scan tool bar ---

namespace {


// Lays the bar out again whenever it changes its size.
class TScanBarResizeWatch : public QObject {
 public:
  TScanBarResizeWatch(QWidget* bar, TMainForm* form) : QObject(bar), FForm(form) {
    bar->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) FForm->LayoutScanBar();
    return false;
  }

 private:
  TMainForm* FForm;
};

}  // namespace

// The scan tool bar's buttons in the order of TScanBarButton (browser/ScanTools.h,
// which holds their places): picture, hint, caption and the short caption of a
// narrow bar. The one description the bar is built and placed from.
struct TMainForm::TScanBarButtonLook {
  QToolButton* TMainForm::*field;
  QStyle::StandardPixmap picture;
  const char* hint;
  const char* caption;
  const char* shortCaption;
};

const std::vector<TMainForm::TScanBarButtonLook>& TMainForm::ScanBarButtonLooks() {
  static const std::vector<TScanBarButtonLook> buttons = {
      {&TMainForm::btn7KX3Home, QStyle::SP_DirHomeIcon, "홈페이지로 가기", " 홈페이지", " 홈"},
      {&TMainForm::btn7KX3Comment, QStyle::SP_FileDialogContentsView, "도면에 코멘트 작성 하기",
       " 코멘트", " 코멘트"},
      {&TMainForm::btn7KX3CapturePDF, QStyle::SP_DialogSaveButton, " 화면캡쳐하여 PDF 저장하기",
       " PDF 화면캡처", " 캡처"},
      {&TMainForm::btn7KX3FileKX5, QStyle::SP_DriveNetIcon, "KX5 파일 클라우드 관리",
       " KX5 클라우드", " KX5"},
      {&TMainForm::btn7KX3FilePDF, QStyle::SP_DriveNetIcon, "PDF 파일 클라우드 관리",
       " PDF 클라우드", " PDF"},
      {&TMainForm::btn7KX3FileMemo, QStyle::SP_DriveNetIcon, "", " 메모 클라우드", " 메모"},
  };
  return buttons;
}

void TMainForm::BuildScanBar() {
  FScanBarSlots.clear();
  const std::vector<TScanBarButtonLook>& looks = ScanBarButtonLooks();
  for (int i = 0; i < kScanBarButtonCount; ++i) {
    const TScanBarButtonLook& d = looks[i];
    const QString caption = QString::fromUtf8(d.caption);
    QToolButton* b = PictureButton(
        pnHttp7KX3,
        {kScanBarDesignLefts[i], kScanBarButtonTop, kScanBarButtonWidth, kScanBarButtonHeight},
        d.picture, QString::fromUtf8(d.hint), caption);
    this->*d.field = b;
    // What the button needs in each style, measured in the window's font.
    TScanBarSlot slot;
    slot.designLeft = kScanBarDesignLefts[i];
    slot.designWidth = kScanBarButtonWidth;
    slot.anchoredRight = i >= kScanBarFirstAnchored;
    // As designed: the cloud windows and the program's users find the buttons
    // where they were (a caption wider than that in the window's font is cut, as
    // it always was); the shorter captions of a narrow bar are shown whole.
    slot.widths[sbsCaption] = kScanBarButtonWidth;
    b->setText(QString::fromUtf8(d.shortCaption));
    slot.widths[sbsShortCaption] = b->sizeHint().width();
    slot.widths[sbsPicture] = 34;
    b->setText(caption);
    FScanBarSlots.push_back(slot);
  }
  // Never narrower than its pictures alone: no button ever lies under another.
  pnHttp7KX3->setMinimumWidth(ScanBarMinimumWidth(FScanBarSlots));
  // The buttons stand where designed until the bar gets its real size.
  new TScanBarResizeWatch(pnHttp7KX3, this);
}

void TMainForm::LayoutScanBar() {
  const TScanBarLayout layout = ScanBarLayout(FScanBarSlots, pnHttp7KX3->width());
  if (!layout.fits) qWarning("the scan tool bar is too narrow for its buttons");
  const std::vector<TScanBarButtonLook>& looks = ScanBarButtonLooks();
  for (size_t i = 0; i < looks.size(); ++i) {
    const TScanBarButtonLook& d = looks[i];
    QToolButton* b = this->*d.field;
    const QString caption = QString::fromUtf8(d.caption);
    switch (layout.style) {
      case sbsCaption:
      case sbsShortCaption:
        b->setText(layout.style == sbsCaption ? caption : QString::fromUtf8(d.shortCaption));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setToolTip(QString());  // the caption says it
        break;
      case sbsPicture:
        // The picture alone: the caption shows when the mouse rests on it.
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setToolTip(caption.trimmed());
        break;
    }
    b->setGeometry(layout.lefts[i], kScanBarButtonTop, layout.widths[i], kScanBarButtonHeight);
  }
}

// The program's folders, the emptied cache and the engine on it: first of all,
// so that the engine's own processes start while the window is being built.
void TMainForm::PrepareFolders() {
  // Next to the executable for a portable copy, else in the user's own folders.
  const TAppFolders& folders = AppFolders();
  MainDir = folders.settingsDir;
  Download_Dir = folders.DownloadDir();
  cache_Dir = folders.CacheDir();
  QStringList& missing = FMissingFolders;
  for (const std::string& dir : {MainDir, Download_Dir, cache_Dir})
    if (!PrepareAppFolder(folders, dir)) missing << QString::fromStdString(dir);
  EmptyLockedFolderInBackground(cache_Dir);  // the running program's lock stays
  // The engine starts now, on the emptied cache, so that the browser can be
  // created as soon as the window shows (the retry timer is for an engine that
  // is really not ready). Its start mostly waits for its sub-processes: the
  // style's pictures are read meanwhile.
  TPictureWarmUp pictures;
  if (GlobalCEFApp) GlobalCEFApp->InitGlobalContext();
  pictures.Wait();
  qInfo("folders (%s): settings %s, downloads %s, cache %s",
        folders.portable ? "next to the executable" : "the user's own", MainDir.c_str(),
        Download_Dir.c_str(), cache_Dir.c_str());
}

void TMainForm::FormCreate() {
  // Number-to-text conversions use "." whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());

  FCanClose = false;
  FClosing = false;

  cbHttpURL->clear();
  for (const std::string& host : Deploy::HostList())
    cbHttpURL->addItem(QString::fromStdString(host));
  cbHttpURL->setCurrentIndex(-1);
  cbHttpURL->setEditText(QString());

  Chromium1->MultiBrowserMode = true;
  Chromium1->DefaultUrl = QString::fromStdString(Deploy::StartUrl());

  FNotice = std::make_unique<TMainFormNotice>(this, PanelStatusM);
  SetUserNotice(FNotice.get());
  const QStringList missing = FMissingFolders;
  if (!missing.isEmpty()) {
    // Captures, downloads and the settings would fail later without a word.
    qWarning("cannot create %s", qPrintable(missing.join(", ")));
    PostToUiThread(this, [this, missing] {
      Dialogs::ShowMessage(this, QStringLiteral("프로그램의 폴더를 만들 수 없습니다:\n") +
                                     missing.join('\n') +
                                     QStringLiteral("\n\n다운로드, 화면캡처와 설정 저장이 "
                                                    "실패할 수 있습니다."));
    });
  }
}

void TMainForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TMainForm::FormShow() {
  Toast(true, this, QStringLiteral("KX5Brower 초기화 중... 잠시만"));
  Chromium1->WebRTCIPHandlingPolicy = hpDisableNonProxiedUDP;
  Chromium1->WebRTCMultipleRoutes = STATE_DISABLED;
  Chromium1->WebRTCNonproxiedUDP = STATE_DISABLED;
  if (!Chromium1->WebRTCPolicyInEffect())
    qWarning("WebRTC policy requested but the engine was started without it");
  if (!Chromium1->CreateBrowser(CEFWindowParent1)) Timer1->start();
  ReadDefaultIni();
  bFinishedPDF = false;
}

void TMainForm::Timer1Timer() {
  Timer1->stop();
  // Closing began before the browser existed: the window closes without one.
  if (FClosing || !CEFWindowParent1) return;
  ++FCreateRetries;
  if (Chromium1->CreateBrowser(CEFWindowParent1))
    qInfo("main browser created after %d retries", FCreateRetries);
  else if (!Chromium1->Initialized())
    Timer1->start();
}

void TMainForm::Chromium1AfterCreated(int browser) {
  if (Chromium1->IsSameBrowser(browser)) {
    PostMessageTo(this, CEF_AFTERCREATED);
  } else if (QWidget* w = Chromium1->BrowserWindow(browser)) {
    // Pop-up windows of pages carry the program's icon.
    w->setWindowIcon(windowIcon());
  }
}

void TMainForm::BrowserCreatedMsg() {
  if (FClosing) {
    // Created while closing was under way: close it too.
    Chromium1->CloseAllBrowsers();
    return;
  }
  Chromium1->UpdateSize();
  pnNavControl->setEnabled(true);
  qInfo("top bar enabled");
}

void TMainForm::OnMessage(int msg, std::function<void(const TWindowMessage&)> handler) {
  FMessageHandlers[msg] = std::move(handler);
}

bool TMainForm::event(QEvent* e) {
  if (auto it = FMessageHandlers.find(int(e->type())); it != FMessageHandlers.end()) {
    it->second(*static_cast<TWindowMessage*>(e));
    return true;
  }
  return QWidget::event(e);
}

void TMainForm::closeEvent(QCloseEvent* e) {
  bool CanClose = true;
  FormCloseQuery(CanClose);
  if (!CanClose) {
    e->ignore();
    return;
  }
  e->accept();
  FormClose();
}

void TMainForm::FormCloseQuery(bool& CanClose) {
  CanClose = FCanClose;
  if (FClosing) return;
  FClosing = true;
  // Waits under way end now, and so do the transfers they waited for: the
  // program must not linger windowless behind a slow or stalled store.
  TCloudTransferManager::Instance().CancelAll();
  WakeBusyWaits();
  Timer1->stop();
  hide();
  Chromium1->CloseAllBrowsers();
  // No browser to wait for (closed before the engine was ready): close at once.
  if (Chromium1->BrowserCount() == 0) {
    FCanClose = true;
    PostMessageTo(this, WM_CLOSE_MSG);
  }
}

TCefCloseBrowserAction TMainForm::Chromium1Close(int browser) {
  if (browser != 0 && browser == Chromium1->BrowserId() && CEFWindowParent1) {
    PostMessageTo(this, CEF_DESTROY);
    return cbaDelay;
  }
  return cbaClose;
}

TCefCloseBrowserAction TMainForm::CloseAction(int browser) {
  return Chromium1Close(browser);
}

TChromium::TCefMenuModel TMainForm::ContextMenu(int browser,
                                                const TChromium::TContextMenuParams& params) {
  return FPageTools ? FPageTools->Chromium1BeforeContextMenu(browser, params)
                    : TChromium::TCefMenuModel();
}

bool TMainForm::NavigationEntryVisited(const QString& entryUrl, bool current, int index,
                                       int total) {
  return FPageTools &&
         FPageTools->Chromium1NavigationVisitorResultAvailable(entryUrl, current, index, total);
}

QString TMainForm::DownloadTarget(int browser, int download, const QString& url,
                                  const QString& suggestedName, qint64 totalBytes) {
  return FDownloads
             ? FDownloads->Chromium1BeforeDownload(browser, download, url, suggestedName, totalBytes)
             : QString();
}

void TMainForm::BrowserDestroyMsg() {
  QWidget* host = CEFWindowParent1;
  CEFWindowParent1 = nullptr;
  delete host;  // takes the browser's view with it; the engine then finishes closing
}

void TMainForm::Chromium1BeforeClose(int browser) {
  Q_UNUSED(browser);
  if (Chromium1->BrowserId() != 0) return;  // a pop-up or the developer tools
  if (!FClosing) {
    // The page closed the main browser itself (window.close()): the program
    // ends as when its window is closed, pop-ups first.
    PostMessageTo(this, WM_CLOSE_MSG);
    return;
  }
  // The window goes when the main browser is gone and no pop-up is left open, so
  // the engine is never shut down under an open browser.
  if (Chromium1->BrowserCount() == 0) {
    FCanClose = true;
    PostMessageTo(this, WM_CLOSE_MSG);
  }
}

void TMainForm::FormClose() {
  SaveDefaultIni();
  emit Closed();
}

void TMainForm::btnMainExitClick() {
  close();
}

void TMainForm::btnHttpConfigClick() {
  PopupMenu1->popup(btnHttpConfig->mapToGlobal(QPoint(0, btnHttpConfig->height())));
}

void TMainForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  if (Chromium1) Chromium1->NotifyMoveOrResizeStarted();
}

void TMainForm::FormDestroy() {
  // The cloud windows first, and their delayed refresh (the first window also
  // releases FPopulator).
  FCloud.reset();
  // Transfers still running report to this window's status line: give them a
  // while to end; those that do not, report to nobody from here on.
  TCloudTransferManager& transfers = TCloudTransferManager::Instance();
  if (!transfers.WaitForJobs(5000)) transfers.Shutdown();
  if (FNotice) {
    TUserNotice* prev = SetUserNotice(nullptr);
    if (prev != FNotice.get()) SetUserNotice(prev);  // someone else's since: keep it
  }
  // The engine asks nobody from here on: what answered it goes with the window.
  if (Chromium1) Chromium1->SetClient(nullptr);
  if (MainForm == this) MainForm = nullptr;
}

// --- Small operations for the other windows ---

void TMainForm::MainButtonEnable(bool b) {
  tgsHttpType->setEnabled(b);
  btn7KX3Home->setEnabled(b);
}

void TMainForm::DialogAllClose() {
  if (FCloud) FCloud->DialogAllClose();
}

void TMainForm::CloseCloudWindow(TCloudWindowKind kind) {
  if (FCloud) FCloud->CloseWindow(kind);
}

void TMainForm::ShowStatusText(const QString& aText) {
  if (!FClosing) PanelStatusM->setText(aText);
}
