// The typical use of the program, start to end, in the real program under a
// window manager on an X server of the test's own, with real clicks and keys:
// scan mode; the drawing-file window; sign-in to the demo account; a drawing
// opened in the viewer; the page captured to PDF and opened (a stand-in for the
// desktop's opener records the file); the PDF window's list button signing in
// with the saved details; the capture chosen in the local list and uploaded;
// one refresh of the lists; the object in the store byte for byte the local
// file. Then a memo shown beside the drawing and a comment written into it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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

class TestTypicalUse : public QObject, TManagedProgram {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariable("VORNEX7_SCAN_HOST").isEmpty(), "needs the local cloud");
    StartManagedProgram("<html><head><title>Start</title></head><body>start</body></html>");
    if (QTest::currentTestFailed()) return;

    // The desktop's opener: a stand-in that records the file it was given.
    QDir(tmp.path()).mkpath("bin");
    QFile opener(tmp.filePath("bin/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n")
                     .arg(tmp.filePath("opened.txt"))
                     .toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void cleanupTestCase() { StopManagedProgram(); }

  void captureShareMemoAndComment() {
    TAmazonConnectionInfo conn;
    conn.SetAccount(LName, LKey);
    TS3Client store(&conn);
    const std::string folder = LoginKey(kDemoId, kDemoPw) + "/";
    std::string object;
    TS3Response resp;
    QVERIFY2(store.GetObject(LBucket, folder + "site notes.MMO", object, resp),
             "the local cloud has no demo account");

    std::unique_ptr<QProcess> p = program.Start(
        server.Url("/start"), {"PATH=" + tmp.filePath("bin") + ":" + qEnvironmentVariable("PATH")});
    std::string uploaded;  // the capture's key, taken out of the store again at the end
    const auto stop = qScopeGuard([&] {
      KillIfRunning(p);
      if (!uploaded.empty()) store.DeleteObject(LBucket, uploaded, resp);
    });
    const qint64 pid = p->processId();
    const Window win = x.WaitForStartedMainWindow(pid);
    QVERIFY2(win, "no maximised main window with the start page");
    const QRect client = x.ClientRect(win);
    // The tool bar: 2 pixels of frame, the 114-wide panel of the switch, then the
    // scan buttons; the cloud buttons keep their distance to the bar's right
    // edge, where the 106-wide panel of settings and exit begins.
    const int barLeft = client.left() + 2 + 114;
    const int barRight = client.left() + client.width() - 2 - 106;
    const int barY = client.top() + 2 + 2 + 16;
    // The middle of a button, as designed.
    const int half = kScanBarButtonWidth / 2;
    auto fromLeft = [&](TScanBarButton b) {
      return QPoint(barLeft + kScanBarDesignLefts[b] + half, barY);
    };
    auto fromRight = [&](TScanBarButton b) {
      return QPoint(barRight - ScanBarDesignRightGap(b) - half, barY);
    };
    const QPoint commentButton = fromLeft(sbbComment);
    const QPoint captureButton = fromLeft(sbbCapture);
    const QPoint kx5Button = fromRight(sbbKX5Cloud);
    const QPoint pdfButton = fromRight(sbbPDFCloud);
    const QPoint memoButton = fromRight(sbbMemoCloud);
    const QRect page(client.left(), client.top() + 41 + 60, client.width(),
                     client.height() - 41 - 20 - 120);

    // Scan mode, the drawing-file window, sign-in, the first drawing opened.
    QVERIFY(Click(ScanSwitch(client)));
    QTRY_VERIFY_WITH_TIMEOUT(!x.Title(win).contains(" - Start"), 20000);
    QVERIFY(Click(kx5Button));
    const Window kx5 = x.WaitForClient(pid, [](const QString& t) { return t == "KX5"; });
    QVERIFY(kx5);
    const QRect k = x.ClientRect(kx5);
    QVERIFY(TypeDemoSignIn({k.left() + 3 + 35 + 46, k.top() + 3 + 4 + 10}));
    const QString savedId = "eWebserverUserID=" + QString::fromStdString(*Base64_Encode(kDemoId));
    QTRY_VERIFY_WITH_TIMEOUT(program.Ini().contains(savedId), 20000);
    QTest::qWait(500);
    QVERIFY(Click({k.left() + 3 + 100, k.top() + 3 + 52 + 22 + 1 + 20 + 9}));
    QVERIFY(Keys({"Tab", "space"}));
    QTRY_VERIFY_WITH_TIMEOUT(!x.Viewable(kx5), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(x.Title(win).contains(QStringLiteral("1층 평면도.KX5")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(x.Share(page, 0xE6E6E6) > 0.03 && x.Share(page, 0xFFFFFF) > 0.15,
                             20000);

    // The capture: the question, answered Yes with its key; the PDF goes to the
    // desktop's opener.
    QVERIFY(Click(captureButton));
    auto question = [](const QString& t) {
      return !IsMainTitle(t) && t != "KX5" && t != "PDF" && t != QStringLiteral("메모") &&
             t != "Reading...";
    };
    const Window box = x.WaitForClient(pid, question);
    QVERIFY2(box, "no question after the capture");
    QTest::qWait(500);  // drawn, to look at
    Shot("typical_capture_question.png");
    QVERIFY(Run("xdotool", {"windowactivate", "--sync", QString::number(box)}));
    QVERIFY(Keys({"y"}));
    QTRY_VERIFY_WITH_TIMEOUT(!ReadAll(tmp.filePath("opened.txt")).isEmpty(), 10000);
    const QString captured = ReadAll(tmp.filePath("opened.txt")).trimmed();
    const QString name = QFileInfo(captured).fileName();
    QCOMPARE(QFileInfo(captured).absolutePath(), program.appDir + "/Download");
    QVERIFY2(QRegularExpression("^\\d{10}화면\\.pdf$").match(name).hasMatch(), qPrintable(name));
    QFile pdf(captured);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    const std::string key = folder + name.toStdString();
    store.DeleteObject(LBucket, key, resp);  // left by an earlier run in the same minute

    // The PDF window: its list button signs in with the saved details.
    QVERIFY(Click(pdfButton));
    const Window pdfWindow = x.WaitForClient(pid, [](const QString& t) { return t == "PDF"; });
    QVERIFY(pdfWindow);
    const QRect w = x.ClientRect(pdfWindow);
    QCOMPARE(w.size(), QSize(320, 471));
    const QDateTime before = program.IniTime();
    QTest::qWait(1100);  // a later modification time for the sign-in's save
    QVERIFY(Click({w.left() + 2 + 7 + 92, w.top() + 2 + 5 + 15}));
    QTRY_VERIFY_WITH_TIMEOUT(program.IniTime() > before, 20000);
    QTest::qWait(500);
    // The capture is the one file of the local list: its row, then upload (Ctrl+U).
    QVERIFY(!program.Log().contains("delayed refresh"));
    QVERIFY(Click({w.left() + 2 + 100, w.top() + 471 - 2 - 200 + 3 + 20 + 9}));
    QTest::qWait(300);
    Shot("typical_pdf_window.png");
    QVERIFY(Keys({"ctrl+u"}));
    uploaded = key;
    // The job ends; the lists are refreshed once, a second later.
    QTRY_VERIFY_WITH_TIMEOUT(program.Log().contains("delayed refresh: PDF window"), 30000);
    std::string stored;
    QVERIFY(store.GetObject(LBucket, key, stored, resp));
    QVERIFY(QByteArray::fromStdString(stored) == bytes);
    QTest::qWait(3000);
    QCOMPARE(program.Log().count("delayed refresh"), 1);
    Shot("typical_uploaded.png");

    // The PDF window's exit button: it covers the memo button.
    QVERIFY(Click({w.left() + 2 + 210 + 47, w.top() + 2 + 5 + 15}));
    QTRY_VERIFY_WITH_TIMEOUT(!x.Viewable(pdfWindow), 10000);

    // A memo beside the drawing: the memo window, its list (saved details), the
    // first memo, shown from the keyboard.
    QVERIFY(x.Share(page, 0xFFFDF3) < 0.01);
    QVERIFY(Click(memoButton));
    const Window memoWindow =
        x.WaitForClient(pid, [](const QString& t) { return t == QStringLiteral("메모"); });
    QVERIFY(memoWindow);
    const QRect m = x.ClientRect(memoWindow);
    const QDateTime beforeMemo = program.IniTime();
    QTest::qWait(1100);
    QVERIFY(Click({m.left() + 4 + 8 + 76, m.top() + 4 + 4 + 15}));
    QTRY_VERIFY_WITH_TIMEOUT(program.IniTime() > beforeMemo, 20000);
    QTest::qWait(500);
    QVERIFY(Click({m.left() + 4 + 100, m.top() + 4 + 38 + 1 + 20 + 9}));  // site notes.MMO
    QVERIFY(Keys({"Tab", "space"}));
    // The memo's box at the lower left of the viewer.
    QTRY_VERIFY_WITH_TIMEOUT(x.Share(page, 0xFFFDF3) > 0.02, 20000);

    // A comment written into the drawing: the dialog, a remark, Enter. The
    // comment line shows in the viewer's dark red.
    QVERIFY(Click(commentButton));
    const Window dialog = x.WaitForClient(
        pid, [](const QString& t) { return t.startsWith(QStringLiteral("도면에")); });
    QVERIFY2(dialog, "no comment dialog");
    QVERIFY(Type("Check A-1 \"dims\" <b>now</b>"));
    Shot("typical_comment.png");
    QVERIFY(Keys({"Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(!x.Viewable(dialog), 10000);
    const QRect commentLine(client.left(), client.top() + 41, client.width(), 120);
    QTRY_VERIFY_WITH_TIMEOUT(x.Share(commentLine, 0xBB0000) > 0.0005, 10000);
    Shot("typical_memo_and_comment.png");

    // The memo window's exit button, then the main window's: it covers that one.
    QVERIFY(Click({m.left() + 4 + 167 + 48, m.top() + 4 + 4 + 15}));
    QTRY_VERIFY_WITH_TIMEOUT(!x.Viewable(memoWindow), 10000);
    // The exit button closes the program cleanly.
    QVERIFY(Click(ExitButton(client)));
    program.ExpectCleanEnd(*p);
  }
};

QTEST_GUILESS_MAIN(TestTypicalUse)
#include "program_typical_use_test.moc"
