// The window side's pure decisions, without a window or the engine running:
// the main window's download texts, targets and folders, the F12 key, and the
// engine layer's zoom steps, load results and install check.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineLoadingInfo>

#include "browser/DownloadTools.h"
#include "browser/MainMessages.h"
#include "engine/Chromium.h"
#include "engine/GlobalCEFApp.h"

// Each private slot is one test; a slot ending in _data fills the rows that QTest runs its
// same-named slot with, once per row, so where the pair sits in the class does not matter.
class TestWindowLogic : public QObject {
  Q_OBJECT

 private slots:
  // Rows for DownloadStatusText: a completed download gives the path and its end text whatever the
  // sizes. One in progress gives the share received with at most one decimal and no trailing zero:
  // 425 of 1000 is 42.5%, 400 of 1000 is 40%, and 1 of 3 is 33.3%.
  void downloadStatusText_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    const QString p = "/home/u/Documents/a.bin";
    QTest::newRow("complete") << int(dsComplete) << 10LL << 10LL << p + " 완료";
    QTest::newRow("complete, size unknown") << int(dsComplete) << 10LL << -1LL << p + " 완료";
    QTest::newRow("cancelled") << int(dsCancelled) << 3LL << 10LL << p + " 실패";
    QTest::newRow("42.5 %") << int(dsInProgress) << 425LL << 1000LL << p + " : 42.5%";
    QTest::newRow("40 %") << int(dsInProgress) << 400LL << 1000LL << p + " : 40%";
    QTest::newRow("one decimal") << int(dsInProgress) << 1LL << 3LL << p + " : 33.3%";
    QTest::newRow("nothing yet") << int(dsInProgress) << 0LL << 1000LL << p + " : 0%";
    // With the total unknown, given as -1 or 0, an unfinished download has no share to show, and
    // the text is empty rather than just the path.
    QTest::newRow("size unknown (-1)") << int(dsInProgress) << 500LL << -1LL << QString();
    QTest::newRow("size unknown (0)") << int(dsInProgress) << 500LL << 0LL << QString();
    // An interrupted download reports the bytes received in millions whatever the total, so
    // 1,250,000 becomes 1.25 mb, and nothing at all becomes 0 mb.
    QTest::newRow("interrupted") << int(dsInterrupted) << 1250000LL << 4000000LL
                                 << p + " 실패 : 1.25 mb";
    QTest::newRow("interrupted at once") << int(dsInterrupted) << 0LL << -1LL << p + " 실패 : 0 mb";
  }
  void downloadStatusText() {
    QFETCH(int, state);
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    // The state column holds an int, so it is cast back to TDownloadState; the path must be the
    // same p the rows were built from.
    QCOMPARE(DownloadStatusText(TDownloadState(state), "/home/u/Documents/a.bin", received, total),
             text);
  }

  // Rows for DownloadTargetPath: only the last part of the suggested name is kept, so names with
  // .. or a leading / land in the documents folder. An empty name or a bare .. falls back to
  // DownloadedFile, and no documents folder gives no path.
  void downloadTargetPath_data() {
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("name") << "/home/u/Documents"
                          << "r.pdf"
                          << "/home/u/Documents/r.pdf";
    QTest::newRow("separator kept") << "/home/u/Documents/"
                                    << "r.pdf"
                                    << "/home/u/Documents/r.pdf";
    QTest::newRow("no name") << "/home/u/Documents"
                             << ""
                             << "/home/u/Documents/DownloadedFile";
    QTest::newRow("no folder") << ""
                               << "r.pdf"
                               << "";
    QTest::newRow("up") << "/home/u/Documents"
                        << "../../.bashrc"
                        << "/home/u/Documents/.bashrc";
    QTest::newRow("absolute") << "/home/u/Documents"
                              << "/etc/passwd"
                              << "/home/u/Documents/passwd";
    QTest::newRow("dot dot") << "/home/u/Documents"
                             << ".."
                             << "/home/u/Documents/DownloadedFile";
    // Line breaks are dropped from the name, not replaced.
    QTest::newRow("line break") << "/home/u/Documents"
                                << "a\nb.txt"
                                << "/home/u/Documents/ab.txt";
  }

  // Rows for IsFileDirectlyIn: true only for an entry one level below the folder, never for the
  // folder itself, its . or .., a deeper path, or a path through .. that only looks inside.
  void fileDirectlyIn_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("in");
    const QString d = "/home/u/Documents";
    QTest::newRow("file") << d << d + "/a.txt" << true;
    QTest::newRow("folder with separator") << d + "/" << d + "/a.txt" << true;
    QTest::newRow("sub-folder") << d << d + "/sub/a.txt" << false;
    QTest::newRow("parent") << d << d + "/../a.txt" << false;
    QTest::newRow("the folder itself") << d << d << false;
    QTest::newRow("dot") << d << d + "/." << false;
    QTest::newRow("dot dot") << d << d + "/.." << false;
    // Documents2 starts with the folder's text, so the check needs a separator right after the
    // folder, not a plain prefix match.
    QTest::newRow("sibling with the same start") << d << "/home/u/Documents2/a.txt" << false;
    QTest::newRow("no folder") << ""
                               << "/a.txt" << false;
    QTest::newRow("no path") << d << "" << false;
  }
  void fileDirectlyIn() {
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QFETCH(bool, in);
    QCOMPARE(IsFileDirectlyIn(folder, path), in);
  }
  void downloadTargetPath() {
    QFETCH(QString, documents);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(DownloadTargetPath(documents, name), path);
  }

  // Rows for DevToolsKeyAction: visible says whether the developer tools are shown now; message 0
  // means nothing is sent.
  void f12KeyAction_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("press");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("swallow");
    QTest::addColumn<int>("message");
    // F12 going down, and auto-repeats in either direction, are swallowed with no message, so the
    // tools toggle once per full press, on its release.
    QTest::newRow("press") << int(Qt::Key_F12) << true << false << false << true << 0;
    QTest::newRow("held") << int(Qt::Key_F12) << true << true << true << true << 0;
    QTest::newRow("repeat release") << int(Qt::Key_F12) << false << true << false << true << 0;
    // A plain release toggles: hidden tools get the show message, shown tools the hide message.
    QTest::newRow("release: show")
        << int(Qt::Key_F12) << false << false << false << true << int(MAINFORM_SHOWDEVTOOLS);
    QTest::newRow("release: hide")
        << int(Qt::Key_F12) << false << false << true << true << int(MAINFORM_HIDEDEVTOOLS);
    // Any other key, F11 included, is neither swallowed nor answered.
    QTest::newRow("F11 release") << int(Qt::Key_F11) << false << false << false << false << 0;
    QTest::newRow("letter") << int(Qt::Key_A) << true << false << false << false << 0;
  }
  void f12KeyAction() {
    QFETCH(int, key);
    QFETCH(bool, press);
    QFETCH(bool, repeat);
    QFETCH(bool, visible);
    QFETCH(bool, swallow);
    QFETCH(int, message);
    const TKeyAction a = DevToolsKeyAction(key, press, repeat, visible);
    QCOMPARE(a.swallow, swallow);
    QCOMPARE(a.message, message);
  }

  // UniqueDownloadPath keeps a free name as it is; a taken one gets " (n)" before its extension,
  // with n counting from 1 past every name in use.
  void uniqueDownloadPath() {
    QTemporaryDir dir;
    const auto make = [&](const QString& name) {
      QFile f(dir.filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
    };
    QCOMPARE(UniqueDownloadPath(dir.path(), "a.txt"), dir.filePath("a.txt"));
    make("a.txt");
    make("a (1).txt");
    make(".hidden");
    make("DownloadedFile");
    // Both a.txt and a (1).txt exist, so the counter moves on to 2.
    QCOMPARE(UniqueDownloadPath(dir.path(), "a.txt"), dir.filePath("a (2).txt"));
    // For .hidden the counter goes at the very end, so its leading dot is not taken as the start
    // of an extension.
    QCOMPARE(UniqueDownloadPath(dir.path(), ".hidden"), dir.filePath(".hidden (1)"));
    // The third argument lists paths to treat as taken though they are not on disk; DownloadedFile
    // (1) is reserved this way, so the answer is (2).
    QCOMPARE(UniqueDownloadPath(dir.path(), "DownloadedFile", {dir.filePath("DownloadedFile (1)")}),
             dir.filePath("DownloadedFile (2)"));
  }

  void pureHelpers() {
    struct {
      // Each row is a step, a direction and the expected next step: steps move by one and stop at
      // 0 and 15, so 15 up and 0 down stay put.
      int step, dir, out;
    } zoom[] = {{6, 1, 7}, {6, -1, 5}, {15, 1, 15}, {0, -1, 0}, {14, 1, 15}, {1, -1, 0}};
    for (auto& z : zoom) QCOMPARE(NextZoomStep(z.step, z.dir), z.out);

    // LoadResultFrom gives code 0 for a successful load and for an HTTP error such as 404. Network
    // and certificate failures keep their code and lose the net:: prefix of their text, and a
    // stopped load becomes -3 with ERR_ABORTED.
    struct {
      QWebEngineLoadingInfo::LoadStatus status;
      QWebEngineLoadingInfo::ErrorDomain domain;
      int code;
      QString text;
      int outCode;
      QString outText;
    } load[] = {
        {QWebEngineLoadingInfo::LoadSucceededStatus, QWebEngineLoadingInfo::HttpStatusCodeDomain,
         200, "OK", 0, ""},
        {QWebEngineLoadingInfo::LoadFailedStatus, QWebEngineLoadingInfo::HttpStatusCodeDomain, 404,
         "Not Found", 0, ""},
        {QWebEngineLoadingInfo::LoadFailedStatus, QWebEngineLoadingInfo::ConnectionErrorDomain,
         -105, "net::ERR_NAME_NOT_RESOLVED", -105, "ERR_NAME_NOT_RESOLVED"},
        {QWebEngineLoadingInfo::LoadFailedStatus, QWebEngineLoadingInfo::CertificateErrorDomain,
         -202, "net::ERR_CERT_AUTHORITY_INVALID", -202, "ERR_CERT_AUTHORITY_INVALID"},
        {QWebEngineLoadingInfo::LoadStoppedStatus, QWebEngineLoadingInfo::NoErrorDomain, 0, "", -3,
         "ERR_ABORTED"},
    };
    for (auto& l : load) {
      const TLoadResult r = LoadResultFrom(int(l.status), int(l.domain), l.code, l.text);
      QCOMPARE(r.code, l.outCode);
      // The text is compared only where a failure is reported.
      if (l.outCode) QCOMPARE(r.text, l.outText);
    }
  }

  // Two empty temporary folders lack all five engine files; each is reported by its full path in
  // the folder it belongs to, resources or locales.
  void missingEngineFiles() {
    QTemporaryDir res, loc;
    QStringList missing = MissingEngineFiles(res.path(), loc.path());
    QCOMPARE(missing.size(), 5);
    QVERIFY(missing.contains(res.filePath("qtwebengine_resources.pak")));
    QVERIFY(missing.contains(loc.filePath("en-US.pak")));
    // The real installation is complete.
    QCOMPARE(MissingEngineFiles(EngineResourcesDir(), EngineLocalesDir()), QStringList());
  }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication with no GUI; the moc include supplies
// what Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestWindowLogic)
#include "window_logic_test.moc"
