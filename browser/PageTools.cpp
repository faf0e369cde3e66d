// The page tools' menus and browser tools: the settings menu under the settings
// button, the entries added to the page's right-click menu, the docked developer
// tools, the history list, the engine settings, memory figures and the cookie
// store. Commands reach the main window as posted window messages.
#include "browser/PageTools.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QWebEngineView>
#include <QWidget>

#include "browser/MainFormMC.h"
#include "browser/MainMessages.h"
#include "browser/ScanTools.h"
#include "browser/uFindFrm.h"
#include "browser/uSimpleTextViewer.h"
#include "platform/Dialogs.h"
#include "platform/MainUtil.h"
#include "platform/MemoryInfo.h"
#include "platform/QtText.h"

namespace {

// The bar between the page and the developer tools: dragging it gives the tools
// more or less of the window's width.
class TSplitterBar : public QObject {
 public:
  // The filter is parented to the bar, so it is deleted with the bar and needs no owner of its
  // own; it works only through the event filter installed here.
  TSplitterBar(QWidget* bar, QWidget* panel) : QObject(bar), FBar(bar), FPanel(panel) {
    bar->setCursor(Qt::SplitHCursor);
    bar->installEventFilter(this);
  }

 protected:
  // A press remembers where the drag started; a move with the left button held sets the panel's
  // width from that start, so the width is always measured against the press and not added up step
  // by step. For example, with a start width of 300 and the mouse moved 40 pixels left (dx = -40),
  // the panel becomes 340 wide, capped at the window's width less 100.
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        // Global coordinates are used because the bar itself moves as the panel's width changes,
        // so positions local to the bar would shift during the drag.
        FStartX = static_cast<QMouseEvent*>(e)->globalPosition().toPoint().x();
        FStartWidth = FPanel->width();
        return true;
      case QEvent::MouseMove: {
        // Moves without the left button, such as hovering, pass on untouched.
        if (!(static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)) return false;
        const int dx = static_cast<QMouseEvent*>(e)->globalPosition().toPoint().x() - FStartX;
        const int max = FBar->window()->width() - 100;
        // qMax keeps the upper bound at least 50, so in a window narrower than 150 pixels the
        // panel stays at 50 instead of the bounds crossing.
        FPanel->setFixedWidth(qBound(50, FStartWidth - dx, qMax(50, max)));
        return true;
      }
      default:
        // Releases and every other event go on to the bar as usual.
        return false;
    }
  }

 private:
  QWidget* FBar;
  QWidget* FPanel;
  // Set on each press and read by every following move.
  int FStartX = 0;
  int FStartWidth = 0;
};

}  // namespace

// The tools are parented to the window and deleted with it; the menu is created here but filled
// only in Wire.
TPageTools::TPageTools(TChromium& chromium, TToolHost& host, const TPageToolsWidgets& widgets)
    : QObject(widgets.window),
      Chromium1(chromium),
      FHost(host),
      FWindow(widgets.window),
      Splitter1(widgets.Splitter1),
      DevTools(widgets.DevTools) {
  PopupMenu1 = new QMenu(widgets.window);
  PopupMenu1->setAccessibleName(QStringLiteral("설정 메뉴"));
}

