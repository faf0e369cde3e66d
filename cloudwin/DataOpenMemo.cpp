/*
 * Builds and drives the memo cloud window: a sign-in strip, the memo grid and Open and Delete
 * buttons, with sign-in and the list wired by the shared TCloudWindow base. Open passes the
 * selected memo and a login key to the host's ShowMemo, and tells the user to open a drawing first
 * when the host declines. Delete goes through the base's DeleteSelectedCloudFile.
 */
#include "cloudwin/DataOpenMemo.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kOpenDrawingFirst = "먼저 도면을 여세요 (메모는 도면 화면에서만 열 수 있습니다)";

}  // namespace

TfrmDataOpenMemo::TfrmDataOpenMemo(TCloudHost& host, QWidget* parent)
    : TCloudWindow(host, parent, cwkMemo,
                   Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("메모"));
  setAccessibleName(QStringLiteral("메모 클라우드"));
  BuildControls();
}

void TfrmDataOpenMemo::BuildControls() {
  // A dialog-style window, client area 284 x 311, not resizable.
  QVBoxLayout* lay = BuildFrame(284, 311, 3);
  QWidget* frame = lay->parentWidget();

  QFrame* top = CloudPanel(frame, false);
  top->setFixedHeight(38);
  lay->addWidget(top);
  // The sign-in boxes are made but given no geometry here, so Tab order starts at the login
  // button.
  MakeSignInBoxes(top);
  btnWebserverLogin = CloudButton(top, QStyle::SP_FileDialogDetailedView,
                                  QString::fromUtf8(SignInTable(cwkMemo).Caption));
  btnWebserverLogin->setGeometry(8, 4, 153, 30);
  btnExit = CloudButton(top, QStyle::SP_DialogCloseButton, QStringLiteral("종료"));
  btnExit->setGeometry(167, 4, 97, 30);

  StringGridCloud = MakeGrid(frame, QStringLiteral("메모 파일 목록"));
  lay->addWidget(StringGridCloud, 1);

  QHBoxLayout* bottom = CloudButtonRow(lay, CloudPanel(frame, false));
  btnWebOpen = CloudRowButton(bottom, QStyle::SP_DialogOpenButton, QStringLiteral(" 열기"), 141);
  btnWebDelete = CloudRowButton(bottom, QStyle::SP_TrashIcon, QStringLiteral(" 삭제"), 0);
  // Both actions stay off until a row of the grid is selected.
  btnWebOpen->setEnabled(false);
  btnWebDelete->setEnabled(false);

  setTabOrder(btnWebserverLogin, btnExit);
  setTabOrder(btnExit, StringGridCloud);
  setTabOrder(StringGridCloud, btnWebOpen);
  setTabOrder(btnWebOpen, btnWebDelete);

  WireSignInAndCloudList();
  connect(btnExit, &QToolButton::clicked, this, [this] { btnExitClick(); });
  connect(btnWebOpen, &QToolButton::clicked, this, [this] { btnWebOpenClick(); });
  connect(btnWebDelete, &QToolButton::clicked, this, [this] { btnWebDeleteClick(); });
}

void TfrmDataOpenMemo::EnabledButton() {
  btnWebOpen->setEnabled(false);
  btnWebDelete->setEnabled(false);
}

// The two buttons are only ever switched together: on by a selection, off by EnabledButton.
void TfrmDataOpenMemo::EnableSelectionButtons() {
  btnWebOpen->setEnabled(true);
  btnWebDelete->setEnabled(true);
}

void TfrmDataOpenMemo::btnExitClick() {
  close();
}

void TfrmDataOpenMemo::btnWebOpenClick() {
  // Refused while a transfer is under way; its busy flag stays as it is.
  if (isLoading()) return;
  // bLoading is set only for the span of ShowMemo and cleared whatever it returns; the buttons are
  // not switched back on here.
  EnabledButton();
  bLoading = true;
  if (const TStrs* item = SelectedCloudItem()) {
    // The path names the user's folder, that is the ID and password: only the
    // scan viewer may have it, never whatever other page is shown.
    const std::string key =
        LoginKey(eWebserverUserID->text().toStdString(), eWebserverUserPW->text().toStdString());
    // Only a false return from ShowMemo shows the message; with no selection nothing happens.
    if (!FHost.ShowMemo(key, item->s)) ShowMessage(kOpenDrawingFirst);
  }
  bLoading = false;
}

void TfrmDataOpenMemo::btnWebDeleteClick() {
  DeleteSelectedCloudFile();
}
