#pragma once
// The program's look: the built-in theme "Tablet Light" and the program's icon.

#include <QIcon>
#include <QString>
#include <thread>

class QApplication;

// Applies the built-in theme `name` to the whole application. False, with the
// reason in `error`, when no such theme exists; the platform's look stays then.
bool ApplyTheme(QApplication& app, const QString& name, QString* error = nullptr);

// Reads what the style's standard pictures are made from (the icon theme's
// index and the picture-format plug-ins) on a thread of its own, for work on
// the main thread that takes a while and asks for no picture: the engine's
// start. The window's first paint finds them read. Nothing may ask for a
// picture before Wait() (or the destructor) has returned.
class TPictureWarmUp {
 public:
  TPictureWarmUp();
  ~TPictureWarmUp();
  TPictureWarmUp(const TPictureWarmUp&) = delete;
  TPictureWarmUp& operator=(const TPictureWarmUp&) = delete;
  void Wait();

 private:
  std::thread FThread;
};

// The program's icon (main window, pop-up windows).
QIcon ProgramIcon();

// The standard dialogs (message boxes' buttons, the print and file dialogs) speak
// Korean like the rest of the program. False when the toolkit's Korean texts are
// not installed; the dialogs then keep their built-in English.
bool LoadDialogTranslations(QApplication& app);
