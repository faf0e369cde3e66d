/*
 * Builds and drives the PDF cloud window, which pairs the cloud list (StringGridCloud, from the
 * TCloudWindow base) with a list of the PDF files in Download_Dir (StringGridLocal). The local
 * side keeps three pieces of state: FLocalPath, set when the form shows; FLocalFiles, the last
 * folder listing keyed by name; and FLocalList, rebuilt from that map and painted into the lower
 * grid. Sign-in fills and enables the local list, and sign-out empties and disables it. Download
 * and upload go through the populator and wait on its last transfer; open, upload and emptying
 * work on the local selection or folder.
 */
#include "cloudwin/DataOpenPDF.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/MainUtil.h"
#include "platform/MainUtilUi.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"

TfrmDataOpenPDF::TfrmDataOpenPDF(TCloudHost& host, QWidget* parent)
    : TCloudWindow(host, parent, cwkPDF,
                   Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("PDF"));
  setAccessibleName(QStringLiteral("PDF 클라우드"));
  BuildControls();
}

void TfrmDataOpenPDF::BuildControls() {
  // A dialog-style window, client area 320 x 471, not resizable.
  QVBoxLayout* lay = BuildFrame(320, 471, 1);
  QWidget* frame = lay->parentWidget();

  // Top: the hidden sign-in boxes, the list button and the exit button.
  QFrame* top = CloudPanel(frame, true);
  top->setFixedHeight(39);
  lay->addWidget(top);
  MakeSignInBoxes(top);
  btnWebserverLogin = CloudButton(top, QStyle::SP_FileDialogDetailedView,
                                  QString::fromUtf8(SignInTable(cwkPDF).Caption));
  btnWebserverLogin->setGeometry(7, 5, 184, 30);
  btnWebExit = CloudButton(top, QStyle::SP_DialogCloseButton, QStringLiteral(" 종료"));
  btnWebExit->setGeometry(210, 5, 94, 30);

  // Middle: the cloud list with download and delete.
  QFrame* cloud = CloudPanel(frame, true);
  lay->addWidget(cloud, 1);
  QVBoxLayout* cl = CloudPanelLayout(cloud, 1);
  StringGridCloud = MakeGrid(cloud, QStringLiteral("클라우드 PDF 파일 목록"));
  cl->addWidget(StringGridCloud, 1);
  QHBoxLayout* cr = CloudButtonRow(cl, new QWidget(cloud));
  btnDownload = CloudRowButton(cr, QStyle::SP_ArrowDown, QStringLiteral(" 다운로드"), 0);
  btnFileDelete = CloudRowButton(cr, QStyle::SP_TrashIcon, QStringLiteral(" 삭제"), 120);

  // Bottom: the local list with open, upload and emptying the folder.
  QFrame* local = CloudPanel(frame, true);
  local->setFixedHeight(200);
  lay->addWidget(local);
  QVBoxLayout* ll = CloudPanelLayout(local, 1);
  StringGridLocal = MakeGrid(local, QStringLiteral("로컬 Download 폴더 PDF 파일 목록"));
  ll->addWidget(StringGridLocal, 1);
  QHBoxLayout* lr = CloudButtonRow(ll, new QWidget(local));
  btnOpenPDF = CloudRowButton(lr, QStyle::SP_DialogOpenButton, QStringLiteral(" PDF 열기"), 140);
  btnUpload = CloudRowButton(lr, QStyle::SP_ArrowUp, QStringLiteral(" 업로드"), 0);
  btnRecyclePDF = CloudRowButton(lr, QStyle::SP_TrashIcon, QString(), 40,
                                 QStringLiteral("로컬 Download 폴더 PDF 파일 비우기"));

  // Upload and emptying are left out of the Tab order; keys reach them instead.
  btnUpload->setFocusPolicy(Qt::ClickFocus);
  btnUpload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  btnUpload->setAccessibleDescription(QStringLiteral("Ctrl+U"));
  btnRecyclePDF->setFocusPolicy(Qt::ClickFocus);
  btnRecyclePDF->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
  btnRecyclePDF->setAccessibleDescription(QStringLiteral("Ctrl+Shift+Delete"));

  // Every action button and both grids start disabled; SignInFinish enables the lower grid and the
  // emptying button, and grid clicks enable the rest.
  for (QToolButton* b : {btnDownload, btnFileDelete, btnOpenPDF, btnUpload, btnRecyclePDF})
    b->setEnabled(false);
  StringGridCloud->setEnabled(false);
  StringGridLocal->setEnabled(false);

  setTabOrder(btnWebserverLogin, btnWebExit);
  setTabOrder(btnWebExit, StringGridCloud);
  setTabOrder(StringGridCloud, btnDownload);
  setTabOrder(btnDownload, btnFileDelete);
  setTabOrder(btnFileDelete, StringGridLocal);
  // btnUpload and btnRecyclePDF are left out of this chain, matching their ClickFocus policy.
  setTabOrder(StringGridLocal, btnOpenPDF);

  WireSignInAndCloudList();
  connect(btnWebExit, &QToolButton::clicked, this, [this] { btnWebExitClick(); });
  connect(btnDownload, &QToolButton::clicked, this, [this] { btnDownloadClick(); });
  connect(btnFileDelete, &QToolButton::clicked, this, [this] { btnFileDeleteClick(); });
  connect(btnOpenPDF, &QToolButton::clicked, this, [this] { btnOpenPDFClick(); });
  connect(btnUpload, &QToolButton::clicked, this, [this] { btnUploadClick(); });
  connect(btnRecyclePDF, &QToolButton::clicked, this, [this] { btnRecyclePDFClick(); });
  WireGridClick(StringGridLocal, [this] { StringGridLocalClick(); });
}

