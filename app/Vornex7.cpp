// The program entry. The same executable is the browser and, started by the
// engine with a process type, one of the engine's sub-processes.
#include <QApplication>
#include <QMessageBox>

#include "engine/GlobalCEFApp.h"
#include "platform/MainUtil.h"
#include "platform/MainUtilUi.h"
#include "platform/RunningInstance.h"
#include "platform/Theme.h"
#include "browser/MainFormMC.h"
#include "platform/AppFolders.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"

int main(int argc, char** argv) {
  // One program per user and folder: a second start brings the running
  // program's window forward instead of emptying the cache under it.
  TInstanceLock instanceLock;
  if (!IsEngineSubProcess(argc, argv)) {
    const TAppFolders& folders = AppFolders();
    const std::string cache = folders.CacheDir();
    PrepareAppFolder(folders, cache);
    if (instanceLock.Acquire(cache) == ilrHeldElsewhere &&
        HandOverToRunningInstance(argc, argv, cache, instanceLock))
      return 0;
  }

  CreateGlobalCEFApp();
  int code = 0;
  if (GlobalCEFApp->StartMainProcess(argc, argv)) {
    QApplication& app = *GlobalCEFApp->Application();
    QString error;
    if (!ApplyTheme(app, QStringLiteral("Tablet Light"), &error))
      Dialogs::ShowPlainMessageBox(nullptr, QMessageBox::Warning, QStringLiteral("Vornex7"), error);
    app.setWindowIcon(ProgramIcon());
    if (!LoadDialogTranslations(app)) qWarning("Korean texts of the standard dialogs not found");
    // The busy popup is made when first shown.
    auto* form = new TMainForm();
    QObject::connect(form, &TMainForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    auto* listener = new TInstanceListener([form] {
      if (form->Closing()) return false;
      BringWindowForward(form);
      Toast(true, form, QStringLiteral("프로그램이 이미 실행 중입니다"));
      return true;
    });
    if (instanceLock.Held()) listener->Listen(InstanceSocketPath(cache_Dir));
    form->showMaximized();
    code = app.exec();
    delete listener;
    delete form;  // FormDestroy, before the engine goes
    qInfo("the program ends (code %d)", code);
  } else {
    code = GlobalCEFApp->ExitCode();
  }
  DestroyGlobalCEFApp();
  return code;
}
