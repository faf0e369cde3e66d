// The program as installed for several users: a copy in a folder its users
// cannot write keeps each user's files in that user's own folders, private to
// them; a second start brings the running window forward and leaves the
// running program's cache alone; a page that closes the main browser ends the
// program; the install tree and the Debian package hold what a desktop needs
// and the packaged program starts.
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "tests/browser/ProgramCopy.h"
#include "tests/browser/XWindows.h"
#include "tests/common/FileMode.h"
#include "tests/engine/TestServer.h"

namespace {

const char kCaption[] = "KX5Browser";

bool Chown(const QString& path, uid_t uid) {
  return chown(QFile::encodeName(path).constData(), uid, uid) == 0;
}

bool Chmod(const QString& path, mode_t mode) {
  return chmod(QFile::encodeName(path).constData(), mode) == 0;
}

int Run(const QString& program, const QStringList& args, QString* out = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(300000)) return -1;
  if (out) *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList FilesUnder(const QString& dir) {
  QStringList out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
  out.sort();
  return out;
}

// One user of the program: its numeric id (the test's own when it is not
// root) and a home folder of its own, where the desktop's folders are.
struct TUser {
  uid_t uid = 0;
  QString home;

  QString ProgramFolder(const QString& base) const { return home + "/" + base + "/Vornex7"; }
  QString Settings() const { return ProgramFolder(".config") + "/Default.ini"; }
  QString Download() const { return ProgramFolder(".local/share") + "/Download"; }
  QString Cache() const { return ProgramFolder(".cache") + "/cache"; }
  QString Log() const { return ProgramFolder(".local/state") + "/debug.log"; }

  bool Prepare(const QString& root, uid_t id) {
    uid = id;
    home = root + "/home-" + QString::number(id);
    return QDir().mkpath(home + "/run") && Chmod(home, 0700) && Chmod(home + "/run", 0700) &&
           Chown(home, id) && Chown(home + "/run", id);
  }

  // Starts `exe` as this user, from its home folder, with `startUrl` as the
  // start page; `env` ("NAME=value") is added.
  std::unique_ptr<QProcess> Start(const QString& exe, const QString& startUrl,
                                  const QStringList& env = {}) const {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove("QTWEBENGINE_DISABLE_SANDBOX");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
      e.remove(QLatin1String(name));
    e.insert("HOME", home);
    e.insert("XDG_RUNTIME_DIR", home + "/run");
    e.insert("VORNEX7_START_URL", startUrl);
    for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p->setProcessEnvironment(e);
    p->setWorkingDirectory(home);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    if (uid == geteuid()) {
      p->start(exe, {});
    } else {
      const QString id = QString::number(uid);
      p->start("setpriv", {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", exe});
    }
    return p;
  }

  // True when this user can read `path`.
  bool CanRead(const QString& path) const {
    if (uid == geteuid()) return QFileInfo(path).isReadable();
    const QString id = QString::number(uid);
    return Run("setpriv",
               {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", "cat", path}) == 0;
  }
};

// Kills what a failed check left running.
struct TStopAll {
  // Guarded: a process may be gone before this (declared after it, freed first).
  std::vector<QPointer<QProcess>> procs;
  ~TStopAll() {
    for (QProcess* p : procs)
      if (p && p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
  }
};

}  // namespace

class TestProgramInstall : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  QTemporaryDir tmp;
  QString readOnlyExe;  // a copy in a folder nobody may write
  bool root = geteuid() == 0;

  // The window of `p` once its browser runs the start page (seen in `log`).
  unsigned long WaitReady(QProcess& p, const QString& log) {
    const unsigned long win = XWaitForWindow(p, kCaption, 30000);
    if (!win) return 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
      const QString text = ReadAll(log);
      if (text.contains("top bar enabled") && text.contains("start page ran")) return win;
      QTest::qWait(20);
    }
    return 0;
  }

  void ExpectEnded(QProcess& p) {
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), QProcess::NotRunning, 30000);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
  }

  // Two users when the test may change users, else the test's own.
  QList<uid_t> Users() const { return root ? QList<uid_t>{65534, 65533} : QList<uid_t>{geteuid()}; }

