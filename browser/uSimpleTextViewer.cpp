/*
 * A modal, read-only text dialog with one program-wide instance: CreateSimpleTextViewerFrm makes
 * it once, and the destructor clears the global pointer. Callers fill it with SetLines or
 * ShowText, which join the lines with line feeds and move the cursor to the top before the modal
 * loop runs. Only the first showing centres it on its screen.
 */
#include "browser/uSimpleTextViewer.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

TSimpleTextViewerFrm* SimpleTextViewerFrm = nullptr;

TSimpleTextViewerFrm::TSimpleTextViewerFrm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Simple text viewer"));
  setModal(true);
  setFixedSize(694, 572);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  // Read-only, yet the keyboard moves through the text and selects it.
  Memo1->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setTabChangesFocus(true);
  Memo1->setAccessibleName(QStringLiteral("Text"));
  lay->addWidget(Memo1);
  setFocusProxy(Memo1);
}

TSimpleTextViewerFrm::~TSimpleTextViewerFrm() {
  // Clears the global only when it points at this viewer, so destroying any other instance leaves
  // it set.
  if (SimpleTextViewerFrm == this) SimpleTextViewerFrm = nullptr;
}

void TSimpleTextViewerFrm::SetLines(const QStringList& lines) {
  Memo1->setPlainText(lines.join(QLatin1Char('\n')));
  Memo1->moveCursor(QTextCursor::Start);
}

QStringList TSimpleTextViewerFrm::Lines() const {
  // Splitting reverses SetLines: {"a","b"} becomes "a\nb" and then {"a","b"} again. An empty text
  // gives one empty line, {""}.
  return Memo1->toPlainText().split(QLatin1Char('\n'));
}

void TSimpleTextViewerFrm::ShowText(const QStringList& lines) {
  SetLines(lines);
  ShowModal();
}

void TSimpleTextViewerFrm::ShowText(const QString& text) {
  QString t = text;
  // "a\r\nb" becomes "a\nb" and then {"a","b"}. A lone carriage return stays inside its line.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  ShowText(t.split(QLatin1Char('\n')));
}

int TSimpleTextViewerFrm::ShowModal() {
  if (isVisible()) return QDialog::Rejected;  // already showing: its own loop runs
  return exec();
}

void TSimpleTextViewerFrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // FPlaced limits centring to the first showing, so later showings keep the place the dialog was
  // moved to. Spontaneous show events, which come from the window system, are ignored.
  if (!e->spontaneous() && !FPlaced) {
    FPlaced = true;
    QScreen* s = screen() ? screen() : QApplication::primaryScreen();
    if (s) {
      QRect r = frameGeometry();
      r.moveCenter(s->availableGeometry().center());
      move(r.topLeft());
    }
  }
  // Runs on every showing, so the keyboard works in the text at once.
  Memo1->setFocus(Qt::OtherFocusReason);
}

TSimpleTextViewerFrm* CreateSimpleTextViewerFrm(QWidget* owner) {
  if (!SimpleTextViewerFrm) SimpleTextViewerFrm = new TSimpleTextViewerFrm(owner);
  return SimpleTextViewerFrm;
}
