#include "engine/GlobalCEFApp.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineCore/qtwebenginecoreversion.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/AppFolders.h"
#include "platform/Dialogs.h"
#include "platform/EngineLog.h"
#include "platform/EngineSandbox.h"
#include "platform/KnownFolders.h"

// The engine's sub-process entry, exported by the engine's core library.
namespace QtWebEngineCore {
int processMain(int argc, const char** argv);
}

TCefApplication* GlobalCEFApp = nullptr;

namespace {

// The log file's end in the browser process (platform/EngineLog.h).
TEngineLog& EngineLog() {
  static TEngineLog log;
  return log;
}

// The executable's real path (also what the engine starts as its sub-processes).
QString ExePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  return QString::fromLocal8Bit(buf, int(n));
}

// `name` made absolute against `folder`; an unknown folder leaves nothing.
QString AbsoluteTo(const std::string& folder, const QString& name) {
  if (name.isEmpty() || QDir::isAbsolutePath(name)) return name;
  if (folder.empty()) return {};
  return QDir(QString::fromStdString(folder)).absoluteFilePath(name);
}

bool HasProcessType(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--type=", 7) == 0) return true;
  return false;
}

// The program's own lines in the log, in the engine's line format, each one
// line whatever the message holds (a page's text among it). One write each:
// the log's reader takes every write as one record.
void LogMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
  const char* sev = "INFO";
  switch (type) {
    case QtDebugMsg:
      sev = "VERBOSE1";
      break;
    case QtInfoMsg:
      sev = "INFO";
      break;
    case QtWarningMsg:
      sev = "WARNING";
      break;
    case QtCriticalMsg:
      sev = "ERROR";
      break;
    case QtFatalMsg:
      sev = "FATAL";
      break;
  }
  const QDateTime now = QDateTime::currentDateTime();
  const QByteArray head = QStringLiteral("[%1:%2:%3:%4:%5] ")
                              .arg(getpid())
                              .arg(quintptr(QThread::currentThreadId()) & 0xffff)
                              .arg(now.toString("MMdd/hhmmss.zzz000"))
                              .arg(QLatin1String(sev))
                              .arg(context.category && std::strcmp(context.category, "default") != 0
                                       ? QLatin1String(context.category)
                                       : QLatin1String("Vornex7"))
                              .toUtf8();
  const QByteArray text = msg.toUtf8();
  const std::string line = head.toStdString() +
                           EscapeControls(std::string_view(text.constData(), size_t(text.size()))) +
                           "\n";
  // The last words of a failing program reach the file before it ends.
  if (type == QtFatalMsg) EngineLog().Stop();
  ssize_t ignored = write(2, line.data(), line.size());
  (void)ignored;
  if (type == QtFatalMsg) abort();
}

}  // namespace

TCefApplication::TCefApplication() = default;

TCefApplication::~TCefApplication() {
  // Pages must be gone before their profile; the owner deletes its windows first.
  delete FProfile;
  FProfile = nullptr;
  FApp.reset();
  FSubApp.reset();
  // The engine has ended: what it and the program wrote goes into the file.
  EngineLog().Stop();
}

QStringList TCefApplication::EngineSwitches() const {
  QStringList s;
  if (LogSeverity >= 0) {
    s << "--enable-logging";
    // The engine's levels: 0 info, 1 warning, 2 error; ours: 2 info, 3 warning, 4 error.
    s << QStringLiteral("--log-level=%1").arg(qMax(0, LogSeverity - 2));
  }
  if (EnablePrintPreview) s << "--enable-print-preview";
  if (!EnableGPU)
    s << "--disable-gpu"
      << "--disable-gpu-compositing";
  if (!DisableFeatures.isEmpty()) s << "--disable-features=" + DisableFeatures;
  if (WebRTCDisableNonProxiedUDP) s << "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  return s;
}

QString TCefApplication::CachePath() const {
  return AbsoluteTo(AppFolders().cacheHome, Cache);
}
QString TCefApplication::LogPath() const {
  return AbsoluteTo(AppFolders().stateDir, LogFile);
}

bool TCefApplication::RedirectLog() {
  if (LogFile.isEmpty()) return true;
  const QString logPath = LogPath();
  if (logPath.isEmpty()) return false;
  PrepareAppFolder(AppFolders(), QFileInfo(logPath).absolutePath().toStdString());
  // The engine logs to standard error in every process; its sub-processes
  // inherit fd 2, which leads to the log's reader.
  if (!EngineLog().Start(logPath.toStdString(), 2)) return false;
  qInstallMessageHandler(LogMessage);
  return true;
}

bool IsEngineSubProcess(int argc, char** argv) {
  return HasProcessType(argc, argv);
}