 private slots:
  void initTestCase() {
    QVERIFY(tmp.isValid());
    QVERIFY(Chmod(tmp.path(), 0755));
    server.Pages["/start"] =
        "<html><head><title>Start</title><script>console.log('start page ran')</script></head>"
        "<body><h1>Start</h1></body></html>";
    server.Pages["/closes-itself"] =
        "<html><head><title>Bye</title><script>console.log('start page ran');"
        "setTimeout(function () { window.close(); }, 1500);</script></head>"
        "<body><h1>Closing</h1></body></html>";
    QVERIFY(server.isListening());

    // The installed layout in miniature: a folder its users may read and run
    // from, but not write.
    const QString dir = tmp.path() + "/readonly/app";
    QVERIFY(QDir().mkpath(dir));
    readOnlyExe = dir + "/Vornex7";
    QVERIFY(QFile::copy(QStringLiteral(VX_PROGRAM), readOnlyExe));
    QVERIFY(Chmod(readOnlyExe, 0755));
    QVERIFY(Chmod(tmp.path() + "/readonly", 0755));
    QVERIFY(Chmod(dir, 0555));
  }

  void cleanupTestCase() {
    Chmod(tmp.path() + "/readonly/app", 0755);  // so the folder can be removed
  }

  // Each user of a read-only copy gets folders of their own in the XDG places,
  // private to them, at the same time as the other user.
  void readOnlyCopyUsesEachUsersOwnFolders() {
    QList<TUser> users;
    TStopAll stop;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (uid_t uid : Users()) {
      TUser u;
      QVERIFY(u.Prepare(tmp.path() + "/ro", uid));
      users << u;
      procs.push_back(u.Start(readOnlyExe, server.Url("/start")));
      stop.procs.push_back(procs.back().get());
    }
    QList<unsigned long> windows;
    for (int i = 0; i < users.size(); ++i) {
      const unsigned long win = WaitReady(*procs[i], users[i].Log());
      QVERIFY2(win, qPrintable(users[i].Log()));
      windows << win;
    }
    QCOMPARE(FilesUnder(QFileInfo(readOnlyExe).path()), QStringList{"Vornex7"});
    // An unprivileged user's pages render in the engine's sandbox.
    for (int i = 0; i < users.size(); ++i) {
      if (users[i].uid == 0) continue;
      const QString problem = SandboxProblem(int(procs[i]->processId()));
      QVERIFY2(problem.isEmpty(), qPrintable(problem));
      QVERIFY(ReadAll(users[i].Log()).contains("the engine's sub-processes run in its sandbox"));
    }

    for (const TUser& u : users) {
      // The folders the program reports are the ones it uses.
      const QString log = ReadAll(u.Log());
      QVERIFY2(log.contains("folders (the user's own): settings " + u.ProgramFolder(".config") +
                            "/, downloads " + u.Download() + ", cache " + u.Cache()),
               qPrintable(log.left(4000)));
      QVERIFY(QFileInfo(u.Download()).isDir());
      QVERIFY(QFileInfo(u.Cache()).isDir());
      for (const char* base : {".config", ".local/share", ".cache", ".local/state"})
        QCOMPARE(ModeOf(u.ProgramFolder(base)), mode_t(0700));
      QCOMPARE(ModeOf(u.Log()), mode_t(0600));
      QCOMPARE(ModeOf(u.Cache() + "/lock"), mode_t(0600));
      QCOMPARE(QFileInfo(u.ProgramFolder(".cache")).ownerId(), uint(u.uid));
    }

    for (int i = 0; i < users.size(); ++i) QVERIFY(XSendClose(windows[i]));
    for (int i = 0; i < users.size(); ++i) ExpectEnded(*procs[i]);
    for (const TUser& u : users) {
      const QString ini = ReadAll(u.Settings());
      QVERIFY2(ini.contains("[CONFIG]"), qPrintable(u.Settings()));
    }
    // Nothing one user wrote is readable by the other.
    if (users.size() == 2) {
      for (int i = 0; i < 2; ++i) {
        const TUser& other = users[1 - i];
        QVERIFY(users[i].CanRead(users[i].Settings()));
        QVERIFY(!other.CanRead(users[i].Settings()));
        QVERIFY(!other.CanRead(users[i].Log()));
      }
    }
  }

