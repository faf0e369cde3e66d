/*
 * Builds and drives the KX5 cloud window: a sign-in strip with ID and password boxes, an
 * information line, the cloud file grid and Open and Download buttons. The shared TCloudWindow
 * base wires sign-in and the list, then calls back the overrides here. EnabledButton and
 * EnableSelectionButtons switch the two action buttons, and AfterCloudListRebuilt, ShowOwnText and
 * FormShowOwn write the information line. Open hands the selected name and a login key to the host
 * and closes the window. Download fetches the file into Download_Dir, waits for the transfer and
 * the local file, and reports with a toast.
 */
#include "cloudwin/DataOpenKX5.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/MainUtil.h"
#include "platform/MainUtilUi.h"
#include "platform/AccessibleLabel.h"
#include "platform/Files.h"

namespace {

const char* const kFirstText = "자주 열람 파일 다운로드 후 로컬열기 하세요";

}  // namespace

TfrmDataOpenKX5::TfrmDataOpenKX5(TCloudHost& host, QWidget* parent)
    : TCloudWindow(host, parent, cwkKX5, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("KX5"));
  setAccessibleName(QStringLiteral("KX5 클라우드"));
  BuildControls();
}

void TfrmDataOpenKX5::BuildControls() {
  // No border, client area 290 x 340; one lowered panel fills it.
  QVBoxLayout* lay = BuildFrame(290, 340, 3);
  QWidget* frame = lay->parentWidget();

  QFrame* top = CloudPanel(frame, false);
  top->setFixedHeight(52);
  lay->addWidget(top);
  // Unlike the memo and PDF windows, this window places the sign-in boxes by hand, with their two
  // labels to their left.
  const auto [lbId, lbPw] = MakeSignInBoxes(top);
  lbId->setGeometry(4, 8, 30, 13);
  lbPw->setGeometry(4, 32, 30, 13);
  eWebserverUserID->setGeometry(35, 4, 92, 20);
  eWebserverUserPW->setGeometry(35, 28, 92, 20);
  btnWebserverLogin = CloudButton(top, QStyle::SP_DialogApplyButton,
                                  QString::fromUtf8(SignInTable(cwkKX5).Caption), {}, true);
  btnWebserverLogin->setGeometry(135, 4, 65, 44);
  btnExit = CloudButton(top, QStyle::SP_DialogCloseButton, QStringLiteral("종료"), {}, true);
  btnExit->setGeometry(214, 4, 59, 44);

  lbWebOpenFile = new QLabel(QString::fromUtf8(kFirstText), frame);
  lbWebOpenFile->setFixedHeight(22);
  lbWebOpenFile->setAlignment(Qt::AlignCenter);
  lbWebOpenFile->setTextFormat(Qt::PlainText);
  // Its text changes with every list and selection; readers find it by this name.
  SetInfoLabelName(lbWebOpenFile, QStringLiteral("파일 정보"));
  lay->addWidget(lbWebOpenFile);

  StringGridCloud = MakeGrid(frame, QStringLiteral("KX5 파일 목록"));
  lay->addWidget(StringGridCloud, 1);

  QHBoxLayout* bottom = CloudButtonRow(lay, CloudPanel(frame, false));
  btnWebOpen = CloudRowButton(bottom, QStyle::SP_DialogOpenButton, QStringLiteral(" 열기"), 141);
  btnWebDownload = CloudRowButton(bottom, QStyle::SP_ArrowDown, QStringLiteral(" 다운로드"), 0);
  btnWebOpen->setEnabled(false);
  btnWebDownload->setEnabled(false);

  setTabOrder(eWebserverUserID, eWebserverUserPW);
  setTabOrder(eWebserverUserPW, btnWebserverLogin);
  setTabOrder(btnWebserverLogin, btnExit);
  setTabOrder(btnExit, StringGridCloud);
  setTabOrder(StringGridCloud, btnWebOpen);
  setTabOrder(btnWebOpen, btnWebDownload);

  WireSignInAndCloudList();
  connect(btnExit, &QToolButton::clicked, this, [this] { btnExitClick(); });
  connect(btnWebOpen, &QToolButton::clicked, this, [this] { btnWebOpenClick(); });
  connect(btnWebDownload, &QToolButton::clicked, this, [this] { btnWebDownloadClick(); });
}

void TfrmDataOpenKX5::EnabledButton() {
  btnWebOpen->setEnabled(false);
  btnWebDownload->setEnabled(false);
}

void TfrmDataOpenKX5::EnableSelectionButtons() {
  // The line shows the selected name only when there is a selection; the two buttons are enabled
  // either way.
  if (const TStrs* item = SelectedCloudItem())
    lbWebOpenFile->setText(QString::fromStdString(item->s));
  btnWebOpen->setEnabled(true);
  btnWebDownload->setEnabled(true);
}

void TfrmDataOpenKX5::AfterCloudListRebuilt() {
  lbWebOpenFile->setText(QString::fromStdString(UsageLine(FCloudList)));
}

void TfrmDataOpenKX5::ShowOwnText(const QString& text) {
  lbWebOpenFile->setText(text);
  // repaint() paints at once rather than on the next event-loop turn, so the text shows even while
  // the caller keeps the loop busy.
  lbWebOpenFile->repaint();
}

void TfrmDataOpenKX5::FormShowOwn() {
  lbWebOpenFile->setText(QString::fromUtf8(kFirstText));
}

void TfrmDataOpenKX5::btnExitClick() {
  close();
}

void TfrmDataOpenKX5::btnWebOpenClick() {
  if (isLoading()) return;
  // The hold is taken before the selection check and lasts until return, so it also covers the
  // host's OpenDrawing call.
  const auto hold = HoldForTransfer();
  const TStrs* item = SelectedCloudItem();
  if (!item) return;
  const std::string key =
      LoginKey(eWebserverUserID->text().toStdString(), eWebserverUserPW->text().toStdString());
  FHost.OpenDrawing(key, item->s);
  close();
}

void TfrmDataOpenKX5::btnWebDownloadClick() {
  if (isLoading()) return;
  const TStrs* item = SelectedCloudItem();
  if (!item) return;
  const std::string name = item->s;
  const std::string local = Download_Dir + "/" + name;
  // The overwrite question comes before the hold and the cloud lookup, so declining it leaves
  // nothing started.
  if (FileExists(local) && !Confirm(DownloadExistsQuestion(local))) return;
  const auto hold = HoldForTransfer();
  const std::string target = DownloadTargetFolder(Download_Dir);
  // The name is looked up again in FCloudFiles; without an entry or a populator there is nothing
  // to download.
  const TCloudFileRef entry = FCloudFiles->Find(name);
  if (!entry || !FPopulator) {
    ShowMessage("클라우드에 " + name + " 없음");
    return;
  }
  FPopulator->DownloadFile(*entry, target);
  const TTransferOutcomePtr outcome = FPopulator->LastTransfer();
  // Each step stops the action without a toast when it fails: first the wait for the transfer,
  // then its result, then the file appearing at local.
  if (!WaitForTransfer(outcome, DownloadWait)) return;
  // The job's own verdict: a failed job shows its message, and the local copy
  // it would have replaced stays as it was.
  if (!TransferSucceeded(outcome)) return;
  if (!WaitForLocalFile(local)) return;
  Toast(true, parentWidget(),
        QString::fromStdString("다운로드: " + local + ", [내 컴퓨터에서 열기]로 읽으세요"));
}
