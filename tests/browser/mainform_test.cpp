// The main window on the real engine: start-up with the creation retry, layout
// (the top bar at narrow widths too), the close protocol, the small operations,
// the delayed refresh, Ctrl+F and the page scripts before the protocol channel.
#include <QAccessible>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <thread>

#include "browser/CloudTool.h"
#include "platform/MainUtil.h"
#include "browser/MainFormMC.h"
#include "browser/PageTools.h"
#include "browser/MainMessages.h"
#include "browser/ScanTools.h"
#include "browser/ToggleSwitch.h"
#include "browser/uFindFrm.h"
#include "browser/uSimpleTextViewer.h"
#include "cloudwin/DataOpenKX5.h"
#include "cloudwin/DataOpenMemo.h"
#include "cloudwin/DataOpenPDF.h"
#include "platform/MainUtil.h"
#include "tests/common/MainFormUi.h"
#include "tests/common/MainWindow.h"
#include "tests/common/Screenshot.h"
#include "tests/engine/EngineTestMain.h"
#include "tests/engine/TestServer.h"

// The native window each window had when it was shown for the first time.
class TFirstShownWindows : public QObject {
 public:
  // Installs the filter on the application object, so the Show event of every widget passes
  // through it, windows created after construction included; the destructor removes it, so
  // recording lasts only while the local instance in a test lives.
  TFirstShownWindows() { qApp->installEventFilter(this); }
  ~TFirstShownWindows() override { qApp->removeEventFilter(this); }
  // Gives 0 for a widget never shown as a window, so a QVERIFY on the result fails for a window
  // that was never shown.
  WId Of(QWidget* w) const { return FIds.value(w, 0); }

 protected:
  // Only the first Show of each window is stored, so a later comparison with winId() tells whether
  // the native window was replaced after the user first saw it; returning false lets every event
  // reach its widget unchanged.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (w->isWindow() && !FIds.contains(w)) FIds.insert(w, w->winId());
    }
    return false;
  }

 private:
  // Keyed by the widget pointer; entries are never removed, which is harmless because each
  // instance lives for one test only.
  QHash<QWidget*, WId> FIds;
};

class TestMainForm : public QObject {
  Q_OBJECT

 private:
  TTestServer server;

  // The form is only constructed here, not shown; each test decides when and how it appears.
  std::unique_ptr<TMainForm> NewForm() {
    auto f = std::make_unique<TMainForm>();
    return f;
  }

  // Yields an empty string when the file cannot be opened, so the section checks that follow fail
  // and QVERIFY2 prints what was read.
  static QString IniText() {
    QFile ini(QString::fromStdString(DefaultIniPath()));
    return ini.open(QIODevice::ReadOnly) ? QString::fromUtf8(ini.readAll()) : QString();
  }

 private slots:
  // The environment is set before any form exists because the form reads it when constructed:
  // layoutAndCreation finds the three hosts as address items and the start page as DefaultUrl.
  void initTestCase() {
    server.Pages["/start"] =
        "<html><head><title>Start</title></head><body><h1>Start page</h1></body></html>";
    // The script opens a second browser as the page loads; closeProtocolWithAPopup counts on
    // exactly two browsers.
    server.Pages["/opener"] =
        "<html><head><title>Opener</title><script>window.open('/popup','p','width=300,height=200')"
        "</script></head><body>opener</body></html>";
    server.Pages["/popup"] = "<html><head><title>Popup</title></head><body>popup</body></html>";
    QVERIFY(server.isListening());
    qputenv("VORNEX7_START_URL", server.Url("/start").toUtf8());
    qputenv("VORNEX7_HOST_LIST", "one.example,two.example,three.example");
  }

