#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>

namespace Dialogs {

void ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

bool ConfirmYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                 const QString& initial, bool* ok) {
  bool accepted = false;
  QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, initial,
                                       &accepted);
  if (ok) *ok = accepted;
  return accepted ? text : initial;
}

bool OpenDocument(const QString& path) {
  if (!QFileInfo::exists(path)) return false;
  // Detached, so the viewer outlives a wait of ours and never blocks the UI.
  // Always an absolute path: a name starting with "-" must not read as an option.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(path).absoluteFilePath()});
}

}  // namespace Dialogs
