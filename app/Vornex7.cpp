// The program entry. The same executable is the browser and, started by the
// engine with a process type, one of the engine's sub-processes.
#include <QApplication>
#include <QMessageBox>

#include "app/GlobalCEFApp.h"
#include "app/SubReadbox.h"
#include "app/Theme.h"
#include "browser/MainFormMC.h"

int main(int argc, char** argv) {
  CreateGlobalCEFApp();
  int code = 0;
  if (GlobalCEFApp->StartMainProcess(argc, argv)) {
    QApplication& app = *GlobalCEFApp->Application();
    QString error;
    if (!ApplyTheme(app, QStringLiteral("Tablet Light"), &error))
      QMessageBox::warning(nullptr, QStringLiteral("Vornex7"), error);
    app.setWindowIcon(ProgramIcon());
    CreateSubReadBox();
    auto* form = new TMainForm();
    QObject::connect(form, &TMainForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form->showMaximized();
    code = app.exec();
    delete form;  // FormDestroy, before the engine goes
  } else {
    code = GlobalCEFApp->ExitCode();
  }
  DestroyGlobalCEFApp();
  return code;
}