bool TCefApplication::StartMainProcess(int& argc, char** argv) {
  if (HasProcessType(argc, argv)) {
    FSubProcess = true;
    // The engine rewrites argv for the process title: the application object gets a copy.
    static std::vector<QByteArray> store;
    static std::vector<char*> copy;
    for (int i = 0; i < argc; ++i) store.emplace_back(argv[i]);
    for (auto& a : store) copy.push_back(a.data());
    copy.push_back(nullptr);
    static int copyArgc = argc;
    FSubApp = std::make_unique<QCoreApplication>(copyArgc, copy.data());
    FExitCode = QtWebEngineCore::processMain(argc, const_cast<const char**>(argv));
    return false;
  }

  // Everything the engine reads from the environment must be set before it starts.
  QByteArray flags = EngineSwitches().join(' ').toUtf8();
  const QByteArray extra = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!extra.isEmpty()) flags += ' ' + extra;
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  qputenv("QTWEBENGINEPROCESS_PATH", ExePath().toLocal8Bit());
  // The engine takes the variable as set whatever its value.
  const QByteArray noSandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
  const TSandboxChoice sandbox = EngineSandboxChoice(
      geteuid(),
      qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ? noSandbox.constData() : nullptr,
      flags.constData());
  if (sandbox.on)
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  else
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Pages are readable by assistive tools only when the engine starts with this
  // (without it the desktop's accessibility bus sees an empty document).
  qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
  const bool logOk = RedirectLog();

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  FApp = std::make_unique<QApplication>(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  if (!logOk) qWarning("cannot open the log file %s", qPrintable(LogPath()));
  if (sandbox.on)
    qInfo("the engine's sub-processes run in its sandbox");
  else
    qWarning("the engine's sandbox is off: %s", sandbox.reason.c_str());

  const QStringList missing = MissingEngineFiles(EngineResourcesDir(), EngineLocalesDir());
  const QString runtime = QString::fromLatin1(qWebEngineVersion());
  const QString built = QString::fromLatin1(QTWEBENGINECORE_VERSION_STR);
  QString problem;
  if (!missing.isEmpty())
    problem = QStringLiteral("브라우저 엔진 파일이 없습니다:\n") + missing.join('\n');
  else if (runtime.section('.', 0, 1) != built.section('.', 0, 1))
    problem =
        QStringLiteral("브라우저 엔진의 버전이 맞지 않습니다: %1 (필요: %2)").arg(runtime, built);
  if (!problem.isEmpty()) {
    qCritical("%s", qPrintable(problem));
    Dialogs::ShowPlainMessageBox(nullptr, QMessageBox::Critical, QStringLiteral("Vornex7"),
                                 problem);
    FExitCode = 1;
    return false;
  }

  // The first window makes the engine's global context once it has emptied the
  // cache folder; without one, the first turn of the event loop makes it.
  WaitForEventLoop();
  return true;
}

void TCefApplication::InitGlobalContext() {
  if (FContextReady || !FApp) return;
  // A persistent named profile in the program's cache folder. Session
  // cookies and preferences are not restored. The first profile starts the engine.
  const QString cache = CachePath();
  FProfile = new QWebEngineProfile(QStringLiteral("Vornex7"));
  FProfile->setPersistentStoragePath(cache + "/storage");
  FProfile->setCachePath(cache);
  FProfile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  FProfile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  FProfile->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  FProfile->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
  FProfile->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
  qInfo("engine %s (Chromium %s), cache %s", qWebEngineVersion(), qWebEngineChromiumVersion(),
        qPrintable(cache));
  FContextReady = true;
}

void TCefApplication::WaitForEventLoop() {
  QTimer::singleShot(10, FApp.get(), [this] {
    if (FContextReady) return;
    if (QThread::currentThread()->loopLevel() > 0)
      InitGlobalContext();
    else
      WaitForEventLoop();  // an event pass before the loop starts
  });
}

void CreateGlobalCEFApp() {
  if (!GlobalCEFApp) GlobalCEFApp = new TCefApplication();
}

void DestroyGlobalCEFApp() {
  delete GlobalCEFApp;
  GlobalCEFApp = nullptr;
}

QStringList MissingEngineFiles(const QString& resourcesDir, const QString& localesDir) {
  static const char* const resources[] = {
      "qtwebengine_resources.pak", "qtwebengine_resources_100p.pak",
      "qtwebengine_resources_200p.pak", "qtwebengine_devtools_resources.pak"};
  QStringList missing;
  for (const char* name : resources) {
    const QString path = QDir(resourcesDir).filePath(QLatin1String(name));
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) missing << path;
  }
  // The engine's user-interface texts: the English locale is the fallback of all.
  const QString locale = QDir(localesDir).filePath("en-US.pak");
  if (!QFileInfo(locale).isFile()) missing << locale;
  return missing;
}

QString EngineResourcesDir() {
  const QByteArray env = qgetenv("QTWEBENGINE_RESOURCES_PATH");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QLibraryInfo::path(QLibraryInfo::DataPath) + "/resources";
}

QString EngineLocalesDir() {
  const QByteArray env = qgetenv("QTWEBENGINE_LOCALES_PATH");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtwebengine_locales";
}

QString PathToMyDocuments() {
  // The desktop's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents).
  return QString::fromStdString(DocumentsFolder());
}
