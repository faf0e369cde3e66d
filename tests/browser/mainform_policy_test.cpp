// The main window's downloads, certificate refusal, PDF viewer and F12 key on the
// real engine, with loopback servers (plain HTTP here, HTTPS from openssl).
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>
#include <functional>
#include <memory>

#include "engine/GlobalCEFApp.h"
#include "browser/CloudTool.h"
#include "browser/MainFormMC.h"
#include "tests/common/MainFormUi.h"
#include "browser/DownloadTools.h"
#include "browser/MainMessages.h"
#include "cloudwin/DataOpenKX5.h"
#include "tests/common/MainWindow.h"
#include "tests/engine/TestServer.h"

// Key events go in through qt_handleKeyEvent (QtTest's declaration): as the window
// system delivers them, shortcut check included, and with the keyboard's repeat
// flag, which QTest's key functions cannot set.

namespace {

// The program's own handler of its log lines (QTest puts its own in place while
// tests run).
QtMessageHandler ProgramLogHandler = nullptr;

// Records the main window's developer-tools messages (the lead's handlers are
// not needed to see them posted).
class TDevToolsMessages : public QObject {
 public:
  explicit TDevToolsMessages(QObject* form) { form->installEventFilter(this); }
  QList<int> Messages;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    const int t = int(e->type());
    if (t == MAINFORM_SHOWDEVTOOLS || t == MAINFORM_HIDEDEVTOOLS) {
      auto* m = static_cast<TWindowMessage*>(e);
      if (m->WParam == 0 && m->LParam == 0)
        Messages << t;
      else
        Messages << -t;  // wrong parameters show as a wrong message
      // Kept from the window: this test looks at what F12 asks for, the tools'
      // tests at what the window does with it.
      return true;
    }
    return false;
  }
};

// The keys that reach a widget (the page's input widget).
class TKeysSeen : public QObject {
 public:
  explicit TKeysSeen(QObject* target) { target->installEventFilter(this); }
  QList<int> Keys;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride)
      Keys << static_cast<QKeyEvent*>(e)->key();
    return false;
  }
};