void TfrmDataOpenPDF::keyPressEvent(QKeyEvent* e) {
  // The delete button is the window's cancel button.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    if (btnFileDelete->isEnabled()) btnFileDelete->click();
    return;
  }
  TCloudWindow::keyPressEvent(e);
}

void TfrmDataOpenPDF::EnabledButton() {
  // btnRecyclePDF is not in this list, so it stays as sign-in or sign-out left it.
  for (QToolButton* b : {btnDownload, btnFileDelete, btnOpenPDF, btnUpload}) b->setEnabled(false);
}

void TfrmDataOpenPDF::EnableSelectionButtons() {
  btnDownload->setEnabled(true);
  btnFileDelete->setEnabled(true);
}

void TfrmDataOpenPDF::RefreshCloud() {
  // Upload and cloud delete go off after the base refresh; a new grid click turns them on again.
  TCloudWindow::RefreshCloud();
  btnUpload->setEnabled(false);
  btnFileDelete->setEnabled(false);
}

void TfrmDataOpenPDF::RefreshLocal() {
  // An empty FLocalPath skips re-listing; the selection-bound local buttons go off either way,
  // before the base refresh.
  if (!FLocalPath.empty()) SetCurrentLocalDirectory(FLocalPath);
  btnUpload->setEnabled(false);
  btnOpenPDF->setEnabled(false);
  TCloudWindow::RefreshLocal();
}

void TfrmDataOpenPDF::SetCurrentLocalDirectory(const std::string& path) {
  FLocalFiles.clear();
  for (TLocalFile& f : ListLocalFiles(path, Spec().Extension)) {
    // The name is copied before f is moved into the map. With two files of the same name, emplace
    // keeps the first and drops the later one.
    const std::string name = f.Name;
    FLocalFiles.emplace(name, std::move(f));
  }
  UpdateLocalFileList();
}

void TfrmDataOpenPDF::UpdateLocalFileList() {
  std::vector<TLocalFile> files;
  // std::map iterates in key order, so BuildLocalList receives the files sorted by name, e.g.
  // a.pdf before b.pdf.
  for (const auto& [name, f] : FLocalFiles) files.push_back(f);
  BuildLocalList(files, Spec().Extension, FLocalList);
  DispGridLocal();
}

void TfrmDataOpenPDF::DispGridLocal() {
  FillGrid(StringGridLocal, &FLocalList);
}

const TStrs* TfrmDataOpenPDF::SelectedLocalItem() const {
  return SelectedItem(StringGridLocal, &FLocalList);
}

void TfrmDataOpenPDF::StringGridLocalClick() {
  // Upload and open come on only from the callback given to HandleGridClick.
  HandleGridClick(StringGridLocal, true, [this] {
    btnUpload->setEnabled(true);
    btnOpenPDF->setEnabled(true);
  });
}

void TfrmDataOpenPDF::SignInStarted() {
  EnabledButton();
}

void TfrmDataOpenPDF::SignInFinish() {
  // The folder is listed only if it exists; otherwise FLocalFiles keeps whatever it held.
  if (DirectoryExists(FLocalPath)) SetCurrentLocalDirectory(FLocalPath);
  StringGridLocal->setEnabled(true);
  btnRecyclePDF->setEnabled(true);
  // The base's SignInFinish runs last, after the local side is ready.
  TCloudWindow::SignInFinish();
}

void TfrmDataOpenPDF::SignedOut() {
  FLocalFiles.clear();
  FLocalList.clear();
  DispGridLocal();
  StringGridLocal->setEnabled(false);
  btnRecyclePDF->setEnabled(false);
}

void TfrmDataOpenPDF::FormShowOwn() {
  FLocalList.clear();
  DispGridLocal();
  // The whole path, whatever its length or script.
  FLocalPath = Download_Dir + "/";
  // The lower grid stays off until SignInFinish enables it.
  StringGridLocal->setEnabled(false);
}

void TfrmDataOpenPDF::FormCloseOwn() {
  FCloudList.clear();
  FLocalList.clear();
}

void TfrmDataOpenPDF::btnWebExitClick() {
  close();
}

void TfrmDataOpenPDF::btnFileDeleteClick() {
  DeleteSelectedCloudFile();
}

