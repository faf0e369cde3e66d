// The main window's menus and browser tools on the real engine: the settings
// menu, the right-click additions and their commands, the docked and the
// separate developer tools, the history list, the engine settings, memory
// figures and the cookie store.
#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "platform/MainUtil.h"
#include "browser/MainFormMC.h"
#include "tests/common/MainFormUi.h"
#include "browser/PageTools.h"
#include "browser/MainMessages.h"
#include "browser/ToggleSwitch.h"
#include "browser/uSimpleTextViewer.h"
#include "tests/common/MainWindow.h"
#include "tests/common/PageScript.h"
#include "tests/common/Screenshot.h"
#include "tests/engine/EngineTestMain.h"
#include "tests/engine/TestServer.h"

namespace {

// Runs `act` and answers the first modal box or viewer it opens; returns the text
// the user saw ("" when nothing opened within `ms`).
QString Answered(const std::function<void()>& act, int ms = 8000) {
  auto seen = std::make_shared<QString>();
  auto done = std::make_shared<bool>(false);
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [seen, done] {
    if (*done) return;
    QWidget* w = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
      *seen = box->text();
      *done = true;
      box->accept();
    } else if (auto* viewer = qobject_cast<TSimpleTextViewerFrm*>(w);
               viewer && viewer->isVisible()) {
      *seen = viewer->Memo1->toPlainText();
      *done = true;
      viewer->reject();
    }
  });
  timer->start(30);
  act();
  QElapsedTimer t;
  t.start();
  while (!*done && t.elapsed() < ms) QTest::qWait(30);
  delete timer;
  return *seen;
}

const QString kCookiesFlushed = QStringLiteral("The cookies were flushed successfully");

QStringList Captions(const QMenu* m, bool visibleOnly) {
  QStringList out;
  for (QAction* a : m->actions()) {
    if (visibleOnly && !a->isVisible()) continue;
    out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  }
  return out;
}

}  // namespace

class TestTools : public QObject {
  Q_OBJECT

  TTestServer server;
  std::unique_ptr<TMainForm> form;
  QList<int> lastMenu;  // command ids the last right-click menu got
  int lastMenuBrowser = 0;

