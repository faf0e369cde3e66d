#include "cloudwin/DataOpenMemo.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "browser/MainFormMC.h"

TfrmDataOpenMemo* frmDataOpenMemo = nullptr;

TfrmDataOpenMemo::TfrmDataOpenMemo(TMainForm* owner)
    : TCloudWindow(owner, cwkMemo,
                   Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("메모"));
  setAccessibleName(QStringLiteral("메모 클라우드"));
  BuildControls();
}

void TfrmDataOpenMemo::BuildControls() {
  // A dialog-style window, client area 284 x 311, not resizable.
  setFixedSize(284, 311);
  QFrame* frame = CloudPanel(this, true);
  frame->setGeometry(0, 0, 284, 311);
  auto* lay = new QVBoxLayout(frame);
  lay->setContentsMargins(3, 3, 3, 3);
  lay->setSpacing(0);

  QFrame* top = CloudPanel(frame, false);
  top->setFixedHeight(38);
  lay->addWidget(top);
  for (const char* text : {"ID", "PW"}) (new QLabel(QString::fromUtf8(text), top))->hide();
  eWebserverUserID = new QLineEdit(top);
  eWebserverUserID->setAccessibleName(QStringLiteral("ID"));
  eWebserverUserID->hide();
  eWebserverUserPW = new QLineEdit(top);
  eWebserverUserPW->setEchoMode(QLineEdit::Password);
  eWebserverUserPW->setAccessibleName(QStringLiteral("PW"));
  eWebserverUserPW->hide();
  btnWebserverLogin = CloudButton(top, QStyle::SP_FileDialogDetailedView,
                                  QString::fromUtf8(SignInTable(cwkMemo).Caption));
  btnWebserverLogin->setGeometry(8, 4, 153, 30);
  btnExit = CloudButton(top, QStyle::SP_DialogCloseButton, QStringLiteral("종료"));
  btnExit->setGeometry(167, 4, 97, 30);

  StringGridCloud = MakeGrid(frame, QStringLiteral("메모 파일 목록"));
  lay->addWidget(StringGridCloud, 1);

  QFrame* bottom = CloudPanel(frame, false);
  bottom->setFixedHeight(30);
  lay->addWidget(bottom);
  auto* bl = new QHBoxLayout(bottom);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(0);
  btnWebOpen = CloudButton(bottom, QStyle::SP_DialogOpenButton, QStringLiteral(" 열기"));
  btnWebOpen->setFixedSize(141, 30);
  bl->addWidget(btnWebOpen);
  btnWebDelete = CloudButton(bottom, QStyle::SP_TrashIcon, QStringLiteral(" 삭제"));
  btnWebDelete->setFixedHeight(30);
  btnWebDelete->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  bl->addWidget(btnWebDelete);
  btnWebOpen->setEnabled(false);
  btnWebDelete->setEnabled(false);

  setTabOrder(btnWebserverLogin, btnExit);
  setTabOrder(btnExit, StringGridCloud);
  setTabOrder(StringGridCloud, btnWebOpen);
  setTabOrder(btnWebOpen, btnWebDelete);

  connect(btnWebserverLogin, &QToolButton::clicked, this, [this] { btnWebserverLoginClick(); });
  connect(btnExit, &QToolButton::clicked, this, [this] { btnExitClick(); });
  connect(btnWebOpen, &QToolButton::clicked, this, [this] { btnWebOpenClick(); });
  connect(btnWebDelete, &QToolButton::clicked, this, [this] { btnWebDeleteClick(); });
  WireGridClick(StringGridCloud, [this] { StringGridCloudClick(); });
}

QWidget* TfrmDataOpenMemo::OwnButton() const {
  return FOwner->btn7KX3FileMemo;
}

void TfrmDataOpenMemo::EnabledButton() {
  btnWebOpen->setEnabled(false);
  btnWebDelete->setEnabled(false);
}

void TfrmDataOpenMemo::EnableSelectionButtons() {
  btnWebOpen->setEnabled(true);
  btnWebDelete->setEnabled(true);
}

void TfrmDataOpenMemo::SignInFinish() {
  StringGridCloud->setEnabled(true);
  SetStatus("메모 리스트 가져오기");
  SaveSignInDetails();
}

void TfrmDataOpenMemo::btnExitClick() {
  close();
}

void TfrmDataOpenMemo::btnWebOpenClick() {
  // Refused while a transfer is under way; its busy flag stays as it is.
  if (isLoading()) return;
  EnabledButton();
  bLoading = true;
  if (const TStrs* item = SelectedCloudItem()) {
    const std::string key =
        LoginKey(eWebserverUserID->text().toStdString(), eWebserverUserPW->text().toStdString());
    // The path goes in as a script string: any name arrives as written.
    FOwner->Chromium1->ExecuteJavaScript(QString::fromStdString(MemoScript(key, item->s)),
                                         QStringLiteral("about: blank"), 0);
  }
  bLoading = false;
}

void TfrmDataOpenMemo::btnWebDeleteClick() {
  DeleteSelectedCloudFile();
}
