// The private developer-tools protocol channel of the browser component on the
// real engine: headers of the main frame, frames, their text, scripts at a point,
// snapshots, and a channel that outlives renderer crashes and the user's own
// developer tools.
#include <signal.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <memory>

#include "engine/Chromium.h"
#include "engine/DevToolsChannel.h"
#include "tests/engine/EngineTestMain.h"
#include "tests/engine/TestServer.h"

namespace {

QJsonArray Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  QJsonArray a;
  for (auto& [name, value] : pairs) a.append(QJsonArray{name, value});
  return a;
}

// A 2x2 picture with two colours.
const QByteArray Gif = QByteArray::fromBase64("R0lGODlhAgACAPABAP8AAAAA/ywAAAAAAgACAAACAoRRADs=");

}  // namespace

class TestDevToolsChannel : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<TChromium> chromium;
  QStringList lastRequest, lastResponse;
  int requests = 0, responses = 0;
  QStringList texts;

  QWebEnginePage* MainPage() const { return chromium->BrowserView(chromium->BrowserId())->page(); }

  // Loads the fixture page and waits until its last image has been answered.
  void LoadMain() {
    requests = responses = 0;
    lastRequest.clear();
    lastResponse.clear();
    QSignalSpy loaded(MainPage(), &QWebEnginePage::loadFinished);
    chromium->LoadURL(server.Url("/main"));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
    QVERIFY(loaded.last().value(0).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(lastResponse.contains("X-Part=image"), 10000);
    QTest::qWait(300);  // late events of the frames, which must not count
  }

  // A channel of the test's own on the main page, ready.
  std::unique_ptr<TDevToolsChannel> OwnChannel() {
    auto channel = std::make_unique<TDevToolsChannel>(GlobalCEFApp->Profile());
    channel->SetMainPage(MainPage());
    channel->Start();
    if (!QTest::qWaitFor([&] { return channel->Ready(); }, 20000))
      qWarning("own channel: %s", qPrintable(channel->LastError()));
    return channel;
  }

  // The answer of RetrieveHTML / RetrieveText, or "<none>" after a while.
  QString Retrieve(bool html, const QString& name) {
    texts.clear();
    html ? chromium->RetrieveHTML(name) : chromium->RetrieveText(name);
    (void)QTest::qWaitFor([this] { return !texts.isEmpty(); }, 3000);
    return texts.isEmpty() ? QStringLiteral("<none>") : texts.first();
  }

 private slots:
  void initTestCase() {
    QVERIFY(server.isListening());
    const QByteArrayList noStore = {"Cache-Control: no-store"};
    server.Pages["/main"] =
        "<html><head><title>Main</title><link rel=icon href='data:,'></head>"
        "<body style='margin:0;background:#fff'><p>main text</p>"
        "<img src=/img1><img src=/img2><img src=/img3>"
        // the frame of another origin last: with site isolation its frame follows
        // the frames of the page's own renderer
        "<iframe src='/plain' style='position:absolute;left:400px;top:200px;width:300px;"
        "height:150px;border:0'></iframe>"
        "<iframe name=named src='" +
        server.UrlOn("localhost", "/framed").toUtf8() +
        "' "
        "style='position:absolute;left:0;top:200px;width:300px;height:150px;border:0'></iframe></"
        "body></html>";
    server.Headers["/main"] =
        noStore + QByteArrayList{"X-Part: main", "Set-Cookie: a=1", "Set-Cookie: b=2"};
    for (const char* img : {"/img1", "/img2", "/img3"}) {
      server.Pages[img] = Gif;
      server.Types[img] = "image/gif";
      server.Headers[img] =
          noStore + QByteArrayList{"X-Part: image", "Set-Cookie: c=3", "Set-Cookie: d=4"};
    }
    server.Pages["/framed"] =
        "<html><body style='margin:0;background:#ccf'><p>framed text</p>"
        "<img src=/img1><script>var mark = 'page world';</script></body></html>";
    server.Pages["/plain"] =
        "<html><head><link rel=icon href='data:,'></head>"
        "<body style='background:#cfc'>plain text</body></html>";
    server.Headers["/framed"] = server.Headers["/plain"] =
        noStore + QByteArrayList{"X-Part: frame"};

    host = std::make_unique<QWidget>();
    host->resize(800, 600);
    host->show();
    QTRY_VERIFY(GlobalCEFApp->GlobalContextInitialized());
    chromium = std::make_unique<TChromium>(nullptr, GlobalCEFApp->Profile());
    chromium->DefaultUrl = "about:blank";
    QVERIFY(chromium->CreateBrowser(host.get()));
    connect(chromium.get(), &TChromium::OnRequestHeaders, this,
            [this](int browser, const QStringList& lines) {
              QCOMPARE(browser, chromium->BrowserId());
              lastRequest = lines;
              ++requests;
            });
    connect(chromium.get(), &TChromium::OnResponseHeaders, this,
            [this](int, const QStringList& lines) {
              lastResponse = lines;
              ++responses;
            });
    connect(chromium.get(), &TChromium::OnTextResultAvailable, this,
            [this](const QString& text) { texts << text; });
    QSignalSpy loaded(MainPage(), &QWebEnginePage::loadFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
    QVERIFY(!chromium->ProtocolChannelReady());
    chromium->StartProtocolChannel();
    chromium->StartProtocolChannel();  // once is enough
    QTRY_VERIFY_WITH_TIMEOUT(chromium->ProtocolChannelReady(), 20000);
  }

  void cleanupTestCase() {
    chromium->CloseAllBrowsers();
    QTRY_COMPARE_WITH_TIMEOUT(chromium->BrowserCount(), 0, 15000);
    chromium.reset();
    host.reset();
  }

  // The engine's frontend bridge that the channel relies on is there: a channel
  // of its own reaches its hub (and says why not otherwise).
  void bridgeIsPresent() {
    TDevToolsChannel channel(GlobalCEFApp->Profile());
    channel.Start();
    QTRY_VERIFY_WITH_TIMEOUT(channel.State() != TDevToolsChannel::dcsStarting, 20000);
    QVERIFY2(channel.State() == TDevToolsChannel::dcsHubReady, qPrintable(channel.LastError()));
    QVERIFY(!channel.Ready());  // no main page: no session
    // The bundled frontend did not start: its scripts were retyped before they
    // ran, and none of its modules was fetched.
    QVariant scripts;
    channel.HubPage()->runJavaScript(
        "Array.from(document.scripts).map(function (s) { return s.type; }).concat("
        "performance.getEntriesByType('resource').filter(function (e) {"
        "  return e.initiatorType == 'script' || /\\.js$/.test(e.name); })"
        ".map(function (e) { return e.name; })).join()",
        [&](const QVariant& v) { scripts = v; });
    QTRY_VERIFY(scripts.isValid());
    QVERIFY2(QRegularExpression("^(text/x-vx-off,?)+$").match(scripts.toString()).hasMatch(),
             qPrintable(scripts.toString()));
  }

  // ExtraInfo events come before or after their base event; either way the
  // lists are whole and the ExtraInfo headers win. Other frames are left out,
  // and a response without ExtraInfo (from the cache) gives the base headers.
  // After a redirect each leg keeps its own headers, also when the redirect's
  // ExtraInfo comes only after the next leg began.
  void headerEventsJoinInEitherOrder() {
    const QJsonObject req{{"requestId", "1"},
                          {"frameId", "M"},
                          {"request", QJsonObject{{"headers", Pairs({{"Accept", "x"}})}}}};
    const QJsonObject reqExtra{{"requestId", "1"},
                               {"headers", Pairs({{"Accept", "x"}, {"Cookie", "a=1"}})}};
    const QJsonObject resp{{"requestId", "1"},
                           {"frameId", "M"},
                           {"hasExtraInfo", true},
                           {"response", QJsonObject{{"headers", Pairs({{"X", "1"}})}}}};
    const QJsonObject respExtra{{"requestId", "1"},
                                {"headers", Pairs({{"X", "1"}, {"Set-Cookie", "c=3\nd=4"}})}};
    QJsonObject otherFrame = req, otherResp = resp, cached = resp, redirect = req;
    otherFrame["frameId"] = "F";
    otherResp["frameId"] = "F";
    cached["hasExtraInfo"] = false;
    redirect["redirectResponse"] = QJsonObject{{"headers", Pairs({{"Location", "/b"}})}};
    redirect["request"] = QJsonObject{{"headers", Pairs({{"Accept", "y"}})}};
    const QJsonObject redirectExtra{
        {"requestId", "1"}, {"headers", Pairs({{"Location", "/b"}, {"Set-Cookie", "r=1"}})}};
    const QJsonObject reqExtra2{{"requestId", "1"},
                                {"headers", Pairs({{"Accept", "y"}, {"Cookie", "r=1"}})}};
    const QJsonObject done{{"requestId", "1"}};
    const QStringList sent{"Accept=x", "Cookie=a=1"}, sent2{"Accept=y", "Cookie=r=1"};
    const QStringList received{"X=1", "Set-Cookie=c=3", "Set-Cookie=d=4"};
    using L = QList<QStringList>;
    struct {
      const char* name;
      QList<std::pair<QString, QJsonObject>> events;
      L requests, responses;
    } cases[] = {
        {"base first",
         {{"requestWillBeSent", req},
          {"requestWillBeSentExtraInfo", reqExtra},
          {"responseReceived", resp},
          {"responseReceivedExtraInfo", respExtra}},
         {sent},
         {received}},
        {"extra first",
         {{"requestWillBeSentExtraInfo", reqExtra},
          {"requestWillBeSent", req},
          {"responseReceivedExtraInfo", respExtra},
          {"responseReceived", resp}},
         {sent},
         {received}},
        {"other frame",
         {{"requestWillBeSentExtraInfo", reqExtra},
          {"requestWillBeSent", otherFrame},
          {"responseReceived", otherResp},
          {"responseReceivedExtraInfo", respExtra},
          {"loadingFinished", done}},
         {},
         {}},
        {"from the cache",
         {{"requestWillBeSent", req}, {"responseReceived", cached}},
         {{"Accept=x"}},
         {{"X=1"}}},
        {"extra never came",
         {{"requestWillBeSent", req}, {"responseReceived", resp}, {"loadingFinished", done}},
         {{"Accept=x"}},
         {{"X=1"}}},
        {"redirect",
         {{"requestWillBeSent", req},
          {"requestWillBeSentExtraInfo", reqExtra},
          {"responseReceivedExtraInfo", redirectExtra},
          {"requestWillBeSent", redirect},
          {"requestWillBeSentExtraInfo", reqExtra2},
          {"responseReceivedExtraInfo", respExtra},
          {"responseReceived", resp}},
         {sent, sent2},
         {{"Location=/b", "Set-Cookie=r=1"}, received}},
        // The request went out before the session was attached (its page was loading).
        {"response of a request not seen", {{"responseReceived", resp}}, {}, {{"X=1"}}},
        {"response of a request not seen, with extras",
         {{"responseReceivedExtraInfo", respExtra}, {"responseReceived", resp}},
         {},
         {received}},
        {"redirect with late extras",
         {{"requestWillBeSent", req},
          {"requestWillBeSent", redirect},
          {"requestWillBeSentExtraInfo", reqExtra},
          {"responseReceivedExtraInfo", redirectExtra},
          {"requestWillBeSentExtraInfo", reqExtra2},
          {"responseReceived", resp},
          {"responseReceivedExtraInfo", respExtra}},
         {{"Accept=x"}, sent2},
         {{"Location=/b"}, received}},
    };
    for (auto& c : cases) {
      TMainFrameHeaders join;
      join.MainFrameId = "M";
      L requests, responses;
      join.OnRequest = [&](const QStringList& l) { requests << l; };
      join.OnResponse = [&](const QStringList& l) { responses << l; };
      for (auto& [method, params] : c.events) join.Event("Network." + method, params);
      join.Event("Network.loadingFinished", done);
      QVERIFY2(requests == c.requests, c.name);
      QVERIFY2(responses == c.responses, c.name);
      QCOMPARE(join.Pending(), 0);
    }
  }

  // The last main-frame request and response are an image's, with the cookies
  // as sent and each Set-Cookie on a line of its own; the frames' traffic is
  // left out.
  void headersOfTheMainFrame() {
    LoadMain();
    QVERIFY2(lastResponse.contains("X-Part=image"), qPrintable(lastResponse.join('|')));
    QCOMPARE(lastResponse.filter(QRegularExpression("^Set-Cookie=")),
             QStringList({"Set-Cookie=c=3", "Set-Cookie=d=4"}));
    QVERIFY2(!lastRequest.filter(QRegularExpression("^Accept=image/")).isEmpty(),
             qPrintable(lastRequest.join('|')));
    QVERIFY2(!lastRequest.filter(QRegularExpression("^Cookie=.*a=1")).isEmpty(),
             qPrintable(lastRequest.join('|')));
    // The page and its three pictures, nothing of the frames.
    QCOMPARE(requests, 4);
    QCOMPARE(responses, 4);
  }

  void framesAndTheirText() {
    LoadMain();
    QStringList ids, names;
    bool answered = false, ok = false;
    chromium->GetFrameIdentifiers([&](bool k, const QStringList& l) {
      ids = l;
      ok = k;
      answered = true;
    });
    QTRY_VERIFY(answered);
    QVERIFY(ok);
    QCOMPARE(ids.size(), 3);
    for (const QString& id : ids)
      QVERIFY2(QRegularExpression("^[0-9A-F]{32}$").match(id).hasMatch(), qPrintable(id));
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 3);
    answered = false;
    chromium->GetFrameNames([&](bool k, const QStringList& l) {
      names = l;
      ok = k;
      answered = true;
    });
    QTRY_VERIFY(answered);
    QVERIFY(ok);
    QCOMPARE(names, QStringList({"", "", "named"}));

    struct {
      bool html;
      QString frame, contains, lacks;
    } cases[] = {
        {false, "", "main text", "framed text"},
        {false, "named", "framed text", "main text"},  // another origin
        {true, "named", "<p>framed text</p>", "main text"},
        {true, "", "<iframe name=\"named\"", "<p>framed text</p>"},
        {false, "no-such-frame", "<none>", ""},
    };
    for (auto& c : cases) {
      const QString text = Retrieve(c.html, c.frame);
      QVERIFY2(text.contains(c.contains), qPrintable(c.frame + ": " + text));
      if (!c.lacks.isEmpty()) QVERIFY2(!text.contains(c.lacks), qPrintable(c.frame + ": " + text));
    }
  }

  // A script at a point runs in the frame there, in the page's own world (it
  // sees the frame's variables), also with the page zoomed.
  void scriptAtAPoint() {
    struct {
      QPoint at;
      int zoomSteps;
      QString changedFrame, mark;
    } cases[] = {
        {{100, 250}, 0, "named", "page world"},  // the frame of the other origin
        {{100, 50}, 0, "", "yes"},               // the main frame's own text
        {{150, 375}, 3, "named", "page world"},  // the same frame at 150 %
    };
    for (auto& c : cases) {
      chromium->ResetZoomStep();
      for (int i = 0; i < c.zoomSteps; ++i) chromium->IncZoomStep();
      LoadMain();
      bool done = false, ok = false;
      chromium->ExecuteJavaScriptAt(
          c.at, "document.body.setAttribute('data-hit', typeof mark == 'string' ? mark : 'yes')",
          [&](bool k) {
            ok = k;
            done = true;
          });
      QTRY_VERIFY(done);
      QVERIFY(ok);
      for (const QString frame : {"", "named"}) {
        const QString html = Retrieve(true, frame);
        const bool hit = html.contains("data-hit=\"" + c.mark + "\"");
        QVERIFY2(hit == (frame == c.changedFrame), qPrintable(frame + ": " + html));
      }
    }
    chromium->ResetZoomStep();

    // A script that fails is reported as not run.
    bool done = false, ok = true;
    chromium->ExecuteJavaScriptAt({100, 250}, "no_such_function()", [&](bool k) {
      ok = k;
      done = true;
    });
    QTRY_VERIFY(done);
    QVERIFY(!ok);
  }

  // An answer far longer than one console message arrives whole.
  void longAnswersArriveWhole() {
    server.Pages["/long"] = "<html><body>" + QByteArray(3 << 20, 'x') + "</body></html>";
    QSignalSpy loaded(MainPage(), &QWebEnginePage::loadFinished);
    chromium->LoadURL(server.Url("/long"));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
    QCOMPARE(Retrieve(false, "").size(), 3 << 20);
  }

  // A command that is never answered fails after the channel's time limit.
  void commandsHaveATimeLimit() {
    LoadMain();
    auto channel = OwnChannel();
    channel->TimeoutMs = 500;
    int answers = 0;
    bool ok = true;
    channel->SendToMain("Runtime.evaluate",
                        {{"expression", "new Promise(function () {})"}, {"awaitPromise", true}},
                        [&](bool k, const QJsonObject&) {
                          ok = k;
                          ++answers;
                        });
    QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 10000);
    QVERIFY(!ok);
    QVERIFY(channel->Ready());  // the session goes on
  }

  void snapshotOfThePage() {
    LoadMain();
    QImage image;
    bool done = false;
    chromium->TakeSnapshot([&](const QImage& i) {
      image = i;
      done = true;
    });
    QTRY_VERIFY(done);
    QCOMPARE(image.size(), chromium->BrowserView(chromium->BrowserId())->size());
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 7)
      for (int x = 0; x < image.width() && !varied; x += 7) varied = image.pixel(x, y) != first;
    QVERIFY(varied);
  }

  // A component whose channel is not started: the main frame's text and HTML come
  // from the page itself, a snapshot from the screen; frames are not available.
  void withoutTheChannel() {
    QWidget otherHost;
    otherHost.resize(400, 300);
    otherHost.show();
    TChromium other(nullptr, GlobalCEFApp->Profile());
    other.DefaultUrl = server.Url("/main");
    QVERIFY(other.CreateBrowser(&otherHost));
    QWebEnginePage* page = other.BrowserView(other.BrowserId())->page();
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
    QVERIFY(!other.ProtocolChannelReady());
    QStringList answers;
    connect(&other, &TChromium::OnTextResultAvailable, this,
            [&](const QString& text) { answers << text; });
    other.RetrieveText();
    other.RetrieveHTML();
    other.RetrieveText("named");  // needs the channel: no answer
    QTRY_COMPARE(answers.size(), 2);
    QVERIFY2(answers[0].contains("main text") && !answers[0].contains("framed text"),
             qPrintable(answers[0]));
    QVERIFY2(answers[1].contains("<iframe name=\"named\""), qPrintable(answers[1]));
    bool answered = false, ok = true;
    other.GetFrameNames([&](bool k, const QStringList&) {
      ok = k;
      answered = true;
    });
    QTRY_VERIFY(answered);
    QVERIFY(!ok);
    answered = false;
    other.ExecuteJavaScriptAt({10, 10}, "1", [&](bool k) {
      ok = k;
      answered = true;
    });
    QTRY_VERIFY(answered);
    QVERIFY(!ok);
    QTest::qWait(300);  // the page is drawn on the screen
    QImage image;
    answered = false;
    other.TakeSnapshot([&](const QImage& i) {
      image = i;
      answered = true;
    });
    QTRY_VERIFY(answered);
    QCOMPARE(image.size(), other.BrowserView(other.BrowserId())->size());
    QTest::qWait(300);
    QCOMPARE(answers.size(), 2);
    other.CloseAllBrowsers();
    QTRY_COMPARE_WITH_TIMEOUT(other.BrowserCount(), 0, 15000);
  }

  // The user's developer tools on the main page, open and closed again, do not
  // take the channel's session away.
  void independentOfTheUsersDevTools() {
    auto devtools = std::make_unique<QWebEngineView>();
    devtools->resize(600, 400);
    devtools->show();
    MainPage()->setDevToolsPage(devtools->page());
    QTest::qWait(500);
    LoadMain();
    MainPage()->setDevToolsPage(nullptr);
    devtools.reset();
    QTest::qWait(300);
    LoadMain();
    QVERIFY(chromium->ProtocolChannelReady());
  }

  // The main page moves to a renderer of another site, or its renderer dies:
  // the next page's headers arrive again. The hub's renderer dies: the hub is
  // built again and attaches again.
  void recoversWhenARendererDies() {
    // A page of another site (a new renderer) and back.
    QSignalSpy loaded(MainPage(), &QWebEnginePage::loadFinished);
    chromium->LoadURL(server.UrlOn("localhost", "/plain"));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
    LoadMain();
    QCOMPARE(responses, 4);

    QSignalSpy ended(MainPage(), &QWebEnginePage::renderProcessTerminated);
    chromium->LoadURL("chrome://kill");
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 10000);
    LoadMain();
    QCOMPARE(responses, 4);
    QVERIFY(chromium->ProtocolChannelReady());

    auto channel = OwnChannel();
    QStringList own;
    connect(channel.get(), &TDevToolsChannel::ResponseHeaders, this,
            [&](const QStringList& lines) { own = lines; });
    QWebEnginePage* hub = channel->HubPage();
    QVERIFY(hub && hub->renderProcessPid() > 0);
    QVERIFY(hub->renderProcessPid() != MainPage()->renderProcessPid());
    ::kill(hub->renderProcessPid(), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(channel->HubPage() != hub, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(channel->Ready(), 20000);
    LoadMain();
    QTRY_VERIFY(own.contains("X-Part=image"));
  }
};

VX_ENGINE_TEST_MAIN(TestDevToolsChannel)
#include "devtools_channel_test.moc"
