// The navigation bar, the two browsing modes and the page status of the main
// window, driven with keys and clicks on the real engine: pages on a loopback
// server, the scan pages on the local cloud's HTTPS server, whose certificate
// authority is trusted in the engine's store of a home folder made here.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdlib>
#include <memory>

#include "browser/CloudTool.h"
#include "browser/MainFormMC.h"
#include "browser/PageTools.h"
#include "browser/ToggleSwitch.h"
#include "cloudwin/DataOpenKX5.h"
#include "cloudwin/DataOpenPDF.h"
#include "engine/GlobalCEFApp.h"
#include "platform/MainUtil.h"
#include "tests/common/CloseMainForm.h"
#include "tests/common/MainFormUi.h"
#include "tests/common/MainWindow.h"
#include "tests/common/Screenshot.h"
#include "tests/common/PageScript.h"
#include "tests/engine/TestServer.h"

namespace {

QString Home;  // the test's own home folder (set in main)

QString Cap(const QString& title) {
  return QStringLiteral("KX5Browser (스캔 전용 웹브라우저) - ") + title +
         QStringLiteral(" <Ver. 20.06>");
}

QByteArray Page(const char* title, const char* body = "") {
  return QByteArray("<html><head><title>") + title + "</title></head><body>" + body +
         "</body></html>";
}

}  // namespace