  // Runs first, before the engine's context is ready. (The program shows its window
  // before its event loop runs and so always retries; the process test checks that.)
  void startsAndEnablesTheBarOnceTheBrowserExists() {
    // QtTest runs slots in declaration order, so this is the first form of the process and the
    // engine's context cannot be ready yet.
    QVERIFY(!GlobalCEFApp->GlobalContextInitialized());
    auto f = NewForm();
    QVERIFY(!UiOf(f).pnNavControl->isEnabled());
    TFirstShownWindows shown;
    f->showMaximized();
    // While the engine is not ready the form retries browser creation on this 300 ms timer.
    QCOMPARE(UiOf(f).Timer1->interval(), 300);
    QCOMPARE(UiOf(f).PanelStatusM->text(), QString("KX5Brower 초기화 중... 잠시만"));
    QVERIFY(f->findChild<QFrame*>() != nullptr);
    // The toast is found by class name among the form's children, and it must be visible while the
    // form is initialising.
    bool toast = false;
    for (QObject* o : f->children())
      toast |= QByteArray(o->metaObject()->className()) == "TToast" &&
               static_cast<QWidget*>(o)->isVisible();
    QVERIFY(toast);
    QCOMPARE(f->windowTitle(), QString("KX5Browser (스캔 전용 웹브라우저)"));
    QVERIFY(f->windowState() & Qt::WindowMaximized);

    // The bar is enabled only once the browser exists; up to 20 s are allowed for engine start-up.
    QTRY_VERIFY_WITH_TIMEOUT(UiOf(f).pnNavControl->isEnabled(), 20000);
    // Once creation succeeded the retry timer must be stopped, or it would try to create a second
    // browser.
    QVERIFY(!UiOf(f).Timer1->isActive());
    QVERIFY(f->Chromium1->Initialized());
    // The browser went into the window the user already saw: same native window.
    QVERIFY(shown.Of(f.get()));
    // Equal ids mean the browser was put into the existing native window rather than a new one
    // being made.
    QCOMPARE(f->winId(), shown.Of(f.get()));
    QVERIFY(f->windowState() & Qt::WindowMaximized);
    QWebEngineView* view = f->Chromium1->BrowserView(f->Chromium1->BrowserId());
    QCOMPARE(view->parentWidget(), UiOf(f).CEFWindowParent1);
    QTRY_COMPARE_WITH_TIMEOUT(view->page()->title(), QString("Start"), 20000);
    // The view fills its parent exactly.
    QCOMPARE(view->size(), UiOf(f).CEFWindowParent1->size());
    Screenshot("mainform-started");
  }

