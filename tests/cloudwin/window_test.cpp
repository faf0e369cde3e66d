// The three cloud windows on the real engine and the local cloud: sign-in,
// the lists, opening a drawing in the viewer, downloads, the busy guard, the
// delayed refresh, placement, the PDF window's flows and the memo window.
// Questions are answered and messages read through a notice the test installs;
// every test works in user folders of its own in the user bucket.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/MainUtil.h"
#include "platform/QtText.h"
#include "platform/SubReadbox.h"
#include "browser/CloudTool.h"
#include "browser/MainFormMC.h"
#include "tests/common/MainFormUi.h"
#include "browser/ToggleSwitch.h"
#include "cloud/S3Client.h"
#include "cloudwin/DataOpenKX5.h"
#include "cloudwin/DataOpenMemo.h"
#include "cloudwin/DataOpenPDF.h"
#include "platform/Ini.h"
#include "platform/UserNotice.h"
#include "tests/cloud/CloudTestSupport.h"
#include "tests/common/CloseMainForm.h"
#include "tests/common/MainWindow.h"
#include "tests/common/Screenshot.h"
#include "tests/common/PageScript.h"
#include "tests/engine/EngineTestMain.h"
#include "tests/engine/TestServer.h"

namespace {

// A drawing: an image the viewer page can show.
const char kDrawing[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='300'>"
    "<rect width='400' height='300' fill='white' stroke='black'/>"
    "<line x1='20' y1='20' x2='380' y2='280' stroke='black'/></svg>";

// Records what the user is told and answers questions from a script (No when
// the script is empty). Jobs post from their own threads.
class TScriptedNotice : public TUserNotice {
 public:
  void SetStatus(const std::string& t) override { Push(FStatus, t); }
  void PostStatus(const std::string& t) override { Push(FStatus, t); }
  void ShowMessage(const std::string& t) override {
    if (frmSubReadBox && frmSubReadBox->isVisible()) Push(FCovered, t);
    Push(FMessages, t);
  }
  bool Confirm(const std::string& t) override {
    if (frmSubReadBox && frmSubReadBox->isVisible()) Push(FCovered, t);
    Push(FQuestions, t);
    std::lock_guard g(FLock);
    if (FAnswers.empty()) return false;
    const bool a = FAnswers.front();
    FAnswers.pop_front();
    return a;
  }
  void Answer(std::initializer_list<bool> answers) {
    std::lock_guard g(FLock);
    FAnswers.assign(answers);
  }
  QStringList Status() const { return Get(FStatus); }
  QStringList Messages() const { return Get(FMessages); }
  QStringList Questions() const { return Get(FQuestions); }
  // Boxes that opened while the busy popup was still over everything.
  QStringList Covered() const { return Get(FCovered); }
  void Clear() {
    std::lock_guard g(FLock);
    FStatus.clear();
    FMessages.clear();
    FQuestions.clear();
    FCovered.clear();
    FAnswers.clear();
  }

 private:
  void Push(QStringList& l, const std::string& t) {
    std::lock_guard g(FLock);
    l << Q(t);
  }
  QStringList Get(const QStringList& l) const {
    std::lock_guard g(FLock);
    return l;
  }
  mutable std::mutex FLock;
  QStringList FStatus, FMessages, FQuestions, FCovered;
  std::deque<bool> FAnswers;
};

// The user bucket, reached with the program's key pair.
class TStore {
 public:
  TStore() {
    FConn.SetAccount(LName, LKey);
    FClient = std::make_unique<TS3Client>(&FConn);
  }
  bool Put(const std::string& key, const std::string& body) {
    TS3Response r;
    return FClient->PutObject(LBucket, key, body, r);
  }
  std::string Get(const std::string& key) {
    std::string body;
    TS3Response r;
    return FClient->GetObject(LBucket, key, body, r) ? body : std::string("(missing)");
  }
  bool Delete(const std::string& key) {
    TS3Response r;
    return FClient->DeleteObject(LBucket, key, r);
  }
  void DeleteFolder(const std::string& prefix) {
    TS3ListResult l;
    TS3Response r;
    if (FClient->ListObjects(LBucket, prefix, "", l, r))
      for (const auto& o : l.Objects) Delete(o.Key);
  }

 private:
  TAmazonConnectionInfo FConn;
  std::unique_ptr<TS3Client> FClient;
};

// A store on loopback that the test scripts: it lists one user folder holding
// `files`, sends a file's body in `chunks` pieces `pauseMs` apart (or, with
// `stallAfter`, that many bytes and then nothing), and takes uploads and
// deletes. Once destroyed, its port answers nobody.
class TFakeStore {
 public:
  TFakeStore(std::string folder, std::map<std::string, std::string> files, int chunks = 1,
             int pauseMs = 0, size_t stallAfter = std::string::npos)
      : FFolder(std::move(folder)),
        FFiles(std::move(files)),
        FChunks(chunks),
        FPauseMs(pauseMs),
        FStallAfter(stallAfter) {}
  std::string Endpoint() const { return FServer.Endpoint(); }

 private:
  void Serve(int fd, const TFaultServer::TRequest& req, TFaultServer& server) {
    const std::string line = req.Line();
    if (line.starts_with("GET /?")) {
      std::string xml = "<ListBucketResult><IsTruncated>false</IsTruncated>";
      if (line.find("prefix= ") != std::string::npos)
        xml += "<CommonPrefixes><Prefix>" + FFolder + "</Prefix></CommonPrefixes>";
      else
        for (const auto& [name, body] : FFiles)
          xml += "<Contents><Key>" + FFolder + name + "</Key><Size>" + std::to_string(body.size()) +
                 "</Size></Contents>";
      TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", xml + "</ListBucketResult>"));
    } else if (line.starts_with("GET /")) {
      const std::string key = line.substr(5, line.find(' ', 5) - 5);
      const auto it = FFiles.find(key.substr(std::min(FFolder.size(), key.size())));
      if (it == FFiles.end()) {
        TFaultServer::Send(fd, TFaultServer::Answer(404, "Not Found", ""));
        return;
      }
      const std::string& body = it->second;
      TFaultServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n");
      if (FStallAfter != std::string::npos) {
        TFaultServer::Send(fd, body.substr(0, FStallAfter));
        server.WaitForStop();
        return;
      }
      const size_t piece = std::max<size_t>(1, body.size() / size_t(FChunks));
      for (size_t off = 0; off < body.size(); off += piece) {
        TFaultServer::Send(fd, body.substr(off, piece));
        std::this_thread::sleep_for(std::chrono::milliseconds(FPauseMs));
      }
    } else if (line.starts_with("PUT ")) {
      TFaultServer::Send(fd, TFaultServer::Answer(200, "OK", ""));
    } else {
      TFaultServer::Send(fd, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    }
  }

  const std::string FFolder;
  const std::map<std::string, std::string> FFiles;
  const int FChunks, FPauseMs;
  const size_t FStallAfter;
  TFaultServer FServer{[this](int fd, const TFaultServer::TRequest& req, TFaultServer& server) {
    Serve(fd, req, server);
  }};
};

std::string ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(missing)");
}

void WriteFile(const QString& path, const std::string& data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data.data(), qint64(data.size()));
}

// Rows of a grid below its header, as texts.
QList<QStringList> GridTexts(const QTableWidget* g) {
  QList<QStringList> rows;
  for (int r = 0; r < g->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < g->columnCount(); ++c) row << (g->item(r, c) ? g->item(r, c)->text() : "");
    rows << row;
  }
  return rows;
}

QStringList Headers(const QTableWidget* g) {
  QStringList h;
  for (int c = 0; c < g->columnCount(); ++c) h << g->horizontalHeaderItem(c)->text();
  return h;
}

// Runs `then` whenever `object` gets an event of type `type`.
class TEventWatch : public QObject {
 public:
  TEventWatch(QObject* object, QEvent::Type type, std::function<void()> then)
      : FObject(object), FType(type), FThen(std::move(then)) {
    object->installEventFilter(this);
  }
  ~TEventWatch() override { FObject->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == FType) FThen();
    return false;
  }

 private:
  QObject* FObject;
  QEvent::Type FType;
  std::function<void()> FThen;
};

