// The drawing viewer page of the local cloud in a plain engine page: the
// address is built as the drawing-file window builds it (user folder and file
// name unencoded), the page fetches the drawing of the demo account (or of a
// folder of the test's own) and shows it, says so when it cannot, shows memos
// as text at its lower left, opens drawing files from the computer, and fits
// the drawing on the screen and on paper without scroll bars.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "tests/engine/EngineTestMain.h"

namespace {

const char* const kState = "document.body.dataset.state";

// A page whose file chooser answers with the file the test names (none: cancelled).
class TPickingPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  QString pick;
  int asked = 0;

 protected:
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
    ++asked;
    return pick.isEmpty() ? QStringList() : QStringList{pick};
  }
};

}  // namespace

class ScanPageTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWebEngineView> view;
  TPickingPage* page = nullptr;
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
    page = new TPickingPage(GlobalCEFApp->Profile(), view.get());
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
    // At the lower left of the page, clear of the cloud windows at the upper right.
    const QVariantList box =
        Js("var r = document.getElementById('memoBox').getBoundingClientRect();"
           "[r.left, r.right, r.bottom, r.height, innerWidth, innerHeight]")
            .toList();
    QCOMPARE(box.size(), 6);
    QVERIFY(box[3].toDouble() > 0);
    QVERIFY(box[0].toDouble() < 40);
    QVERIFY(box[1].toDouble() <= box[4].toDouble() / 2);
    QVERIFY(box[2].toDouble() > box[5].toDouble() - 40);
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

  // "내 컴퓨터에서 열기": a drawing file from the computer, chosen with a real
  // click, shown as the cloud's drawings are; what is no picture is explained.
  void localDrawing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("message");
    QTest::newRow("vector drawing, Korean name")
        << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "width=\"640\" height=\"400\"><rect width=\"640\" height=\"400\" "
                      "fill=\"#cde\"/></svg>")
        << "내려받은 도면.KX5"
        << "shown" << 640 << "";
    QTest::newRow("a PDF file") << QByteArray("%PDF-1.4\n%\xe2\xe3\n1 0 obj\n") << "도면.KX5"
                                << "error" << 0
                                << "표시할 수 있는 도면 형식이 아닙니다 (application/pdf): 도면.KX5";
    QTest::newRow("a page with a script")
        << QByteArray("<html><script>document.title='ran'</script></html>") << "page.KX5"
        << "error" << 0 << "(형식 없음)";
    QTest::newRow("damaged picture") << QByteArray("\x89PNG\r\n\x1a\nnot an image") << "broken.KX5"
                                     << "error" << 0 << "도면 이미지를 읽을 수 없습니다";
  }

  void localDrawing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, state);
    QFETCH(int, width);
    QFETCH(QString, message);
    if (Js("location.search").toString() != "?demo_drawing7=detail.kx5")
      QCOMPARE(Open("demo_drawing7=detail.kx5"), QStringLiteral("shown"));
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    page->pick = file.fileName();
    const int asked = page->asked;

    // The button, by its label, and a real click on it.
    const QVariantList button =
        Js("var b = Array.from(document.querySelectorAll('button')).find(function (e) {"
           "  return e.textContent === '내 컴퓨터에서 열기'; });"
           "b ? (function (r) { return [r.left + r.width / 2, r.top + r.height / 2, r.width]; })"
           "    (b.getBoundingClientRect()) : []")
            .toList();
    QCOMPARE(button.size(), 3);
    QVERIFY(button[2].toDouble() > 0);
    QWidget* target = view->focusProxy() ? view->focusProxy() : view.get();
    QTest::mouseClick(target, Qt::LeftButton, {},
                      QPoint(int(button[0].toDouble()), int(button[1].toDouble())));
    QTRY_COMPARE_WITH_TIMEOUT(page->asked, asked + 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(Js("document.getElementById('fileName').textContent").toString(),
                              name, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(Js(kState).toString() != "loading", 10000);
    QCOMPARE(Js(kState).toString(), state);
    QCOMPARE(Js("document.getElementById('userFolder').textContent").toString(),
             QStringLiteral("내 컴퓨터"));
    QCOMPARE(Js("document.getElementById('drawing').hidden").toBool(), state != "shown");
    if (state == "shown") {
      QCOMPARE(Js("document.getElementById('drawing').naturalWidth").toInt(), width);
      QVERIFY(Js("document.getElementById('drawing').src").toString().startsWith("blob:"));
    }
    const QString status = Js("document.getElementById('status').textContent").toString();
    QVERIFY2(status.contains(message), qPrintable(status));
    QVERIFY(Js("document.title").toString() != "ran");
    page->pick.clear();
  }

  // The drawing fits the page's room whatever its size: nothing scrolls, on the
  // screen or on A4 paper laid across (1123 x 794 CSS pixels), and the capture
  // is one page.
  void drawingFitsWithoutScrollBars() {
    QCOMPARE(Open("demo_drawing7=site plan A.KX5"), QStringLiteral("shown"));
    page->runJavaScript("delphiDivMemo(\"demo_drawing7/현장 메모.MMO\");");
    const char* overflow =
        "var s = document.getElementById('sheet'), d = document.documentElement;"
        "[s.scrollWidth - s.clientWidth, s.scrollHeight - s.clientHeight,"
        " d.scrollWidth - innerWidth, d.scrollHeight - innerHeight]";
    for (const QSize size : {QSize(1123, 794), QSize(1692, 960), QSize(800, 520)}) {
      view->resize(size);
      QTRY_COMPARE(Js("innerWidth").toInt(), size.width());
      QTest::qWait(200);
      const QVariantList o = Js(overflow).toList();
      QCOMPARE(o.size(), 4);
      for (const QVariant& v : o) QVERIFY2(v.toInt() <= 0, qPrintable(QString::number(size.width())));
    }
    view->resize(1200, 800);
    // Two captures in a row, as the tool bar's capture button makes them.
    QTemporaryDir dir;
    for (int i = 1; i <= 2; ++i) {
      const QString pdf = dir.filePath(QString("capture%1.pdf").arg(i));
      QSignalSpy done(page, &QWebEnginePage::pdfPrintingFinished);
      page->printToPdf(pdf, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                        QMarginsF(0, 0, 0, 0)));
      QVERIFY(done.wait(30000));
      QVERIFY(done.first().at(1).toBool());
      QFile f(pdf);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QVERIFY(f.readAll().contains("/Count 1"));
      const QString shots = qEnvironmentVariable("VX_SCREENSHOT_DIR");
      if (!shots.isEmpty()) QFile::copy(pdf, shots + QString("/scanpage-capture%1.pdf").arg(i));
    }
  }
};

VX_ENGINE_TEST_MAIN(ScanPageTest)
#include "scanpage_test.moc"