class TestNavWindow : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  TMainForm* form = nullptr;
  QComboBox* box = nullptr;

  QString Url(const QString& path) const { return server.Url(path); }
  QString Typed(const QString& path) const {  // the same address typed without a scheme
    return Url(path).mid(7);
  }
  QWebEngineView* View() const {
    return form->Chromium1->BrowserView(form->Chromium1->BrowserId());
  }

  QStringList Items() const {
    QStringList l;
    for (int i = 0; i < box->count(); ++i) l << box->itemText(i);
    return l;
  }
  void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
  void Key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(box, k, m); }
  // Selects the box's text as a person would (Ctrl+A) and types over it.
  void TypeOver(const QString& text) {
    Key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
  }
  void ClearBox() {
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Backspace);
    QCOMPARE(box->currentText(), QString());
  }
  bool WaitIdle() {
    return QTest::qWaitFor([&] { return !form->Chromium1->IsLoading(); }, 20000);
  }
  QString PageText() { return ::PageText(View()->page()); }
  QVariant Js(const QString& script) { return RunPageScript(View()->page(), script); }

 private slots:
  void initTestCase() {
    server.Pages["/start"] = Page("Start");
    server.Pages["/first"] = Page("First");
    server.Pages["/second"] = Page("Second");
    server.Pages["/third"] = Page("Third");
    server.Pages["/a"] = Page("A", "<a href='/b' style='font-size:80px'>to b</a>");
    server.Pages["/A"] = Page("A2");
    server.Pages["/b"] = Page("B");
    server.Pages["/kx5.html?x=1"] = Page("KX5");
    server.Pages["/fs"] =
        Page("FS",
             "<button style='width:600px;height:300px' "
             "onclick='document.documentElement.requestFullscreen()'>full</button>");
    qputenv("VORNEX7_START_URL", Url("/start").toUtf8());
    qputenv("VORNEX7_HOST_LIST",
            (Url("/first") + "," + Url("/second") + "," + Url("/third")).toUtf8());
    QVERIFY2(!qEnvironmentVariable("VORNEX7_SCAN_HOST").isEmpty(), "needs the local cloud");

    form = new TMainForm();
    box = UiOf(form).cbHttpURL;
    QVERIFY(ShowMainForm(*form));
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("Start"), 20000);
    QVERIFY(WaitIdle());
  }

  void startPageAndList() {
    QCOMPARE(Items(), QStringList({Url("/first"), Url("/second"), Url("/third"), Url("/start")}));
    QCOMPARE(box->currentText(), Url("/start"));
    QCOMPARE(UiOf(form).StatusBarPanels[0]->text(), QString());
    QTRY_COMPARE(UiOf(form).PanelStatusM->text(), QStringLiteral("로딩완료"));
    QVERIFY(UiOf(form).pnHttpGeneral->isVisible());
    QVERIFY(!UiOf(form).pnHttp7KX3->isVisible());
    QVERIFY(!UiOf(form).btnHttpBack->isEnabled());
    QVERIFY(UiOf(form).btnHttpReload->isEnabled());
  }

  void typeEnterGoBackForwardReload() {
    TypeOver(Typed("/a"));
    QCOMPARE(form->windowTitle(), Cap("Start"));  // nothing in the list starts with it
    Key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("A"), 20000);
    QVERIFY(WaitIdle());
    QCOMPARE(box->currentText(), Url("/a"));
    QCOMPARE(Items().last(), Url("/a"));
    QTRY_COMPARE(UiOf(form).PanelStatusM->text(), QStringLiteral("로딩완료"));
    QVERIFY(UiOf(form).btnHttpBack->isEnabled());
    QVERIFY(!UiOf(form).btnHttpForward->isEnabled());

    // The link under the mouse shows in the status line.
    QWidget* page = View()->focusProxy();
    QTest::mouseMove(page, QPoint(40, 40));
    QTRY_COMPARE_WITH_TIMEOUT(UiOf(form).PanelStatusM->text(), Url("/b"), 10000);
    QTest::mouseMove(page, QPoint(500, 400));
    QTRY_COMPARE_WITH_TIMEOUT(UiOf(form).PanelStatusM->text(), QString(), 10000);

    TypeOver(Typed("/b"));
    Click(UiOf(form).btnHttpGo);
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("B"), 20000);
    QVERIFY(WaitIdle());
    QCOMPARE(Items().mid(4), QStringList({Url("/a"), Url("/b")}));

    Click(UiOf(form).btnHttpBack);
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("A"), 20000);
    QVERIFY(WaitIdle());
    QCOMPARE(box->currentText(), Url("/a"));
    QTRY_VERIFY(UiOf(form).btnHttpForward->isEnabled());

    Click(UiOf(form).btnHttpForward);
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("B"), 20000);
    QVERIFY(WaitIdle());
    QCOMPARE(box->currentText(), Url("/b"));

    const int requests = server.Requests;
    Click(UiOf(form).btnHttpReload);
    QTRY_VERIFY_WITH_TIMEOUT(server.Requests > requests, 20000);
    QVERIFY(WaitIdle());
    QTRY_COMPARE(UiOf(form).PanelStatusM->text(), QStringLiteral("로딩완료"));
    QCOMPARE(Items().size(), 6);  // nothing listed twice
  }

  void zoomSteps() {
    const QStringList up = {"110", "125", "150", "175", "200", "250", "300", "400", "500", "500"};
    for (const QString& pct : up) {
      Click(UiOf(form).btnHttpFontZoomIn);
      QCOMPARE(UiOf(form).PanelStatusM->text(), QStringLiteral("폰트크기 : ") + pct + "%");
      QCOMPARE(View()->page()->zoomFactor(), pct.toDouble() / 100);
    }
    const QStringList down = {"400", "300", "250", "200", "175", "150", "125", "110",
                              "100", "90",  "75",  "67",  "50",  "33",  "25",  "25"};
    for (const QString& pct : down) {
      Click(UiOf(form).btnHttpFontZoomOut);
      QCOMPARE(UiOf(form).PanelStatusM->text(), QStringLiteral("폰트크기 : ") + pct + "%");
    }
    for (int i = 0; i < 8; ++i) Click(UiOf(form).btnHttpFontZoomIn);
    QCOMPARE(UiOf(form).PanelStatusM->text(), QStringLiteral("폰트크기 : 125%"));
    QTRY_COMPARE(Js("window.devicePixelRatio").toDouble(), 1.25);

    // The step stays with the browser when another site loads.
    server.Pages["/other"] = Page("Other");
    TypeOver(QStringLiteral("localhost:%1/other").arg(server.serverPort()));
    Key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("Other"), 20000);
    QVERIFY(WaitIdle());
    QCOMPARE(Js("window.devicePixelRatio").toDouble(), 1.25);
    Click(UiOf(form).btnHttpFontZoomOut);
    Click(UiOf(form).btnHttpFontZoomOut);
    QCOMPARE(UiOf(form).PanelStatusM->text(), QStringLiteral("폰트크기 : 100%"));
    QTRY_COMPARE(Js("window.devicePixelRatio").toDouble(), 1.0);
  }

  void spaceKey() {
    // In a box with text, space navigates and types nothing.
    TypeOver(Typed("/a"));
    Key(Qt::Key_Space);
    QCOMPARE(box->currentText(), Typed("/a"));
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("A"), 20000);
    QVERIFY(WaitIdle());
    QCOMPARE(box->currentText(), Url("/a"));

    // In an empty box, space is typed (and Enter does nothing).
    ClearBox();
    Key(Qt::Key_Return);
    Key(Qt::Key_Space);
    QCOMPARE(box->currentText(), QStringLiteral(" "));
    QTest::qWait(300);
    QCOMPARE(form->windowTitle(), Cap("A"));
    Key(Qt::Key_Backspace);
    QCOMPARE(box->currentText(), QString());
  }

  void letterCompletesAndNavigates() {
    ClearBox();
    const int requests = server.Requests;
    Key(Qt::Key_H, Qt::ShiftModifier);  // "H": the first item starting with h, in any case
    QCOMPARE(box->currentText(), Url("/first"));
    QCOMPARE(box->lineEdit()->selectedText(), Url("/first").mid(1));
    // Typing on along the same item completes again but does not navigate again;
    // Backspace removes the completed part and navigates nowhere.
    QTest::keyClicks(box, "tt");
    QCOMPARE(box->currentText(), Url("/first"));
    QCOMPARE(box->lineEdit()->selectedText(), Url("/first").mid(3));
    Key(Qt::Key_Backspace);
    QCOMPARE(box->currentText(), QStringLiteral("htt"));

    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("First"), 20000);
    QVERIFY(WaitIdle());
    QTest::qWait(300);
    QCOMPARE(server.Requests, requests + 1);
    QCOMPARE(box->currentText(), Url("/first"));  // the address as reported
  }

  void chooseFromTheList() {
    const int count = box->count();
    // An arrow key moves to the next item and navigates at once.
    Key(Qt::Key_Down);
    QCOMPARE(box->currentText(), Url("/second"));
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("Second"), 20000);
    QVERIFY(WaitIdle());

    // Choosing an item of the drop-down list with the mouse.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    QTest::qWait(600);
    const QRect item = list->visualRect(box->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("Third"), 20000);
    QVERIFY(WaitIdle());
    QCOMPARE(box->currentText(), Url("/third"));
    QCOMPARE(box->count(), count);
  }

  void sameAddressOtherCaseAndRefusedAddresses() {
    const QStringList before = Items();
    TypeOver(Typed("/A"));
    Key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("A2"), 20000);
    QVERIFY(WaitIdle());
    QCOMPARE(Items(), before);  // ".../A" is ".../a" in another case
    QCOMPARE(box->currentText(), Url("/A"));

    TypeOver(Typed("/kx5.html?x=1"));
    Key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("KX5"), 20000);
    QVERIFY(WaitIdle());
    QCOMPARE(Items(), before);
    QCOMPARE(box->currentText(), Typed("/kx5.html?x=1"));

    const QString json = QStringLiteral("data:application/json,%7B%22a%22:1%7D");
    TypeOver(json);
    Key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(form->Chromium1->DocumentURL().startsWith("data:application/json"),
                             20000);
    QVERIFY(WaitIdle());
    QTest::qWait(300);
    QCOMPARE(Items(), before);
    QCOMPARE(box->currentText(), json);
  }

  void errorPages() {
    int items = box->count();
    // A host that does not exist: the engine's text and negative code.
    TypeOver("nohost.invalid");
    Key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(box->currentText().startsWith("data:text/html;charset=utf-8;base64,"),
                             30000);
    QVERIFY(WaitIdle());
    const QString text = PageText();
    QVERIFY2(text.startsWith("Failed to load URL http://nohost.invalid/ with error "
                             "ERR_NAME_NOT_RESOLVED (-105)."),
             qPrintable(text));
    // The error page is an address like any other.
    QVERIFY(Items().mid(items).contains("http://nohost.invalid/"));
    QVERIFY(Items().last().startsWith("data:text/html;charset=utf-8;base64,"));

    // The address shows as text: an entity in it is not decoded into markup.
    quint16 closedPort;
    {
      QTcpServer probe;
      QVERIFY(probe.listen(QHostAddress::LocalHost));
      closedPort = probe.serverPort();
    }
    const QString refused = QStringLiteral("127.0.0.1:%1/?x=&lt;b&gt;").arg(closedPort);
    TypeOver(refused);
    Key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(PageText().startsWith("Failed to load URL http://" + refused), 30000);
    QCOMPARE(PageText(),
             "Failed to load URL http://" + refused + " with error ERR_CONNECTION_REFUSED (-102).");

    // An aborted load shows nothing: a load that never answers, replaced by another.
    items = box->count();
    const int hangBefore = server.Requests;
    TypeOver(Typed("/hang"));
    Key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(server.Requests > hangBefore, 20000);
    QTRY_VERIFY(form->Chromium1->IsLoading());
    QVERIFY(UiOf(form).PanelStatusM->text().startsWith(QStringLiteral("로딩중...")));
    QVERIFY(!UiOf(form).btnHttpReload->isEnabled());
    TypeOver(Typed("/b"));
    Key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("B"), 20000);
    QVERIFY(WaitIdle());
    QTest::qWait(500);
    QCOMPARE(form->windowTitle(), Cap("B"));
    QVERIFY(!PageText().contains("Failed to load"));
    for (const QString& item : Items().mid(items))
      QVERIFY2(!item.startsWith("data:"), qPrintable(item));
  }

  void scanModeAndBack() {
    // Switch while a load is under way and the box is empty: the load is stopped
    // and shows no error page.
    TypeOver(Typed("/hang"));
    Key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(form->Chromium1->IsLoading(), 20000);
    ClearBox();
    const QStringList items = Items();
    form->Cloud().KX5Window()->show();

    Click(UiOf(form).tgsHttpType);
    QVERIFY(UiOf(form).tgsHttpType->isChecked());
    const QString docs = Home + "/Documents";
    const QString home = "https://" + qEnvironmentVariable("VORNEX7_SCAN_HOST") +
                         "/7kx3-scan-kestrelmoor-browser/idx_kestrelmoor_scan_browser_kx5.html?" +
                         docs;
    QCOMPARE(QString::fromStdString(addHome7KX3), home);
    QCOMPARE(QString::fromStdString(DownloadChrome), docs);
    // The page itself (over HTTPS, certificate checked) sees the folder after "?".
    QTRY_COMPARE_WITH_TIMEOUT(Js("location.search").toString(), "?" + docs, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(Js("document.readyState").toString(), QStringLiteral("complete"),
                              20000);
    QVERIFY(WaitIdle());
    QCOMPARE(form->Chromium1->DocumentURL(), home);
    const QString pageText = PageText();
    QVERIFY2(!pageText.contains("Failed to load") && !pageText.contains("Not Found"),
             qPrintable(pageText));
    QVERIFY(UiOf(form).pnHttp7KX3->isVisible());
    QVERIFY(!UiOf(form).pnHttpGeneral->isVisible());
    QVERIFY(UiOf(form).btnHttpConfig->isVisible());
    QVERIFY(UiOf(form).btnMainExit->isVisible());
    QCOMPARE(UiOf(form).StatusBarPanels[0]->text(),
             QStringLiteral("다운로드: ") + QString::fromStdString(Download_Dir));
    QVERIFY(!UiOf(form).btn7KX3FilePDF->isEnabled());
    QVERIFY(!UiOf(form).btn7KX3FileMemo->isEnabled());
    QVERIFY(UiOf(form).btn7KX3FileKX5->isEnabled());
    QVERIFY(form->Cloud().KX5Window()->isVisible());  // switching to scan mode leaves it
    QCOMPARE(Items(), items);              // the scan page is not listed
    QCOMPARE(box->currentText(), QString());

    // The settings menu under its button, without "인쇄".
    Click(UiOf(form).btnHttpConfig);
    QTRY_VERIFY(form->PageTools()->PopupMenu1->isVisible());
    const QPoint corner =
        UiOf(form).btnHttpConfig->mapToGlobal(QPoint(0, UiOf(form).btnHttpConfig->height()));
    QCOMPARE(form->PageTools()->PopupMenu1->pos().y(), corner.y());
    QVERIFY(form->PageTools()->PopupMenu1->pos().x() <= corner.x());
    for (QAction* a : form->PageTools()->PopupMenu1->actions())
      QVERIFY(!(a->isVisible() && a->text() == QStringLiteral("인쇄")));
    QTest::keyClick(form->PageTools()->PopupMenu1, Qt::Key_Escape);
    QTRY_VERIFY(!form->PageTools()->PopupMenu1->isVisible());

    // Home closes the cloud windows and loads the scan home page again.
    const int requests = server.Requests;
    Js("window.vxMark = 1");  // gone once the page has loaded anew
    Click(UiOf(form).btn7KX3Home);
    QVERIFY(!form->Cloud().KX5Window()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(Js("typeof window.vxMark").toString(), QStringLiteral("undefined"),
                              20000);
    QVERIFY(WaitIdle());
    QCOMPARE(form->Chromium1->DocumentURL(), home);
    QCOMPARE(server.Requests, requests);
    Screenshot("nav_scan_mode.png", {form, 500});

    // Back to ordinary mode with an empty box: the start page, the documents
    // folder in the first panel, cloud windows closed, "인쇄" back.
    form->Cloud().PDFWindow()->show();
    Click(UiOf(form).tgsHttpType);
    QVERIFY(!UiOf(form).tgsHttpType->isChecked());
    QCOMPARE(box->currentText(), Url("/start"));
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("Start"), 20000);
    QVERIFY(WaitIdle());
    QVERIFY(UiOf(form).pnHttpGeneral->isVisible());
    QVERIFY(!UiOf(form).pnHttp7KX3->isVisible());
    QVERIFY(!form->Cloud().PDFWindow()->isVisible());
    QCOMPARE(UiOf(form).StatusBarPanels[0]->text(), QStringLiteral("다운로드: ") + docs);
    QVERIFY(!PageText().contains("Failed to load"));
    Click(UiOf(form).btnHttpConfig);
    QTRY_VERIFY(form->PageTools()->PopupMenu1->isVisible());
    QVERIFY(form->Capture().mmPrint->isVisible());
    Screenshot("nav_ordinary_mode.png", {form, 500});
    form->PageTools()->PopupMenu1->grab().save(
        QDir(qEnvironmentVariable("VX_SCREENSHOT_DIR", QDir::currentPath()))
            .filePath("nav_settings_menu.png"));
    QTest::keyClick(form->PageTools()->PopupMenu1, Qt::Key_Escape);
    QTRY_VERIFY(!form->PageTools()->PopupMenu1->isVisible());
  }

  void fullScreen() {
    TypeOver(Typed("/fs"));
    Key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), Cap("FS"), 20000);
    QVERIFY(WaitIdle());
    QVERIFY(form->isMaximized());
    QTest::mouseClick(View()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_VERIFY_WITH_TIMEOUT(form->windowFlags() & Qt::FramelessWindowHint, 10000);
    QTRY_VERIFY(form->isMaximized());
    QVERIFY(UiOf(form).pnNavControl->isVisible());
    QVERIFY(UiOf(form).pnMainDown->isVisible());

    Js("document.exitFullscreen()");
    QTRY_VERIFY_WITH_TIMEOUT(!(form->windowFlags() & Qt::FramelessWindowHint), 10000);
    QTRY_VERIFY(!form->isMaximized());
    QVERIFY(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
    QVERIFY(form->windowFlags() & Qt::WindowSystemMenuHint);
    QTRY_VERIFY(form->isVisible());
  }

  void statusTextsStopWhileClosing() {
    form->FClosing = true;  // as from the first close request
    const QString before = UiOf(form).PanelStatusM->text();
    Click(UiOf(form).btnHttpFontZoomIn);
    QCOMPARE(UiOf(form).PanelStatusM->text(), before);
    form->Nav().Chromium1LoadingStateChange(form->Chromium1->BrowserId(), true, false, false);
    QCOMPARE(UiOf(form).PanelStatusM->text(), before);
    form->Nav().Chromium1LoadingProgressChange(form->Chromium1->BrowserId(), 0.456);
    QCOMPARE(UiOf(form).PanelStatusM->text(), QStringLiteral("로딩중... 46%"));
    form->FClosing = false;
  }

  void cleanupTestCase() {
    if (form) QVERIFY(CloseMainForm(form));
  }
};

