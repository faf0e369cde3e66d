#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>

namespace Dialogs {

void ShowPlainMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                         const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void ShowMessage(QWidget* parent, const QString& text) {
  ShowPlainMessageBox(parent, QMessageBox::Information, QApplication::applicationDisplayName(),
                      text);
}

bool ConfirmYesNo(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QString InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                 const QString& initial, bool* ok) {
  // Deleted with its parent while it waits: a guarded pointer tells.
  QPointer<QInputDialog> dialog = new QInputDialog(parent);
  dialog->setWindowTitle(caption);
  dialog->setLabelText(prompt);
  dialog->setTextValue(initial);
  dialog->setInputMode(QInputDialog::TextInput);
  for (QLabel* label : dialog->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
  const QString text = accepted ? dialog->textValue() : initial;
  delete dialog;
  if (ok) *ok = accepted;
  return text;
}

bool OpenDocument(const QString& path, QObject* context, std::function<void()> failed) {
  if (!QFileInfo::exists(path)) return false;
  // Not waited for: the opener may stay until the viewer it started is closed.
  // The process object has no owner and goes when the opener ends; one still
  // running at program end is left alone, and so is its viewer.
  auto* opener = new QProcess();
  opener->setProgram(QStringLiteral("xdg-open"));
  // Always an absolute path: a name starting with "-" must not read as an option.
  opener->setArguments({QFileInfo(path).absoluteFilePath()});
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  opener->setStandardInputFile(QProcess::nullDevice());
  QObject* receiver = context ? context : opener;
  QObject::connect(opener, &QProcess::finished, receiver,
                   [failed](int code, QProcess::ExitStatus status) {
                     if ((status != QProcess::NormalExit || code != 0) && failed) failed();
                   });
  QObject::connect(opener, &QProcess::errorOccurred, receiver,
                   [failed](QProcess::ProcessError error) {
                     if (error == QProcess::FailedToStart && failed) failed();
                   });
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) opener->deleteLater();
  });
  QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
  opener->start();
  return true;
}

}  // namespace Dialogs