// Meant to run once after construction: a second call would add the menu entries again and connect
// every handler twice.
void TPageTools::Wire() {
  // The settings menu: print (ordinary mode only) comes first, from the capture tool.
  N1 = PopupMenu1->addSeparator();
  mmZoomReset = PopupMenu1->addAction(QStringLiteral("기본(100%) 글꼴"));
  N2 = PopupMenu1->addSeparator();
  mmFindText = PopupMenu1->addAction(QStringLiteral("문자 찾기"));
  N3 = PopupMenu1->addSeparator();
  mmMemoryInfo = PopupMenu1->addAction(QStringLiteral("사용 메모리"));
  N5 = PopupMenu1->addSeparator();
  mmFlushCookies = PopupMenu1->addAction(QStringLiteral("쿠키 초기화"));
  // A separator that would stand first, last or doubled is not shown.
  PopupMenu1->setSeparatorsCollapsible(true);
  connect(mmZoomReset, &QAction::triggered, this, [this] { mmZoomResetClick(); });
  connect(mmFindText, &QAction::triggered, this, [this] { mmFindTextClick(); });
  // Ctrl+F anywhere in the window, the page included (the page has no use of its
  // own for it); the menu shows the key beside the entry.
  mmFindText->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  mmFindText->setShortcutContext(Qt::WindowShortcut);
  // A shortcut on an action works only when the action belongs to a shown widget; adding it to the
  // window makes Ctrl+F work while the menu is closed.
  FWindow->addAction(mmFindText);
  connect(mmMemoryInfo, &QAction::triggered, this, [this] { mmMemoryInfoClick(); });
  connect(mmFlushCookies, &QAction::triggered, this, [this] { mmFlushCookiesClick(); });

  // The bar's filter is owned by Splitter1, so no pointer to it is kept here.
  new TSplitterBar(Splitter1, DevTools);
  Splitter1->setAccessibleName(QStringLiteral("개발자 도구 경계"));
  DevTools->setAccessibleName(QStringLiteral("개발자 도구 영역"));

  // The right-click menu's entries and the history visit are the engine's
  // questions: the main window hands them over (Chromium1BeforeContextMenu,
  // Chromium1NavigationVisitorResultAvailable).
  using C = TChromium;
  connect(&Chromium1, &C::OnContextMenuCommand, this, &TPageTools::Chromium1ContextMenuCommand);
  connect(&Chromium1, &C::OnCookiesFlushed, this, &TPageTools::Chromium1CookiesFlushed);
  connect(&Chromium1, &C::OnPrefsAvailable, this, &TPageTools::Chromium1PrefsAvailable);
  // Adds the header capture, the clipboard text result and the delayed start of the protocol
  // channel.
  WireChannelTools();

  // Commands that the right-click menu posts come back through these handlers, so their work runs
  // after the menu callback has returned.
  FHost.OnMessage(MAINFORM_SHOWDEVTOOLS,
                 [this](const TWindowMessage& m) { ShowDevToolsMsg(m.WParam); });
  FHost.OnMessage(MAINFORM_HIDEDEVTOOLS, [this](const TWindowMessage&) { HideDevToolsMsg(); });
  FHost.OnMessage(MAINFORM_COPYHTML, [this](const TWindowMessage&) { CopyHTMLMsg(); });
  FHost.OnMessage(MAINFORM_SHOWRESPONSE, [this](const TWindowMessage&) { ShowResponseMsg(); });
  FHost.OnMessage(MAINFORM_COPYFRAMEIDS, [this](const TWindowMessage&) { CopyFramesIDsMsg(); });
  FHost.OnMessage(MAINFORM_COPYFRAMENAMES, [this](const TWindowMessage&) { CopyFramesNamesMsg(); });
  FHost.OnMessage(MAINFORM_SAVEPREFERENCES, [this](const TWindowMessage&) { SavePreferencesMsg(); });
  FHost.OnMessage(MAINFORM_COPYALLTEXT, [this](const TWindowMessage&) { CopyAllTextMsg(); });
  FHost.OnMessage(MAINFORM_TAKESNAPSHOT, [this](const TWindowMessage&) { TakeSnapshotMsg(); });
  FHost.OnMessage(MAINFORM_SHOWNAVIGATION, [this](const TWindowMessage&) { ShowNavigationMsg(); });
  // LParam is 1 for success and 0 for failure, as posted by Chromium1CookiesFlushed and
  // Chromium1PrefsAvailable.
  FHost.OnMessage(MAINFORM_COOKIESFLUSHED,
                 [this](const TWindowMessage& m) { CookiesFlushedMsg(m.LParam); });
  FHost.OnMessage(MAINFORM_PREFS_AVLBL,
                 [this](const TWindowMessage& m) { PreferencesAvailableMsg(m.LParam); });

  // Returns the chosen path, or empty text on Cancel; the default suffix is added when the user
  // types a name without one.
  SaveDialog1 = [this](const QString& dir, const QString& ext, const QString& filter) {
    QFileDialog dlg(FWindow, QStringLiteral("다른 이름으로 저장"), dir, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(ext);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
  };
  // Empty text, which Cancel also gives, selects the main frame in CopyAllTextMsg.
  AskFrameName = [this] {
    return Dialogs::InputBox(FWindow, QStringLiteral("Frame name"),
                             QStringLiteral("Type the fame name or leave it blank to select the "
                                            "main frame :"),
                             QString());
  };
}

// mmFindTextClick and the text viewer handlers check FindFrm and SimpleTextViewerFrm for null, so
// before these windows exist those entries do nothing.
void TPageTools::CreateWindows() {
  CreateFindFrm(FWindow, &Chromium1);
  CreateSimpleTextViewerFrm(FWindow);
}

// --- Settings menu ---

void TPageTools::mmZoomResetClick() {
  Chromium1.ResetZoomStep();
}

void TPageTools::mmFindTextClick() {
  // The keyboard goes to the text box; Escape closes the bar again.
  if (FindFrm) FindFrm->ShowFindBar();
}

void TPageTools::mmMemoryInfoClick() {
  // The figures are read at each click, so they show the memory in use at that moment.
  Dialogs::ShowMessage(FWindow, Q(MemoryInfoText(ReadMemoryFigures())));
}

void TPageTools::mmFlushCookiesClick() {
  // Only a refused request is reported here; a request the engine accepts is answered later
  // through Chromium1CookiesFlushed and CookiesFlushedMsg.
  if (!Chromium1.FlushCookieStore(false))
    Dialogs::ShowMessage(FWindow, QStringLiteral("쿠키 초기화 실패"));
}

void TPageTools::Chromium1CookiesFlushed(bool ok) {
  // The answer is posted to the window, and its dialog is shown from the window's message
  // handling.
  PostMessageTo(FWindow, MAINFORM_COOKIESFLUSHED, 0, ok ? 1 : 0);
}

void TPageTools::CookiesFlushedMsg(qintptr lParam) {
  // Told only when the store was seen written; a flush the engine did not carry
  // out is a failure, not a success.
  Dialogs::ShowMessage(FWindow, lParam ? QStringLiteral("The cookies were flushed successfully")
                                       : QStringLiteral("쿠키 초기화 실패"));
}

// --- Right-click menu ---

TChromium::TCefMenuModel TPageTools::Chromium1BeforeContextMenu(
    int browser, const TChromium::TContextMenuParams&) {
  // The ids added here must match the cases of Chromium1ContextMenuCommand; of each pair (show or
  // hide the developer tools, mute or unmute) only the one fitting the current state is offered.
  TChromium::TCefMenuModel model;
  if (!Chromium1.IsSameBrowser(browser)) {
    // The developer tools and the pop-ups: their own developer tools only.
    model.AddItem(26501, QStringLiteral("Show DevTools"));
    return model;
  }
  model.AddSeparator();
  model.AddItem(26511, QStringLiteral("Take snapshot..."));
  model.AddItem(26512, QStringLiteral("Get navigation entries"));
  model.AddSeparator();
  model.AddItem(26510, QStringLiteral("Copy displayed text to clipboard"));
  model.AddItem(26503, QStringLiteral("Copy HTML to clipboard"));
  model.AddItem(26507, QStringLiteral("Copy HTML frame identifiers to clipboard"));
  model.AddItem(26508, QStringLiteral("Copy HTML frame names to clipboard"));
  model.AddSeparator();
  model.AddItem(26509, QStringLiteral("Save preferences as..."));
  model.AddSeparator();
  model.AddItem(26504, QStringLiteral("Modify HTML document"));
  model.AddItem(26505, QStringLiteral("Print using Javascript"));
  model.AddItem(26506, QStringLiteral("Show server headers"));
  if (DevTools->isVisible())
    model.AddItem(26502, QStringLiteral("Hide DevTools"));
  else
    model.AddItem(26501, QStringLiteral("Show DevTools"));
  if (Chromium1.AudioMuted())
    model.AddItem(26514, QStringLiteral("Unmute audio"));
  else
    model.AddItem(26513, QStringLiteral("Mute audio"));
  return model;
}

void TPageTools::Chromium1ContextMenuCommand(int browser,
                                             const TChromium::TContextMenuParams& params,
                                             int commandId) {
  // For any other browser only 26501 is handled, opening that browser's own developer tools
  // window; every other id is ignored.
  if (!Chromium1.IsSameBrowser(browser)) {
    if (commandId == 26501) Chromium1.ShowDevToolsWindow(browser);
    return;
  }
  const QPoint at(params.XCoord, params.YCoord);
  switch (commandId) {
    case 26501:
      // x goes into the upper 16 bits and y into the lower ones: x = 300 (0x12C), y = 40 (0x28)
      // gives 0x012C0028, which ShowDevToolsMsg splits back into 300 and 40.
      PostMessageTo(FWindow, MAINFORM_SHOWDEVTOOLS,
                    (qintptr(params.XCoord & 0xFFFF) << 16) | (params.YCoord & 0xFFFF));
      break;
    case 26502:
      PostMessageTo(FWindow, MAINFORM_HIDEDEVTOOLS);
      break;
    case 26503:
      PostMessageTo(FWindow, MAINFORM_COPYHTML);
      break;
    case 26504:
      // The scripts run at once rather than through a posted message, because they need the
      // clicked point to pick the frame.
      RunScriptInClickedFrame(at, Q(A4PageScript()));
      break;
    case 26505:
      RunScriptInClickedFrame(at, Q(PagePrintScript()));
      break;
    case 26506:
      PostMessageTo(FWindow, MAINFORM_SHOWRESPONSE);
      break;
    case 26507:
      PostMessageTo(FWindow, MAINFORM_COPYFRAMEIDS);
      break;
    case 26508:
      PostMessageTo(FWindow, MAINFORM_COPYFRAMENAMES);
      break;
    case 26509:
      PostMessageTo(FWindow, MAINFORM_SAVEPREFERENCES);
      break;
    case 26510:
      PostMessageTo(FWindow, MAINFORM_COPYALLTEXT);
      break;
    case 26511:
      PostMessageTo(FWindow, MAINFORM_TAKESNAPSHOT);
      break;
    case 26512:
      // The previous list is dropped before the engine's visitor refills it entry by entry.
      FNavigation.clear();
      Chromium1.GetNavigationEntries(false);
      break;
    case 26513:
      Chromium1.SetAudioMuted(true);
      break;
    case 26514:
      Chromium1.SetAudioMuted(false);
      break;
    default:
      break;
  }
}

// --- Developer tools ---

void TPageTools::ShowDevTools(const QPoint& inspectElementAt) {
  Splitter1->setVisible(true);
  DevTools->setVisible(true);
  // The tools open at a quarter of the window's width; after that the splitter bar sets the width.
  DevTools->setFixedWidth(FWindow->width() / 4);
  Chromium1.ShowDevTools(inspectElementAt, DevTools);
}

void TPageTools::ShowDevTools() {
  // NoInspectCoord on both axes asks for the tools without inspecting an element.
  ShowDevTools(QPoint(TChromium::NoInspectCoord, TChromium::NoInspectCoord));
}

void TPageTools::HideDevTools() {
  // The engine's tools close before the area hides; a fixed width of 0 gives all the width back to
  // the page.
  Chromium1.CloseDevTools(DevTools);
  Splitter1->setVisible(false);
  DevTools->setVisible(false);
  DevTools->setFixedWidth(0);
}

void TPageTools::ShowDevToolsMsg(qintptr wParam) {
  // The reverse of the packing in Chromium1ContextMenuCommand: the upper 16 bits give x, the lower
  // ones give y.
  const int x = int((quint32(wParam) >> 16) & 0xFFFF);
  const int y = int(quint32(wParam) & 0xFFFF);
  ShowDevTools(QPoint(x, y));
}

bool TPageTools::DevToolsVisible() const {
  // Also false while no developer tools area is set.
  return DevTools && DevTools->isVisible();
}

void TPageTools::HideDevToolsMsg() {
  HideDevTools();
  // The keyboard goes back to the main browser's page once the tools are gone.
  if (QWebEngineView* v = Chromium1.BrowserView(Chromium1.BrowserId())) v->setFocus();
}

// --- Server headers and history ---

void TPageTools::ShowResponseMsg() {
  QStringList lines;
  // FRequest and FResponse hold the main browser's last headers seen through the protocol channel,
  // so both stay empty until the channel has started.
  lines << QStringLiteral("--------------------------") << QStringLiteral("Request headers : ")
        << QStringLiteral("--------------------------") << FRequest << QString()
        << QStringLiteral("--------------------------") << QStringLiteral("Response headers : ")
        << QStringLiteral("--------------------------") << FResponse;
  if (SimpleTextViewerFrm) SimpleTextViewerFrm->ShowText(lines);
}

// Called once for each history entry; returning true asks for the next one. With total 3, indexes
// 0 and 1 return true and index 2 returns false and posts the show message; with total 0 the first
// call already posts it.
bool TPageTools::Chromium1NavigationVisitorResultAvailable(const QString& entry, bool current,
                                                           int index, int total) {
  Q_UNUSED(current);
  // Empty entries are left out of the list.
  if (!entry.isEmpty()) FNavigation << entry;
  const bool more = index < total - 1;
  if (!more) PostMessageTo(FWindow, MAINFORM_SHOWNAVIGATION);
  return more;
}

void TPageTools::ShowNavigationMsg() {
  if (SimpleTextViewerFrm) SimpleTextViewerFrm->ShowText(FNavigation);
}

// --- Engine settings ---

QString TPageTools::AskSaveFile(const QString& ext, const QString& filter) {
  // The dialog opens in the download folder; without a dialog set the answer is empty, as on
  // Cancel.
  return SaveDialog1 ? SaveDialog1(Q(Download_Dir), ext, filter) : QString();
}

void TPageTools::SavePreferencesMsg() {
  const QString file =
      AskSaveFile(QStringLiteral("txt"), QStringLiteral("Text files (*.txt *.TXT)"));
  // An empty name means the user cancelled, so nothing is saved.
  if (!file.isEmpty()) Chromium1.SavePreferences(file);
}

void TPageTools::Chromium1PrefsAvailable(bool aResultOK) {
  // The result is posted to the window, and PreferencesAvailableMsg reports it from there.
  PostMessageTo(FWindow, MAINFORM_PREFS_AVLBL, 0, aResultOK ? 1 : 0);
}

void TPageTools::PreferencesAvailableMsg(qintptr lParam) {
  Dialogs::ShowMessage(FWindow, lParam ? QStringLiteral("성공") : QStringLiteral("파일 문제있음"));
}