  // A second start of the same copy by the same user: the running window comes
  // forward and the running program's cache and profile stay as they are.
  void secondStartBringsTheRunningWindowForward_data() {
    QTest::addColumn<bool>("portable");
    QTest::newRow("portable copy") << true;
    QTest::newRow("the user's own folders") << false;
  }
  void secondStartBringsTheRunningWindowForward() {
    QFETCH(bool, portable);
    TUser u;
    QVERIFY(u.Prepare(tmp.path() + (portable ? "/second-portable" : "/second-user"),
                      portable ? geteuid() : Users().first()));
    QString exe = readOnlyExe, cache = u.Cache(), log = u.Log();
    if (portable) {
      TProgramCopy copy;
      QVERIFY(copy.Prepare(tmp.path() + "/second-portable", QStringLiteral(VX_PROGRAM)));
      exe = copy.exe;
      cache = copy.appDir + "/cache";
      log = copy.appDir + "/debug.log";
    }
    TStopAll stop;
    auto first = u.Start(exe, server.Url("/start"));
    stop.procs.push_back(first.get());
    const unsigned long win = WaitReady(*first, log);
    QVERIFY(win);

    QFile keep(cache + "/keep-me.txt");
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    // The engine's profile and cache: what the running program keeps there.
    const QStringList cacheBefore =
        QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QVERIFY(cacheBefore.contains("storage"));
    XFocusNothing();
    QVERIFY(XFocusTopLevel() != win);

    auto second = u.Start(exe, server.Url("/start"));
    stop.procs.push_back(second.get());
    ExpectEnded(*second);
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(QFile::exists(cache + "/keep-me.txt"));
    for (const QString& f : cacheBefore)
      QVERIFY2(QFileInfo::exists(cache + "/" + f), qPrintable(f));
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(log).contains("second start: window brought forward"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(XFocusTopLevel(), win, 10000);
    // The second start made no window and set up no folders of its own.
    QCOMPARE(ReadAll(log).count("folders ("), 1);
    if (portable) QVERIFY(!QFileInfo::exists(u.home + "/.cache/Vornex7"));

    QVERIFY(XSendClose(win));
    ExpectEnded(*first);
  }

  // A running program that does not answer (here: its lock file is held by
  // the test) is never touched: after a short wait the user is told it runs.
  void secondStartTellsTheUserWhenTheRunningProgramDoesNotAnswer() {
    TProgramCopy copy;
    QVERIFY(copy.Prepare(tmp.path() + "/silent", QStringLiteral(VX_PROGRAM)));
    const QString cache = copy.appDir + "/cache";
    QVERIFY(QDir().mkpath(cache));
    QFile keep(cache + "/keep-me.txt");
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    QVERIFY(Chmod(cache, 0700));
    const int fd = open(QFile::encodeName(cache + "/lock").constData(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    const auto unlock = qScopeGuard([fd] { close(fd); });
    QCOMPARE(flock(fd, LOCK_EX | LOCK_NB), 0);

    TStopAll stop;
    auto p = copy.Start(server.Url("/start"));
    stop.procs.push_back(p.get());
    QElapsedTimer t;
    t.start();
    unsigned long box = 0;
    while (!box && t.elapsed() < 30000 && p->state() != QProcess::NotRunning) {
      for (const TXWindow& w : XWindowsOfProcess(p->processId()))
        if (w.viewable && w.title == "Vornex7") box = w.id;
      QTest::qWait(50);
    }
    QVERIFY(box);
    for (const TXWindow& w : XWindowsOfProcess(p->processId()))
      QVERIFY(!QString::fromStdString(w.title).startsWith(kCaption));
    QVERIFY(XSendClose(box));
    ExpectEnded(*p);
    QVERIFY(QFile::exists(cache + "/keep-me.txt"));
    QVERIFY(!QFile::exists(copy.appDir + "/Download"));
  }

  // window.close() on the start page (one history entry) closes the main
  // browser: the program ends as when its window is closed.
  void aPageThatClosesItselfEndsTheProgram() {
    TProgramCopy copy;
    QVERIFY(copy.Prepare(tmp.path() + "/closes", QStringLiteral(VX_PROGRAM)));
    TStopAll stop;
    auto p = copy.Start(server.Url("/closes-itself"));
    stop.procs.push_back(p.get());
    QVERIFY(XWaitForWindow(*p, kCaption, 30000));
    copy.ExpectCleanEnd(*p);
    QVERIFY(ReadAll(copy.appDir + "/debug.log").contains("start page ran"));
  }

  // `cmake --install` and the package: the program, a valid desktop entry and
  // its icon in the usual places; the package declares what it needs; the
  // packaged program, run by a user who may write its folder, still keeps its
  // files in the user's folders.
  void installedTreeAndPackage() {
    const QString build = QStringLiteral(VX_BUILD_DIR);
    const QString prefix = tmp.path() + "/prefix";
    QString out;
    QCOMPARE(Run("cmake", {"--install", build, "--prefix", prefix}, &out), 0);
    const QStringList expected = {"bin/Vornex7",
                                  "share/applications/vornex7.desktop",
                                  "share/doc/vornex7/changelog.gz",
                                  "share/doc/vornex7/copyright",
                                  "share/icons/hicolor/128x128/apps/vornex7.png",
                                  "share/icons/hicolor/16x16/apps/vornex7.png",
                                  "share/icons/hicolor/256x256/apps/vornex7.png",
                                  "share/icons/hicolor/32x32/apps/vornex7.png",
                                  "share/icons/hicolor/48x48/apps/vornex7.png",
                                  "share/icons/hicolor/64x64/apps/vornex7.png",
                                  "share/icons/hicolor/scalable/apps/vornex7.svg",
                                  "share/lintian/overrides/vornex7",
                                  "share/metainfo/invalid.vornex7.Vornex7.metainfo.xml"};
    QCOMPARE(FilesUnder(prefix), expected);
    QVERIFY(QFileInfo(prefix + "/bin/Vornex7").isExecutable());
    const QString entry = prefix + "/share/applications/vornex7.desktop";
    QCOMPARE(Run("desktop-file-validate", {entry}, &out), 0);
    QVERIFY2(out.trimmed().isEmpty(), qPrintable(out));
    const QString desktop = ReadAll(entry);
    for (const char* line : {"\nExec=Vornex7\n", "\nIcon=vornex7\n", "\nName=KX5Browser\n",
                             "\nName[ko]=", "\nType=Application\n"})
      QVERIFY2(desktop.contains(QString::fromUtf8(line)), line);

    // The package, from the same rules (written by the fixture "package").
    const QString pkgDir = QStringLiteral(VX_PACKAGE_OUT);
    const QStringList debs = QDir(pkgDir).entryList({"*.deb"});
    QCOMPARE(debs.size(), 1);
    const QString deb = pkgDir + "/" + debs.first();
    QCOMPARE(debs.first(), QStringLiteral("vornex7_20.06_amd64.deb"));
    QString fields;
    QCOMPARE(Run("dpkg-deb",
                 {"-f", deb, "Package", "Version", "Architecture", "Maintainer", "Section",
                  "Description", "Depends"},
                 &fields),
             0);
    for (const char* f : {"Package: vornex7\n", "Version: 20.06\n", "Architecture: amd64\n",
                          "Section: web\n", "Maintainer: "})
      QVERIFY2(fields.contains(f), qPrintable(fields));
    const QString depends = fields.section("Depends: ", 1).section('\n', 0, 0);
    for (const char* d : {"libqt6webenginecore6", "libqt6webenginewidgets6", "libqt6widgets6",
                          "qt6-qpa-plugins", "libqt6webengine6-data", "fonts-noto-cjk"})
      QVERIFY2(depends.contains(QLatin1String(d)), qPrintable(depends));
    // Every dependency names a package of this Debian release (installed here).
    for (const QString& group : depends.split(',')) {
      bool found = false;
      for (const QString& alt : group.split('|')) {
        const QString name = alt.trimmed().section(' ', 0, 0).section(':', 0, 0);
        QString status;
        Run("dpkg-query", {"-W", "-f=${Status}", name}, &status);
        found = found || status.contains("install ok installed");
      }
      QVERIFY2(found, qPrintable(group));
    }
    QString list;
    QCOMPARE(Run("dpkg-deb", {"-c", deb}, &list), 0);
    for (const QString& f : expected) QVERIFY2(list.contains("./usr/" + f), qPrintable(f));

    // Unpacked as dpkg would, the program starts and treats itself as installed.
    const QString rootDir = tmp.path() + "/unpacked";
    QCOMPARE(Run("dpkg-deb", {"-x", deb, rootDir}, &out), 0);
    TUser me;
    QVERIFY(me.Prepare(tmp.path() + "/pkg", geteuid()));
    TStopAll stop;
    auto p = me.Start(rootDir + "/usr/bin/Vornex7", server.Url("/start"));
    stop.procs.push_back(p.get());
    const unsigned long win = WaitReady(*p, me.Log());
    QVERIFY2(win, qPrintable(me.Log()));
    QVERIFY(ReadAll(me.Log()).contains("folders (the user's own)"));
    for (const char* name : {"Default.ini", "Download", "cache", "debug.log"})
      QVERIFY2(!QFileInfo::exists(rootDir + "/usr/bin/" + name), name);
    QVERIFY(XSendClose(win));
    ExpectEnded(*p);
    QVERIFY(ReadAll(me.Settings()).contains("[CONFIG]"));
  }
};

QTEST_GUILESS_MAIN(TestProgramInstall)
#include "program_install_test.moc"