  void layoutAndCreation() {
    auto f = NewForm();
    const TMainFormUi ui = UiOf(f);
    // One row per control: expected parent panel, fixed size and the text of its "hint" property,
    // which stands in for tool tips.
    struct {
      QWidget* w;
      QWidget* parent;
      QSize size;  // where it sits is checked by topBarAtNarrowWidths
      const char* hint;
    } buttons[] = {
        {ui.btnHttpConfig, ui.Panel5, {34, 32}, "설정"},
        {ui.btnMainExit, ui.Panel5, {34, 32}, "종료"},
        {ui.btnHttpBack, ui.pnNavButton, {34, 32}, "뒤로"},
        {ui.btnHttpForward, ui.pnNavButton, {34, 32}, "앞으로"},
        {ui.btnHttpReload, ui.pnNavButton, {34, 32}, "새로고침"},
        {ui.btnHttpGo, ui.pnConfig, {34, 32}, "검색"},
        {ui.btnHttpFontZoomIn, ui.pnConfig, {34, 32}, "글꼴 확대"},
        {ui.btnHttpFontZoomOut, ui.pnConfig, {34, 32}, "글꼴 축소"},
        {UiOf(f).btn7KX3Home, UiOf(f).pnHttp7KX3, {120, 32}, "홈페이지로 가기"},
        {ui.btn7KX3Comment, UiOf(f).pnHttp7KX3, {120, 32}, "도면에 코멘트 작성 하기"},
        {ui.btn7KX3CapturePDF, UiOf(f).pnHttp7KX3, {120, 32}, " 화면캡쳐하여 PDF 저장하기"},
        {UiOf(f).btn7KX3FileKX5, UiOf(f).pnHttp7KX3, {120, 32}, "KX5 파일 클라우드 관리"},
        {UiOf(f).btn7KX3FilePDF, UiOf(f).pnHttp7KX3, {120, 32}, "PDF 파일 클라우드 관리"},
        {UiOf(f).btn7KX3FileMemo, UiOf(f).pnHttp7KX3, {120, 32}, ""},
        {UiOf(f).tgsHttpType, ui.Panel1, {97, 22}, "일반 브라우저/스캔 전용 브라우저 스위치"},
    };
    for (auto& b : buttons) {
      QCOMPARE(b.w->parentWidget(), b.parent);
      QCOMPARE(b.w->size(), b.size);
      QCOMPARE(b.w->property("hint").toString(), QString::fromUtf8(b.hint));
      // The hint property is set while the tool tip stays empty, so no tool tip can pop up.
      QVERIFY(b.w->toolTip().isEmpty());  // tool tips are off in this window
    }
    struct {
      QToolButton* b;
      const char* caption;
    } captions[] = {
        {UiOf(f).btn7KX3Home, " 홈페이지"},           {ui.btn7KX3Comment, " 코멘트"},
        {ui.btn7KX3CapturePDF, " PDF 화면캡처"}, {UiOf(f).btn7KX3FileKX5, " KX5 클라우드"},
        {UiOf(f).btn7KX3FilePDF, " PDF 클라우드"},    {UiOf(f).btn7KX3FileMemo, " 메모 클라우드"}};
    for (auto& c : captions) QCOMPARE(c.b->text(), QString::fromUtf8(c.caption));
    QCOMPARE(UiOf(f).tgsHttpType->StateCaptionOff, QString("일반 웹"));
    QCOMPARE(UiOf(f).tgsHttpType->StateCaptionOn, QString("전용 웹"));
    QVERIFY(!UiOf(f).tgsHttpType->isChecked());
    // Pixel size, not point size, so the check does not depend on the screen's DPI.
    QCOMPARE(f->font().pixelSize(), 16);

    // Layout sizes are only final once the window is exposed, so the size table is checked after
    // this.
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    struct {
      QWidget* w;
      // A field of -1 is skipped by the loop below, so only the fixed dimension of each widget is
      // compared.
      int width, height;  // -1: not fixed
    } sizes[] = {{UiOf(f).pnNavControl, -1, 41},
                 {ui.Panel1, 114, -1},
                 {ui.Panel5, 106, -1},
                 {ui.pnNavButton, 139, -1},
                 {ui.pnConfig, 168, -1},
                 {ui.pnMainDown, -1, 20},
                 {ui.StatusBarMain, 600, -1},
                 {ui.StatusBarPanels[0], 300, -1},
                 {ui.StatusBarPanels[1], 200, -1},
                 {UiOf(f).cbHttpURL, -1, 24}};
    for (auto& s : sizes) {
      if (s.width >= 0) QCOMPARE(s.w->width(), s.width);
      if (s.height >= 0) QCOMPARE(s.w->height(), s.height);
    }
    QCOMPARE(UiOf(f).pnNavControl->width(), f->width());
    QVERIFY(ui.pnHttpGeneral->isVisible());
    QVERIFY(!UiOf(f).pnHttp7KX3->isVisible());
    // The scan panel must take exactly the place of the general one; the original state is
    // restored afterwards so the later checks see the ordinary mode.
    const QRect general = ui.pnHttpGeneral->geometry();
    ui.pnHttpGeneral->hide();
    UiOf(f).pnHttp7KX3->show();
    QTRY_COMPARE(UiOf(f).pnHttp7KX3->geometry(), general);
    UiOf(f).pnHttp7KX3->hide();
    ui.pnHttpGeneral->show();
    QVERIFY(!UiOf(f).DevTools->isVisible() && !UiOf(f).Splitter1->isVisible());
    // QRect::right() is left + width - 1, so the +1 makes the status message panel start on the
    // pixel just after StatusBarMain.
    QCOMPARE(UiOf(f).PanelStatusM->geometry().left(), ui.StatusBarMain->geometry().right() + 1);

    // Creation: address list, folders; the cloud windows are built when first
    // wanted, hidden and owned by the window, each once.
    QCOMPARE(UiOf(f).cbHttpURL->count(), 3);
    // The items come from VORNEX7_HOST_LIST in their listed order, while the edit text stays
    // empty.
    QCOMPARE(UiOf(f).cbHttpURL->itemText(0), QString("one.example"));
    QCOMPARE(UiOf(f).cbHttpURL->itemText(2), QString("three.example"));
    QVERIFY(UiOf(f).cbHttpURL->currentText().isEmpty());
    // MainDir keeps a trailing slash, so paths are built by plain appending.
    QCOMPARE(QString::fromStdString(MainDir), QCoreApplication::applicationDirPath() + "/");
    QVERIFY(QFileInfo(QString::fromStdString(Download_Dir)).isDir());
    QVERIFY(QFileInfo(QString::fromStdString(cache_Dir)).isDir());
    QVERIFY(f->Chromium1->MultiBrowserMode);
    QCOMPARE(f->Chromium1->DefaultUrl, server.Url("/start"));
    // Lists the form's child widgets that are separate windows, menus left out, in child order;
    // the order therefore shows when each window was created.
    auto ownWindows = [&f] {
      QList<QWidget*> order;
      for (QObject* o : f->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !qobject_cast<QMenu*>(w))
          order << w;
      return order;
    };
    // Before Cloud() is asked for a window only the find and text viewer windows exist.
    QCOMPARE(ownWindows(), (QList<QWidget*>{FindFrm, SimpleTextViewerFrm}));
    TCloudTool& cloud = f->Cloud();
    // QPointer becomes null when its widget is deleted, which lets the check after f.reset() see
    // that the form took the cloud windows with it.
    const QPointer<QWidget> cloudWindows[] = {cloud.KX5Window(), cloud.PDFWindow(),
                                              cloud.MemoWindow()};
    // Asking again returns the same window, so each cloud window is built once.
    QCOMPARE(cloud.KX5Window(), cloudWindows[0]);
    QCOMPARE(ownWindows(), (QList<QWidget*>{FindFrm, SimpleTextViewerFrm, cloudWindows[0],
                                            cloudWindows[1], cloudWindows[2]}));
    for (QWidget* w : ownWindows()) QVERIFY(!w->isVisible());
    QVERIFY(cloud.KX5Window()->FCloudList.empty() && cloud.PDFWindow()->FLocalList.empty());

    // Destroying the form must delete the owned windows and clear the globals FindFrm,
    // SimpleTextViewerFrm and MainForm.
    f.reset();
    for (const QPointer<QWidget>& w : cloudWindows) QVERIFY(!w);
    QVERIFY(!FindFrm && !SimpleTextViewerFrm);
    QVERIFY(MainForm == nullptr);
  }

