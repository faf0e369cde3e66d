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
