// The drawing-file window in the real program, under a window manager on an X
// server of the test's own, driven with real clicks and keys: scan mode, the
// drawing-file window beside its button below the top bar, sign-in to the demo account, a
// drawing opened in the viewer (which shows it), and a drawing downloaded into
// the program's Download folder, byte for byte the object in the store.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "platform/MainUtil.h"
#include "browser/ScanTools.h"
#include "cloud/S3Client.h"
#include "cloud/SubCloud.h"
#include "cloudwin/CloudLogic.h"
#include "tests/browser/ProgramCopy.h"
#include "tests/browser/WmScreen.h"
#include "tests/engine/TestServer.h"

using namespace wm;

class TestCloudProgram : public QObject, TManagedProgram {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("VORNEX7_SCAN_HOST").isEmpty(), "needs the local cloud");
    StartManagedProgram("<html><head><title>Start</title></head><body>start</body></html>");
  }

  void cleanupTestCase() { StopManagedProgram(); }

  void openAndDownloadADemoDrawing() {
    // The drawings of the demo account, as the store holds them.
    TAmazonConnectionInfo conn;
    conn.SetAccount(LName, LKey);
    TS3Client store(&conn);
    const std::string folder = LoginKey(kDemoId, kDemoPw) + "/";
    const std::string opened =
        "1\xEC\xB8\xB5 \xED\x8F\x89\xEB\xA9\xB4\xEB\x8F\x84.KX5";  // 1층 평면도
    const std::string downloaded = "site plan A.KX5";
    std::string object;
    TS3Response resp;
    QVERIFY2(store.GetObject(LBucket, folder + downloaded, object, resp),
             "the local cloud has no demo account");

    std::unique_ptr<QProcess> p = program.Start(server.Url("/start"));
    const auto stop = qScopeGuard([&p] { KillIfRunning(p); });
    const qint64 pid = p->processId();
    const Window win = x.WaitForStartedMainWindow(pid);
    QVERIFY2(win, "no maximised main window with the start page");
    const QRect client = x.ClientRect(win);
    const QRect work = x.WorkArea();

    QVERIFY(Click(ScanSwitch(client)));
    QTRY_VERIFY_WITH_TIMEOUT(!x.Title(win).contains(" - Start"), 20000);

    // The drawing-file button keeps its designed distance to the scan tool bar's
    // right edge, which ends where the 106-wide panel of settings and exit begins.
    const int barRight = client.left() + client.width() - 2 - 106;
    const int buttonRight = barRight - ScanBarDesignRightGap(sbbKX5Cloud);
    QVERIFY(Click({buttonRight - 60, client.top() + 2 + 2 + 16}));
    auto kx5Title = [](const QString& t) { return t == "KX5"; };
    Window kx5 = x.WaitForClient(pid, kx5Title, 10000);
    QVERIFY(kx5);
    // Beside its button, just below the 41-pixel top bar: nothing of the bar covered.
    const QRect w = x.ClientRect(kx5);
    QCOMPARE(w.size(), QSize(290, 340));
    QCOMPARE(w.topLeft(),
             QPoint(CloudWindowLeft(buttonRight, 290, work.left(), work.left() + work.width()),
                    client.top() + 41));

    // Sign in: the ID box, Tab, the password, Enter.
    QVERIFY(TypeDemoSignIn({w.left() + 3 + 35 + 46, w.top() + 3 + 4 + 10}));
    const QString savedId = "eWebserverUserID=" + QString::fromStdString(*Base64_Encode(kDemoId));
    QTRY_VERIFY_WITH_TIMEOUT(program.Ini().contains(savedId), 20000);

    // The list, sorted by character code: the first row is 1층 평면도.KX5.
    // Rows of 18 pixels under the 20-pixel header, below the top panel and the
    // information line.
    const int gridTop = w.top() + 3 + 52 + 22 + 1 + 20;
    auto row = [&](int i) { return QPoint(w.left() + 3 + 100, gridTop + 18 * i + 9); };
    QTest::qWait(500);
    Shot("cloud_program_kx5_window.png");
    QVERIFY(Click(row(0)));
    // Open, from the keyboard: Tab from the list to the open button, Space.
    QVERIFY(Keys({"Tab", "space"}));
    QTRY_VERIFY_WITH_TIMEOUT(!x.Viewable(kx5), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(x.Title(win).contains(QString::fromStdString(opened)), 20000);
    // The viewer shows the drawing: a white sheet in the grey area around it.
    const QRect page(client.left(), client.top() + 41 + 60, client.width(),
                     client.height() - 41 - 20 - 120);
    QTRY_VERIFY_WITH_TIMEOUT(x.Share(page, 0xE6E6E6) > 0.03 && x.Share(page, 0xFFFFFF) > 0.15,
                             20000);
    Shot("cloud_program_viewer.png");

    // The memo window, a framed one: its frame, title bar included, stands just
    // below the top bar (placed before the manager framed it, the title bar
    // would cover the bar).
    QVERIFY(
        Click({barRight - ScanBarDesignRightGap(sbbMemoCloud) - 60, client.top() + 2 + 2 + 16}));
    const Window memo = x.WaitForClient(
        pid, [](const QString& t) { return t == "메모"; }, 10000);
    QVERIFY(memo);
    QTRY_VERIFY_WITH_TIMEOUT(x.FrameExtents(memo).size() == 4, 10000);
    const int titleBar = int(x.FrameExtents(memo)[2]);
    QVERIFY(titleBar > 0);
    QTRY_COMPARE_WITH_TIMEOUT(x.ClientRect(memo).top() - titleBar, client.top() + 41, 10000);

    // Download another drawing: the window again, the list button signs in
    // with the saved details, a row, the download button.
    QFile::remove(program.appDir + "/Download/" + QString::fromStdString(downloaded));
    QVERIFY(Click({buttonRight - 60, client.top() + 2 + 2 + 16}));
    // Shown again (the manager may give it a new frame), at the same place.
    QVERIFY((kx5 = x.WaitForClient(pid, kx5Title, 10000)) != 0);
    QCOMPARE(x.ClientRect(kx5), w);
    const QDateTime before = program.IniTime();
    QTest::qWait(1100);  // a later modification time for the sign-in's save
    QVERIFY(Click({w.left() + 3 + 135 + 32, w.top() + 3 + 4 + 22}));
    QTRY_VERIFY_WITH_TIMEOUT(program.IniTime() > before, 20000);
    QTest::qWait(300);
    QVERIFY(Click(row(3)));  // 1층, 2층, detail.kx5, site plan A.KX5
    QVERIFY(Click({w.left() + 3 + 141 + 70, w.top() + 340 - 3 - 15}));
    const QString local = program.appDir + "/Download/" + QString::fromStdString(downloaded);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(local).size() == qint64(object.size()), 30000);
    QFile f(local);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == QByteArray::fromStdString(object));
    // The window is usable again once the download has reported.
    QTest::qWait(4000);
    Shot("cloud_program_downloaded.png");

    // The exit button closes the program cleanly.
    QVERIFY(Click(ExitButton(client)));
    program.ExpectCleanEnd(*p);
  }
};

QTEST_GUILESS_MAIN(TestCloudProgram)
#include "cloud_program_test.moc"