  void smallOperations() {
    auto f = NewForm();
    // The form is never shown, so the bar is enabled by hand to make the button states observable.
    UiOf(f).pnNavControl->setEnabled(true);
    // MainButtonEnable covers only some controls: the toggle and the home button follow it, while
    // the comment button stays enabled.
    f->MainButtonEnable(false);
    QVERIFY(!UiOf(f).tgsHttpType->isEnabled() && !UiOf(f).btn7KX3Home->isEnabled());
    QVERIFY(UiOf(f).btn7KX3Comment->isEnabled());
    f->MainButtonEnable(true);
    QVERIFY(UiOf(f).tgsHttpType->isEnabled() && UiOf(f).btn7KX3Home->isEnabled());

    TCloudTool& cloud = f->Cloud();
    cloud.PDFWindow()->show();
    cloud.MemoWindow()->show();
    // Hides every cloud window, including ones that were already hidden.
    f->DialogAllClose();
    QVERIFY(!cloud.KX5Window()->isVisible() && !cloud.PDFWindow()->isVisible() &&
            !cloud.MemoWindow()->isVisible());

    f->ShowStatusText("abc");
    QCOMPARE(UiOf(f).PanelStatusM->text(), QString("abc"));
    // While FClosing is set status texts are dropped, so the panel keeps "abc".
    f->FClosing = true;
    f->ShowStatusText("def");
    QCOMPARE(UiOf(f).PanelStatusM->text(), QString("abc"));
    f->FClosing = false;
  }

