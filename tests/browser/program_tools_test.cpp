// The browser tools in the real program under a window manager, driven with real
// keys and clicks: F12 docks the developer tools at the window's right and takes
// them away again; the page's right-click menu saves the engine settings and a
// snapshot of the page into files the user names, and shows the server headers;
// a download without a name lands in the user's documents folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "tests/browser/ProgramCopy.h"
#include "tests/browser/WmScreen.h"
#include "tests/engine/TestServer.h"

using namespace wm;

namespace {

const char kCaption[] = "KX5Browser (스캔 전용 웹브라우저)";
const unsigned long kPageRgb = 0x3366CC;  // the page's background

}  // namespace

class TestProgramTools : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  QTemporaryDir tmp;
  TProgramCopy program;
  QProcess xserver, manager;
  TScreen x;

  void Shot(const QString& name) {
    const QString dir = qEnvironmentVariable("VX_SCREENSHOT_DIR");
    if (!dir.isEmpty()) Run("import", {"-window", "root", QDir(dir).filePath(name)});
  }
  template <class F>
  Window WaitForWindow(qint64 pid, F match, int ms = 20000) {
    Window w = 0;
    QTest::qWaitFor([&] { return (w = x.ClientOf(pid, match)) != 0; }, ms);
    return w;
  }
  // Right-clicks `at` and chooses the entry `upPresses` from the menu's end.
  bool ChooseFromEnd(const QPoint& at, int upPresses) {
    if (!Run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                         "3"}))
      return false;
    QTest::qWait(800);
    QStringList keys;
    for (int i = 0; i < upPresses; ++i) keys << "Up";
    return Keys(keys + QStringList{"Return"});
  }
  // Types `file` into the open save dialog and confirms; then answers the box.
  bool SaveAs(qint64 pid, const QString& file) {
    if (!WaitForWindow(pid, [](const QString& t) { return t == "다른 이름으로 저장"; }))
      return false;
    QTest::qWait(500);
    return Keys({"ctrl+a"}) && Type(file) && Keys({"Return"});
  }

 private slots:
  void initTestCase() {
    QVERIFY(tmp.isValid());
    QVERIFY2(StartWindowManager(xserver, manager, x, tmp.path()),
             "no X server or openbox: run scripts/setup.sh");
    server.Pages["/tools"] =
        "<html><head><title>Tools</title></head><body style='background:#3366cc;margin:0'>"
        "<a href='/dl/' style='display:block;height:60px;background:#fff'>download</a>"
        "<iframe name='side' src='/side' width='200' height='100'></iframe></body></html>";
    server.Pages["/side"] = "<html><body>side frame</body></html>";
    QVERIFY(server.isListening());
    QVERIFY(program.Prepare(tmp.path(), QStringLiteral(VX_PROGRAM)));
    QDir().mkpath(tmp.filePath("home/Documents"));
  }

  void cleanupTestCase() { StopWindowManager(xserver, manager, x); }

  void toolsFromKeysAndMenus() {
    std::unique_ptr<QProcess> p =
        program.Start(server.Url("/tools"), {"HOME=" + tmp.filePath("home"),
                                              "XDG_CONFIG_HOME=" + tmp.filePath("home/.config")});
    const auto stop = qScopeGuard([&] {
      if (p && p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    });
    const qint64 pid = p->processId();
    Window win = 0;
    QTRY_VERIFY_WITH_TIMEOUT((win = x.ClientOf(pid, [](const QString& t) {
                                return t.startsWith(QString::fromUtf8(kCaption));
                              })) != 0,
                             40000);
    QTRY_VERIFY_WITH_TIMEOUT(x.Title(win).contains(" - Tools"), 40000);
    QTRY_VERIFY_WITH_TIMEOUT(x.Maximised(win) && x.ClientRect(win).width() > 1500, 10000);
    const QRect client = x.ClientRect(win);
    const QRect page(client.left(), client.top() + 41 + 150, client.width(),
                     client.height() - 41 - 20 - 200);
    const QRect rightQuarter(page.right() - page.width() / 4 + 20, page.top(),
                             page.width() / 4 - 40, page.height());
    const QPoint inPage(page.left() + page.width() / 2, page.top() + 100);
    QTRY_VERIFY_WITH_TIMEOUT(x.Share(rightQuarter, kPageRgb) > 0.9, 20000);

    // F12 in the page: the developer tools take the right quarter; again: gone.
    QVERIFY(Click(inPage));
    QVERIFY(Keys({"F12"}));
    QTRY_VERIFY_WITH_TIMEOUT(x.Share(rightQuarter, kPageRgb) < 0.5, 20000);
    QTest::qWait(1000);
    Shot("program_tools_devtools.png");
    QVERIFY(Click(inPage));
    QVERIFY(Keys({"F12"}));
    QTRY_VERIFY_WITH_TIMEOUT(x.Share(rightQuarter, kPageRgb) > 0.9, 20000);

    // The engine settings into a file the user names ("Save preferences as...",
    // the 6th entry from the menu's end).
    const QString prefs = tmp.filePath("home/prefs.txt");
    QVERIFY(ChooseFromEnd(inPage, 6));
    QVERIFY(SaveAs(pid, prefs));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(prefs).size() > 0, 10000);
    QVERIFY(ReadAll(prefs).contains("PdfViewerEnabled=true"));
    QTest::qWait(500);
    Shot("program_tools_prefs_saved.png");
    QVERIFY(Keys({"Return"}));  // the "성공" box

    // A snapshot of the page as a bitmap ("Take snapshot...", the 12th from the end).
    const QString bmp = tmp.filePath("home/shot.bmp");
    QVERIFY(ChooseFromEnd(inPage, 12));
    QVERIFY(SaveAs(pid, bmp));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(bmp).size() > 0, 10000);
    QImage shot;
    QTRY_VERIFY(shot.load(bmp, "BMP"));
    QVERIFY(shot.width() > 1000);
    QCOMPARE(shot.pixel(shot.width() - 10, shot.height() - 10) & 0xFFFFFF, uint(kPageRgb));

    // The server headers in the text viewer ("Show server headers", 3rd from the end).
    QVERIFY(ChooseFromEnd(inPage, 3));
    const Window viewer =
        WaitForWindow(pid, [](const QString& t) { return t == "Simple text viewer"; });
    QVERIFY(viewer);
    QTest::qWait(500);
    Shot("program_tools_headers.png");
    QVERIFY(Keys({"Escape"}));
    QTRY_VERIFY(!x.Viewable(viewer));

    // A download without a name: into the documents folder as "DownloadedFile".
    server.Pages["/dl/"] = QByteArray(50000, 'x');
    server.Types["/dl/"] = "application/octet-stream";
    const QString downloaded = tmp.filePath("home/Documents/DownloadedFile");
    QVERIFY(Click({page.left() + 30, client.top() + 41 + 30}));
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(downloaded).size(), qint64(50000), 20000);

    // The exit button ends the program as always.
    QVERIFY(Click({client.right() - 2 - 106 + 68 + 17, client.top() + 2 + 2 + 16}));
    program.ExpectCleanEnd(*p);
  }
};

QTEST_GUILESS_MAIN(TestProgramTools)
#include "program_tools_test.moc"
