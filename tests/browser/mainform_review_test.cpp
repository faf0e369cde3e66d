// The main window's status line and caption on the real engine: a long status
// text never widens the window, markup in it is shown as text, and pages
// without a title of their own (the program's error pages among them) give the
// caption without " - ".
#include <QFontMetrics>
#include <QTest>
#include <memory>

#include "browser/MainFormMC.h"
#include "tests/common/MainFormUi.h"
#include "tests/common/MainWindow.h"
#include "tests/engine/EngineTestMain.h"
#include "tests/engine/TestServer.h"

namespace {

const QString kBare = QStringLiteral("KX5Browser (스캔 전용 웹브라우저) <Ver. 20.06>");

}  // namespace

class TestMainFormReview : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  std::unique_ptr<TMainForm> form;

 private slots:
  void initTestCase() {
    server.Pages["/start"] = "<html><head><title>Start</title></head><body>start</body></html>";
    server.Pages["/untitled"] = "<html><body>a page without a title</body></html>";
    server.Pages["/titled"] = "<html><head><title>Drawings</title></head><body>x</body></html>";
    QVERIFY(server.isListening());
    qputenv("VORNEX7_START_URL", server.Url("/start").toUtf8());
    form = std::make_unique<TMainForm>();
    QVERIFY(ShowMainForm(*form, TShowAs::Normal));  // restored, so a wider window would show
    QTRY_VERIFY_WITH_TIMEOUT(form->windowTitle().contains(" - Start"), 20000);
  }

  void cleanupTestCase() {
    form->close();
    QTRY_VERIFY_WITH_TIMEOUT(form->FCanClose, 20000);
    form.reset();
  }

  void longStatusTextsNeverWidenTheWindow() {
    const QSize before = form->size();
    const int browser = form->Chromium1->BrowserId();
    // The engine's status text (a link's address under the mouse) and the
    // program's own texts.
    form->Nav().Chromium1StatusMessage(browser, "http://example.com/" + QString(3000, 'a'));
    QTest::qWait(50);
    QCOMPARE(form->size(), before);
    form->ShowStatusText(QString(3000, u'가'));
    QTest::qWait(50);
    QCOMPARE(form->size(), before);
    QVERIFY(form->minimumSizeHint().width() <= before.width());
    QVERIFY(UiOf(form).PanelStatusM->width() < before.width());
  }

  void statusTextsAreShownAsText() {
    const QString text = QStringLiteral("<b>굵게</b> &amp; <img src=x>");
    form->ShowStatusText(text);
    QCOMPARE(UiOf(form).PanelStatusM->text(), text);
    QCOMPARE(UiOf(form).PanelStatusM->textFormat(), Qt::PlainText);
    // Drawn as it stands: as wide as the text with its brackets.
    const QFontMetrics fm(UiOf(form).PanelStatusM->font());
    QVERIFY(UiOf(form).PanelStatusM->sizeHint().width() >= fm.horizontalAdvance(text));
  }

  void pagesWithoutATitleGiveTheBareCaption_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("caption");
    QTest::newRow("titled") << server.Url("/titled")
                            << "KX5Browser (스캔 전용 웹브라우저) - Drawings <Ver. 20.06>";
    QTest::newRow("no title") << server.Url("/untitled") << kBare;
    // Nobody listens on port 1: the program's error page.
    QTest::newRow("error page") << QStringLiteral("http://127.0.0.1:1/") << kBare;
  }
  void pagesWithoutATitleGiveTheBareCaption() {
    QFETCH(QString, url);
    QFETCH(QString, caption);
    form->Chromium1->LoadURL(url);
    const bool error = url.endsWith(":1/");
    QTRY_VERIFY_WITH_TIMEOUT(form->Chromium1->DocumentURL().startsWith(error ? "data:" : url) &&
                                 !form->Chromium1->IsLoading(),
                             20000);
    QTRY_COMPARE_WITH_TIMEOUT(form->windowTitle(), caption, 10000);
    QTest::qWait(200);  // no later title event changes it
    QCOMPARE(form->windowTitle(), caption);
  }
};

VX_ENGINE_TEST_MAIN(TestMainFormReview)
#include "mainform_review_test.moc"