  void closeProtocolWithAPopup() {
    // The start address is read only at construction, so it is switched to the opener for this
    // form and put back at once for later forms.
    qputenv("VORNEX7_START_URL", server.Url("/opener").toUtf8());
    auto f = NewForm();
    qputenv("VORNEX7_START_URL", server.Url("/start").toUtf8());
    // The settings file is removed first, so finding it afterwards proves this close wrote it.
    QFile::remove(QString::fromStdString(DefaultIniPath()));
    TFirstShownWindows shown;
    QVERIFY(ShowMainForm(*f));
    // Two browsers: the main one and the pop-up the opener page made.
    QTRY_COMPARE_WITH_TIMEOUT(f->Chromium1->BrowserCount(), 2, 10000);
    const int main = f->Chromium1->BrowserId();
    int popup = 0;
    // Browser ids are used as given; the pop-up is the one id that is not the main browser.
    for (int id : f->Chromium1->BrowserIds())
      if (id != main) popup = id;
    QWidget* popupWindow = f->Chromium1->BrowserWindow(popup);
    QTRY_VERIFY(!popupWindow->windowIcon().isNull());
    // Equal cache keys mean the pop-up shows the main window's own icon, not merely some icon.
    QVERIFY(popupWindow->windowIcon().cacheKey() == f->windowIcon().cacheKey());
    // The pop-up shows its page in the window it first showed.
    QTRY_COMPARE_WITH_TIMEOUT(f->Chromium1->BrowserView(popup)->page()->title(), QString("Popup"),
                              10000);
    QVERIFY(shown.Of(popupWindow));
    QCOMPARE(popupWindow->winId(), shown.Of(popupWindow));

    // Count the close questions the engine asks.
    int closeAsked = 0, browsersLeftAtClose = -1;
    // Counts the engine's close questions, one expected per browser.
    connect(f->Chromium1, &TChromium::OnClose, this,
            [&](int) { ++closeAsked; });
    QSignalSpy closed(f.get(), &TMainForm::Closed);
    // Records the browser count at the moment Closed is emitted, to prove every browser was gone
    // by then.
    connect(f.get(), &TMainForm::Closed, this,
            [&] { browsersLeftAtClose = f->Chromium1->BrowserCount(); });

    // The exit button hides the window at once and starts the asynchronous close, which has not
    // finished yet.
    QTest::mouseClick(UiOf(f).btnMainExit, Qt::LeftButton);
    QVERIFY(!f->isVisible());  // hidden at once
    QVERIFY(f->FClosing);
    QCOMPARE(closed.count(), 0);
    f->close();  // a second request changes nothing
    // A repeated close request is refused and starts nothing new: Closed is still not emitted.
    QVERIFY(f->close() == false);
    QCOMPARE(closed.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 15000);
    QCOMPARE(browsersLeftAtClose, 0);
    // Two questions for two browsers.
    QCOMPARE(closeAsked, 2);
    // The browser host widget has been deleted by the time the form reports it can close.
    QVERIFY(UiOf(f).CEFWindowParent1 == nullptr);
    QVERIFY(f->FCanClose);
    const QString ini = IniText();
    QVERIFY2(ini.contains("[CONFIG]") && ini.contains("r207ePerspectEyeHgt="), qPrintable(ini));
    // Waiting a little more shows that Closed is emitted only once.
    QTest::qWait(200);
    QCOMPARE(closed.count(), 1);
  }

  void closeBeforeTheBrowserExists() {
    // Never shown: no browser at all.
    auto f = NewForm();
    QSignalSpy closed(f.get(), &TMainForm::Closed);
    // Even with no browser the request is refused, and Closed is awaited rather than expected at
    // once.
    QVERIFY(!f->close());
    QTRY_COMPARE(closed.count(), 1);

    // Shown, closed before the engine has reported the browser.
    auto g = NewForm();
    QSignalSpy closedG(g.get(), &TMainForm::Closed);
    g->show();
    g->close();
    QTRY_COMPARE_WITH_TIMEOUT(closedG.count(), 1, 15000);
    // The bar never became enabled, because no browser was reported before the close.
    QVERIFY(!UiOf(g).pnNavControl->isEnabled());
    QCOMPARE(g->Chromium1->BrowserCount(), 0);
  }

  void closeWhileTheCreationRetries() {
    auto f = NewForm();
    QSignalSpy closed(f.get(), &TMainForm::Closed);
    // Started by hand to stand for the retry state of a form shown before the engine was ready.
    UiOf(f).Timer1->start();  // as if the engine had not been ready at the first show
    f->close();
    // Closing must stop the retry timer, or a tick could create a browser after the close.
    QVERIFY(!UiOf(f).Timer1->isActive());
    QTRY_COMPARE(closed.count(), 1);
    // Longer than one 300 ms interval, so a stray retry would have created a browser by now.
    QTest::qWait(400);
    QCOMPARE(f->Chromium1->BrowserCount(), 0);
  }

