#pragma once
// Modal message boxes, Yes/No questions, the one-line input box and opening a
// document with the desktop's default application.

#include <QMessageBox>
#include <QString>
#include <functional>

class QObject;
class QWidget;

// Every text shown is plain: markup in it (a server's message, a file name)
// shows as the characters it is, never as formatting or a link.
namespace Dialogs {

// A message box with an OK button and `icon`.
void ShowPlainMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                         const QString& text);

// An information box with an OK button.
void ShowMessage(QWidget* parent, const QString& text);
// A Yes/No question; true when the user answers Yes.
bool ConfirmYesNo(QWidget* parent, const QString& text);
// A one-line input box; `ok` tells whether the user confirmed. The text typed
// is returned (or `initial` when cancelled).
QString InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                 const QString& initial, bool* ok = nullptr);
// Opens `path` with the desktop's default application (xdg-open), without
// waiting for it. False when the file does not exist. When the opener cannot be
// started or gives up (it ends with a non-zero status: no application for the
// file), `failed` runs later on the UI thread, unless `context` is gone by then.
bool OpenDocument(const QString& path, QObject* context = nullptr,
                  std::function<void()> failed = {});

}  // namespace Dialogs
