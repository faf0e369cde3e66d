// The browser component on the real engine: creation once the engine is ready,
// the page events, load errors with the engine's codes, pop-ups and closing.
#include "engine/Chromium.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <memory>
#include <vector>

#include "engine/ChromiumClient.h"
#include "tests/common/PageScript.h"
#include "tests/engine/EngineTestMain.h"
#include "tests/engine/TestServer.h"

namespace {

struct TEvent {
  QString kind;
  int browser;
  QString text;
  int code = 0;
  bool a = false, b = false, c = false;
};

// Records every event of a component and answers its questions as set.
struct TRecorder : TChromiumClient {
  std::vector<TEvent> events;
  TChromium* component = nullptr;
  TCefCloseBrowserAction mainAction = cbaClose;  // for the main browser; others close
  QString downloadTarget;                        // the file every download goes to

  TCefCloseBrowserAction CloseAction(int browser) override {
    events.push_back({"asked", browser, {}});
    return component && component->IsSameBrowser(browser) ? mainAction : cbaClose;
  }
  QString DownloadTarget(int, int, const QString&, const QString&, qint64) override {
    return downloadTarget;
  }

  void Attach(TChromium& c) {
    using C = TChromium;
    component = &c;
    c.SetClient(this);
    auto add = [this](TEvent e) { events.push_back(std::move(e)); };
    QObject::connect(&c, &C::OnAfterCreated, [add](int b) { add({"created", b, {}}); });
    QObject::connect(&c, &C::OnClose, [add](int b) { add({"close", b, {}}); });
    QObject::connect(&c, &C::OnBeforeClose, [add](int b) { add({"beforeclose", b, {}}); });
    QObject::connect(&c, &C::OnAddressChange, [add](int b, const QString& u) {
      add({"address", b, u});
    });
    QObject::connect(&c, &C::OnTitleChange, [add](int b, const QString& t) {
      add({"title", b, t});
    });
    QObject::connect(&c, &C::OnStatusMessage, [add](int b, const QString& t) {
      add({"status", b, t});
    });
    QObject::connect(&c, &C::OnLoadingStateChange, [add](int b, bool l, bool back, bool fwd) {
      add({"loading", b, {}, 0, l, back, fwd});
    });
    QObject::connect(&c, &C::OnLoadingProgressChange, [add](int b, double p) {
      add({"progress", b, {}, int(p * 100)});
    });
    QObject::connect(&c, &C::OnLoadError,
                     [add](int b, int code, const QString& text, const QString& url) {
                       add({"error", b, text + " " + url, code});
                     });
  }
  int Count(const QString& kind, int browser = -1) const {
    int n = 0;
    for (auto& e : events) n += e.kind == kind && (browser < 0 || e.browser == browser);
    return n;
  }
  bool Has(const QString& kind, int browser, const QString& text) const {
    for (auto& e : events)
      if (e.kind == kind && e.browser == browser && e.text == text) return true;
    return false;
  }
  const TEvent* Last(const QString& kind) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->kind == kind) return &*it;
    return nullptr;
  }
};

}  // namespace

