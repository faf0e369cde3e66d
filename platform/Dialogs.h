#pragma once
// Modal message boxes, Yes/No questions, the one-line input box and opening a
// document with the desktop's default application.

#include <QString>

class QWidget;

namespace Dialogs {

// An information box with an OK button.
void ShowMessage(QWidget* parent, const QString& text);
// A Yes/No question; true when the user answers Yes.
bool ConfirmYesNo(QWidget* parent, const QString& text);
// A one-line input box; `ok` tells whether the user confirmed. The text typed
// is returned (or `initial` when cancelled).
QString InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                 const QString& initial, bool* ok = nullptr);
// Opens `path` with the desktop's default application (xdg-open). False when
// the file does not exist or no application could be started.
bool OpenDocument(const QString& path);

}  // namespace Dialogs