// The immutable flag, which even root cannot get round when deleting.
bool SetImmutable(const QString& path, bool on) {
  const int fd = open(path.toLocal8Bit().constData(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

}  // namespace

class TestCloudWindows : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  QTemporaryDir dir;
  TMainForm* form = nullptr;
  TScriptedNotice notice;
  TUserNotice* formNotice = nullptr;
  TStore store;
  std::string run = "cw" + std::to_string(getpid());
  std::vector<std::string> folders;  // removed at the end
  QString opened;                    // what the stand-in for the desktop's opener records

  // The windows, built by the main window's cloud tool when first wanted.
  TfrmDataOpenKX5* Kx5() const { return form->Cloud().KX5Window(); }
  TfrmDataOpenPDF* Pdf() const { return form->Cloud().PDFWindow(); }
  TfrmDataOpenMemo* Memo() const { return form->Cloud().MemoWindow(); }

  // A user of this run: ID run + tag, its folder holding `files` (name, content).
  std::string Seed(const std::string& id, const std::string& pw,
                   const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string folder = LoginKey(id, pw) + "/";
    folders.push_back(folder);
    for (const auto& [name, body] : files)
      if (!store.Put(folder + name, body))
        qWarning("cannot seed %s%s", folder.c_str(), name.c_str());
    return folder;
  }

  QString Download(const std::string& name) const { return Q(Download_Dir + "/" + name); }

  // Signs `w` in against `store` (the drawing-file window by typing, the
  // others with saved details); the window's client keeps talking to it.
  void SignInTo(const TFakeStore& store, TCloudWindow* w, const std::string& id,
                const std::string& pw) {
    const std::string endpoint = form->Cloud().ConnectionInfo().StorageEndpoint;
    form->Cloud().ConnectionInfo().StorageEndpoint = store.Endpoint();
    const auto restore =
        qScopeGuard([&] { form->Cloud().ConnectionInfo().StorageEndpoint = endpoint; });
    if (w == Kx5())
      SignInKX5(Q(id), Q(pw));
    else
      SignInSaved(w == Pdf() ? UiOf(form).btn7KX3FilePDF : UiOf(form).btn7KX3FileMemo, w, id, pw);
    QVERIFY(w->StringGridCloud->isEnabled());
  }

  void Show(QToolButton* button, TCloudWindow* w) {
    button->setEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(w->isVisible());
  }
  void Reshow(QToolButton* button, TCloudWindow* w) {
    if (w->isVisible()) w->close();
    Show(button, w);
  }

  // Types the details into the drawing-file window and signs in.
  void SignInKX5(const QString& id, const QString& pw) {
    Reshow(UiOf(form).btn7KX3FileKX5, Kx5());
    for (auto [box, text] : {std::pair{Kx5()->eWebserverUserID, id},
                             std::pair{Kx5()->eWebserverUserPW, pw}}) {
      box->clear();
      // Typed key by key; characters without a key of their own arrive as text.
      for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QTest::mouseClick(Kx5()->btnWebserverLogin, Qt::LeftButton);
  }
  // Signs in with saved details through the list button of the PDF or memo window.
  void SignInSaved(QToolButton* button, TCloudWindow* w, const std::string& id,
                   const std::string& pw) {
    QVERIFY(StoreSignInDetails(id, pw));
    Reshow(button, w);
    QTest::mouseClick(w->btnWebserverLogin, Qt::LeftButton);
    QVERIFY(w->StringGridCloud->isEnabled());
  }

  // Clicks row `row` of a grid as a user does; the window's click handler runs.
  void ClickRow(QTableWidget* g, int row) {
    const QRect cell = g->visualRect(g->model()->index(row, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::qWait(50);
  }
  int RowOf(QTableWidget* g, const QString& name) {
    for (int r = 0; r < g->rowCount(); ++r)
      if (g->item(r, 1) && g->item(r, 1)->text() == name) return r;
    return -1;
  }
  void Select(QTableWidget* g, const QString& name) {
    const int row = RowOf(g, name);
    QStringList names;
    for (const QStringList& r : GridTexts(g)) names << r.value(1);
    QVERIFY2(row >= 0, qPrintable(name + " not in " + names.join('|')));
    ClickRow(g, row);
    QCOMPARE(g->currentRow(), row);
  }

  QWebEngineView* View() const {
    return form->Chromium1->BrowserView(form->Chromium1->BrowserId());
  }
  QVariant Js(const QString& script) { return RunPageScript(View()->page(), script); }
  bool WaitLoaded() {
    return QTest::qWaitFor(
        [&] {
          return !form->Chromium1->IsLoading() &&
                 Js("document.readyState").toString() == QStringLiteral("complete");
        },
        20000);
  }

  bool Idle() const {
    return TCloudTransferManager::Instance().Size() == 0 && !form->Cloud().DelayedRefreshPending();
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY2(!qEnvironmentVariable("VORNEX7_SCAN_HOST").isEmpty(), "needs the local cloud");
    server.Pages["/start"] = "<html><head><title>Start</title></head><body>start</body></html>";
    // A page named like the viewer, elsewhere.
    server.Pages["/kx5.html"] = "<html><head><title>Look-alike</title></head><body>x</body></html>";
    qputenv("VORNEX7_START_URL", server.Url("/start").toUtf8());

    // A stand-in for the desktop's opener: it records the file it was given.
    QDir(dir.path()).mkpath("bin");
    opened = dir.filePath("opened.txt");
    const QString opener = dir.filePath("bin/xdg-open");
    WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.toStdString() + "'\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (dir.filePath("bin") + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());

    form = new TMainForm();
    // The program's folders in a folder of this test, on a path longer than 255
    // characters with Korean in it.
    MainDir =
        dir.filePath(QStringLiteral("프로그램 폴더 ") + QString(230, 'p') + "/app").toStdString() +
        "/";
    Download_Dir = MainDir + "Download";
    QVERIFY(QDir().mkpath(Q(Download_Dir)));
    QVERIFY(Q(Download_Dir).size() > 255);
    formNotice = SetUserNotice(&notice);

    QVERIFY(ShowMainForm(*form));
    QTest::mouseClick(UiOf(form).tgsHttpType, Qt::LeftButton);  // scan mode
    QVERIFY(UiOf(form).pnHttp7KX3->isVisible());
    QVERIFY(WaitLoaded());
  }

  void init() { notice.Clear(); }

  void cleanupTestCase() {
    for (const auto& f : folders) store.DeleteFolder(f);
    if (form) QVERIFY(CloseMainForm(form));
    SetUserNotice(nullptr);
  }

  // What each outcome shows, saves, and leaves in the boxes of the three windows.
  void signInOutcomes() {
    const std::string id = run + "s", pw = "pw1";
    Seed(id, pw, {{"a.KX5", "drawing"}});
    Seed(run + ".paused", "1234", {{"b.KX5", "drawing"}});
    const std::string wide = "\xEA\xB9\x80" + run;  // 김...: beyond the settings file's encoding
    Seed(wide, pw, {{"c.KX5", "drawing"}});
    QFile::remove(Q(DefaultIniPath()));

    // Nothing saved yet: the PDF and memo windows' list buttons find empty boxes.
    for (auto [button, w] :
         {std::pair<QToolButton*, TCloudWindow*>{UiOf(form).btn7KX3FilePDF, Pdf()},
          {UiOf(form).btn7KX3FileMemo, Memo()}}) {
      notice.Clear();
      Reshow(button, w);
      QTest::mouseClick(w->btnWebserverLogin, Qt::LeftButton);
      QCOMPARE(notice.Messages(), QStringList{"사용자 ID/PW를 입력안했읍니다"});
      QVERIFY(w->btnWebserverLogin->isEnabled());
      QVERIFY(!w->StringGridCloud->isEnabled());
    }

    const QString first = "자주 열람 파일 다운로드 후 로컬열기 하세요";
    struct Case {
      const char* name;
      QString id, pw;
      QStringList messages;
      QString label;        // the information line afterwards
      QString boxId;        // the boxes afterwards (trimmed)
      std::string savedId;  // the settings file afterwards ("" = no file)
      std::string savedPw;
      bool gridEnabled;
      QString caption;
      std::string place;  // the populator's place afterwards
    };
    const QString sid = Q(id);
    const Case cases[] = {
        {"blanks",
         "   ",
         "x",
         {"사용자 ID/PW를 입력안했읍니다"},
         first,
         "",
         "",
         "",
         false,
         "로그인",
         "none"},
        // A wrong password or a suspended account saves nothing and leaves no
        // populator standing at the bucket's top level.
        {"wrong",
         sid,
         "nope",
         {"ID 혹은 PW가 틀림"},
         "ID 혹은 PW가 틀림",
         sid,
         "",
         "",
         false,
         "로그인",
         "none"},
        {"suspended",
         Q(run + ".paused"),
         "1234",
         {"사용이 중지되었습니다, 문의바랍니다"},
         "사용이 중지되었습니다, 문의바랍니다",
         Q(run + ".paused"),
         "",
         "",
         false,
         "로그인",
         "none"},
        {"right, with blanks",
         "  " + sid + " ",
         " pw1\t",
         {},
         "클라우드 사용량 : 0mb",
         sid,
         id,
         pw,
         true,
         "OK",
         LoginKey(id, pw) + "/"},
        {"not encodable",
         Q(wide),
         Q(pw),
         {"ID 혹은 PW에 저장할 수 없는 문자가 있어 로그인 정보를 저장하지 않았습니다"},
         "클라우드 사용량 : 0mb",
         Q(wide),
         id,
         pw,
         true,
         "OK",
         LoginKey(wide, pw) + "/"},
    };
    for (const Case& c : cases) {
      notice.Clear();
      SignInKX5(c.id, c.pw);
      QVERIFY2(Kx5()->btnWebserverLogin->isEnabled(), c.name);
      QCOMPARE(notice.Messages(), c.messages);
      QCOMPARE(Kx5()->lbWebOpenFile->text(), c.label);
      QCOMPARE(Kx5()->eWebserverUserID->text(), c.boxId);
      QCOMPARE(Q(IniReadString(DefaultIniPath(), "LOGIN", "eWebserverUserID")),
               c.savedId.empty() ? QString() : Q(*Base64_Encode(c.savedId)));
      QCOMPARE(Q(IniReadString(DefaultIniPath(), "LOGIN", "eWebserverUserPW")),
               c.savedPw.empty() ? QString() : Q(*Base64_Encode(c.savedPw)));
      QCOMPARE(Kx5()->StringGridCloud->isEnabled(), c.gridEnabled);
      QCOMPARE(Kx5()->btnWebserverLogin->text(), c.caption);
      const std::string place =
          !FPopulator ? "none" : (FPopulator->GetPath().empty() ? "top" : FPopulator->GetPath());
      QCOMPARE(Q(place), Q(c.place));
      if (c.gridEnabled) QVERIFY(notice.Status().contains("Login 조회 완료"));
      // Holding the details, the settings file is its owner's alone.
      if (!c.savedId.empty())
        QCOMPARE(QFileInfo(Q(DefaultIniPath())).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }
    Screenshot("cloudwin_kx5_signed_in.png");

    // A store out of reach: its error is shown and the sign-in ends there, with
    // nothing saved and the list not enabled.
    const std::string endpoint = form->Cloud().ConnectionInfo().StorageEndpoint;
    form->Cloud().ConnectionInfo().StorageEndpoint = "127.0.0.1:1";
    notice.Clear();
    SignInKX5(Q(run + "x"), "pw");
    form->Cloud().ConnectionInfo().StorageEndpoint = endpoint;
    QCOMPARE(notice.Messages().size(), 1);
    QVERIFY2(notice.Messages()[0].startsWith("연결 오류"), qPrintable(notice.Messages()[0]));
    QCOMPARE(Kx5()->lbWebOpenFile->text(), QString("Login 조회 실패"));  // not "조회중"
    QVERIFY(!Kx5()->StringGridCloud->isEnabled());
    QVERIFY(Kx5()->btnWebserverLogin->isEnabled());
    QCOMPARE(Q(Base64_Decode(IniReadString(DefaultIniPath(), "LOGIN", "eWebserverUserID"))), sid);

    // The next showing of each window puts the last saved details into its boxes.
    for (auto [button, w] :
         {std::pair<QToolButton*, TCloudWindow*>{UiOf(form).btn7KX3FileKX5, Kx5()},
          {UiOf(form).btn7KX3FilePDF, Pdf()},
          {UiOf(form).btn7KX3FileMemo, Memo()}}) {
      Reshow(button, w);
      QCOMPARE(w->eWebserverUserID->text(), sid);
      QCOMPARE(w->eWebserverUserPW->text(), QString("pw1"));
      QVERIFY(!w->StringGridCloud->isEnabled());  // listed again only after a sign-in
      QCOMPARE(GridTexts(w->StringGridCloud).size(), 1);
    }
    // The memo window signs in with them, into the same folder.
    notice.Clear();
    QTest::mouseClick(Memo()->btnWebserverLogin, Qt::LeftButton);
    QCOMPARE(notice.Messages(), QStringList());
    QVERIFY(notice.Status().contains("메모 리스트 조회중..."));
    QVERIFY(notice.Status().contains("메모 리스트 가져오기"));
    QCOMPARE(Q(FPopulator->GetPath()), Q(LoginKey(id, pw) + "/"));
    Memo()->close();
  }

  // The list and its grid: extension in either case, order by character code,
  // a bare extension, decimal megabytes, the usage line, a folder with no drawing.
  void listAndGrid() {
    using Rows = QList<QStringList>;
    struct Case {
      const char* tag;
      std::vector<std::pair<std::string, std::string>> files;
      Rows rows;
      QString usage;
    };
    const Case cases[] = {
        {"sizes",
         {{"b.KX5", std::string(1500000, 'b')},
          {"A.kx5", std::string(240000, 'a')},
          {"x.PDF", "pdf"}},
         {{"1", "A.kx5", "0.2"}, {"2", "b.KX5", "1.5"}},
         "클라우드 사용량 : 1.7mb"},
        {"order",
         {{"plan.kx5", "1"},
          {"PLAN.KX5", "2"},
          {"a.KX5", "3"},
          {"B.KX5", "4"},
          {".KX5", "5"},
          {"memo.MMO", "6"},
          {"sub/x.KX5", "7"}},
         {{"1", ".KX5", "0"},
          {"2", "B.KX5", "0"},
          {"3", "PLAN.KX5", "0"},
          {"4", "a.KX5", "0"},
          {"5", "plan.kx5", "0"}},
         "클라우드 사용량 : 0mb"},
        {"no drawing",
         {{"only.PDF", "x"}, {"sub/x.KX5", "y"}},
         {{"", "", ""}},
         "클라우드 사용량 : 0mb"},
    };
    for (const Case& c : cases) {
      const std::string id = run + "l" + std::to_string(&c - cases);
      Seed(id, "pw", c.files);
      notice.Clear();
      SignInKX5(Q(id), "pw");
      QCOMPARE(notice.Messages(), QStringList());
      QTableWidget* g = Kx5()->StringGridCloud;
      QCOMPARE(Headers(g), (QStringList{"#", "파일명", "mb"}));
      QCOMPARE(GridTexts(g), c.rows);
      QCOMPARE(Kx5()->lbWebOpenFile->text(), c.usage);
      QCOMPARE(g->columnWidth(1), 181);
      if (c.rows.size() == 1 && c.rows[0][0].isEmpty()) {
        // The blank row is selected; a click on it enables nothing.
        QCOMPARE(g->currentRow(), 0);
        ClickRow(g, 0);
        QVERIFY(!Kx5()->btnWebOpen->isEnabled());
        QVERIFY(!Kx5()->btnWebDownload->isEnabled());
      } else {
        ClickRow(g, 1);
        QCOMPARE(Kx5()->lbWebOpenFile->text(), c.rows[1][1]);
        QVERIFY(Kx5()->btnWebOpen->isEnabled());
        QVERIFY(Kx5()->btnWebDownload->isEnabled());
        // The keyboard moves the selection the same way.
        QTest::keyClick(g, Qt::Key_Up);
        QTRY_COMPARE(Kx5()->lbWebOpenFile->text(), c.rows[0][1]);
      }
    }
  }

  void openDrawing() {
    const std::string id = run + "d";
    const std::string drawing =
        "1\xEC\xB8\xB5 \xED\x8F\x89\xEB\xA9\xB4\xEB\x8F\x84.KX5";  // 1층 평면도
    Seed(id, "pw", {{drawing, kDrawing}, {"site plan A.KX5", kDrawing}});
    SignInKX5(Q(id), "pw");
    UiOf(form).btn7KX3FilePDF->setEnabled(false);
    UiOf(form).btn7KX3FileMemo->setEnabled(false);
    Select(Kx5()->StringGridCloud, Q(drawing));
    QTest::mouseClick(Kx5()->btnWebOpen, Qt::LeftButton);

    QVERIFY(!Kx5()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(form->Chromium1->DocumentURL().contains("/kx5.html?"), 20000);
    QVERIFY(UiOf(form).btn7KX3FilePDF->isEnabled());
    QVERIFY(UiOf(form).btn7KX3FileMemo->isEnabled());
    QVERIFY(UiOf(form).tgsHttpType->isEnabled() && UiOf(form).btn7KX3Home->isEnabled());
    QVERIFY(!Kx5()->bLoading);
    QVERIFY(WaitLoaded());
    const QUrl url(form->Chromium1->DocumentURL());
    QCOMPARE(url.scheme(), QString("https"));
    QCOMPARE(url.authority(), qEnvironmentVariable("VORNEX7_SCAN_HOST"));
    QCOMPARE(url.path(), QString("/7kx3-scan-kestrelmoor-browser/kx5.html"));
    // The query as built, unencoded: the user folder, "=", the file name.
    QCOMPARE(url.query(QUrl::FullyDecoded), Q(LoginKey(id, "pw") + "=" + drawing));
    // The viewer took the drawing from it and shows it.
    QCOMPARE(Js("document.getElementById('userFolder').textContent").toString(),
             Q(LoginKey(id, "pw")));
    QCOMPARE(Js("document.getElementById('fileName').textContent").toString(), Q(drawing));
    QTRY_COMPARE_WITH_TIMEOUT(Js("document.body.dataset.state").toString(), QString("shown"),
                              20000);
    QCOMPARE(Js("document.getElementById('drawing').naturalWidth").toInt(), 400);
    Screenshot("cloudwin_viewer.png");
  }

  // Download: a local copy answered No and Yes, a failed job, the busy guard.
  void download() {
    const std::string id = run + "w";
    const std::string folder = Seed(id, "pw",
                                    {{"site plan A.KX5", "the drawing"},
                                     {"gone.KX5", "soon gone"},
                                     {"gone2.KX5", "soon gone"},
                                     {"other.KX5", "other"}});
    SignInKX5(Q(id), "pw");
    TfrmDataOpenKX5* w = Kx5();
    const QString local = Download("site plan A.KX5");
    WriteFile(local, "old copy");

    // No: nothing happens, and everything is back to idle.
    Select(w->StringGridCloud, "site plan A.KX5");
    notice.Answer({false});
    QTest::mouseClick(w->btnWebDownload, Qt::LeftButton);
    QCOMPARE(notice.Questions(),
             QStringList{"로컬 [" + local + "] 파일이 있음\n다운로드 하겠습니까?"});
    QCOMPARE(ReadFile(local), std::string("old copy"));
    QCOMPARE(TCloudTransferManager::Instance().Size(), 0);
    QVERIFY(!w->bLoading && UiOf(form).tgsHttpType->isEnabled() && UiOf(form).btn7KX3Home->isEnabled());

    // Yes: the object replaces the copy, and the toast names the file.
    // (What shows while it runs: transferProgress.)
    notice.Clear();
    notice.Answer({true});
    Select(w->StringGridCloud, "site plan A.KX5");
    QTest::mouseClick(w->btnWebDownload, Qt::LeftButton);
    QVERIFY(!frmSubReadBox->isVisible());
    QCOMPARE(ReadFile(local), std::string("the drawing"));
    QCOMPARE(notice.Messages(), QStringList());
    QVERIFY2(notice.Status().contains("다운로드: " + local + ", [내 컴퓨터에서 열기]로 읽으세요"),
             qPrintable(notice.Status().join('|')));
    QVERIFY(!w->bLoading && UiOf(form).tgsHttpType->isEnabled());

    // The object has gone since the listing: the job's message, no toast, the
    // old copy as it was; without a copy, no file at all.
    for (bool withCopy : {true, false}) {
      notice.Clear();
      const std::string name = withCopy ? "gone.KX5" : "gone2.KX5";
      const QString gone = Download(name);
      QFile::remove(gone);
      if (withCopy) WriteFile(gone, "kept copy");
      notice.Answer({true});
      QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
      Select(w->StringGridCloud, Q(name));
      QVERIFY(store.Delete(folder + name));
      QTest::mouseClick(w->btnWebDownload, Qt::LeftButton);
      QCOMPARE(notice.Messages().size(), 1);
      QVERIFY2(
          notice.Messages()[0].contains("NoSuchKey") || notice.Messages()[0].contains("Not Found"),
          qPrintable(notice.Messages()[0]));
      for (const QString& s : notice.Status()) QVERIFY2(!s.startsWith("다운로드: "), qPrintable(s));
      QCOMPARE(ReadFile(gone), std::string(withCopy ? "kept copy" : "(missing)"));
      QVERIFY(!w->bLoading && UiOf(form).tgsHttpType->isEnabled());
    }

    // (A click while a download waits: transferProgress.)
  }

  // Several jobs ending within a second refresh the visible window once.
  void oneRefreshAfterSeveralJobs() {
    const std::string id = run + "r";
    Seed(id, "pw", {{"r1.KX5", "1"}, {"r2.KX5", "2"}, {"r3.KX5", "3"}});
    SignInKX5(Q(id), "pw");
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    QSignalSpy refreshed(Kx5(), &TCloudWindow::CloudRefreshed);
    const QString target = dir.filePath("jobs");
    for (const char* name : {"r1.KX5", "r2.KX5", "r3.KX5"})
      QVERIFY(
          FPopulator->DownloadFile(*Kx5()->FCloudFiles->Find(name), target.toStdString()));
    QTRY_VERIFY_WITH_TIMEOUT(TCloudTransferManager::Instance().Size() == 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Cloud().DelayedRefreshPending(), 10000);
    QTest::qWait(200);
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(GridTexts(Kx5()->StringGridCloud).size(), 3);
    QCOMPARE(QDir(target).entryList(QDir::Files).size(), 3);
  }

  // Where a window appears, placed as it is shown.
  QPoint ExpectedTopLeft(QToolButton* button, TCloudWindow* w) const {
    const QRect area = button->screen()->availableGeometry();
    const int right = button->mapToGlobal(QPoint(button->width(), 0)).x();
    QWidget* bar = UiOf(form).pnNavControl;
    const int barTop = bar->mapToGlobal(QPoint(0, 0)).y();
    const int barBottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
    const QSize size = w->frameGeometry().size();
    return {
        CloudWindowLeft(right, size.width(), area.left(), area.left() + area.width()),
        CloudWindowTop(barTop, barBottom, size.height(), area.top(), area.top() + area.height())};
  }

  // The cloud buttons keep their distance from the tool bar's right edge; each
  // window appears just below the tool bar, its left edge at its button's right
  // edge (pulled back onto the screen), one at a time, and covers none of the
  // bar's buttons, in the maximised window and in small ones.
  void placementBelowTheToolBar() {
    QVERIFY(form->isMaximized());
    struct {
      QToolButton* button;
      TCloudWindow* window;
    } cases[] = {{UiOf(form).btn7KX3FileKX5, Kx5()},
                 {UiOf(form).btn7KX3FilePDF, Pdf()},
                 {UiOf(form).btn7KX3FileMemo, Memo()}};
    const QSize sizes[] = {QSize(), QSize(1024, 700), QSize(800, 600)};
    for (const QSize& size : sizes) {
      if (size.isValid()) {
        form->showNormal();
        form->resize(size);
        QTRY_VERIFY(!form->isMaximized());
        QTRY_COMPARE(form->size(), size);
      }
      const bool wide = !size.isValid();
      const QString tag = size.isValid() ? QString("%1x%2").arg(size.width()).arg(size.height())
                                         : QString("maximised");
      for (auto& c : cases) {
        // From the bar's right edge as designed in the wide window: the last one 81,
        // 9 between two (each as wide as its caption needs); in the narrow one the
        // bar closes up towards its right edge so that no button lies under another.
        int designed = 81;
        for (auto* after = &cases[2]; after != &c; --after) designed += after->button->width() + 9;
        const int distance = UiOf(form).pnHttp7KX3->width() - (c.button->x() + c.button->width());
        if (wide)
          QCOMPARE(distance, designed);
        else
          QVERIFY(distance >= 0 && distance <= designed);
        Show(c.button, c.window);
        for (auto& other : cases) QCOMPARE(other.window->isVisible(), other.window == c.window);
        QTRY_COMPARE(c.window->frameGeometry().topLeft(), ExpectedTopLeft(c.button, c.window));
        const QRect area = c.button->screen()->availableGeometry();
        QVERIFY(c.window->frameGeometry().right() <= area.right());
        // Nothing of the tool bar is under it: every button there stays free.
        const QRect at = c.window->frameGeometry();
        for (QAbstractButton* b : UiOf(form).pnNavControl->findChildren<QAbstractButton*>()) {
          if (!b->isVisible()) continue;
          const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
          QVERIFY2(!at.intersects(r), qPrintable(tag + ": covers " + b->accessibleName()));
        }
        QVERIFY2(at.top() >= UiOf(form).pnNavControl->mapToGlobal(QPoint(0, 0)).y() +
                                 UiOf(form).pnNavControl->height(),
                 qPrintable(tag));
        // Its button again changes nothing.
        const QPoint pos = c.window->pos();
        QTest::mouseClick(c.button, Qt::LeftButton);
        QCOMPARE(c.window->pos(), pos);
        QVERIFY(c.window->isVisible());
      }
      Screenshot("cloudwin_placement_" + tag + ".png");
      cases[2].window->close();
    }
    form->showMaximized();
    QTRY_VERIFY(form->isMaximized());
  }

  // A shown window takes the keyboard, in its first empty box: typing goes to
  // it, not to the main window.
  void focusInTheFirstEmptyBox() {
    struct {
      const char* tag;
      std::string id, pw;
      QToolButton* button;
      TCloudWindow* window;
      int focus;  // 0: the ID box, 1: the password box, 2: the sign-in button
    } cases[] = {
        {"nothing saved", "", "", UiOf(form).btn7KX3FileKX5, Kx5(), 0},
        {"no password", "kim", "", UiOf(form).btn7KX3FileKX5, Kx5(), 1},
        {"both saved", "kim", "pw", UiOf(form).btn7KX3FileKX5, Kx5(), 2},
        {"PDF: boxes hidden", "", "", UiOf(form).btn7KX3FilePDF, Pdf(), 2},
        {"memo: boxes hidden", "kim", "pw", UiOf(form).btn7KX3FileMemo, Memo(), 2},
    };
    for (const auto& c : cases) {
      QFile::remove(Q(DefaultIniPath()));
      if (!c.id.empty()) QVERIFY(StoreSignInDetails(c.id, c.pw));
      form->activateWindow();
      Reshow(c.button, c.window);
      QWidget* const want[] = {c.window->eWebserverUserID, c.window->eWebserverUserPW,
                               c.window->btnWebserverLogin};
      QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(c.window));
      QTRY_VERIFY2(QApplication::focusWidget() == want[c.focus], c.tag);
      c.window->close();
    }
    QFile::remove(Q(DefaultIniPath()));
  }

  // Every control has a name for assistive tools, and Tab walks the windows'
  // controls in their order (the PDF window's upload and emptying buttons are
  // left out of it and have keys of their own).
  void controlsHaveNamesAndTabOrder() {
    struct {
      QToolButton* button;
      TCloudWindow* window;
      QList<QWidget*> order;
    } cases[] = {
        {UiOf(form).btn7KX3FileKX5,
         Kx5(),
         {Kx5()->eWebserverUserID, Kx5()->eWebserverUserPW,
          Kx5()->btnWebserverLogin, Kx5()->btnExit,
          Kx5()->StringGridCloud, Kx5()->btnWebOpen,
          Kx5()->btnWebDownload}},
        {UiOf(form).btn7KX3FilePDF,
         Pdf(),
         {Pdf()->btnWebserverLogin, Pdf()->btnWebExit,
          Pdf()->StringGridCloud, Pdf()->btnDownload,
          Pdf()->btnFileDelete, Pdf()->StringGridLocal,
          Pdf()->btnOpenPDF}},
        {UiOf(form).btn7KX3FileMemo,
         Memo(),
         {Memo()->btnWebserverLogin, Memo()->btnExit,
          Memo()->StringGridCloud, Memo()->btnWebOpen,
          Memo()->btnWebDelete}},
    };
    for (auto& c : cases) {
      Reshow(c.button, c.window);
      for (QWidget* control : c.window->findChildren<QWidget*>()) {
        if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(a && !a->text(QAccessible::Name).trimmed().isEmpty(),
                 control->metaObject()->className());
      }
      for (QWidget* control : c.order) control->setEnabled(true);
      c.window->activateWindow();
      QTRY_COMPARE(QApplication::activeWindow(), c.window);
      c.order.first()->setFocus();
      for (int i = 0; i <= c.order.size(); ++i) {
        QTRY_COMPARE(QApplication::focusWidget(), c.order[i % c.order.size()]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      }
      c.window->close();
    }
    // The information line keeps its name whatever it shows.
    Reshow(UiOf(form).btn7KX3FileKX5, Kx5());
    Kx5()->lbWebOpenFile->setText(QStringLiteral("클라우드 사용량 : 1.7mb"));
    QCOMPARE(QAccessible::queryAccessibleInterface(Kx5()->lbWebOpenFile)
                 ->text(QAccessible::Name),
             QString("파일 정보"));
    Kx5()->close();
    QCOMPARE(Pdf()->btnUpload->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    QCOMPARE(QAccessible::queryAccessibleInterface(Pdf()->btnRecyclePDF)
                 ->text(QAccessible::Name),
             QString("로컬 Download 폴더 PDF 파일 비우기"));
  }

  void pdfWindowFlows() {
    const std::string id = run + "p";
    const std::string folder =
        Seed(id, "pw",
             {{"cloud1.PDF", "cloud one"}, {"same.pdf", "cloud same"}, {"drawing.KX5", "drawing"}});
    for (auto [name, body] :
         {std::pair{"local1.pdf", "local one"}, std::pair{"same.pdf", "local same"},
          std::pair{"B.PDF", "bee"}, std::pair{"CLOUD1.pdf", "upper"}})
      WriteFile(Download(name), body);
    WriteFile(Download("keep.KX5"), "not a pdf");
    TfrmDataOpenPDF* w = Pdf();
    SignInSaved(UiOf(form).btn7KX3FilePDF, w, id, "pw");
    QVERIFY(w->StringGridLocal->isEnabled() && w->btnRecyclePDF->isEnabled());
    QCOMPARE(Q(w->FLocalPath), Q(Download_Dir + "/"));  // whole, in Unicode
    QCOMPARE(Headers(w->StringGridCloud), (QStringList{"순번", "파일명"}));
    QCOMPARE(GridTexts(w->StringGridCloud),
             (QList<QStringList>{{"1", "cloud1.PDF"}, {"2", "same.pdf"}}));
    auto localNames = [&] {
      QStringList names;
      for (const QStringList& r : GridTexts(w->StringGridLocal)) names << r[1];
      return names;
    };
    QCOMPARE(localNames(), (QStringList{"B.PDF", "CLOUD1.pdf", "local1.pdf", "same.pdf"}));
    QVERIFY(notice.Status().contains("PDF 리스트 가져오기"));
    Screenshot("cloudwin_pdf.png");

    // Each flow: the list and name it starts from, the button, the answers, and
    // what the user is asked and told.
    struct Flow {
      const char* tag;
      bool cloudList;
      QString name;
      QToolButton* button;
      std::initializer_list<bool> answers;
      QStringList questions;
      QStringList messages;
      QString toast;  // "" for none
    };
    const QString dl = Download("cloud1.PDF");
    const Flow flows[] = {
        {"download", true, "cloud1.PDF", w->btnDownload, {}, {}, {}, dl + " 다운로드"},
        {"upload, new name",
         false,
         "local1.pdf",
         w->btnUpload,
         {},
         {},
         {},
         "local1.pdf 업로드 완료"},
        {"upload, name differs in case",
         false,
         "CLOUD1.pdf",
         w->btnUpload,
         {},
         {},
         {},
         "CLOUD1.pdf 업로드 완료"},
        {"upload over a cloud file, No",
         false,
         "same.pdf",
         w->btnUpload,
         {false},
         {"클라우드에 이미 파일이 있음\n업로드 하겠습니까?"},
         {},
         ""},
        {"upload over a cloud file, Yes",
         false,
         "same.pdf",
         w->btnUpload,
         {true},
         {"클라우드에 이미 파일이 있음\n업로드 하겠습니까?"},
         {},
         "same.pdf 업로드 완료"},
        {"delete",
         true,
         "cloud1.PDF",
         nullptr /* Escape */,
         {true},
         {"cloud1.PDF 삭제 하겠습니까?"},
         {},
         "cloud1.PDF 삭제됨"},
        {"open", false, "local1.pdf", w->btnOpenPDF, {}, {}, {}, ""},
    };
    for (const Flow& f : flows) {
      notice.Clear();
      notice.Answer(f.answers);
      QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
      QTableWidget* g = f.cloudList ? w->StringGridCloud : w->StringGridLocal;
      Select(g, f.name);
      if (f.button) {
        QVERIFY2(f.button->isEnabled(), f.tag);
        QTest::mouseClick(f.button, Qt::LeftButton);
      } else {
        QTest::keyClick(w, Qt::Key_Escape);  // the delete button is the cancel button
      }
      QCOMPARE(notice.Questions(), f.questions);
      QCOMPARE(notice.Messages(), f.messages);
      if (!f.toast.isEmpty()) QVERIFY2(notice.Status().contains(f.toast), f.tag);
      for (const QString& s : notice.Status())
        QVERIFY2(!s.endsWith("업로드 완료") || !f.toast.isEmpty(), f.tag);
    }
    QCOMPARE(ReadFile(dl), std::string("cloud one"));
    QCOMPARE(store.Get(folder + "local1.pdf"), std::string("local one"));
    QCOMPARE(store.Get(folder + "CLOUD1.pdf"), std::string("upper"));
    QCOMPARE(store.Get(folder + "same.pdf"), std::string("local same"));  // after the Yes
    QCOMPARE(store.Get(folder + "cloud1.PDF"), std::string("(missing)"));
    QTRY_COMPARE(Q(ReadFile(opened)), Download("local1.pdf") + "\n");
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    QCOMPARE(GridTexts(w->StringGridCloud),
             (QList<QStringList>{{"1", "CLOUD1.pdf"}, {"2", "local1.pdf"}, {"3", "same.pdf"}}));

    // A failed download: the job's message, no toast, the local copy kept.
    notice.Clear();
    QVERIFY(store.Delete(folder + "same.pdf"));
    notice.Answer({true});
    Select(w->StringGridCloud, "same.pdf");
    QTest::mouseClick(w->btnDownload, Qt::LeftButton);
    QCOMPARE(notice.Messages().size(), 1);
    QVERIFY(notice.Messages()[0].contains("NoSuchKey") ||
            notice.Messages()[0].contains("Not Found"));
    for (const QString& s : notice.Status()) QVERIFY(!s.endsWith(" 다운로드"));
    QCOMPARE(ReadFile(Download("same.pdf")), std::string("local same"));

    // Emptying the folder: every PDF file goes, other files stay; one that
    // cannot be deleted is named instead of "all deleted".
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    const bool locked = SetImmutable(Download("B.PDF"), true);
    const auto unlock = qScopeGuard([&] { SetImmutable(Download("B.PDF"), false); });
    notice.Clear();
    notice.Answer({true});
    QTest::mouseClick(w->btnRecyclePDF, Qt::LeftButton);
    QCOMPARE(notice.Questions(), QStringList{"전체 삭제 하겠습니까?"});
    QVERIFY(QFile::exists(Download("keep.KX5")));
    if (!locked) {
      QCOMPARE(localNames(), QStringList{""});
      QSKIP("this file system or user cannot make a file undeletable");
    }
    QCOMPARE(notice.Messages(), QStringList{"삭제하지 못한 PDF 파일이 있습니다 (1개)\nB.PDF"});
    QVERIFY(!notice.Status().contains("Download 폴더의 PDF 모두 삭제됨"));
    QCOMPARE(localNames(), QStringList{"B.PDF"});
    SetImmutable(Download("B.PDF"), false);
    notice.Clear();
    notice.Answer({true});
    QTest::mouseClick(w->btnRecyclePDF, Qt::LeftButton);
    QVERIFY(notice.Status().contains("Download 폴더의 PDF 모두 삭제됨"));
    QCOMPARE(localNames(), QStringList{""});
    w->close();
  }

  // An upload the store refuses (its key would be longer than a key may be):
  // the job's message, no "업로드 완료", the cloud list as it was.
  void pdfUploadRefused() {
    const std::string id = run + std::string(880, 'u');
    Seed(id, "pw", {{"a.pdf", "a"}});
    const std::string name = std::string(150, 'x') + ".pdf";
    WriteFile(Download(name), "too long a key");
    const auto remove = qScopeGuard([&] { QFile::remove(Download(name)); });
    TfrmDataOpenPDF* w = Pdf();
    SignInSaved(UiOf(form).btn7KX3FilePDF, w, id, "pw");
    notice.Clear();
    Select(w->StringGridLocal, Q(name));
    QTest::mouseClick(w->btnUpload, Qt::LeftButton);
    QCOMPARE(notice.Messages().size(), 1);
    QVERIFY2(notice.Messages()[0].contains("KeyTooLongError"), qPrintable(notice.Messages()[0]));
    for (const QString& s : notice.Status()) QVERIFY2(!s.endsWith("업로드 완료"), qPrintable(s));
    QCOMPARE(GridTexts(w->StringGridCloud), (QList<QStringList>{{"1", "a.pdf"}}));
    QVERIFY(!w->bLoading && UiOf(form).tgsHttpType->isEnabled());
    w->close();
  }

  // A store whose error message holds markup: the box shows the characters as
  // they came, never bold text or a link.
  void storeMessageShownAsPlainText() {
    const std::string markup = R"(<b>bold</b> <a href="http://x">link</a>)";
    TFaultServer fault([](int fd, const TFaultServer::TRequest&, TFaultServer&) {
      TFaultServer::Send(
          fd, TFaultServer::Answer(
                  403, "Forbidden",
                  "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code><Message>&lt;b&gt;bold"
                  "&lt;/b&gt; &lt;a href=\"http://x\"&gt;link&lt;/a&gt;</Message></Error>",
                  "Content-Type: application/xml\r\n"));
    });
    const std::string endpoint = form->Cloud().ConnectionInfo().StorageEndpoint;
    form->Cloud().ConnectionInfo().StorageEndpoint = fault.Endpoint();
    const auto back = qScopeGuard([&] {
      form->Cloud().ConnectionInfo().StorageEndpoint = endpoint;
      SetUserNotice(&notice);
    });
    SetUserNotice(formNotice);  // the program's own boxes
    QStringList texts;
    QList<Qt::TextFormat> formats;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts << box->text();
        formats << box->textFormat();
        box->accept();
      }
    });
    closer.start(50);
    SignInKX5(Q(run + "markup"), "pw");
    closer.stop();
    QCOMPARE(texts, QStringList{Q("Forbidden - " + markup + " (AccessDenied)")});
    QCOMPARE(formats, QList<Qt::TextFormat>{Qt::PlainText});
    QVERIFY(!Kx5()->StringGridCloud->isEnabled());
    Kx5()->close();
  }

  // A wrong password, first or after a good sign-in, leaves the PDF window
  // nothing to act on: its grids disabled and empty, every action refused,
  // nothing of it reaching the bucket's top level, the saved details as they were.
  void wrongPasswordLeavesNothingUsable() {
    const std::string id = run + "wp";
    const std::string folder = Seed(id, "pw", {{"mine.pdf", "mine"}});
    const std::string root = run + "root.pdf";  // another user's file at the top level
    QVERIFY(store.Put(root, "not yours"));
    const auto unseed = qScopeGuard([&] { store.Delete(root); });
    WriteFile(Download(root), "local");
    WriteFile(Download("up.pdf"), "upload");
    TfrmDataOpenPDF* w = Pdf();
    for (const bool signedInFirst : {false, true}) {
      const char* tag = signedInFirst ? "after a good sign-in" : "first";
      if (signedInFirst) SignInSaved(UiOf(form).btn7KX3FilePDF, w, id, "pw");
      QVERIFY(StoreSignInDetails(id, "wrong"));
      const QByteArray ini = QByteArray::fromStdString(ReadFile(Q(DefaultIniPath())));
      notice.Clear();
      Reshow(UiOf(form).btn7KX3FilePDF, w);
      QTest::mouseClick(w->btnWebserverLogin, Qt::LeftButton);
      QCOMPARE(notice.Messages(), QStringList{"ID 혹은 PW가 틀림"});
      QVERIFY2(!FPopulator, tag);
      QVERIFY2(!w->StringGridCloud->isEnabled() && !w->StringGridLocal->isEnabled(), tag);
      QVERIFY2(!w->btnRecyclePDF->isEnabled(), tag);
      QCOMPARE(GridTexts(w->StringGridCloud), (QList<QStringList>{{"", ""}}));
      QCOMPARE(QByteArray::fromStdString(ReadFile(Q(DefaultIniPath()))), ini);

      // Even with the controls forced on, every action is refused.
      notice.Clear();
      notice.Answer({true, true, true});
      w->SetCurrentLocalDirectory(w->FLocalPath);
      for (QWidget* c :
           std::initializer_list<QWidget*>{w->StringGridCloud, w->StringGridLocal, w->btnUpload,
                                           w->btnDownload, w->btnFileDelete, w->btnOpenPDF})
        c->setEnabled(true);
      Select(w->StringGridLocal, "up.pdf");
      w->btnUpload->setEnabled(true);
      QTest::mouseClick(w->btnUpload, Qt::LeftButton);
      ClickRow(w->StringGridCloud, 0);
      w->btnDownload->setEnabled(true);
      QTest::mouseClick(w->btnDownload, Qt::LeftButton);
      w->btnFileDelete->setEnabled(true);
      QTest::mouseClick(w->btnFileDelete, Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
      QCOMPARE(store.Get("up.pdf"), std::string("(missing)"));
      QCOMPARE(store.Get(root), std::string("not yours"));
      QCOMPARE(store.Get(folder + "mine.pdf"), std::string("mine"));
      QCOMPARE(ReadFile(Download(root)), std::string("local"));
      for (const QString& s : notice.Status())
        QVERIFY2(!s.endsWith("업로드 완료") && !s.endsWith("삭제됨"), qPrintable(s));
      w->close();
    }
    QFile::remove(Download(root));
    QFile::remove(Download("up.pdf"));
  }

  // The user switches windows while a delete pauses: the refresh that ends the
  // pause fills the hidden window's own list, and the shown window's rows and
  // actions still name its own files.
  void windowSwitchDuringADeletesPause() {
    const std::string id = run + "sw";
    Seed(id, "pw",
         {{"a.pdf", "a"}, {"b.pdf", "b"}, {"c.pdf", "c"}, {"x.MMO", "x"}, {"y.MMO", "y"}});
    TfrmDataOpenPDF* pdf = Pdf();
    TfrmDataOpenMemo* memo = Memo();
    SignInSaved(UiOf(form).btn7KX3FilePDF, pdf, id, "pw");
    notice.Clear();
    notice.Answer({true});
    Select(pdf->StringGridCloud, "a.pdf");
    QTimer::singleShot(300, this, [&] {
      // Inside the delete's pause: to the memo window, listed there.
      QTest::mouseClick(UiOf(form).btn7KX3FileMemo, Qt::LeftButton);
      QTest::mouseClick(memo->btnWebserverLogin, Qt::LeftButton);
    });
    QTest::mouseClick(pdf->btnFileDelete, Qt::LeftButton);
    QVERIFY(notice.Status().contains("a.pdf 삭제됨"));
    QVERIFY(memo->isVisible() && !pdf->isVisible());
    const QList<QStringList> rows = {{"1", "x.MMO"}, {"2", "y.MMO"}};
    QCOMPARE(GridTexts(memo->StringGridCloud), rows);
    for (const QStringList& row : rows) {
      Select(memo->StringGridCloud, row[1]);
      QVERIFY(memo->SelectedCloudItem());
      QCOMPARE(Q(memo->SelectedCloudItem()->s), row[1]);
      notice.Clear();
      notice.Answer({false});
      QTest::mouseClick(memo->btnWebDelete, Qt::LeftButton);
      QCOMPARE(notice.Questions(), QStringList{row[1] + " 삭제 하겠습니까?"});
    }
    // The hidden window's own list is what its refresh found.
    QCOMPARE(GridTexts(pdf->StringGridCloud), (QList<QStringList>{{"1", "b.pdf"}, {"2", "c.pdf"}}));
    memo->close();
  }

  // A big folder, measured (no verdict on the time): VX_BENCH_ROWS drawings
  // (e.g. 10000) in a user folder, then the time from the sign-in click to the
  // filled grid, and from a click on a row far down to the row's selection.
  // Run on purpose: VX_BENCH_ROWS=10000 ctest -R cloudwin_windows -V (the folder
  // stays in the local cloud for the next run).
  void bigFolderTimings() {
    const int count = qEnvironmentVariableIntValue("VX_BENCH_ROWS");
    if (count <= 0) QSKIP("set VX_BENCH_ROWS to measure a big folder");
    // One folder per size, kept in the local cloud between runs: seeding takes minutes.
    const std::string id = "vxbench" + std::to_string(count);
    const std::string folder = LoginKey(id, "pw") + "/";
    std::atomic<int> next{0}, failed{0};
    {
      TAmazonConnectionInfo conn;
      conn.SetAccount(LName, LKey);
      TS3Client client(&conn);
      TS3ListResult l;
      TS3Response r;
      if (client.ListObjects(LBucket, folder, "/", l, r) && int(l.Objects.size()) >= count)
        next = count;
    }
    std::vector<std::thread> seeders;
    for (int t = 0; t < 4; ++t)
      seeders.emplace_back([&] {
        TStore own;
        for (int i; (i = next++) < count;) {
          char name[32];
          std::snprintf(name, sizeof name, "drawing %05d.KX5", i);
          if (!own.Put(folder + name, "d")) ++failed;
        }
      });
    for (auto& t : seeders) t.join();
    QCOMPARE(failed.load(), 0);
    for (int pass = 0; pass < 2; ++pass) {
      Reshow(UiOf(form).btn7KX3FileKX5, Kx5());
      Kx5()->eWebserverUserID->setText(Q(id));
      Kx5()->eWebserverUserPW->setText("pw");
      QElapsedTimer clock;
      clock.start();
      QTest::mouseClick(Kx5()->btnWebserverLogin, Qt::LeftButton);
      const qint64 filled = clock.elapsed();
      QCOMPARE(Kx5()->StringGridCloud->rowCount(), count);
      clock.restart();
      Kx5()->StringGridCloud->scrollToBottom();
      QCoreApplication::processEvents();
      ClickRow(Kx5()->StringGridCloud, count - 2);
      const qint64 selected = clock.elapsed();
      qInfo(
          "big folder of %d: sign-in click to filled grid %lld ms, scroll to the end and select "
          "%lld ms (of it 50 ms the test's wait)",
          count, filled, selected);
    }
    // The parts: listing the folder again, and the list and grid rebuilt from it.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(FPopulator->GetCurrentFiles(Kx5()->FCloudFiles));
    const qint64 listed = clock.restart();
    Kx5()->UpdateCloudFileList();
    const qint64 shown = clock.restart();
    qInfo("big folder of %d: listing %lld ms, list and grid %lld ms", count, listed, shown);
    Kx5()->close();
  }

  void memoWindow() {
    const std::string id = run + "m";
    const std::string quoted = "say \"it's\" <script>.MMO";
    const std::string folder = Seed(id, "pw",
                                    {{"m.KX5", kDrawing},
                                     {"note.MMO", "\xEC\xB2\xAB \xEB\xA9\x94\xEB\xAA\xA8"},
                                     {quoted, "quoted memo"}});

    // Any other page, even one with the viewer's function and its file name
    // in its address, gets nothing: the user is told to open a drawing first.
    TfrmDataOpenMemo* w = Memo();
    QVERIFY(StoreSignInDetails(id, "pw"));
    for (const char* page : {"/kx5.html", "/start"}) {
      form->Chromium1->LoadURL(server.Url(page));
      QTRY_VERIFY_WITH_TIMEOUT(form->Chromium1->DocumentURL().endsWith(page), 20000);
      QVERIFY(WaitLoaded());
      Js("window.vxGot = []; window.delphiDivMemo = function (s) { vxGot.push(s); };");
      Reshow(UiOf(form).btn7KX3FileMemo, w);
      QTest::mouseClick(w->btnWebserverLogin, Qt::LeftButton);
      Select(w->StringGridCloud, "note.MMO");
      notice.Clear();
      QTest::mouseClick(w->btnWebOpen, Qt::LeftButton);
      QCOMPARE(notice.Messages(),
               QStringList{"먼저 도면을 여세요 (메모는 도면 화면에서만 열 수 있습니다)"});
      QTest::qWait(300);
      QCOMPARE(Js("vxGot.length").toInt(), 0);
      QVERIFY(!w->bLoading);
      w->close();
    }
    // The viewer shows one of the user's drawings.
    SignInKX5(Q(id), "pw");
    Select(Kx5()->StringGridCloud, "m.KX5");
    QTest::mouseClick(Kx5()->btnWebOpen, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form->Chromium1->DocumentURL().contains("=m.KX5"), 20000);
    QVERIFY(WaitLoaded());
    QCOMPARE(Js("typeof delphiDivMemo").toString(), QString("function"));
    // Record what the page's function receives.
    Js("window.vxMemos = []; (function (f) { delphiDivMemo = function (s) { vxMemos.push(s); "
       "return f(s); }; })(delphiDivMemo);");

    Show(UiOf(form).btn7KX3FileMemo, w);
    QTest::mouseClick(w->btnWebserverLogin, Qt::LeftButton);
    QCOMPARE(GridTexts(w->StringGridCloud),
             (QList<QStringList>{{"1", "note.MMO"}, {"2", Q(quoted)}}));
    QCOMPARE(Headers(w->StringGridCloud), (QStringList{"#", "파일명"}));
    Screenshot("cloudwin_memo.png");

    for (const std::string& name : {quoted, std::string("note.MMO")}) {
      Select(w->StringGridCloud, Q(name));
      QVERIFY(w->btnWebOpen->isEnabled());
      QTest::mouseClick(w->btnWebOpen, Qt::LeftButton);
      // The window stays, its buttons wait for the next selection.
      QVERIFY(w->isVisible());
      QVERIFY(!w->btnWebOpen->isEnabled() && !w->btnWebDelete->isEnabled());
      const QString path = Q(LoginKey(id, "pw") + "/" + name);
      QTRY_COMPARE(Js("vxMemos[vxMemos.length - 1]").toString(), path);
      // The page shows the memo itself, as text.
      QTRY_COMPARE(Js("document.getElementById('memo').dataset.state").toString(),
                   QString("shown"));
      QCOMPARE(Js("document.getElementById('memoName').textContent").toString(), Q(name));
      QCOMPARE(Js("document.getElementById('memo').textContent").toString(),
               Q(name == quoted ? "quoted memo" : "\xEC\xB2\xAB \xEB\xA9\x94\xEB\xAA\xA8"));
    }
    QCOMPARE(Js("vxMemos.length").toInt(), 2);
    Screenshot("cloudwin_memo_shown.png");

    // Deleting a memo.
    notice.Clear();
    notice.Answer({true});
    Select(w->StringGridCloud, "note.MMO");
    QTest::mouseClick(w->btnWebDelete, Qt::LeftButton);
    QCOMPARE(notice.Questions(), QStringList{"note.MMO 삭제 하겠습니까?"});
    QVERIFY(notice.Status().contains("note.MMO 삭제됨"));
    QCOMPARE(store.Get(folder + "note.MMO"), std::string("(missing)"));
    QCOMPARE(GridTexts(w->StringGridCloud), (QList<QStringList>{{"1", Q(quoted)}}));
    w->close();
  }

  // A long download: the busy popup shows the real fraction, rising to the end,
  // with the bytes and the rate. While it waits, the grid still lets the buttons
  // come back and their guard refuses; the download's busy flag and the main
  // window's buttons stay as the download set them, and it completes and reports.
  void transferProgress() {
    const std::string id = run + "g", pw = "pw";
    const std::string big(3000000, 'g');
    TFakeStore store(LoginKey(id, pw) + "/", {{"big.KX5", big}, {"other.KX5", "other"}}, 40, 30);
    TfrmDataOpenKX5* w = Kx5();
    SignInTo(store, w, id, pw);
    const QString local = Download("big.KX5");
    QFile::remove(local);
    Select(w->StringGridCloud, "big.KX5");
    notice.Clear();

    QList<int> values;
    QStringList figures;
    QString popupText;
    bool mainDisabled = false, clicked = false, stillBusy = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!frmSubReadBox->isVisible()) return;
      QProgressBar* bar = frmSubReadBox->bar;
      popupText = frmSubReadBox->think_msg->text();
      mainDisabled = !UiOf(form).tgsHttpType->isEnabled() && !UiOf(form).btn7KX3Home->isEnabled();
      if (bar->maximum() > 0) values << bar->value();
      if (bar->isTextVisible()) {
        figures << bar->text();
        if (figures.filter(" MB/s").size() == 1 && figures.last().contains(" MB/s"))
          Screenshot("cloudwin_progress.png");
      }
      if (!clicked && bar->value() > 0) {
        clicked = true;
        ClickRow(w->StringGridCloud, RowOf(w->StringGridCloud, "other.KX5"));
        QTest::mouseClick(w->btnWebOpen, Qt::LeftButton);
        stillBusy = w->bLoading && !UiOf(form).tgsHttpType->isEnabled();
      }
    });
    int lastShown = -1;
    TEventWatch hidden(frmSubReadBox, QEvent::Hide,
                       [&] { lastShown = frmSubReadBox->bar->value(); });
    watch.start(20);
    QTest::mouseClick(w->btnWebDownload, Qt::LeftButton);
    watch.stop();

    QCOMPARE(popupText, QString("Download..."));
    QVERIFY(mainDisabled);
    QVERIFY2(values.size() >= 3, qPrintable(QString::number(values.size())));
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QVERIFY2(values.first() < values.last(), "the bar did not move");
    QCOMPARE(frmSubReadBox->bar->maximum(), 100);  // given back as it was
    QCOMPARE(lastShown, 1000);                     // it ended full
    const QRegularExpression shape(R"(^\d+\.\d / 3\.0 MB(, \d+\.\d MB/s)?$)");
    for (const QString& f : figures) QVERIFY2(shape.match(f).hasMatch(), qPrintable(f));
    QVERIFY2(!figures.filter(" MB/s").isEmpty(), qPrintable(figures.join('|')));
    QVERIFY(!frmSubReadBox->isVisible());

    QVERIFY(clicked && stillBusy);
    QCOMPARE(notice.Messages(), QStringList{"업로드 혹은 다운로드중... 잠시만 기다리세요"});
    QCOMPARE(ReadFile(local), big);
    QVERIFY(notice.Status().contains("다운로드: " + local + ", [내 컴퓨터에서 열기]로 읽으세요"));
    QVERIFY(w->isVisible());  // the refused open did not close it
    QVERIFY(!w->bLoading && UiOf(form).tgsHttpType->isEnabled());
    QFile::remove(local);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
    w->close();
  }

  // The store goes away after the sign-in: each action that fails says so once
  // (no second box from a refresh afterwards, none under the busy popup), and
  // the window and the main window are ready again.
  void oneMessagePerFailure() {
    const std::string id = run + "f", pw = "pw";
    auto store = std::make_unique<TFakeStore>(LoginKey(id, pw) + "/",
                                              std::map<std::string, std::string>{{"c.pdf", "c"}});
    TfrmDataOpenPDF* w = Pdf();
    WriteFile(Download("up.pdf"), "up");
    const auto remove = qScopeGuard([&] { QFile::remove(Download("up.pdf")); });
    SignInTo(*store, w, id, pw);
    store.reset();
    // A refresh still due from the sign-in would reload the lists under the
    // selections below.
    QTRY_VERIFY_WITH_TIMEOUT(Idle() && !w->bLoading, 10000);

    struct {
      const char* tag;
      bool cloudList;
      QString name;
      QToolButton* button;
      std::initializer_list<bool> answers;
    } actions[] = {{"download", true, "c.pdf", w->btnDownload, {}},
                   {"upload", false, "up.pdf", w->btnUpload, {}},
                   {"delete", true, "c.pdf", w->btnFileDelete, {true}}};
    for (const auto& a : actions) {
      notice.Clear();
      notice.Answer(a.answers);
      Select(a.cloudList ? w->StringGridCloud : w->StringGridLocal, a.name);
      QVERIFY2(a.button->isEnabled(), a.tag);
      QTest::mouseClick(a.button, Qt::LeftButton);
      // A refresh that would follow a finished job comes a second later.
      QTRY_VERIFY_WITH_TIMEOUT(Idle(), 10000);
      QTest::qWait(1500);
      QCOMPARE(notice.Messages().size(), 1);
      QVERIFY2(notice.Messages()[0].startsWith("연결 오류"), qPrintable(notice.Messages()[0]));
      QCOMPARE(notice.Covered(), QStringList());
      // The status line ends on the failure, not on something under way.
      QVERIFY(!notice.Status().isEmpty());
      QCOMPARE(notice.Status().last(), notice.Messages()[0]);
      for (const QString& t : notice.Status())
        QVERIFY2(!t.endsWith(" 다운로드") && !t.endsWith("업로드 완료") && !t.endsWith("삭제됨"),
                 qPrintable(t));
      QVERIFY(!w->bLoading && UiOf(form).tgsHttpType->isEnabled() && UiOf(form).btn7KX3Home->isEnabled());
      QVERIFY(!frmSubReadBox->isVisible());
    }
    QVERIFY(!QFile::exists(Download("c.pdf")));
    w->close();
  }

  // Closing the program while a download hangs on a stalled store: the wait
  // ends at once, the transfer is abandoned without a partial file, and the
  // main window closes as usual. (Last: the main window is gone afterwards.)
  void closingDuringAStalledTransfer() {
    const std::string id = run + "c", pw = "pw";
    TFakeStore store(LoginKey(id, pw) + "/", {{"stall.KX5", std::string(2000000, 's')}}, 1, 0,
                     300000);
    TfrmDataOpenKX5* w = Kx5();
    SignInTo(store, w, id, pw);
    QFile::remove(Download("stall.KX5"));
    Select(w->StringGridCloud, "stall.KX5");
    notice.Clear();
    QSignalSpy closed(form, &TMainForm::Closed);
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (frmSubReadBox->isVisible() && frmSubReadBox->bar->value() > 0 && !form->FClosing)
        form->close();
    });
    watch.start(20);
    QTest::mouseClick(w->btnWebDownload, Qt::LeftButton);
    watch.stop();
    QVERIFY(form->FClosing);
    QVERIFY(!frmSubReadBox->isVisible());
    // Abandoned, not left to the client's own stall limit (a minute).
    QVERIFY(TCloudTransferManager::Instance().WaitForJobs(10000));
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 20000);
    QCOMPARE(notice.Messages(), QStringList());
    QCOMPARE(QDir(Q(Download_Dir)).entryList({"stall.KX5*"}, QDir::Files | QDir::Hidden),
             QStringList());
    delete form;
    form = nullptr;
  }
};

VX_ENGINE_TEST_MAIN(TestCloudWindows)
#include "window_test.moc"
