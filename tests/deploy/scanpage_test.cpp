// The drawing viewer page of the local cloud in a plain engine page: the
// address is built as the drawing-file window builds it (user folder and file
// name unencoded), the page fetches the drawing of the demo account (or of a
// folder of the test's own) and shows it, says so when it cannot, and shows
// memos as text.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "tests/engine/EngineTestMain.h"

namespace {

const char* const kState = "document.body.dataset.state";

}  // namespace

class ScanPageTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWebEngineView> view;
  QWebEnginePage* page = nullptr;
  // A user folder of the test's own, for drawings the demo account lacks.
  const QString folder = QString("vx-scanpage-%1").arg(QCoreApplication::applicationPid());
  const QStringList ownNames = {"a#1 50%.KX5", "broken.KX5"};

  // Stores a file as FOLDER/NAME in the user bucket, or deletes that object
  // (no file), with the local cloud's own client.
  bool Store(const QString& name, const QString& file = QString()) {
    const QString port = qEnvironmentVariable("VORNEX7_S3_ENDPOINT").section(':', 1);
    QStringList args = {"-m", "vxlocal.s3", port};
    args << (file.isEmpty() ? "delete" : "put") << "7kx3-user" << folder + "/" + name;
    if (!file.isEmpty()) args << file;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONPATH", VX_SOURCE_DIR "/deploy/python");
    p.setProcessEnvironment(env);
    p.start("/usr/bin/python3", args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  // Runs a script in the page and returns its value (invalid if no answer).
  QVariant Js(const QString& code) {
    auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    page->runJavaScript(code, [result](const QVariant& v) { *result = {true, v}; });
    if (!QTest::qWaitFor([&] { return result->first; }, 10000)) return QVariant();
    return result->second;
  }

  // Loads the viewer with "<folder>=<name>" as the program does and waits
  // until the page has settled on a state other than "loading".
  QString Open(const QString& query) {
    const QString url = "https://" + qEnvironmentVariable("VORNEX7_SCAN_HOST") +
                        "/7kx3-scan-kestrelmoor-browser/kx5.html?" + query;
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    page->load(QUrl::fromUserInput(url));
    if (!loaded.wait(30000)) return "not loaded";
    if (!loaded.first().first().toBool()) return "load failed";
    QString state;
    const bool settled = QTest::qWaitFor(
        [&] {
          state =
              Js(QString("document.getElementById('drawing') ? %1 : ''").arg(kState)).toString();
          return !state.isEmpty() && state != "loading";
        },
        30000);
    return settled ? state : "still '" + state + "' after 30 s";
  }

 private slots:
  void initTestCase() {
    QVERIFY(!qEnvironmentVariableIsEmpty("VORNEX7_SCAN_HOST"));
    QTRY_VERIFY(GlobalCEFApp->GlobalContextInitialized());
    view = std::make_unique<QWebEngineView>();
    page = new QWebEnginePage(GlobalCEFApp->Profile(), view.get());
    view->setPage(page);
    view->resize(1200, 800);
    view->show();

    // As an upload may leave them: a drawing stored without its type, and a
    // damaged image.
    QTemporaryDir tmp;
    QFile svg(tmp.filePath("svg")), png(tmp.filePath("png"));
    QVERIFY(svg.open(QIODevice::WriteOnly) && png.open(QIODevice::WriteOnly));
    svg.write(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"200\">"
        "<rect width=\"320\" height=\"200\" fill=\"#ddd\"/></svg>");
    png.write("\x89PNG\r\n\x1a\nnot an image");
    svg.close();
    png.close();
    QVERIFY(Store(ownNames[0], svg.fileName()));
    QVERIFY(Store(ownNames[1], png.fileName()));
  }

  void cleanupTestCase() {
    view.reset();  // the page goes with its view, before the profile
    for (const QString& name : ownNames) QVERIFY(Store(name));
  }

  void drawing_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("fileName");  // as the page shows it
    QTest::addColumn<int>("width");         // of the drawing shown, or 0
    QTest::addColumn<QString>("message");   // part of the page's message

    QTest::newRow("Korean name, vector plan") << "demo_drawing7=1층 평면도.KX5"
                                              << "shown"
                                              << "1층 평면도.KX5" << 1189 << "";
    QTest::newRow("spaces, scanned sheet") << "demo_drawing7=site plan A.KX5"
                                           << "shown"
                                           << "site plan A.KX5" << 1800 << "";
    QTest::newRow("lower-case extension") << "demo_drawing7=detail.kx5"
                                          << "shown"
                                          << "detail.kx5" << 840 << "";
    QTest::newRow("missing drawing")
        << "demo_drawing7=없는 도면.KX5"
        << "missing"
        << "없는 도면.KX5" << 0 << "클라우드에 도면 파일이 없습니다: 없는 도면.KX5";
    QTest::newRow("not an image") << "demo_drawing7=room schedule.PDF"
                                  << "error"
                                  << "room schedule.PDF" << 0
                                  << "표시할 수 있는 도면 형식이 아닙니다 (application/pdf)";
    QTest::newRow("outside the user folder")
        << "demo_drawing7=../paused.user_1234/old plan.KX5"
        << "error"
        << "../paused.user_1234/old plan.KX5" << 0 << "잘못된 도면 경로입니다";
    QTest::newRow("'#' and '%' in the name, stored untyped") << folder + "=a#1 50%.KX5"
                                                             << "shown"
                                                             << "a#1 50%.KX5" << 320 << "";
    QTest::newRow("damaged image") << folder + "=broken.KX5"
                                   << "error"
                                   << "broken.KX5" << 0 << "도면 이미지를 읽을 수 없습니다";
    QTest::newRow("no file name") << "demo_drawing7"
                                  << "error"
                                  << "" << 0 << "열 도면이 지정되지 않았습니다";
  }

  void drawing() {
    QFETCH(QString, query);
    QFETCH(QString, state);
    QFETCH(QString, fileName);
    QFETCH(int, width);
    QFETCH(QString, message);
    QCOMPARE(Open(query), state);
    QCOMPARE(Js("document.getElementById('fileName').textContent").toString(), fileName);
    QCOMPARE(Js("document.getElementById('userFolder').textContent").toString(),
             query.section('=', 0, 0));
    const bool shown = state == "shown";
    QCOMPARE(Js("document.getElementById('drawing').hidden").toBool(), !shown);
    QCOMPARE(Js("document.getElementById('drawing').naturalWidth").toInt(), width);
    if (shown) {
      // drawn on the page, from the fetched bytes, never as markup
      QVERIFY(Js("document.getElementById('drawing').src").toString().startsWith("blob:"));
      QVERIFY(Js("document.getElementById('drawing').getBoundingClientRect().width").toInt() > 100);
    }
    const QString status = Js("document.getElementById('status').textContent").toString();
    QVERIFY2(status.contains(message), qPrintable(status));
  }

  void memo_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");  // part of what the memo element shows

    QTest::newRow("Korean memo") << "demo_drawing7/현장 메모.MMO"
                                 << "shown"
                                 << "- 1층 거실 창호 크기 재확인 필요 (1800 × 1500)\n";
    QTest::newRow("markup shows as text")
        << "demo_drawing7/기호 표기.MMO"
        << "shown"
        << "<script>alert(\"이 줄은 실행되지 않습니다\")</script>\na < b > c & d\n";
    QTest::newRow("missing memo") << "demo_drawing7/없는 메모.MMO"
                                  << "missing"
                                  << "클라우드에 메모 파일이 없습니다: 없는 메모.MMO";
  }

  void memo() {
    QFETCH(QString, path);
    QFETCH(QString, state);
    QFETCH(QString, text);
    if (Js("location.search").toString() != "?demo_drawing7=detail.kx5")
      QCOMPARE(Open("demo_drawing7=detail.kx5"), QStringLiteral("shown"));
    // the call as the memo window makes it
    page->runJavaScript("delphiDivMemo(\"" + path + "\");");
    QTRY_COMPARE_WITH_TIMEOUT(Js("document.getElementById('memo').dataset.state").toString(), state,
                              20000);
    const QString shown = Js("document.getElementById('memo').textContent").toString();
    QVERIFY2(shown.contains(text), qPrintable(shown));
    QCOMPARE(Js("document.getElementById('memo').childElementCount").toInt(), 0);
    QCOMPARE(Js("document.getElementById('memoName').textContent").toString(),
             path.section('/', 1));
    QCOMPARE(Js(kState).toString(), QStringLiteral("shown"));  // the drawing stays
  }

  void comment() {
    QCOMPARE(Open("demo_drawing7=1층 평면도.KX5"), QStringLiteral("shown"));
    // the script as the comment dialog makes it
    page->runJavaScript(
        "document.getElementById(\"msgComment\").textContent=\"코멘트: <b>확인</b> 필요\";");
    QTRY_COMPARE_WITH_TIMEOUT(Js("document.getElementById('msgComment').textContent").toString(),
                              QStringLiteral("코멘트: <b>확인</b> 필요"), 10000);
    QVERIFY(Js("document.getElementById('msgComment').offsetHeight").toInt() > 0);
  }
};

VX_ENGINE_TEST_MAIN(ScanPageTest)
#include "scanpage_test.moc"