  QWebEngineView* MainView() const {
    return form->Chromium1->BrowserView(form->Chromium1->BrowserId());
  }
  void Load(const QString& path, const QString& title) {
    form->Chromium1->LoadURL(server.Url(path));
    QTRY_COMPARE_WITH_TIMEOUT(MainView()->title(), title, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Chromium1->IsLoading(), 20000);
  }
  // A real right-click into `view`; returns the menu that opened (nullptr if none).
  QMenu* RightClick(QWebEngineView* view, QPoint at = QPoint(40, 40)) {
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, at);
    QMenu* menu = nullptr;
    QElapsedTimer t;
    t.start();
    while (!(menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) && t.elapsed() < 10000)
      QTest::qWait(30);
    return menu;
  }
  QString PageJs(const QString& code) { return RunPageScript(MainView()->page(), code).toString(); }
  // The element the docked tools' element tree has selected, as its line reads
  // ("" when none is). The tree lives in shadow roots of the bundled frontend: its
  // names belong to the frontend of this engine version.
  QString SelectedInTools() {
    QWebEngineView* tools = form->Chromium1->DevToolsView();
    if (!tools) return {};
    return RunPageScript(
               tools->page(),
               "(function(){function find(r){const h=r.querySelector("
               "'.elements-tree-outline li.selected');if(h)return h;"
               "for(const e of r.querySelectorAll('*'))if(e.shadowRoot){const f=find(e.shadowRoot);"
               "if(f)return f;}return null;}const li=find(document);"
               "return li?li.textContent:'';})()")
        .toString();
  }
  void Choose(QMenu* menu, int commandId) {
    for (QAction* a : menu->actions())
      if (a->property("vxCommand").toInt() == commandId) {
        menu->close();
        a->trigger();
        return;
      }
    QFAIL(qPrintable(QStringLiteral("no entry %1").arg(commandId)));
  }

 private slots:
  void initTestCase() {
    server.Pages["/a"] = "<html><head><title>A</title></head><body><p>page a</p></body></html>";
    server.Pages["/b"] =
        "<html><head><title>B</title></head><body style='height:2000px'>"
        "<p>page b</p></body></html>";
    server.Pages["/cookie"] =
        "<html><head><title>C</title><script>document.cookie="
        "'keepme=yes; max-age=86400; path=/'</script></head><body>cookie</body></html>";
    form = std::make_unique<TMainForm>();
    form->Chromium1->DefaultUrl = server.Url("/a");
    connect(form->Chromium1, &TChromium::OnBeforeContextMenu, this,
            [this](int browser, const TChromium::TContextMenuParams&,
                   const TChromium::TCefMenuModel& m) {
              // Told once the menu is built: the model holds the entries the window added.
              lastMenuBrowser = browser;
              lastMenu = m.CommandIds();
            });
    QVERIFY(ShowMainForm(*form));
    QTRY_COMPARE_WITH_TIMEOUT(MainView()->title(), QStringLiteral("A"), 20000);
  }

  void cleanupTestCase() { form.reset(); }

  // Right after the start, on a page that set no cookie, the store holds every
  // cookie already: the flush says so (and not that it failed), also when asked
  // twice.
  void cookieFlushRightAfterStart() {
    QVERIFY(!form->Chromium1->CookieWritePending());
    for (int i = 0; i < 2; ++i)
      QCOMPARE(Answered([this] { form->PageTools()->mmFlushCookies->trigger(); }), kCookiesFlushed);
  }

  void settingsMenuInBothModes() {
    const QStringList all = {"인쇄",        "-", "기본(100%) 글꼴", "-", "문자 찾기", "-",
                             "사용 메모리", "-", "쿠키 초기화"};
    QCOMPARE(Captions(form->PageTools()->PopupMenu1, false), all);
    form->btnHttpConfigClick();
    QTRY_VERIFY(form->PageTools()->PopupMenu1->isVisible());
    Screenshot("tools_settings_menu");
    form->PageTools()->PopupMenu1->close();
    // Scan mode hides print: the menu starts with the zoom reset.
    UiOf(form).tgsHttpType->setChecked(true);
    QStringList shown = Captions(form->PageTools()->PopupMenu1, true);
    QCOMPARE(shown.first(), QStringLiteral("-"));  // collapsed by the menu when shown
    form->btnHttpConfigClick();
    QTRY_VERIFY(form->PageTools()->PopupMenu1->isVisible());
    QAction* first = nullptr;
    for (QAction* a : form->PageTools()->PopupMenu1->actions())
      if (a->isVisible() && !a->isSeparator() && !form->PageTools()->PopupMenu1->actionGeometry(a).isEmpty()) {
        first = a;
        break;
      }
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("기본(100%) 글꼴"));
    // The collapsed separator takes no room above it.
    QVERIFY(form->PageTools()->PopupMenu1->actionGeometry(first).top() <= 8);
    form->PageTools()->PopupMenu1->close();
    UiOf(form).tgsHttpType->setChecked(false);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Chromium1->IsLoading(), 20000);
    Load("/a", "A");
  }

  void settingsMenuEntries() {
    // Zoom reset.
    form->Chromium1->IncZoomStep();
    form->PageTools()->mmZoomReset->trigger();
    QCOMPARE(form->Chromium1->ZoomPct(), 100.0);
    // Memory figures: four lines, sizes in gb.
    const QString mem = Answered([this] { form->PageTools()->mmMemoryInfo->trigger(); });
    const QStringList lines = mem.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].startsWith("전체 메모리 : ") && lines[0].endsWith(" gb"), qPrintable(mem));
    QVERIFY(lines[1].startsWith("사용 메모리 : "));
    QVERIFY(lines[2].startsWith("가용 메모리 : "));
    QVERIFY(lines[3].startsWith("현재 사용율 : ") && lines[3].endsWith(" %"));
    // The cookie store writes itself and keeps its cookies.
    Load("/cookie", "C");
    const QString flushed = Answered([this] { form->PageTools()->mmFlushCookies->trigger(); });
    QCOMPARE(flushed, QStringLiteral("The cookies were flushed successfully"));
    QFile db(GlobalCEFApp_ProfileStorage() + "/Cookies");
    QVERIFY(db.open(QIODevice::ReadOnly));
    QVERIFY(db.readAll().contains("keepme"));
    Load("/a", "A");
  }

  // Nothing due: pressed again after a flush, or after the engine wrote the store
  // on its own, the flush reports success; only a due write that never comes is a
  // failure.
  void cookieFlushWithNothingDue() {
    QCOMPARE(Answered([this] { form->PageTools()->mmFlushCookies->trigger(); }), kCookiesFlushed);
    server.Pages["/cookie2"] =
        "<html><head><title>C2</title><script>document.cookie="
        "'second=yes; max-age=86400; path=/'</script></head><body>cookie</body></html>";
    QTest::qWait(1500);  // a change well after the last write
    Load("/cookie2", "C2");
    QTRY_VERIFY(form->Chromium1->CookieWritePending());
    // The engine writes what is due by itself (as it does some 30 s after a change).
    QWebEngineProfile* profile = MainView()->page()->profile();
    profile->cookieStore()->deleteCookie(QNetworkCookie("absent", "0"),
                                         QUrl(QStringLiteral("https://absent.invalid/")));
    QTRY_VERIFY_WITH_TIMEOUT(!form->Chromium1->CookieWritePending(), 10000);
    for (int i = 0; i < 2; ++i)
      QCOMPARE(Answered([this] { form->PageTools()->mmFlushCookies->trigger(); }), kCookiesFlushed);
    QFile db(GlobalCEFApp_ProfileStorage() + "/Cookies");
    QVERIFY(db.open(QIODevice::ReadOnly));
    QVERIFY(db.readAll().contains("second"));
    // A session cookie stays in memory only: nothing becomes due.
    server.Pages["/session"] =
        "<html><head><title>S</title><script>document.cookie='briefly=yes; path=/'</script>"
        "</head><body>session</body></html>";
    Load("/session", "S");
    QTest::qWait(300);
    QVERIFY(!form->Chromium1->CookieWritePending());
    Load("/a", "A");
  }

  static QString GlobalCEFApp_ProfileStorage() {
    return MainForm->Chromium1->BrowserView(MainForm->Chromium1->BrowserId())
        ->page()
        ->profile()
        ->persistentStoragePath();
  }

  void rightClickMenuAdditions() {
    QMenu* menu = RightClick(MainView());
    QVERIFY(menu);
    QTRY_VERIFY(!lastMenu.isEmpty());
    Screenshot("tools_context_menu");
    menu->close();
    const QList<int> expected = {0, 26511, 26512, 0,     26510, 26503, 26507, 26508,
                                 0, 26509, 0,     26504, 26505, 26506, 26501, 26513};
    QCOMPARE(lastMenu, expected);
    // Muted, the last entry offers to unmute; docked tools are offered to be hidden.
    form->Chromium1->SetAudioMuted(true);
    form->PageTools()->ShowDevTools();
    menu = RightClick(MainView());
    QTRY_COMPARE(lastMenu.mid(lastMenu.size() - 2), (QList<int>{26502, 26514}));
    Choose(menu, 26514);
    QVERIFY(!form->Chromium1->AudioMuted());
    menu = RightClick(MainView());
    QTRY_COMPARE(lastMenu.last(), 26513);
    Choose(menu, 26513);
    QVERIFY(form->Chromium1->AudioMuted());
    form->Chromium1->SetAudioMuted(false);
    form->PageTools()->HideDevTools();
  }

  void dockedDeveloperTools() {
    form->showNormal();
    form->resize(1200, 700);
    QTRY_COMPARE(form->width(), 1200);
    PostMessageTo(form.get(), MAINFORM_SHOWDEVTOOLS, 0);  // as F12: inspect at (0, 0)
    QTRY_VERIFY(UiOf(form).DevTools->isVisible());
    QVERIFY(UiOf(form).Splitter1->isVisible());
    QCOMPARE(UiOf(form).Splitter1->width(), 5);
    QCOMPARE(UiOf(form).DevTools->width(), 300);
    QVERIFY(form->Chromium1->DevToolsView());
    QTRY_VERIFY_WITH_TIMEOUT(form->Chromium1->DevToolsView()->url().scheme() == "devtools", 10000);
    QTest::qWait(1500);
    Screenshot("tools_devtools_docked");
    // Dragging the bar gives the tools more room.
    QTest::mousePress(UiOf(form).Splitter1, Qt::LeftButton, {}, QPoint(2, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 50),
                     UiOf(form).Splitter1->mapToGlobal(QPointF(-98, 50)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(UiOf(form).Splitter1, &move);
    QTest::mouseRelease(UiOf(form).Splitter1, Qt::LeftButton, {}, QPoint(-98, 50));
    QTRY_COMPARE(UiOf(form).DevTools->width(), 400);
    // A right-click in the tools offers only their own tools, in a separate window.
    QMenu* menu = RightClick(form->Chromium1->DevToolsView(), QPoint(100, 100));
    QVERIFY(menu);
    QTRY_COMPARE(lastMenu, QList<int>{26501});
    QVERIFY(lastMenuBrowser < 0);
    Choose(menu, 26501);
    QWidget* win = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                               for (QWidget* w : QApplication::topLevelWidgets())
                                 if (w->isVisible() && w->windowTitle() == "DevTools") win = w;
                               return win != nullptr;
                             }()),
                             10000);
    QTest::qWait(1000);
    Screenshot("tools_devtools_window");
    win->close();
    PostMessageTo(form.get(), MAINFORM_HIDEDEVTOOLS);
    QTRY_VERIFY(!UiOf(form).DevTools->isVisible());
    QCOMPARE(UiOf(form).DevTools->width(), 0);
    QVERIFY(!UiOf(form).Splitter1->isVisible());
    QVERIFY(!form->Chromium1->DevToolsShown());
    form->showMaximized();
  }

  // F12 and "Show DevTools" at a point choose the element in the tools without a
  // single event reaching the page, and the user's next right-click is a right-click.
  void inspectingLeavesThePageAlone() {
    server.Pages["/events"] =
        "<html><head><title>E</title></head><body style='margin:0'>"
        "<div id='vx-corner' style='position:absolute;left:0;top:0;width:80px;height:80px'>"
        "</div><div id='vx-spot' style='position:absolute;left:300px;top:200px;width:100px;"
        "height:100px'></div><script>window.seen=[];for(const t of ['mousedown','mouseup',"
        "'pointerdown','pointerup','click','auxclick','contextmenu'])addEventListener(t,"
        "e=>seen.push(t+'@'+e.clientX+','+e.clientY),true);</script></body></html>";
    Load("/events", "E");
    QTRY_VERIFY_WITH_TIMEOUT(form->Chromium1->ProtocolChannelReady(), 20000);
    const auto seen = [this] { return PageJs("JSON.stringify(window.seen)"); };

    // F12 as the user presses it, with the page focused: the element at (0, 0).
    form->activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    MainView()->setFocus();
    QCOMPARE(QProcess::execute("xdotool", {"key", "F12"}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(UiOf(form).DevTools->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(SelectedInTools().contains("vx-corner"), 20000);
    Screenshot("tools_inspect_f12");
    QCOMPARE(seen(), QString("[]"));
    PostMessageTo(form.get(), MAINFORM_HIDEDEVTOOLS);
    QTRY_VERIFY(!UiOf(form).DevTools->isVisible());

    // "Show DevTools" from the right-click menu: the element under the click. The
    // user's own right-click reaches the page; what the program does after it does not.
    QMenu* menu = RightClick(MainView(), QPoint(340, 240));
    QVERIFY(menu);
    QTRY_VERIFY(seen().contains("contextmenu@340,240"));
    PageJs("window.seen=[]");
    Choose(menu, 26501);
    QTRY_VERIFY_WITH_TIMEOUT(UiOf(form).DevTools->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(SelectedInTools().contains("vx-spot"), 20000);
    Screenshot("tools_inspect_point");
    QCOMPARE(seen(), QString("[]"));

    // At once, the user's right-click is an ordinary one with the window's menu.
    lastMenu.clear();
    menu = RightClick(MainView(), QPoint(40, 40));
    QVERIFY(menu);
    QTRY_VERIFY(!lastMenu.isEmpty());
    QCOMPARE(lastMenu.mid(lastMenu.size() - 2, 1), QList<int>{26502});
    QVERIFY(seen().contains("contextmenu@40,40"));
    menu->close();
    PostMessageTo(form.get(), MAINFORM_HIDEDEVTOOLS);
    QTRY_VERIFY(!UiOf(form).DevTools->isVisible());
  }

  void historyAndHeadersInTheViewer() {
    Load("/a", "A");
    Load("/b", "B");
    QMenu* menu = RightClick(MainView());
    QString text;
    text = Answered([&] { Choose(menu, 26512); });
    const QStringList hist = text.split('\n');
    QVERIFY2(hist.size() >= 2, qPrintable(text));
    QCOMPARE(hist.mid(hist.size() - 2), (QStringList{server.Url("/a"), server.Url("/b")}));
    // The header lists, framed as the viewer shows them.
    form->PageTools()->FRequest = QStringList{"Accept=text/html"};
    form->PageTools()->FResponse = QStringList{"Set-Cookie=a=1", "Set-Cookie=b=2"};
    text = Answered([&] { PostMessageTo(form.get(), MAINFORM_SHOWRESPONSE); });
    QCOMPARE(text.split('\n'), (QStringList{"--------------------------",
                                            "Request headers : ", "--------------------------",
                                            "Accept=text/html", "", "--------------------------",
                                            "Response headers : ", "--------------------------",
                                            "Set-Cookie=a=1", "Set-Cookie=b=2"}));
  }

  void pageReadingCommands() {
    // A page with a frame of another origin, named "side", in its left half.
    server.Pages["/framed"] =
        "<html><head><title>F</title></head><body style='margin:0'><p>main text</p>"
        "<iframe name='side' src='" +
        server.UrlOn("localhost", "/side").toUtf8() +
        "' style='position:absolute;left:0;top:100px;width:400px;height:200px;border:0'>"
        "</iframe><iframe src='/side' style='position:absolute;left:500px;top:100px'></iframe>"
        "</body></html>";
    server.Pages["/side"] = "<html><body style='margin:0;height:200px'>side text</body></html>";
    Load("/framed", "F");
    QTRY_VERIFY_WITH_TIMEOUT(form->Chromium1->ProtocolChannelReady(), 20000);
    Load("/a", "A");  // the channel sees this page's traffic
    Load("/framed", "F");
    QTest::qWait(500);
    // The main frame's last request and response: the frames' traffic left out.
    QVERIFY2(!form->PageTools()->FRequest.isEmpty() && !form->PageTools()->FResponse.isEmpty(), "no headers recorded");
    QVERIFY(form->PageTools()->FResponse.contains("content-type=text/html; charset=utf-8") ||
            form->PageTools()->FResponse.contains("Content-Type=text/html; charset=utf-8"));

    QClipboard* clip = QApplication::clipboard();
    auto clipAfter = [&](int msg, const QString& frameName = QString()) {
      clip->setText(QStringLiteral("unchanged"));
      form->PageTools()->AskFrameName = [frameName] { return frameName; };
      PostMessageTo(form.get(), msg);
      QTest::qWait(1500);
      return clip->text();
    };
    QVERIFY(clipAfter(MAINFORM_COPYHTML).contains("<p>main text</p>"));
    QCOMPARE(clipAfter(MAINFORM_COPYALLTEXT, "side").trimmed(), QStringLiteral("side text"));
    QVERIFY(clipAfter(MAINFORM_COPYALLTEXT).startsWith("main text"));
    QCOMPARE(clipAfter(MAINFORM_COPYALLTEXT, "no such frame"), QStringLiteral("unchanged"));
    QCOMPARE(clipAfter(MAINFORM_COPYFRAMENAMES), QStringLiteral("\r\nside\r\n\r\n"));
    const QStringList ids = clipAfter(MAINFORM_COPYFRAMEIDS).split("\r\n");
    QCOMPARE(ids.size(), 4);  // three frames, each line ended by CR LF
    QVERIFY(ids.last().isEmpty());
    for (int i = 0; i < 3; ++i)
      QVERIFY2(QRegularExpression("^[0-9A-F]{32}$").match(ids[i]).hasMatch(), qPrintable(ids[i]));

    // "Modify HTML document" right-clicked in the named frame: that frame gets the
    // A4 style, the main frame does not.
    QMenu* menu = RightClick(MainView(), QPoint(100, 200));
    QVERIFY(menu);
    QTRY_VERIFY(!lastMenu.isEmpty());
    Choose(menu, 26504);
    QTest::qWait(1500);
    QVERIFY(clipAfter(MAINFORM_COPYHTML).contains("210mm") == false);
    form->Chromium1->RetrieveHTML("side");
    QTRY_VERIFY_WITH_TIMEOUT(clip->text().contains("210mm"), 5000);

    // The snapshot: a bitmap of the page, written where the user said.
    QTemporaryDir dir;
    const QString bmp = dir.filePath("page.bmp");
    QString askedExt;
    form->PageTools()->SaveDialog1 = [&](const QString&, const QString& ext, const QString&) {
      askedExt = ext;
      return bmp;
    };
    PostMessageTo(form.get(), MAINFORM_TAKESNAPSHOT);
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(bmp).size() > 0 && shot.load(bmp, "BMP"), 10000);
    QCOMPARE(askedExt, QStringLiteral("bmp"));
    QCOMPARE(shot.size(), MainView()->size());
    QVERIFY(UiOf(form).PanelStatusM->text().endsWith(" 완료"));
    Screenshot("tools_snapshot");
  }

  void savePreferences_data() {
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("box");
    QTest::newRow("a file in a writable folder") << true << "성공";
    QTest::newRow("a folder that does not exist") << false << "파일 문제있음";
  }
  void savePreferences() {
    QFETCH(bool, writable);
    QFETCH(QString, box);
    QTemporaryDir dir;
    const QString file = dir.filePath(writable ? "prefs.txt" : "missing/prefs.txt");
    QString askedDir, askedExt;
    form->PageTools()->SaveDialog1 = [&](const QString& d, const QString& ext, const QString&) {
      askedDir = d;
      askedExt = ext;
      return file;
    };
    QCOMPARE(Answered([&] { PostMessageTo(form.get(), MAINFORM_SAVEPREFERENCES); }), box);
    QCOMPARE(askedExt, QStringLiteral("txt"));
    QCOMPARE(askedDir, QString::fromStdString(Download_Dir));
    QCOMPARE(QFile::exists(file), writable);
    QVERIFY(!QFile::exists(file + ".part"));
    if (writable) {
      QFile f(file);
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QByteArray text = f.readAll();
      QVERIFY(text.contains("PdfViewerEnabled=true"));
      QVERIFY(text.contains("[fonts]"));
      QVERIFY(text.contains("IPHandlingPolicy=disable_non_proxied_udp"));
    }
    // Cancelled: nothing asked of the engine, no box.
    form->PageTools()->SaveDialog1 = [](const QString&, const QString&, const QString&) { return QString(); };
    QCOMPARE(Answered([&] { PostMessageTo(form.get(), MAINFORM_SAVEPREFERENCES); }, 1500),
             QString());
  }
};

VX_ENGINE_TEST_MAIN(TestTools)
#include "tools_window_test.moc"