class TestChromium : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<TChromium> chromium;
  TRecorder rec;

  // A component with a main browser on `url`, loaded.
  void Start(const QString& url) {
    host = std::make_unique<QWidget>();
    host->resize(800, 600);
    host->show();
    QTRY_VERIFY(GlobalCEFApp->GlobalContextInitialized());
    chromium = std::make_unique<TChromium>(nullptr, GlobalCEFApp->Profile());
    chromium->MultiBrowserMode = true;
    chromium->DefaultUrl = url;
    rec = TRecorder();
    rec.Attach(*chromium);
    QVERIFY(chromium->CreateBrowser(host.get()));
    QTRY_VERIFY_WITH_TIMEOUT(rec.Count("loading") > 0 && !rec.Last("loading")->a, 20000);
  }

  // The browser that is not the main one (the page's pop-up), 0 if none.
  int PopupId() const {
    for (int id : chromium->BrowserIds())
      if (id != chromium->BrowserId()) return id;
    return 0;
  }

  void Stop() {
    if (chromium) {
      chromium->CloseAllBrowsers();
      QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 0, 15000);
    }
    chromium.reset();
    host.reset();
  }

 private slots:
  void initTestCase() {
    server.Pages["/a"] =
        "<html><head><title>Page A</title></head><body>"
        "<a id=l href='/b' style='display:block;width:100%;height:500px'>to b</a>"
        "</body></html>";
    server.Pages["/select"] =
        "<html><body style='margin:0'><select id=s style='width:200px;height:30px'>"
        "<option>one</option><option>two</option><option>three</option></select></body></html>";
    server.Pages["/b"] = "<html><head><title>Page B</title></head><body>B</body></html>";
    server.Pages["/opener"] =
        "<html><head><title>Opener</title><script>window.open('/popup','p','width=300,height=200')"
        "</script></head><body>opener</body></html>";
    server.Pages["/popup"] = "<html><head><title>Popup</title></head><body>popup</body></html>";
    server.Pages["/selfclose"] =
        "<html><body><script>setTimeout(function(){window.close()},300)</script></body></html>";
    server.Pages["/opener2"] =
        "<html><head><script>window.open('/selfclose','q','width=300,height=200')</script>"
        "</head><body>opener</body></html>";
    server.Pages["/leave"] =
        "<html><head><title>Leave</title><script>onbeforeunload=function(e){"
        "e.preventDefault();e.returnValue='';}</script></head>"
        "<body style='margin:0;height:500px'>unsaved</body></html>";
    QVERIFY(server.isListening());
  }

  void cleanup() { Stop(); }

  void createsOnceTheEngineIsReadyAndReportsThePage() {
    Start(server.Url("/a"));
    const int id = chromium->BrowserId();
    QVERIFY(id > 0);
    QVERIFY(chromium->Initialized());
    QVERIFY(chromium->IsSameBrowser(id));
    QVERIFY(!chromium->IsSameBrowser(0));
    QVERIFY(!chromium->CreateBrowser(host.get()));  // one main browser only
    QTRY_COMPARE(rec.Count("created", id), 1);
    QTRY_COMPARE(rec.Last("title")->text, QString("Page A"));
    QCOMPARE(rec.Last("address")->text, server.Url("/a"));
    QCOMPARE(rec.Last("progress")->code, 100);
    QVERIFY(!rec.Last("loading")->b);

    // The view fills its host.
    chromium->UpdateSize();
    QCOMPARE(chromium->BrowserView(id)->size(), host->size());

    // Hovering the link reports its address; leaving it, an empty text.
    QWidget* proxy = chromium->BrowserView(id)->focusProxy();
    QVERIFY(proxy);
    QTest::mouseMove(proxy, QPoint(100, 100));
    QTRY_VERIFY(rec.Last("status") && rec.Last("status")->text == server.Url("/b"));

    chromium->LoadURL(server.Url("/b"));
    QTRY_COMPARE(rec.Last("title")->text, QString("Page B"));
    QTRY_VERIFY(rec.Last("loading")->b && !rec.Last("loading")->a);
    QVERIFY(chromium->CanGoBack());
    chromium->GoBack();
    QTRY_VERIFY(rec.Last("loading")->c && !rec.Last("loading")->a);
    QTRY_COMPARE(rec.Last("address")->text, server.Url("/a"));
    QCOMPARE(rec.Count("error"), 0);
  }

  void loadErrorsCarryTheEngineCodes() {
    Start(server.Url("/b"));
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    struct {
      QString url;
      int code;
      QString text;
    } cases[] = {
        {"http://no-such-host.invalid/", -105, "ERR_NAME_NOT_RESOLVED"},
        {refused, -102, "ERR_CONNECTION_REFUSED"},
        {"http://127.0.0.1:1/", -312, "ERR_UNSAFE_PORT"},
    };
    for (auto& c : cases) {
      const int before = rec.Count("error");
      chromium->LoadURL(c.url);
      QTRY_COMPARE_WITH_TIMEOUT(rec.Count("error"), before + 1, 20000);
      QCOMPARE(rec.Last("error")->code, c.code);
      QVERIFY2(rec.Last("error")->text.startsWith(c.text + " "),
               qPrintable(rec.Last("error")->text));
      QVERIFY(rec.Last("error")->text.endsWith(c.url));
    }
    // An HTTP error status is a page, not a load error.
    const int before = rec.Count("error");
    chromium->LoadURL(server.Url("/missing"));
    QTRY_VERIFY(rec.Last("address")->text == server.Url("/missing") && !rec.Last("loading")->a);
    QCOMPARE(rec.Count("error"), before);

    // A load that is stopped reports -3.
    chromium->LoadURL(server.Url("/hang"));
    QTRY_VERIFY(rec.Last("loading")->a);
    chromium->StopLoad();
    QTRY_COMPARE(rec.Count("error"), before + 1);
    QCOMPARE(rec.Last("error")->code, -3);
  }

  void moveClosesOpenDropDownLists() {
    Start(server.Url("/select"));
    QWidget* proxy = chromium->BrowserView(chromium->BrowserId())->focusProxy();
    auto popups = [] {
      int n = 0;
      for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() && (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip);
      return n;
    };
    const int before = popups();
    // The page takes clicks once it has drawn its first frame, which can come
    // after its load has ended: click again while the list stays shut (5 s in all).
    for (int i = 0; i < 10 && popups() <= before; ++i) {
      QTest::mouseClick(proxy, Qt::LeftButton, {}, QPoint(40, 15));
      for (int waited = 0; waited < 500 && popups() <= before; waited += 10) QTest::qWait(10);
    }
    QVERIFY(popups() > before);
    chromium->NotifyMoveOrResizeStarted();
    QTRY_COMPARE(popups(), before);
  }

  void zoomStepsThroughTheTable() {
    Start(server.Url("/b"));
    std::vector<double> pcts;
    QObject listener;  // the connection ends with this test
    connect(chromium.get(), &TChromium::OnZoomPctAvailable, &listener,
            [&](int, double p) { pcts.push_back(p); });
    for (int i = 0; i < 10; ++i) chromium->IncZoomStep();
    QCOMPARE(pcts, (std::vector<double>{110, 125, 150, 175, 200, 250, 300, 400, 500, 500}));
    QCOMPARE(chromium->BrowserView(chromium->BrowserId())->page()->zoomFactor(), 5.0);
    chromium->ResetZoomStep();
    pcts.clear();
    for (int i = 0; i < 7; ++i) chromium->DecZoomStep();
    QCOMPARE(pcts, (std::vector<double>{90, 75, 67, 50, 33, 25, 25}));
  }

  void popupsAreTrackedAndCloseWithTheRest() {
    Start(server.Url("/opener"));
    const int main = chromium->BrowserId();
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 2, 10000);
    const int popup = PopupId();
    QTRY_COMPARE(rec.Count("created", popup), 1);
    QVERIFY(!chromium->IsSameBrowser(popup));
    QWidget* win = chromium->BrowserWindow(popup);
    QVERIFY(win && win->isWindow() && win != host.get() && win->isVisible());
    QTRY_VERIFY(rec.Has("title", popup, "Popup"));

    // Events of the pop-up name the pop-up.
    QVERIFY(rec.Count("address", popup) >= 1);

    chromium->CloseAllBrowsers();
    QVERIFY(!chromium->Initialized());
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 0, 15000);
    QCOMPARE(rec.Count("close", popup), 1);
    QCOMPARE(rec.Count("beforeclose", popup), 1);
    QCOMPARE(rec.Count("beforeclose", main), 1);
    QCOMPARE(chromium->BrowserId(), 0);
  }

  void popupClosedByItsWindow() {
    Start(server.Url("/opener"));
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 2, 10000);
    const int popup = PopupId();
    chromium->BrowserWindow(popup)->close();  // the window frame's close button
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 1, 10000);
    QCOMPARE(rec.Count("close", popup), 1);
    QCOMPARE(rec.Count("beforeclose", popup), 1);
    QVERIFY(chromium->Initialized());
  }

  void popupClosedByItsPage() {
    Start(server.Url("/opener2"));
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 1, 10000);
    QCOMPARE(rec.Count("beforeclose"), 1);
    QVERIFY(chromium->Initialized());
  }

  void delayedCloseEndsWhenTheHostGoes() {
    Start(server.Url("/b"));
    const int main = chromium->BrowserId();
    rec.mainAction = cbaDelay;
    chromium->CloseAllBrowsers();
    QTRY_COMPARE(rec.Count("close", main), 1);
    QTest::qWait(300);
    QCOMPARE(rec.Count("beforeclose", main), 0);  // waits for the host
    QCOMPARE(chromium->BrowserId(), main);
    host.reset();
    QCOMPARE(rec.Count("beforeclose", main), 1);
    QCOMPARE(chromium->BrowserId(), 0);
    QCOMPARE(chromium->BrowserCount(), 0);
  }

  void cancelledCloseKeepsTheBrowser() {
    Start(server.Url("/b"));
    rec.mainAction = cbaCancel;
    chromium->CloseAllBrowsers();
    QTRY_COMPARE(rec.Count("close"), 1);
    QVERIFY(chromium->Initialized());
    rec.mainAction = cbaClose;
    chromium->CloseAllBrowsers();
    QTRY_COMPARE(chromium->BrowserCount(), 0);
  }

  // A page that asks before it is left (and has been clicked, so the engine asks).
  // Closing every browser (the program ends) does not wait on the question; a single
  // close answered "no" keeps the browser usable, and it can still be closed.
  void pageThatAsksBeforeLeaving() {
    int asked = 0;
    QTimer answer;  // the user answers every question with "no"
    connect(&answer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        ++asked;
        if (QAbstractButton* no = box->button(QMessageBox::No))
          no->click();
        else
          box->reject();
      }
    });
    answer.start(100);
    // Clicked until the page knows it was (a click before the renderer takes input
    // is lost, and the engine then does not ask).
    auto startClicked = [this] {
      Start(server.Url("/leave"));
      QWebEngineView* view = chromium->BrowserView(chromium->BrowserId());
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(40, 40));
            return RunPageScript(view->page(), "navigator.userActivation.hasBeenActive")
                .toBool();
          }(),
          10000);
    };

    startClicked();
    chromium->CloseAllBrowsers();
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 0, 10000);
    QCOMPARE(asked, 0);
    Stop();

    startClicked();
    const int main = chromium->BrowserId();
    chromium->CloseBrowser(main);
    QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 10000);
    QTRY_VERIFY(chromium->Initialized());
    QCOMPARE(rec.Count("close", main), 0);
    chromium->CloseAllBrowsers();
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 0, 10000);
    QCOMPARE(asked, 1);
  }

  // --- Printing ---

  // The page as a PDF file on A4 in either orientation, and the finished event
  // that names the file; a file that cannot be written is reported as failed.
  void printToPdfWritesTheFileAndReports() {
    QTemporaryDir dir;
    QVERIFY(!chromium);
    TChromium none(nullptr, GlobalCEFApp->Profile());
    QVERIFY(!none.PrintToPDF(dir.filePath("x.pdf"), {}, {}));  // no page to print
    QVERIFY(!none.Print());

    Start(server.Url("/a"));
    QSignalSpy finished(chromium.get(), &TChromium::OnPdfPrintFinished);
    struct {
      bool landscape;
      QString file;
      bool ok;
      QSizeF size;
    } cases[] = {
        {false, dir.filePath("portrait.pdf"), true, {595.3, 841.9}},
        {true, dir.filePath("landscape.pdf"), true, {841.9, 595.3}},
        {true, dir.filePath("no-such-folder/x.pdf"), false, {}},
    };
    for (auto& c : cases) {
      chromium->PdfPrintOptions.landscape = c.landscape;
      finished.clear();
      QVERIFY(chromium->PrintToPDF(c.file, {}, {}));
      QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
      QCOMPARE(finished[0][0].toInt(), chromium->BrowserId());
      QCOMPARE(finished[0][1].toBool(), c.ok);
      QCOMPARE(finished[0][2].toString(), c.file);
      if (!c.ok) {
        QVERIFY(!QFile::exists(c.file));
        continue;
      }
      QProcess info;
      info.start("pdfinfo", {c.file});
      QVERIFY(info.waitForFinished(20000));
      const auto m = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")
                         .match(QString::fromUtf8(info.readAllStandardOutput()));
      QVERIFY(m.hasMatch());
      QVERIFY(qAbs(m.captured(1).toDouble() - c.size.width()) < 2);
      QVERIFY(qAbs(m.captured(2).toDouble() - c.size.height()) < 2);
    }
  }

  // A browser closed while its page is still writing a PDF file: the file is
  // finished and reported before the owner is asked to close it (the engine
  // crashed when the page went under the running job).
  void closingWhileWritingAPdf() {
    QTemporaryDir dir;
    Start(server.Url("/a"));
    QStringList order;
    connect(chromium.get(), &TChromium::OnPdfPrintFinished, this,
            [&](int, bool ok) { order << (ok ? "pdf" : "pdf failed"); });
    connect(chromium.get(), &TChromium::OnClose, this, [&] { order << "close"; });
    connect(chromium.get(), &TChromium::OnBeforeClose, this, [&] { order << "closed"; });
    // As the main window does it: its host goes once it is asked.
    rec.mainAction = cbaDelay;
    connect(chromium.get(), &TChromium::OnClose, this,
            [this](int) { QTimer::singleShot(0, this, [this] { host.reset(); }); });
    QVERIFY(chromium->PrintToPDF(dir.filePath("x.pdf"), {}, {}));
    chromium->CloseAllBrowsers();
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 0, 20000);
    QCOMPARE(order, QStringList({"pdf", "close", "closed"}));
    QFile pdf(dir.filePath("x.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
  }

  // The owner's path is taken only as a file in a folder that exists: a missing
  // folder is never made and a path that names no file is refused, both reported
  // as cancelled; a good one is downloaded.
  void downloadsMakeNoFolder() {
    server.Pages["/dl.bin"] = "downloaded";
    server.Types["/dl.bin"] = "application/octet-stream";
    server.Headers["/dl.bin"] = {"Content-Disposition: attachment; filename=\"dl.bin\""};
    Start(server.Url("/a"));
    QTemporaryDir dir;
    QString& target = rec.downloadTarget;
    struct {
      QString path;
      TDownloadState state;
    } cases[] = {{dir.filePath("missing/sub/x.bin"), dsCancelled},
                 {dir.filePath(".."), dsCancelled},
                 {dir.filePath("x.bin"), dsComplete}};
    for (const auto& c : cases) {
      target = c.path;
      QSignalSpy updated(chromium.get(), &TChromium::OnDownloadUpdated);
      chromium->LoadURL(server.Url("/dl.bin"));
      QTRY_VERIFY_WITH_TIMEOUT(
          !updated.isEmpty() && updated.last().at(3).value<TDownloadState>() != dsInProgress,
          20000);
      QCOMPARE(updated.last().at(2).toString(), c.path);
      QCOMPARE(updated.last().at(3).value<TDownloadState>(), c.state);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"x.bin"});
    QFile file(dir.filePath("x.bin"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("downloaded"));
  }

  // The engine's questions go to the component's one client, which answers them
  // with return values: its right-click entries are in the menu and choosing one
  // is reported with its command, and it ends a history visit where it wants.
  // Without a client the component answers safely: no entries, no download, and
  // its browsers close.
  void questionsGoToTheClient() {
    server.Pages["/q.bin"] = "data";
    server.Types["/q.bin"] = "application/octet-stream";
    server.Headers["/q.bin"] = {"Content-Disposition: attachment; filename=\"q.bin\""};
    Start(server.Url("/a"));
    chromium->LoadURL(server.Url("/b"));
    QTRY_COMPARE_WITH_TIMEOUT(rec.Last("title")->text, QString("Page B"), 20000);

    struct TClient : TChromiumClient {
      TChromium::TCefMenuModel menu;
      QStringList visited;
      int visitEntries = 0;  // how many entries the client wants
      TChromium::TCefMenuModel ContextMenu(int, const TChromium::TContextMenuParams&) override {
        return menu;
      }
      bool NavigationEntryVisited(const QString& url, bool, int index, int) override {
        visited << url;
        return index + 1 < visitEntries;
      }
    } client;
    client.menu.AddSeparator();
    client.menu.AddItem(7001, "first");
    client.menu.AddItem(7002, "second");
    chromium->SetClient(&client);
    const auto restore = qScopeGuard([this] { chromium->SetClient(&rec); });

    // History: the client goes on as long as it answers true.
    const struct {
      int wanted;
      QStringList visited;
    } visits[] = {{5, {server.Url("/a"), server.Url("/b")}}, {1, {server.Url("/a")}}};
    for (const auto& v : visits) {
      client.visited.clear();
      client.visitEntries = v.wanted;
      QVERIFY(chromium->GetNavigationEntries(false));
      QTRY_COMPARE(client.visited.size(), v.visited.size());
      QTest::qWait(200);  // no further entry comes
      QCOMPARE(client.visited, v.visited);
    }

    // The right-click menu: the client's entries after the engine's own.
    QWebEngineView* view = chromium->BrowserView(chromium->BrowserId());
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QList<QList<int>> built;  // the entries each menu was told to have
    const auto menus = connect(chromium.get(), &TChromium::OnBeforeContextMenu, this,
                               [&](int, const TChromium::TContextMenuParams&,
                                   const TChromium::TCefMenuModel& m) { built << m.CommandIds(); });
    const auto unmenus = qScopeGuard([&] { disconnect(menus); });
    QSignalSpy chosen(chromium.get(), &TChromium::OnContextMenuCommand);
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    QTRY_COMPARE_WITH_TIMEOUT(built.count(), 1, 10000);
    QCOMPARE(built[0], (QList<int>{0, 7001, 7002}));
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QList<QAction*> actions = menu->actions();
    QVERIFY(actions.size() >= 3);
    QCOMPARE(actions.last()->text(), QString("second"));
    QCOMPARE(actions[actions.size() - 2]->text(), QString("first"));
    QVERIFY(actions[actions.size() - 3]->isSeparator());
    actions.last()->trigger();
    menu->close();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen[0][2].toInt(), 7002);

    // No client: the menu has the engine's entries only, a download does not start.
    chromium->SetClient(nullptr);
    built.clear();
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    QTRY_COMPARE_WITH_TIMEOUT(built.count(), 1, 10000);
    QVERIFY(built[0].isEmpty());
    QTRY_VERIFY(QApplication::activePopupWidget());
    QApplication::activePopupWidget()->close();
    QList<QWebEngineDownloadRequest::DownloadState> states;
    const auto watch = connect(GlobalCEFApp->Profile(), &QWebEngineProfile::downloadRequested, this,
                               [&](QWebEngineDownloadRequest* r) { states << r->state(); });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    QSignalSpy before(chromium.get(), &TChromium::OnBeforeDownload);
    chromium->LoadURL(server.Url("/q.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 1, 20000);
    QCOMPARE(before.count(), 1);
    QCOMPARE(before[0][3].toString(), QString("q.bin"));
    QCOMPARE(states[0], QWebEngineDownloadRequest::DownloadCancelled);
    // And its browsers close (the component's own answer).
    chromium->CloseAllBrowsers();
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 0, 15000);
    QCOMPARE(rec.Count("asked"), 0);
    QCOMPARE(rec.Count("close"), 1);
  }

  // Without the private channel, developer tools asked to inspect a point open with
  // no element chosen: nothing is made up for the page to see, and the user's next
  // right-click is an ordinary one.
  void inspectWithoutTheChannelLeavesThePageAlone() {
    server.Pages["/events"] =
        "<html><head><title>Events</title></head><body style='margin:0;height:500px'>"
        "<script>window.seen=[];for(const t of ['mousedown','mouseup','pointerdown',"
        "'click','auxclick','contextmenu'])addEventListener(t,e=>seen.push(t),true);"
        "</script>events</body></html>";
    Start(server.Url("/events"));
    QVERIFY(!chromium->ProtocolChannelReady());
    QWebEngineView* view = chromium->BrowserView(chromium->BrowserId());
    int menus = 0;
    const auto watch =
        connect(chromium.get(), &TChromium::OnBeforeContextMenu, this, [&] { ++menus; });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    QWidget tools;
    tools.resize(400, 600);
    tools.show();
    chromium->ShowDevTools(QPoint(20, 20), &tools);
    QVERIFY(chromium->DevToolsView());
    QSignalSpy toolsLoaded(chromium->DevToolsView()->page(), &QWebEnginePage::loadFinished);
    QVERIFY(toolsLoaded.wait(20000));
    QCOMPARE(RunPageScript(view->page(), "JSON.stringify(seen)").toString(), QString("[]"));
    QCOMPARE(menus, 0);
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    QTRY_COMPARE_WITH_TIMEOUT(menus, 1, 10000);
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    QVERIFY(RunPageScript(view->page(), "seen.join()").toString().contains("contextmenu"));
    chromium->CloseDevTools(&tools);
    QVERIFY(!chromium->DevToolsShown());
  }

  // The print dialog goes with its browser: closing every browser while it is
  // open ends it, and the program is not held up by it.
  void printDialogClosesWithTheBrowser() {
    Start(server.Url("/a"));
    bool seen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QPrintPreviewDialog*>(w) && w->isVisible() && !seen) {
          seen = true;
          QVERIFY(!chromium->Print());  // one print dialog at a time
          chromium->CloseAllBrowsers();
        }
    });
    watch.start(50);
    QVERIFY(chromium->Print());  // returns when the dialog has closed
    QVERIFY(seen);
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 0, 15000);
    QVERIFY(!chromium->Printing());
  }
};

VX_ENGINE_TEST_MAIN(TestChromium)
#include "chromium_test.moc"
