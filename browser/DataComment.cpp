/*
 * Builds the fixed-size, always-on-top comment dialog by hand and sends its remark into the
 * browser's page. Accept trims the text and writes it back into the field. It refuses an empty
 * remark with a message and returns focus to the field. Otherwise it runs the comment script and
 * closes the dialog with accept. Cancel closes it with reject.
 */
#include "browser/DataComment.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "browser/ScanTools.h"
#include "engine/Chromium.h"
#include "platform/Dialogs.h"

TfrmDataComment* frmDataComment = nullptr;

TfrmDataComment::TfrmDataComment(QWidget* owner, TChromium* browser)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      FBrowser(browser) {
  setWindowTitle(QString::fromUtf8(DataCommentCaption));
  setAccessibleName(windowTitle());
  // The size matches Panel1's geometry, so the sunken panel fills the whole dialog.
  setFixedSize(624, 95);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(16);
  setFont(f);

  Panel1 = new QFrame(this);
  Panel1->setGeometry(0, 0, 624, 95);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(2);

  eComment = new QLineEdit(Panel1);
  eComment->setGeometry(11, 14, 599, 22);
  eComment->setAccessibleName(QStringLiteral("코멘트"));

  btnAccept = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral(" 확인"), Panel1);
  btnAccept->setGeometry(182, 48, 123, 35);
  btnAccept->setAccessibleName(QStringLiteral("확인"));
  // As the default button, Accept is triggered by Enter in the line edit.
  btnAccept->setDefault(true);
  btnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral(" 취소"), Panel1);
  btnCancel->setGeometry(315, 48, 123, 35);
  btnCancel->setAccessibleName(QStringLiteral("취소"));
  setTabOrder(eComment, btnAccept);
  setTabOrder(btnAccept, btnCancel);

  connect(btnAccept, &QPushButton::clicked, this, [this] { btnAcceptClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  eComment->setFocus();
}

void TfrmDataComment::btnAcceptClick() {
  const std::string remark = CommentTrim(eComment->text().toStdString());
  // The trimmed text goes back into the field, so a remark made only of spaces leaves the field
  // cleared when the message appears.
  eComment->setText(QString::fromStdString(remark));
  if (remark.empty()) {
    Dialogs::ShowMessage(this, QString::fromUtf8(kCommentEmptyText));
    eComment->setFocus();
    return;
  }
  // Without a browser the dialog still closes with accept and the remark is dropped.
  if (FBrowser)
    FBrowser->ExecuteJavaScript(QString::fromStdString(CommentScript(remark)),
                                QString::fromUtf8(kCommentScriptUrl), 0);
  accept();
}

void TfrmDataComment::btnCancelClick() {
  reject();
}