// A tiny PDF with one page and one line of text.
QByteArray TinyPdf() {
  const QByteArray content = "BT /F1 24 Tf 72 720 Td (PDF viewer check) Tj ET";
  const QList<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
          "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  QByteArray pdf = "%PDF-1.4\n";
  QList<int> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    offsets << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const int xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (int o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestMainFormPolicy : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  QTemporaryDir home;  // the user's folders of this test
  std::unique_ptr<TMainForm> form;
  QStringList statusLines;  // the status line after each download report

  QStringList suggested;  // the names OnBeforeDownload offered since BeforeDownloads
  QMetaObject::Connection beforeWatch;
  void BeforeDownloads(TChromium* c) {
    suggested.clear();
    disconnect(beforeWatch);
    beforeWatch =
        connect(c, &TChromium::OnBeforeDownload, this,
                [this](int, int, const QString&, const QString& name) { suggested << name; },
                // Queued, as any listener may be: the signal only tells, the file
                // the download goes to is the window's answer to the engine.
                Qt::QueuedConnection);
  }
  QString Docs() const { return home.filePath("docs"); }
  // Points the desktop's documents folder at `dir` (read afresh for each download).
  void SetDocumentsFolder(const QString& dir) {
    QDir().mkpath(home.filePath("config"));
    QFile f(home.filePath("config/user-dirs.dirs"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("XDG_DOCUMENTS_DIR=\"" + dir.toUtf8() + "\"\n");
  }
  QWebEngineView* MainView() const {
    return form->Chromium1->BrowserView(form->Chromium1->BrowserId());
  }
  void LoadMain(const QString& url) {
    QSignalSpy loaded(MainView()->page(), &QWebEnginePage::loadFinished);
    form->Chromium1->LoadURL(url);
    QVERIFY(loaded.wait(20000));
  }
  QVariant RunJs(QWebEnginePage* page, const QString& code) {
    QVariant result;
    bool done = false;
    page->runJavaScript(code, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
      qWarning("no answer to %s", qPrintable(code));
    return result;
  }
  // Starts a download in the main browser and waits for its end.
  QString DownloadInMain(const QString& path) {
    QSignalSpy updated(form->Chromium1, &TChromium::OnDownloadUpdated);
    form->Chromium1->LoadURL(server.Url(path));
    const auto ended = [&] {
      for (const auto& args : updated)
        if (args.at(3).value<TDownloadState>() != dsInProgress) return true;
      return false;
    };
    if (!QTest::qWaitFor(ended, 20000)) return {};
    return updated.last().at(2).toString();
  }
  // The documents folder, there and empty: the names the next download gets are its own.
  void EmptyDocs() {
    QVERIFY(QDir(Docs()).removeRecursively());
    QVERIFY(QDir().mkpath(Docs()));
  }
  // Every file and folder under the test's home, by relative path, sorted.
  QStringList HomeTree() const {
    QStringList out;
    QDirIterator it(home.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(home.path()).relativeFilePath(it.next());
    out.sort();
    return out;
  }
  // F12 down, held for `repeats` keyboard repeats, then up, in `w` as the window
  // system delivers it; no message may arrive before the key is up.
  void PressF12(QWindow* w, TDevToolsMessages& seen, int repeats) {
    const int before = seen.Messages.size();
    qt_handleKeyEvent(w, QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    for (int i = 0; i < repeats; ++i) {
      qt_handleKeyEvent(w, QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier, {}, true);
      qt_handleKeyEvent(w, QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier, {}, true);
      QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QCOMPARE(seen.Messages.size(), before);
    qt_handleKeyEvent(w, QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier);
    QTRY_COMPARE(seen.Messages.size(), before + 1);
  }

 private slots:
  void initTestCase() {
    QVERIFY(server.isListening());
    QVERIFY(home.isValid());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    SetDocumentsFolder(Docs());
    server.Routes["/start"] =
        TTestServer::Fixed("text/html", "<html><body>start</body></html>");
    qputenv("VORNEX7_START_URL", server.Url("/start").toUtf8());
    form = std::make_unique<TMainForm>();
    QVERIFY(ShowMainForm(*form, TShowAs::Normal));
    QTRY_VERIFY_WITH_TIMEOUT(
        form->Chromium1->DocumentURL() == server.Url("/start") && !form->Chromium1->IsLoading(),
        20000);
    // The status line as it stands after each download report to the window.
    connect(form->Chromium1, &TChromium::OnDownloadUpdated, this,
            [this] { statusLines << UiOf(form).PanelStatusM->text(); });
  }
  void cleanupTestCase() { form.reset(); }
  void init() { QVERIFY(form); }

  // --- Certificates ---

  void selfSignedSiteIsRefusedAndLogged() {
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
    QCOMPARE(QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
                                           "1", "-subj", "/CN=localhost", "-addext",
                                           "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout",
                                           key, "-out", cert}),
             0);
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess https;
    https.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    https.setStandardOutputFile(QProcess::nullDevice());
    https.start("openssl", {"s_server", "-www", "-accept", QString::number(port), "-cert", cert,
                            "-key", key, "-quiet"});
    QVERIFY(https.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          QTcpSocket s;
          s.connectToHost(QHostAddress::LocalHost, port);
          return s.waitForConnected(500);
        }(),
        10000);

    const QString url = QStringLiteral("https://127.0.0.1:%1/").arg(port);
    // The program's lines go to its log file, as in the program.
    const QtMessageHandler testHandler = qInstallMessageHandler(ProgramLogHandler);
    const auto restore = qScopeGuard([&] { qInstallMessageHandler(testHandler); });
    QSignalSpy certErrors(form->Chromium1, &TChromium::OnCertificateError);
    QSignalSpy loadErrors(form->Chromium1, &TChromium::OnLoadError);
    form->Chromium1->LoadURL(url);
    QTRY_VERIFY_WITH_TIMEOUT(!loadErrors.isEmpty(), 20000);
    QCOMPARE(certErrors.size(), 1);
    QCOMPARE(certErrors[0].at(0).toInt(), form->Chromium1->BrowserId());
    QCOMPARE(certErrors[0].at(1).toInt(), -202);
    QCOMPARE(certErrors[0].at(2).toString(), url);
    QCOMPARE(loadErrors[0].at(1).toInt(), -202);
    QCOMPARE(loadErrors[0].at(2).toString(), QString("ERR_CERT_AUTHORITY_INVALID"));
    // The window's error page shows instead of the site.
    QTRY_VERIFY_WITH_TIMEOUT(MainView()->url().scheme() == "data", 20000);
    https.kill();
    https.waitForFinished();

    const QString log = QString::fromUtf8(FileBytes(GlobalCEFApp->LogPath()));
    const QRegularExpression line(
        QStringLiteral(R"(\[\d+:\d+:[\d/.]+:ERROR:Vornex7\] PID: %1, TID: \d+, PT: Browser - )"
                       R"(Certificate error code:-202 - URL:%2\n)")
            .arg(getpid())
            .arg(QRegularExpression::escape(url)));
    QVERIFY2(line.match(log).hasMatch(), qPrintable(log.right(2000)));
  }

  // --- PDF viewer ---

  void pdfShowsInTheBrowser() {
    server.Routes["/doc.pdf"] = TTestServer::Fixed("application/pdf", TinyPdf());
    QSignalSpy requested(GlobalCEFApp->Profile(), &QWebEngineProfile::downloadRequested);
    BeforeDownloads(form->Chromium1);
    LoadMain(server.Url("/doc.pdf"));
    QCOMPARE(MainView()->url().toString(), server.Url("/doc.pdf"));
    // The viewer's frame holds the document.
    QTRY_COMPARE_WITH_TIMEOUT(
        RunJs(MainView()->page(),
              "(document.querySelector('embed') || {}).type || document.contentType")
            .toString(),
        QString("application/pdf"), 10000);
    QVERIFY(MainView()->page()->settings()->testAttribute(QWebEngineSettings::PdfViewerEnabled));
    QVERIFY(MainView()->page()->settings()->testAttribute(QWebEngineSettings::PluginsEnabled));
    QCOMPARE(requested.size(), 0);
    QCOMPARE(suggested.size(), 0);
  }

  // --- Downloads ---

  void downloadWithoutNameGoesToDocumentsFolder() {
    QVERIFY(!QFileInfo::exists(Docs()));  // made for the download
    int served = 0;
    server.Routes["/nameless/"] = [&](QTcpSocket* s) {
      const QByteArray body = "first body " + QByteArray::number(++served);
      s->write(TTestServer::Head("application/octet-stream", body.size()) + body);
      s->disconnectFromHost();
    };
    BeforeDownloads(form->Chromium1);
    const QString path = DownloadInMain("/nameless/");
    QCOMPARE(suggested, QStringList{QString()});  // the engine's placeholder is no name
    QCOMPARE(path, Docs() + "/DownloadedFile");
    QCOMPARE(UiOf(form).PanelStatusM->text(), path + " 완료");
    QCOMPARE(FileBytes(path), QByteArray("first body 1"));
    // A second one keeps the first file.
    const QString second = DownloadInMain("/nameless/");
    QCOMPARE(second, Docs() + "/DownloadedFile (1)");
    QCOMPARE(FileBytes(second), QByteArray("first body 2"));
    QCOMPARE(FileBytes(path), QByteArray("first body 1"));
  }

  void namedDownloadKeepsAnExistingFileAndFollowsTheFolder() {
    int served = 0;
    server.Routes["/files/report.txt"] = [&](QTcpSocket* s) {
      const QByteArray body = "report " + QByteArray::number(++served);
      s->write(TTestServer::Head("application/octet-stream", body.size(),
                                     "Content-Disposition: attachment\r\n") +
               body);
      s->disconnectFromHost();
    };
    const QString first = DownloadInMain("/files/report.txt");
    QCOMPARE(first, Docs() + "/report.txt");
    const QString second = DownloadInMain("/files/report.txt");
    QCOMPARE(second, Docs() + "/report (1).txt");  // the engine's own free name
    QCOMPARE(UiOf(form).PanelStatusM->text(), second + " 완료");
    QCOMPARE(FileBytes(first), QByteArray("report 1"));
    QCOMPARE(FileBytes(second), QByteArray("report 2"));

    // The documents folder is looked up for each download.
    const QString moved = home.filePath("moved docs/");
    SetDocumentsFolder(moved);
    const QString third = DownloadInMain("/files/report.txt");
    SetDocumentsFolder(Docs());
    QCOMPARE(third, home.filePath("moved docs/report.txt"));
    QCOMPARE(FileBytes(third), QByteArray("report 3"));
  }

  void knownSizeShowsPercentUntilComplete() {
    const QByteArray body(200000, 'x');
    QPointer<QTcpSocket> held;
    server.Routes["/big.bin"] = [&](QTcpSocket* s) {
      s->write(TTestServer::Head("application/octet-stream", body.size()) +
               body.left(body.size() / 2));
      held = s;  // the rest when the test says
    };
    statusLines.clear();
    form->Chromium1->LoadURL(server.Url("/big.bin"));
    const QString path = Docs() + "/big.bin";
    QTRY_COMPARE_WITH_TIMEOUT(UiOf(form).PanelStatusM->text(), path + " : 50%", 20000);
    QVERIFY(held);
    held->write(body.mid(body.size() / 2));
    held->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(UiOf(form).PanelStatusM->text(), path + " 완료", 20000);
    QCOMPARE(QFileInfo(path).size(), body.size());
    // The download's lines are percentages, then its end (the page's own load
    // state may stand on the line before the first one).
    for (const QString& s : statusLines)
      QVERIFY2(!s.contains(path) || (s.startsWith(path + " : ") && s.endsWith('%')) ||
                   s == path + " 완료",
               qPrintable(s));
  }

  void unknownSizeShowsNothingUntilComplete() {
    const QByteArray body(100000, 'y');
    QPointer<QTcpSocket> held;
    server.Routes["/stream.bin"] = [&](QTcpSocket* s) {
      s->write(TTestServer::Head("application/octet-stream", -1) + body.left(50000));
      held = s;
    };
    statusLines.clear();
    QSignalSpy updated(form->Chromium1, &TChromium::OnDownloadUpdated);
    form->Chromium1->LoadURL(server.Url("/stream.bin"));
    const QString path = Docs() + "/stream.bin";
    // Running, with bytes received, and no line about it.
    QTRY_VERIFY_WITH_TIMEOUT(!updated.isEmpty() && updated.last().at(4).toLongLong() == 50000,
                             20000);
    QVERIFY(!UiOf(form).PanelStatusM->text().contains(path));
    held->write(body.mid(50000));
    held->disconnectFromHost();  // the end of the body
    QTRY_COMPARE_WITH_TIMEOUT(UiOf(form).PanelStatusM->text(), path + " 완료", 20000);
    QCOMPARE(QFileInfo(path).size(), body.size());
    QCOMPARE(statusLines.last(), path + " 완료");
    statusLines.removeLast();
    QVERIFY(!statusLines.isEmpty());
    for (const QString& s : statusLines) QVERIFY2(!s.contains(path), qPrintable(s));
  }

  void interruptedDownloadShowsFailure() {
    const QByteArray body(100000, 'z');
    int attempts = 0;
    server.Routes["/broken.bin"] = [&](QTcpSocket* s) {
      ++attempts;
      s->write(TTestServer::Head("application/octet-stream", body.size()) + body.left(30000));
      s->disconnectFromHost();  // short of the announced size
    };
    QSignalSpy updated(form->Chromium1, &TChromium::OnDownloadUpdated);
    form->Chromium1->LoadURL(server.Url("/broken.bin"));
    const QString path = Docs() + "/broken.bin";
    QTRY_VERIFY_WITH_TIMEOUT(
        !updated.isEmpty() && updated.last().at(3).value<TDownloadState>() == dsInterrupted, 20000);
    QVERIFY2(UiOf(form).PanelStatusM->text().startsWith(path + " 실패 : "),
             qPrintable(UiOf(form).PanelStatusM->text()));
    // The engine's own new attempts go to the same file and ask nothing.
    for (const auto& args : updated) QCOMPARE(args.at(2).toString(), path);
    QCOMPARE(QDir(Docs()).entryList({"broken*"}, QDir::AllEntries).size() <= 1, true);
    QVERIFY(!QFileInfo::exists(Docs() + QDir::tempPath()));
    qInfo("interrupted download: line \"%s\", partial file %s, %d attempts",
          qPrintable(UiOf(form).PanelStatusM->text()), QFileInfo::exists(path) ? "kept" : "removed",
          attempts);
  }

  void otherBrowsersDownloadsAreIgnored() {
    server.Routes["/other.bin"] = TTestServer::Fixed("application/octet-stream", "other",
                                                         "Content-Disposition: attachment\r\n");
    BeforeDownloads(form->Chromium1);
    // Each request as the components left it (the engine then drops what nobody took).
    struct TSeen {
      QWebEnginePage* page;
      bool accepted;
    };
    QList<TSeen> requested;
    QWebEngineProfile* profile = GlobalCEFApp->Profile();
    const auto watch = connect(
        profile, &QWebEngineProfile::downloadRequested, this, [&](QWebEngineDownloadRequest* r) {
          requested << TSeen{r->page(), r->state() != QWebEngineDownloadRequest::DownloadRequested};
        });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });

    // A second component on the same profile, nobody handling its downloads.
    QWidget host;
    host.resize(400, 300);
    host.show();
    TChromium other(nullptr, GlobalCEFApp->Profile());
    QVERIFY(other.CreateBrowser(&host));
    int otherBefore = 0;
    connect(&other, &TChromium::OnBeforeDownload, this, [&] { ++otherBefore; });
    QTRY_VERIFY_WITH_TIMEOUT(other.Initialized(), 10000);
    other.LoadURL(server.Url("/other.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 1, 20000);
    QCOMPARE(requested[0].page, other.BrowserView(other.BrowserId())->page());
    QVERIFY(!requested[0].accepted);
    QCOMPARE(otherBefore, 1);  // its own browser's download, refused without a handler

    // A pop-up of the main browser's page.
    server.Routes["/opener"] = TTestServer::Fixed(
        "text/html",
        "<html><body><script>window.open('/other.bin','p','width=300,height=200')"
        "</script>opener</body></html>");
    LoadMain(server.Url("/opener"));
    QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 2, 20000);
    QVERIFY(requested[1].page != MainView()->page());
    QVERIFY(!requested[1].accepted);
    QCOMPARE(otherBefore, 1);
    for (int id : form->Chromium1->BrowserIds())
      if (id != form->Chromium1->BrowserId()) form->Chromium1->CloseBrowser(id);
    QTRY_COMPARE_WITH_TIMEOUT(form->Chromium1->BrowserCount(), 1, 10000);

    QCOMPARE(suggested.size(), 0);
    QVERIFY(!QFileInfo::exists(Docs() + "/other.bin"));
    // (The main page's own loading shows on the line; no download does.)
    QVERIFY2(!UiOf(form).PanelStatusM->text().contains("other.bin"),
             qPrintable(UiOf(form).PanelStatusM->text()));
    other.CloseAllBrowsers();
    QTRY_COMPARE_WITH_TIMEOUT(other.BrowserCount(), 0, 10000);
  }

  // Names a page may give a download: whatever they hold, the bytes land in one
  // plain file directly in the documents folder, and nothing else appears anywhere
  // in the test's home (no folder, no file outside it).
  void hostileDownloadNames_data() {
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("disposition");  // the Content-Disposition value
    QTest::addColumn<QString>("name");            // the file in the documents folder
    const QByteArray bin = "application/octet-stream";
    const auto encoded = [](const QString& s) { return s.toUtf8().toPercentEncoding(); };
    QTest::newRow("up, slash") << bin
                               << QByteArray(
                                      "attachment; filename=\"../.config/autostart/x.desktop\"")
                               << "x.desktop";
    QTest::newRow("up, encoded") << bin << "attachment; filename*=UTF-8''" + encoded("../up.txt")
                                 << "up.txt";
    QTest::newRow("up, backslash")
        << bin << QByteArray("attachment; filename=\"..\\\\back.txt\"") << "back.txt";
    const QString abs = QStringLiteral("/tmp/vx-absolute-%1.txt").arg(getpid());
    QTest::newRow("absolute") << bin << "attachment; filename*=UTF-8''" + encoded(abs)
                              << QFileInfo(abs).fileName();
    QTest::newRow("absolute in home")
        << bin << "attachment; filename*=UTF-8''" + encoded(home.filePath("in-home.txt"))
        << "in-home.txt";
    QTest::newRow("dot dot") << bin << QByteArray("attachment; filename=\"..\"")
                             << "DownloadedFile";
    QTest::newRow("dot") << bin << QByteArray("attachment; filename=\".\"") << "DownloadedFile";
    QTest::newRow("line breaks and controls")
        << bin
        << "attachment; filename*=UTF-8''" + encoded(
                                                 "a\nb\r\nc\x01\x1b"
                                                 "d\x7f.txt")
        << "abcd.txt";
    QTest::newRow("direction override")
        << bin << "attachment; filename*=UTF-8''" + encoded(QString::fromUtf8("doc\u202Etxt.exe"))
        << "doctxt.exe";
    // 296 + 4 bytes: the name keeps its extension within the limit.
    QTest::newRow("300 bytes") << bin
                               << "attachment; filename*=UTF-8''" +
                                      encoded(QString(296, 'n') + ".bin")
                               << QString(DownloadNameMaxBytes - 4, 'n') + ".bin";
    // 100 letters of 3 bytes: whole letters only.
    const QString ga = QString::fromUtf8("\xEA\xB0\x80");
    QTest::newRow("300 bytes, Korean")
        << bin << "attachment; filename*=UTF-8''" + encoded(ga.repeated(100) + ".txt")
        << ga.repeated((DownloadNameMaxBytes - 4) / 3) + ".txt";
    // The engine's placeholder with the extension of the type is no name.
    QTest::newRow("nameless PDF") << QByteArray("application/pdf") << QByteArray("attachment")
                                  << "DownloadedFile";
  }
  void hostileDownloadNames() {
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, disposition);
    QFETCH(QString, name);
    const QByteArray body = "bytes of " + QByteArray(QTest::currentDataTag());
    server.Routes["/hostile/"] =
        TTestServer::Fixed(type, body, "Content-Disposition: " + disposition + "\r\n");
    EmptyDocs();
    const QStringList before = HomeTree();
    const QString abs = QStringLiteral("/tmp/vx-absolute-%1.txt").arg(getpid());
    const QString path = DownloadInMain("/hostile/");
    QCOMPARE(path, Docs() + "/" + name);
    QCOMPARE(UiOf(form).PanelStatusM->text(), path + " 완료");
    QCOMPARE(FileBytes(path), body);
    QStringList after = HomeTree();
    QVERIFY2(after.removeOne("docs/" + name), qPrintable(after.join('\n')));
    QCOMPARE(after, before);
    QVERIFY(!QFileInfo::exists(abs));
    QVERIFY(QFile::remove(path));
  }

  // Two downloads of one name at once (the first one's answer is slow, so it is
  // still under way when the second one ends): two files, each with its own bytes,
  // both complete. The pair of nameless ones goes through the engine's placeholder.
  void sameNameDownloadsAtOnce_data() {
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("named") << QByteArray("application/octet-stream")
                           << QByteArray("attachment; filename=\"twin.txt\"") << "twin.txt"
                           << "twin (1).txt";
    QTest::newRow("nameless PDF") << QByteArray("application/pdf") << QByteArray("attachment")
                                  << "DownloadedFile"
                                  << "DownloadedFile (1)";
  }
  void sameNameDownloadsAtOnce() {
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, disposition);
    QFETCH(QString, first);
    QFETCH(QString, second);
    EmptyDocs();
    const QByteArray extra = "Content-Disposition: " + disposition + "\r\n";
    const QByteArray slowBody = QByteArray(60000, 's') + "slow end";
    QPointer<QTcpSocket> held;
    server.Routes["/slow/"] = [&](QTcpSocket* s) {
      s->write(TTestServer::Head(type, slowBody.size(), extra) + slowBody.left(30000));
      held = s;
    };
    server.Routes["/fast/"] = TTestServer::Fixed(type, "fast body", extra);
    QSignalSpy updated(form->Chromium1, &TChromium::OnDownloadUpdated);
    const auto stateOf = [&](const QString& path) {
      int state = -1;
      for (const auto& args : updated)
        if (args.at(2).toString() == path) state = args.at(3).toInt();
      return state;
    };
    form->Chromium1->LoadURL(server.Url("/slow/"));
    QTRY_VERIFY_WITH_TIMEOUT(!updated.isEmpty() && updated.last().at(4).toLongLong() > 0, 20000);
    const QString slowPath = updated.last().at(2).toString();
    QCOMPARE(slowPath, Docs() + "/" + first);
    form->Chromium1->LoadURL(server.Url("/fast/"));
    const QString fastPath = Docs() + "/" + second;
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(fastPath), int(dsComplete), 20000);
    QCOMPARE(stateOf(slowPath), int(dsInProgress));
    QVERIFY(held);
    held->write(slowBody.mid(30000));
    held->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(slowPath), int(dsComplete), 20000);
    QCOMPARE(UiOf(form).PanelStatusM->text(), slowPath + " 완료");
    QCOMPARE(FileBytes(slowPath), slowBody);
    QCOMPARE(FileBytes(fastPath), QByteArray("fast body"));
    QVERIFY(QFile::remove(slowPath));
    QVERIFY(QFile::remove(fastPath));
  }

  // --- F12 ---

  void f12FromEveryWindow() {
    TDevToolsMessages seen(form.get());
    form->activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    QWindow* mainWindow = form->windowHandle();

    // The address box: show, then (developer tools visible) hide.
    UiOf(form).cbHttpURL->setFocus();
    QTRY_VERIFY(UiOf(form).cbHttpURL->lineEdit()->hasFocus());
    const QString text = UiOf(form).cbHttpURL->currentText();
    PressF12(mainWindow, seen, 0);
    UiOf(form).DevTools->setVisible(true);
    PressF12(mainWindow, seen, 5);
    UiOf(form).DevTools->setVisible(false);
    QCOMPARE(seen.Messages, (QList<int>{MAINFORM_SHOWDEVTOOLS, MAINFORM_HIDEDEVTOOLS}));
    QCOMPARE(UiOf(form).cbHttpURL->currentText(), text);

    // The page: F12 never reaches it, while the next key does.
    server.Routes["/keys"] = TTestServer::Fixed(
        "text/html",
        "<html><body><input id=i autofocus><script>window.keys=[];"
        "addEventListener('keydown',e=>keys.push('d'+e.key),true);"
        "addEventListener('keyup',e=>keys.push('u'+e.key),true);</script></body></html>");
    LoadMain(server.Url("/keys"));
    MainView()->setFocus();
    QWidget* proxy = MainView()->focusProxy();
    QTRY_VERIFY(proxy && proxy->hasFocus());
    TKeysSeen pageKeys(proxy);
    PressF12(mainWindow, seen, 3);
    // The same from the X server's keyboard, as a user types it.
    const int before = seen.Messages.size();
    QCOMPARE(QProcess::execute("xdotool", {"key", "F12"}), 0);
    QCOMPARE(QProcess::execute("xdotool", {"key", "a"}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(pageKeys.Keys.contains(Qt::Key_A), 10000);
    QVERIFY(!pageKeys.Keys.contains(Qt::Key_F12));
    QTRY_COMPARE(seen.Messages.size(), before + 1);
    QVERIFY(!RunJs(MainView()->page(), "keys.join(',')").toString().contains("F12"));

    // A pop-up window of the page.
    server.Routes["/popup"] =
        TTestServer::Fixed("text/html", "<html><body>popup</body></html>");
    server.Routes["/opener2"] = TTestServer::Fixed(
        "text/html",
        "<html><body><script>window.open('/popup','p','width=300,height=200')"
        "</script></body></html>");
    LoadMain(server.Url("/opener2"));
    QTRY_COMPARE_WITH_TIMEOUT(form->Chromium1->BrowserCount(), 2, 20000);
    int popup = 0;
    for (int id : form->Chromium1->BrowserIds())
      if (id != form->Chromium1->BrowserId()) popup = id;
    QWidget* popupWindow = form->Chromium1->BrowserWindow(popup);
    QVERIFY(popupWindow);
    popupWindow->activateWindow();
    QTRY_VERIFY(popupWindow->isActiveWindow());
    form->Chromium1->BrowserView(popup)->setFocus();
    PressF12(popupWindow->windowHandle(), seen, 2);
    form->Chromium1->CloseBrowser(popup);
    QTRY_COMPARE_WITH_TIMEOUT(form->Chromium1->BrowserCount(), 1, 10000);

    // A cloud window.
    form->Cloud().KX5Window()->show();
    form->Cloud().KX5Window()->activateWindow();
    QTRY_VERIFY(form->Cloud().KX5Window()->isActiveWindow());
    PressF12(form->Cloud().KX5Window()->windowHandle(), seen, 0);
    form->Cloud().KX5Window()->hide();

    QCOMPARE(seen.Messages,
             (QList<int>{MAINFORM_SHOWDEVTOOLS, MAINFORM_HIDEDEVTOOLS, MAINFORM_SHOWDEVTOOLS,
                         MAINFORM_SHOWDEVTOOLS, MAINFORM_SHOWDEVTOOLS, MAINFORM_SHOWDEVTOOLS}));
  }

  // Last: the window goes, and F12 reaches the other windows again.
  void f12IsLeftAloneOnceTheWindowIsGone() {
    form.reset();
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    QTRY_VERIFY(edit.isActiveWindow());
    edit.setFocus();
    int f12 = 0;
    struct TCount : QObject {
      int* n;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F12) ++*n;
        return false;
      }
    } count;
    count.n = &f12;
    edit.installEventFilter(&count);
    qt_handleKeyEvent(edit.windowHandle(), QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    qt_handleKeyEvent(edit.windowHandle(), QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier);
    QCOMPARE(f12, 1);
  }
};

// The engine starts as in the program, its log (and the program's lines) in a
// file of the test's own.
int main(int argc, char** argv) {
  CreateGlobalCEFApp();
  const QString log = QDir::tempPath() + QStringLiteral("/vx-policy-test-%1.log").arg(getpid());
  GlobalCEFApp->LogFile = log;
  GlobalCEFApp->Cache = QDir::tempPath() + "/vx-test-cache-policy";
  int rc = 0;
  if (GlobalCEFApp->StartMainProcess(argc, argv)) {
    ProgramLogHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(ProgramLogHandler);
    TestMainFormPolicy t;
    QTimer::singleShot(0, [&] {
      rc = QTest::qExec(&t, argc, argv);
      QCoreApplication::exit(rc);
    });
    QCoreApplication::exec();
    if (rc == 0) QFile::remove(log);
  } else {
    rc = GlobalCEFApp->ExitCode();
  }
  DestroyGlobalCEFApp();
  return rc;
}

#include "mainform_policy_test.moc"