  void delayedRefreshOfTheVisibleCloudWindow() {
    auto f = NewForm();
    TCloudTool& cloud = f->Cloud();
    TfrmDataOpenKX5* frmDataOpenKX5 = cloud.KX5Window();
    TfrmDataOpenPDF* frmDataOpenPDF = cloud.PDFWindow();
    TfrmDataOpenMemo* frmDataOpenMemo = cloud.MemoWindow();
    // Per case: which cloud window is visible and how many of each refresh signal it must produce;
    // the PDF window refreshes both its cloud and local lists, and with none visible there is no
    // refresh.
    struct {
      QWidget* visible;
      int pdfCloud, pdfLocal, kx5, memo;
    } cases[] = {
        {frmDataOpenPDF, 1, 1, 0, 0},
        {frmDataOpenKX5, 0, 0, 1, 0},
        {frmDataOpenMemo, 0, 0, 0, 1},
        {nullptr, 0, 0, 0, 0},
    };
    // Spies and lambdas are made anew for each case, so counts start at zero.
    for (auto& c : cases) {
      QSignalSpy pdfCloud(frmDataOpenPDF, &TfrmDataOpenPDF::CloudRefreshed);
      QSignalSpy pdfLocal(frmDataOpenPDF, &TfrmDataOpenPDF::LocalRefreshed);
      QSignalSpy kx5(frmDataOpenKX5, &TfrmDataOpenKX5::CloudRefreshed);
      QSignalSpy memo(frmDataOpenMemo, &TfrmDataOpenMemo::CloudRefreshed);
      QElapsedTimer lastRefresh;
      // Each refresh restarts lastRefresh, so at the end it measures the time since the last
      // refresh.
      connect(frmDataOpenPDF, &TfrmDataOpenPDF::CloudRefreshed, this, [&] { lastRefresh.start(); });
      connect(frmDataOpenKX5, &TfrmDataOpenKX5::CloudRefreshed, this, [&] { lastRefresh.start(); });
      connect(frmDataOpenMemo, &TfrmDataOpenMemo::CloudRefreshed, this,
              [&] { lastRefresh.start(); });
      if (c.visible) c.visible->show();

      // Three transfers finish 0.3 s apart on a worker thread.
      QElapsedTimer sinceThird;
      // Set by the worker thread and read by the test thread, hence atomic.
      std::atomic<bool> third{false};
      // ArmDelayedRefresh is called from a thread other than the GUI thread, three pairs of calls
      // 300 ms apart; a single refresh per case means the arms are merged.
      std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
          if (i) std::this_thread::sleep_for(std::chrono::milliseconds(300));
          cloud.ArmDelayedRefresh(1);  // a job update that is no finish
          if (i == 2) {
            sinceThird.start();
            third = true;
          }
          cloud.ArmDelayedRefresh(2);
        }
      });
      // Waits until the third arming, then joins so the thread is finished before its captured
      // locals go.
      QTRY_VERIFY(third.load());
      worker.join();
      QTRY_VERIFY_WITH_TIMEOUT(!cloud.DelayedRefreshPending(), 5000);
      // With nothing visible the wait is longer, so a late refresh would still be counted.
      QTest::qWait(c.visible ? 50 : 300);
      QCOMPARE(pdfCloud.count(), c.pdfCloud);
      QCOMPARE(pdfLocal.count(), c.pdfLocal);
      QCOMPARE(kx5.count(), c.kx5);
      QCOMPARE(memo.count(), c.memo);
      if (c.visible) {
        // This is the time from the third arming to the last refresh: for a refresh 1.5 s after
        // the third arming, sinceThird reads 1600 and lastRefresh 100 when measured, giving 1500.
        const qint64 after = sinceThird.elapsed() - lastRefresh.elapsed();
        QVERIFY2(after >= 1000 && after <= 2100, qPrintable(QString::number(after)));
        c.visible->hide();
      }
      // The lambdas capture this iteration's locals, so they are disconnected before those are
      // destroyed.
      disconnect(frmDataOpenPDF, nullptr, this, nullptr);
      disconnect(frmDataOpenKX5, nullptr, this, nullptr);
      disconnect(frmDataOpenMemo, nullptr, this, nullptr);
    }
  }

  // From the window's least size up to a whole screen: every control of the top
  // bar in either mode is whole inside the bar, none lies under another, they
  // stand left to right in the bar's order and Tab meets them in that order, and
  // each keeps its name for assistive tools.
  void topBarAtNarrowWidths_data() {
    // Four sizes times two modes give eight rows.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("scan");
    for (const QSize& size :
         {QSize(1920, 1040), QSize(1024, 700), QSize(960, 700), QSize(800, 600)})
      for (bool scan : {false, true})
        QTest::addRow("%dx%d %s", size.width(), size.height(), scan ? "scan" : "ordinary")
            << size.width() << size.height() << scan;
  }

  void topBarAtNarrowWidths() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, scan);
    auto f = NewForm();
    QVERIFY(ShowMainForm(*f));
    // Resize has no effect on a maximized window, so the form is restored first.
    f->showNormal();
    f->resize(width, height);
    QTRY_COMPARE(f->size(), QSize(width, height));
    // Switching the toggle swaps the general panel for the scan panel.
    if (scan) UiOf(f).tgsHttpType->setChecked(true);
    QTRY_COMPARE(UiOf(f).pnHttp7KX3->isVisible(), scan);
    QTest::qWait(100);
    const QList<QWidget*> bar = {UiOf(f).tgsHttpType,
                                 UiOf(f).btnHttpBack,
                                 UiOf(f).btnHttpForward,
                                 UiOf(f).btnHttpReload,
                                 UiOf(f).cbHttpURL,
                                 UiOf(f).btnHttpGo,
                                 UiOf(f).btnHttpFontZoomIn,
                                 UiOf(f).btnHttpFontZoomOut,
                                 UiOf(f).btn7KX3Home,
                                 UiOf(f).btn7KX3Comment,
                                 UiOf(f).btn7KX3CapturePDF,
                                 UiOf(f).btn7KX3FileKX5,
                                 UiOf(f).btn7KX3FilePDF,
                                 UiOf(f).btn7KX3FileMemo,
                                 UiOf(f).btnHttpConfig,
                                 UiOf(f).btnMainExit};
    QList<QWidget*> shown;
    for (QWidget* w : bar)
      if (w->isVisible()) shown << w;
    // Of the 16 controls, ordinary mode shows the toggle, seven navigation and zoom buttons, the
    // address box, settings and exit (10); scan mode shows the toggle, six scan buttons, settings
    // and exit (9).
    QCOMPARE(shown.size(), scan ? 9 : 10);
    // Rectangles in the form's coordinates, so controls in different panels can be compared.
    auto place = [&](QWidget* w) { return QRect(w->mapTo(f.get(), QPoint(0, 0)), w->size()); };
    const QRect barPlace = place(UiOf(f).pnNavControl);
    QVERIFY(f->rect().contains(barPlace));
    for (QWidget* w : shown) {
      const QString name = QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
      QVERIFY2(!name.trimmed().isEmpty(), w->metaObject()->className());
      QVERIFY2(barPlace.contains(place(w)), qPrintable(name));
      // Checked pairwise over all shown controls: no two rectangles may touch even by one pixel.
      for (QWidget* other : shown)
        if (other != w)
          QVERIFY2(!place(w).intersects(place(other)),
                   qPrintable(name + " / " + other->accessibleName()));
      // A short caption (of a narrow bar) is shown whole.
      if (auto* b = qobject_cast<QToolButton*>(w);
          b && b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon &&
          b->text().trimmed() != b->accessibleName())
        QVERIFY2(b->sizeHint().width() <= b->width() + 1, qPrintable(b->text()));
    }
    // Left to right in the bar's order.
    for (int i = 1; i < shown.size(); ++i)
      QVERIFY2(place(shown[i - 1]).right() < place(shown[i]).left(),
               qPrintable(shown[i - 1]->accessibleName() + " / " + shown[i]->accessibleName()));
    // A click on its middle reaches it.
    for (QWidget* w : shown) {
      // childAt may return a child of the control, such as the address box's text field, which
      // also counts as reaching it.
      QWidget* hit = f->childAt(place(w).center());
      QVERIFY2(hit == w || w->isAncestorOf(hit), qPrintable(w->accessibleName()));
    }
    // Tab walks them left to right (the address box through its text field).
    QList<QWidget*> order;
    // Walks the focus chain from the toggle until it comes round again or every shown control was
    // met; a control counts when the focus reaches it or any widget inside it.
    QWidget* w = UiOf(f).tgsHttpType;
    do {
      for (QWidget* s : shown)
        if ((s == w || s->isAncestorOf(w)) && !order.contains(s)) order << s;
      w = w->nextInFocusChain();
    } while (w != UiOf(f).tgsHttpType && order.size() < shown.size());
    QCOMPARE(order, shown);
    // Saved under a name made of width, height and mode, one picture per row.
    Screenshot(QString("mainform-topbar-%1x%2-%3")
                   .arg(width)
                   .arg(height)
                   .arg(scan ? "scan" : "ordinary"),
               {f.get(), 0});
  }

  void theWindowKeepsItsLeastSize() {
    auto f = NewForm();
    QVERIFY(ShowMainForm(*f));
    f->showNormal();
    // Smaller than the least size; the window must stay at least 800x600.
    f->resize(640, 400);
    QTest::qWait(200);
    QCOMPARE(f->minimumSize(), QSize(800, 600));
    QVERIFY(f->width() >= 800 && f->height() >= 600);
  }

  // Ctrl+F in the page opens the find bar with the keyboard in its text box (the
  // settings menu keeps its entry); Escape closes it again.
  void ctrlFOpensTheFindBar() {
    auto f = NewForm();
    QVERIFY(ShowMainForm(*f));
    QWebEngineView* view = f->Chromium1->BrowserView(f->Chromium1->BrowserId());
    QTRY_COMPARE_WITH_TIMEOUT(view->page()->title(), QString("Start"), 20000);
    QVERIFY(f->PageTools()->PopupMenu1->actions().contains(f->PageTools()->mmFindText));
    QCOMPARE(f->PageTools()->mmFindText->text(), QStringLiteral("문자 찾기"));
    // Two rounds prove the bar opens again after Escape closed it.
    for (int round = 0; round < 2; ++round) {
      f->activateWindow();
      view->setFocus();
      // The view takes keys through its focus proxy, so that is where the focus and the key press
      // must go.
      QTRY_VERIFY(view->focusProxy() && view->focusProxy()->hasFocus());
      QVERIFY(!FindFrm->isVisible());
      QTest::keyClick(view->focusProxy(), Qt::Key_F, Qt::ControlModifier);
      QTRY_VERIFY(FindFrm->isVisible());
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FindFrm->FindTextEdt));
      QTest::keyClicks(FindFrm->FindTextEdt, "Start");
      // Typing text enables the find-next button.
      QVERIFY(FindFrm->FindNextBtn->isEnabled());
      QTest::keyClick(FindFrm->FindTextEdt, Qt::Key_Escape);
      QTRY_VERIFY(!FindFrm->isVisible());
    }
  }

  // The page's right-click scripts before the protocol channel is there (it starts
  // once the first page has loaded; this one never ends loading): the main frame
  // runs them, and the status line says so.
  void pageScriptsWithoutTheChannel() {
    // Sends headers and a partial body without closing the socket, so the page gets its title but
    // never finishes loading.
    server.Routes["/endless"] = [](QTcpSocket* s) {
      s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
               "<html><head><title>Endless</title></head><body><p>still loading</p>");
    };
    auto f = NewForm();
    // Set before showing, so the first page is the endless one and the protocol channel never
    // starts.
    f->Chromium1->DefaultUrl = server.Url("/endless");
    QVERIFY(ShowMainForm(*f));
    QWebEngineView* view = f->Chromium1->BrowserView(f->Chromium1->BrowserId());
    QTRY_COMPARE_WITH_TIMEOUT(view->page()->title(), QString("Endless"), 20000);
    QVERIFY(f->Chromium1->IsLoading());
    QVERIFY(!f->Chromium1->ProtocolChannelReady());
    TChromium::TContextMenuParams at;
    at.XCoord = 40;
    at.YCoord = 40;
    f->PageTools()->Chromium1ContextMenuCommand(f->Chromium1->BrowserId(), at, 26504);  // Modify HTML document
    QCOMPARE(UiOf(f).PanelStatusM->text(), QString::fromUtf8(kScriptInMainFrameText));
    // Shared so the callback keeps valid storage even if it runs after this function ended; -1
    // means no answer yet, 0 not found, 1 found.
    auto styled = std::make_shared<int>(-1);
    QElapsedTimer waited;
    waited.start();
    // The page's head is polled for up to 10 s until the inserted text appears.
    while (*styled != 1 && waited.elapsed() < 10000) {
      *styled = -1;
      view->page()->runJavaScript("document.head.innerHTML.indexOf('210mm') >= 0",
                                  [styled](const QVariant& v) { *styled = v.toBool() ? 1 : 0; });
      // Waits for the callback's answer before the loop tests it.
      QTRY_VERIFY(*styled >= 0);
    }
    QCOMPARE(*styled, 1);
    // Removes the route so it does not outlive this test.
    server.Routes.remove("/endless");
  }
};

VX_ENGINE_TEST_MAIN(TestMainForm)
#include "mainform_test.moc"
