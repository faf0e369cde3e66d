#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>

namespace Dialogs {

void ShowMessage(QWidget* parent, const QString& text) {
  // Messages carry file names and server texts: never read as markup.
  QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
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