// The engine's certificate store lives in $HOME: give the test a home of its
// own with the local certificate authority added the way a deployment adds it.
int main(int argc, char** argv) {
  // The engine's sub-processes (this executable again) inherit the environment.
  bool isSub = false;
  for (int i = 1; i < argc; ++i) isSub |= QByteArray(argv[i]).startsWith("--type=");
  std::unique_ptr<QTemporaryDir> home;
  if (!isSub) {
    home = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vx-nav-home-XXXXXX");
    Home = home->path();
    qputenv("HOME", Home.toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    QDir(Home).mkpath("Documents");
  }
  const QString ca = qEnvironmentVariable("VX_LOCALCLOUD_CA");
  if (!isSub && !ca.isEmpty()) {
    const QString caDir = QFileInfo(ca).absolutePath();
    const QString cmd =
        QStringLiteral("VX_CA_DIR='%1' VX_CLOUD_DIR='%2' bash '%3/deploy/trust-ca.sh'")
            .arg(caDir, QFileInfo(caDir).absolutePath(), VX_SOURCE_DIR);
    if (std::system(cmd.toLocal8Bit().constData()) != 0) {
      fprintf(stderr, "trust-ca.sh failed\n");
      return 1;
    }
  }

  CreateGlobalCEFApp();
  GlobalCEFApp->LogFile.clear();
  GlobalCEFApp->Cache = Home.isEmpty() ? QString("cache") : Home + "/cache";
  int rc = 0;
  if (GlobalCEFApp->StartMainProcess(argc, argv)) {
    TestNavWindow t;
    // The tests run inside the application's event loop, as the program does.
    QTimer::singleShot(0, [&] {
      rc = QTest::qExec(&t, argc, argv);
      QCoreApplication::exit(rc);
    });
    QCoreApplication::exec();
  } else {
    rc = GlobalCEFApp->ExitCode();
  }
  DestroyGlobalCEFApp();
  return rc;
}

#include "nav_window_test.moc"
