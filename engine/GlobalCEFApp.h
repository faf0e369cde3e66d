#pragma once
// The engine application object: the engine settings, the engine start in both
// roles of the executable (browser process or one of the engine's
// sub-processes) and the engine shutdown.

#include <QString>
#include <QStringList>
#include <memory>

class QApplication;
class QCoreApplication;
class QWebEngineProfile;

class TCefApplication {
 public:
  TCefApplication();
  ~TCefApplication();  // shuts the engine down

  // --- Settings (fixed by CreateGlobalCEFApp; tests may change them before the start) ---
  // Relative names are made absolute against the program's folders
  // (platform/AppFolders.h): next to the executable for a portable copy.
  QString LogFile = "debug.log";  // empty: standard error
  int LogSeverity = 2;            // 2 = informational and above
  QString Cache = "cache";
  bool EnablePrintPreview = true;
  bool EnableGPU = true;
  QString DisableFeatures = "NetworkService,OutOfBlinkCors";
  // WebRTC: disable non-proxied UDP (the engine takes it as a start switch only).
  bool WebRTCDisableNonProxiedUDP = true;

  // The engine's switches for these settings, as they go into QTWEBENGINE_CHROMIUM_FLAGS.
  QStringList EngineSwitches() const;
  QString CachePath() const;
  QString LogPath() const;

  // In a sub-process (`--type=` on the command line) runs the engine's
  // sub-process work and returns false when it ends (ExitCode() holds its code).
  // In the browser process: engine environment, log, the application object,
  // the check of the engine's files and the engine's profile. True when the
  // engine runs; false after telling the user why it cannot.
  bool StartMainProcess(int& argc, char** argv);
  int ExitCode() const { return FExitCode; }
  bool IsSubProcess() const { return FSubProcess; }

  // The engine's global context is ready for browsers. The first window makes it
  // (InitGlobalContext) once it has prepared the cache folder, before it is first
  // shown, so that its browser can be created at once; otherwise it is made on
  // the first turn of the application's event loop. The engine starts with its
  // first profile.
  bool GlobalContextInitialized() const { return FContextReady; }
  // Makes the global context now (once; later calls do nothing).
  void InitGlobalContext();
  // The engine's profile; nullptr until the global context is ready.
  QWebEngineProfile* Profile() const { return FProfile; }
  QApplication* Application() const { return FApp.get(); }

  // A modal loop of the platform's window menu starts or ends. Recorded only:
  // this engine needs no notice of it.
  void OsmodalLoop(bool value) { FOsmodalLoop = value; }
  bool InOsmodalLoop() const { return FOsmodalLoop; }

 private:
  bool RedirectLog();
  void WaitForEventLoop();

  std::unique_ptr<QApplication> FApp;
  std::unique_ptr<QCoreApplication> FSubApp;
  QWebEngineProfile* FProfile = nullptr;
  bool FContextReady = false;
  bool FSubProcess = false;
  bool FOsmodalLoop = false;
  int FExitCode = 0;
};

extern TCefApplication* GlobalCEFApp;

void CreateGlobalCEFApp();
void DestroyGlobalCEFApp();

// True when the command line makes this process one of the engine's
// sub-processes (it carries a process type).
bool IsEngineSubProcess(int argc, char** argv);

// The engine files missing from the resource and locale folders, named by path.
QStringList MissingEngineFiles(const QString& resourcesDir, const QString& localesDir);
// Where the engine looks for its resources and locales (environment overrides first).
QString EngineResourcesDir();
QString EngineLocalesDir();

// The user's personal documents folder, or empty text.
QString PathToMyDocuments();