void TfrmDataOpenPDF::btnDownloadClick() {
  // The local list is shown again however the action ends.
  const auto refresh = qScopeGuard([this] { RefreshLocal(); });
  if (isLoading()) return;
  const auto hold = HoldForTransfer();
  const TStrs* item = SelectedCloudItem();
  if (!item) return;
  const std::string name = item->s;
  const std::string local = Download_Dir + "/" + name;
  const std::string target = DownloadTargetFolder(Download_Dir);
  const TCloudFileRef entry = FCloudFiles->Find(name);
  // Here the cloud lookup comes before the overwrite question, so a missing entry is reported
  // without asking.
  if (!entry || !FPopulator) {
    ShowMessage("클라우드에 " + name + " 없음");
    return;
  }
  if (FileExists(local) && !Confirm(DownloadExistsQuestion(local))) return;
  FPopulator->DownloadFile(*entry, target);
  const TTransferOutcomePtr outcome = FPopulator->LastTransfer();
  if (!WaitForTransfer(outcome, DownloadWait)) return;
  if (!TransferSucceeded(outcome)) return;
  if (!WaitForLocalFile(local)) return;
  Toast(true, parentWidget(), QString::fromStdString(local + " 다운로드"));
}

void TfrmDataOpenPDF::btnUploadClick() {
  const TStrs* item = SelectedLocalItem();
  if (!item) return;
  const std::string name = item->s;
  bool inCloud = false;
  // Every cloud row is compared; e.g. with a.pdf in the cloud and a.pdf selected locally, inCloud
  // is true and the user must confirm.
  for (const auto& c : FCloudList) inCloud |= c->s == name;
  if (inCloud && !Confirm("클라우드에 이미 파일이 있음\n업로드 하겠습니까?")) return;
  const auto it = FLocalFiles.find(name);
  // A selected name with no entry in FLocalFiles is reported, and nothing is sent.
  if (it == FLocalFiles.end()) {
    ShowMessage("선택 안되었음, 다시 시도하세요");
    return;
  }
  const auto hold = HoldForTransfer();
  if (!FPopulator) {
    ShowMessage("로그인 안했음");
    return;
  }
  // path is built only for the message below.
  const std::string path = it->second.Path + it->second.Name;
  if (!FPopulator->UploadFile(it->second, "")) {
    // Nothing was sent: say why when the file has gone meanwhile.
    if (!FileExists(path)) ShowMessage(path + " 파일이 없음");
    return;
  }
  const TTransferOutcomePtr outcome = FPopulator->LastTransfer();
  if (!WaitForTransfer(outcome, UploadWait)) return;
  // A failed upload changed nothing in the cloud: its message is all there is.
  if (!TransferSucceeded(outcome)) return;
  // A successful upload re-lists the cloud so the new file shows; that override also turns upload
  // and cloud delete off.
  RefreshCloud();
  Toast(true, parentWidget(), QString::fromStdString(name + " 업로드 완료"));
}

void TfrmDataOpenPDF::btnOpenPDFClick() {
  // The guard turns the main buttons back on at every return, while this window's own buttons stay
  // off until the next selection.
  const auto done = qScopeGuard([this] { FHost.SetMainButtonsEnabled(true); });
  FHost.SetMainButtonsEnabled(false);
  EnabledButton();
  const TStrs* item = SelectedLocalItem();
  if (!item) return;
  // The path is built from Download_Dir, not FLocalPath.
  const std::string path = Download_Dir + "/" + item->s;
  if (!FileExists(path)) {
    ShowMessage(path + " 파일이 없음");
    return;
  }
  const std::string failed = "PDF 파일을 열 프로그램을 시작할 수 없습니다 : " + path;
  // The same failure text is shown whether OpenDocument returns false or calls the handler it is
  // given.
  if (!Dialogs::OpenDocument(QString::fromStdString(path), this,
                             [this, failed] { ShowMessage(failed); }))
    ShowMessage(failed);
}

void TfrmDataOpenPDF::btnRecyclePDFClick() {
  if (!Confirm("전체 삭제 하겠습니까?")) return;
  FHost.SetMainButtonsEnabled(false);
  EnabledButton();
  // kept holds the names DeleteLocalFiles left behind; with no FLocalPath nothing is deleted and
  // kept stays empty.
  const std::vector<std::string> kept = FLocalPath.empty()
                                            ? std::vector<std::string>{}
                                            : DeleteLocalFiles(FLocalPath, Spec().Extension);
  if (kept.empty()) {
    Toast(true, parentWidget(), QStringLiteral("Download 폴더의 PDF 모두 삭제됨"));
  } else {
    std::string names;
    // Each name left behind goes on its own line; e.g. two such files give a count of 2 and two
    // lines under the heading.
    for (const std::string& n : kept) names += "\n" + n;
    ShowMessage("삭제하지 못한 PDF 파일이 있습니다 (" + std::to_string(kept.size()) + "개)" +
                names);
  }
  // After the pause the local list is rebuilt from the folder, and only then do the main buttons
  // come back on.
  Delay(1000);
  RefreshLocal();
  FHost.SetMainButtonsEnabled(true);
}
