#pragma once
// The program's look: the built-in theme "Tablet Light" and the program's icon.

#include <QIcon>
#include <QString>

class QApplication;

// Applies the built-in theme `name` to the whole application. False, with the
// reason in `error`, when no such theme exists; the platform's look stays then.
bool ApplyTheme(QApplication& app, const QString& name, QString* error = nullptr);

// The program's icon (main window, pop-up windows).
QIcon ProgramIcon();

// The standard dialogs (message boxes' buttons, the print and file dialogs) speak
// Korean like the rest of the program. False when the toolkit's Korean texts are
// not installed; the dialogs then keep their built-in English.
bool LoadDialogTranslations(QApplication& app);
