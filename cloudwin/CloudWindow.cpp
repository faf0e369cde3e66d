#include "cloudwin/CloudWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/MainUtil.h"
#include "platform/MainUtilUi.h"
#include "platform/QtText.h"
#include "platform/SubReadbox.h"
#include "platform/UserNotice.h"

namespace {

const char* const kNoFilesText = "파일 없음";

}  // namespace

QFrame* CloudPanel(QWidget* parent, bool lowered) {
  auto* p = new QFrame(parent);
  if (lowered) p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return p;
}

QVBoxLayout* CloudPanelLayout(QWidget* panel, int margin) {
  auto* lay = new QVBoxLayout(panel);
  lay->setContentsMargins(margin, margin, margin, margin);
  lay->setSpacing(0);
  return lay;
}

QHBoxLayout* CloudButtonRow(QVBoxLayout* layout, QWidget* row) {
  row->setFixedHeight(30);
  layout->addWidget(row);
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  return lay;
}

QToolButton* CloudButton(QWidget* parent, int picture, const QString& caption, const QString& hint,
                         bool textUnder) {
  auto* b = new QToolButton(parent);
  b->setIcon(parent->style()->standardIcon(static_cast<QStyle::StandardPixmap>(picture)));
  b->setIconSize(QSize(24, 24));
  b->setFocusPolicy(Qt::StrongFocus);
  if (!caption.isEmpty()) {
    b->setText(caption);
    b->setToolButtonStyle(textUnder ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
  }
  if (!hint.isEmpty()) b->setToolTip(hint);
  b->setAccessibleName(caption.trimmed().isEmpty() ? hint : caption.trimmed());
  return b;
}

QToolButton* CloudRowButton(QHBoxLayout* row, int picture, const QString& caption, int width,
                            const QString& hint) {
  QToolButton* b = CloudButton(row->parentWidget(), picture, caption, hint);
  if (width > 0) {
    b->setFixedSize(width, 30);
  } else {
    b->setFixedHeight(30);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  row->addWidget(b);
  return b;
}

// --- Creation and destruction ---

TCloudWindow::TCloudWindow(TCloudHost& host, QWidget* parent, TCloudWindowKind kind,
                           Qt::WindowFlags flags)
    : QWidget(parent, flags), FHost(host), FKind(kind) {
  setAttribute(Qt::WA_QuitOnClose, false);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(16);
  setFont(f);

  // FormCreate: the listing map and the transfer listener.
  FCloudFiles = std::make_shared<TCloudFiles>();
  FListener = std::make_shared<std::function<void(TCloudTransferJob&)>>(
      [this](TCloudTransferJob& job) { HandleTransferJobUpdate(job); });
  TCloudTransferManager::Instance().AddListener(FListener);
}

TCloudWindow::~TCloudWindow() {
  // Returns once a notification under way has ended; none reaches this window later.
  TCloudTransferManager::Instance().RemoveListener(FListener);
  FPopulator.reset();  // the first window destroyed releases it
  FCloudFiles.reset();
}

// --- Building ---

QVBoxLayout* TCloudWindow::BuildFrame(int width, int height, int margin) {
  setFixedSize(width, height);
  QFrame* frame = CloudPanel(this, true);
  frame->setGeometry(0, 0, width, height);
  return CloudPanelLayout(frame, margin);
}

std::pair<QLabel*, QLabel*> TCloudWindow::MakeSignInBoxes(QWidget* top) {
  auto* lbId = new QLabel(QStringLiteral("ID"), top);
  auto* lbPw = new QLabel(QStringLiteral("PW"), top);
  lbId->setTextFormat(Qt::PlainText);
  lbPw->setTextFormat(Qt::PlainText);
  eWebserverUserID = new QLineEdit(top);
  eWebserverUserID->setAccessibleName(QStringLiteral("ID"));
  eWebserverUserPW = new QLineEdit(top);
  eWebserverUserPW->setEchoMode(QLineEdit::Password);
  eWebserverUserPW->setAccessibleName(QStringLiteral("PW"));
  if (SignInTable(FKind).BoxesVisible) {
    lbId->setBuddy(eWebserverUserID);
    lbPw->setBuddy(eWebserverUserPW);
  } else {
    for (QWidget* w :
         std::initializer_list<QWidget*>{lbId, lbPw, eWebserverUserID, eWebserverUserPW})
      w->hide();
  }
  return {lbId, lbPw};
}

void TCloudWindow::WireSignInAndCloudList() {
  connect(btnWebserverLogin, &QToolButton::clicked, this, [this] { btnWebserverLoginClick(); });
  connect(eWebserverUserPW, &QLineEdit::returnPressed, btnWebserverLogin, &QToolButton::click);
  WireGridClick(StringGridCloud, [this] { StringGridCloudClick(); });
}

// --- Showing and closing ---

void TCloudWindow::setVisible(bool visible) {
  if (visible && !isVisible()) Place();
  QWidget::setVisible(visible);
}

void TCloudWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TCloudWindow::closeEvent(QCloseEvent* e) {
  FormCloseOwn();
  e->accept();
}

void TCloudWindow::Place() {
  // The button's right edge and the host's tool bar, on the screen as they are
  // now (the bar's height and buttons follow the host window's width).
  const TCloudAnchor a = FHost.Anchor(FKind);
  if (!a.Valid) return;
  QScreen* screen = a.Screen ? a.Screen : QApplication::primaryScreen();
  const QRect area = screen->availableGeometry();
  const QSize size = frameGeometry().size();
  const int right = area.left() + area.width();
  const int bottom = area.top() + area.height();
  move(CloudWindowLeft(a.ButtonTopRight.x(), size.width(), area.left(), right),
       CloudWindowTop(a.BarTop, a.BarBottom, size.height(), area.top(), bottom));
}

void TCloudWindow::FocusFirstEmpty() {
  QWidget* target = btnWebserverLogin;
  for (QLineEdit* box : {eWebserverUserPW, eWebserverUserID})
    if (!box->isHidden() && box->text().isEmpty()) target = box;
  target->setFocus(Qt::ActiveWindowFocusReason);
  // Once the window is on the screen: typing goes to it, not to the host window.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    raise();
    activateWindow();
  });
}

void TCloudWindow::FormShow() {
  std::string id, pw;
  RestoreSignInDetails(id, pw);
  eWebserverUserID->setText(Q(id));
  eWebserverUserPW->setText(Q(pw));
  FCloudList.clear();
  bLoading = false;
  DispGridCloud();
  StringGridCloud->setEnabled(false);
  EnabledButton();
  FormShowOwn();
  FocusFirstEmpty();
}

// --- Messages ---

// A box never opens under the busy popup, which stays on top of everything.
void TCloudWindow::ShowMessage(const std::string& text) {
  stopped_thinking();
  UserNotice().ShowMessage(text);
}

bool TCloudWindow::Confirm(const std::string& text) {
  stopped_thinking();
  return UserNotice().Confirm(text);
}

void TCloudWindow::SetStatus(const std::string& text) {
  UserNotice().SetStatus(text);
}

// --- Busy guard, lists and grid ---

bool TCloudWindow::isLoading() {
  if (!bLoading && TCloudTransferManager::Instance().GetSize() <= 0) return false;
  ShowMessage("업로드 혹은 다운로드중... 잠시만 기다리세요");
  return true;
}

void TCloudWindow::SetCurrentCloudPath(bool bUpdate, const std::string& container,
                                       const std::string& path) {
  if (!FPopulator) return;
  FPopulator->SetPath(container, path, FCloudFiles);
  if (bUpdate) UpdateCloudFileList();
}

QScopeGuard<std::function<void()>> TCloudWindow::HoldForTransfer() {
  EnabledButton();
  FHost.SetMainButtonsEnabled(false);
  bLoading = true;
  return QScopeGuard<std::function<void()>>([this] {
    bLoading = false;
    FHost.SetMainButtonsEnabled(true);
  });
}

void TCloudWindow::UpdateCloudFileList() {
  if (!FCloudFiles) return;
  BuildCloudList(*FCloudFiles, Spec().Extension, FCloudList);
  DispGridCloud();
  AfterCloudListRebuilt();
}

void TCloudWindow::DispGridCloud() {
  FillGrid(StringGridCloud, &FCloudList);
}

QTableWidget* TCloudWindow::MakeGrid(QWidget* parent, const QString& accessibleName) {
  auto* g = new QTableWidget(parent);
  g->setAccessibleName(accessibleName);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setShowGrid(true);
  g->setTabKeyNavigation(false);  // Tab leaves the grid for the next control
  g->verticalHeader()->setVisible(false);
  g->verticalHeader()->setDefaultSectionSize(18);
  g->verticalHeader()->setMinimumSectionSize(18);
  g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  g->horizontalHeader()->setHighlightSections(false);
  g->horizontalHeader()->setStretchLastSection(false);
  g->horizontalHeader()->setFixedHeight(20);
  g->setWordWrap(false);
  return g;
}

void TCloudWindow::FillGrid(QTableWidget* grid, const TStrsList* listOrNone) {
  static const TStrsList none;
  const TStrsList& list = listOrNone ? *listOrNone : none;
  FFillingGrid = true;
  const auto guard = qScopeGuard([this] { FFillingGrid = false; });
  const std::vector<TGridColumn>& columns = Spec().Columns;
  grid->setColumnCount(int(columns.size()));
  QStringList headers;
  for (const TGridColumn& c : columns) headers << Q(c.Header);
  grid->setHorizontalHeaderLabels(headers);
  for (int c = 0; c < int(columns.size()); ++c) grid->setColumnWidth(c, columns[c].Width);

  // The cells are made while the model tells nobody, then the view and the
  // accessibility bridge learn of all of them at once: one repaint, not one
  // per cell.
  const auto rows = GridRows(list, columns.size() == 3);
  grid->setUpdatesEnabled(false);
  const auto repaint = qScopeGuard([grid] { grid->setUpdatesEnabled(true); });
  grid->setRowCount(int(rows.size()));
  QAbstractItemModel* model = grid->model();
  {
    const QSignalBlocker quiet(model);
    for (int r = 0; r < int(rows.size()); ++r) {
      for (int c = 0; c < int(rows[r].size()); ++c) {
        auto* item = new QTableWidgetItem(Q(rows[r][c]));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // The blank row of an empty list says so to assistive tools.
        if (list.empty()) item->setData(Qt::AccessibleTextRole, QString::fromUtf8(kNoFilesText));
        if (c == 0 || c == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(r, c, item);
      }
    }
  }
  if (!rows.empty())
    emit model->dataChanged(model->index(0, 0),
                            model->index(int(rows.size()) - 1, int(columns.size()) - 1));
  if (list.empty() || grid->currentRow() < 0) grid->selectRow(0);
}

std::string TCloudWindow::FirstCell(const QTableWidget* grid) {
  const QTableWidgetItem* item = grid->item(0, 0);
  return item ? item->text().toStdString() : std::string();
}

void TCloudWindow::WireGridClick(QTableWidget* grid, std::function<void()> handler) {
  // One call per gesture, after the view has finished with it: a mouse press
  // (which also moves the current row) or a keyboard move of the current row.
  auto run = [this, handler] { QTimer::singleShot(0, this, handler); };
  connect(grid, &QAbstractItemView::pressed, this, [run](const QModelIndex&) { run(); });
  connect(grid, &QTableWidget::currentCellChanged, this, [this, run](int row, int, int, int) {
    if (FFillingGrid || row < 0 || QGuiApplication::mouseButtons() != Qt::NoButton) return;
    run();
  });
}

const TStrs* TCloudWindow::SelectedItem(const QTableWidget* grid, const TStrsList* list) {
  const int row = grid->currentRow();
  if (!list || row < 0 || row >= int(list->size())) return nullptr;
  return (*list)[size_t(row)].get();
}

const TStrs* TCloudWindow::SelectedCloudItem() const {
  return SelectedItem(StringGridCloud, &FCloudList);
}

void TCloudWindow::HandleGridClick(const QTableWidget* grid, bool needsPopulator,
                                   const std::function<void()>& enable) {
  switch (GridClickAction(needsPopulator, FPopulator != nullptr, FirstCell(grid))) {
    case gcNotSignedIn:
      ShowMessage("로그인 안했음");
      return;
    case gcNothing:
      return;
    case gcEnable:
      enable();
      return;
  }
}

void TCloudWindow::StringGridCloudClick() {
  HandleGridClick(StringGridCloud, GridNeedsPopulator(), [this] { EnableSelectionButtons(); });
}

void TCloudWindow::RefreshCloud() {
  if (FPopulator)
    FPopulator->GetCurrentFiles(FCloudFiles);
  else
    FCloudFiles->Clear();
  UpdateCloudFileList();
  emit CloudRefreshed();
}

void TCloudWindow::RefreshLocal() {
  emit LocalRefreshed();
}

// --- Transfers ---

void TCloudWindow::HandleTransferJobUpdate(TCloudTransferJob& job) {
  // On the job's thread: only the host's delayed refresh is touched. A
  // failed job changed nothing to show again, and its starter has told the user.
  if (job.JobStatus() != tjsFINISHED || !job.Succeeded()) return;
  FHost.ArmDelayedRefresh(tjsFINISHED);
}

bool TCloudWindow::WaitForTransfer(const TTransferOutcomePtr& outcome, const TTransferWait& w) {
  if (!outcome) return false;
  outcome->OnFinished([] { WakeBusyWaits(); });
  TBusyWait wait;
  wait.Text = QString::fromUtf8(w.Text);
  wait.LimitMs = w.LimitMs;
  wait.Done = [outcome] { return outcome->Finished(); };
  wait.Stop = [this] { return FHost.Closing(); };
  wait.Bytes = [outcome] { return std::pair{outcome->BytesDone(), outcome->BytesTotal()}; };
  return BusyWait(wait) == bweDone;
}

bool TCloudWindow::TransferSucceeded(const TTransferOutcomePtr& outcome) {
  if (outcome && outcome->Succeeded()) return true;
  const std::string message = outcome ? outcome->Message() : std::string();
  ShowMessage(message.empty() ? "실패, 다시 시도하세요" : message);
  return false;
}

bool TCloudWindow::WaitForLocalFile(const std::string& path) {
  static const char* const spinner[4] = {" Download... \\", " Download... |", " Download... /",
                                         " Download... -"};
  // The job renamed the file into place before it reported: normally it is
  // free at once, and the spinner shows just once.
  SetStatus(spinner[0]);
  if (isReadAccessFile(path)) return true;
  int k = 1;
  for (int pass = 1; pass < 600; ++pass) {
    Delay(500);
    if (FHost.Closing()) return false;
    SetStatus(spinner[k]);
    k = (k + 1) % 4;
    if (isReadAccessFile(path)) return true;
  }
  ShowMessage("실패, 다시 시도하세요");
  return false;
}

void TCloudWindow::DeleteSelectedCloudFile() {
  if (isLoading()) return;
  const TStrs* item = SelectedCloudItem();
  if (!item) return;
  const std::string name = item->s;
  if (!Confirm(name + " 삭제 하겠습니까?")) return;
  const auto done = qScopeGuard([this] { FHost.SetMainButtonsEnabled(true); });
  FHost.SetMainButtonsEnabled(false);
  EnabledButton();
  const TCloudFileRef entry = FCloudFiles->Find(name);
  if (!entry || !FPopulator) {
    ShowMessage("삭제 실패함, 다시 시도하세요");
    return;
  }
  // A refused delete has been shown by the populator: no "삭제됨" for it, and
  // no listing that would report the same trouble a second time.
  if (!FPopulator->DeleteFile(*entry)) {
    // The status line names the failure, not a delete still under way.
    if (!FPopulator->LastError().empty()) SetStatus(FPopulator->LastError());
    return;
  }
  Toast(true, parentWidget(), Q(name + " 삭제됨"));
  Delay(1000);
  RefreshCloud();
}

// --- Sign-in ---

void TCloudWindow::ReportSignIn(TSignInOutcome outcome) {
  for (const TSignInReport& r : SignInReports(FKind, outcome)) {
    switch (r.Target) {
      case sitMessage:
        ShowMessage(r.Text);
        break;
      case sitLabel:
        ShowOwnText(Q(r.Text));
        break;
      case sitPanel:
        SetStatus(r.Text);
        break;
    }
  }
}

void TCloudWindow::SaveSignInDetails() {
  const std::string id = eWebserverUserID->text().toStdString();
  const std::string pw = eWebserverUserPW->text().toStdString();
  std::string why;
  if (!StoreSignInDetails(id, pw, &why)) ShowMessage(why);
}

void TCloudWindow::SignInFinish() {
  StringGridCloud->setEnabled(true);
  SetStatus(SignInTable(FKind).FinishText);
  SaveSignInDetails();
}

void TCloudWindow::btnWebserverLoginClick() {
  const auto done = qScopeGuard([this] { btnWebserverLogin->setEnabled(true); });
  if (isLoading()) return;
  btnWebserverLogin->setEnabled(false);
  SignInStarted();

  const std::string id = TrimBlanks(eWebserverUserID->text().toStdString());
  const std::string pw = TrimBlanks(eWebserverUserPW->text().toStdString());
  eWebserverUserID->setText(Q(id));
  eWebserverUserPW->setText(Q(pw));
  if (id.empty() || pw.empty()) {
    ReportSignIn(sioEmpty);
    return;
  }
  const std::string idpw = LoginKey(id, pw);
  // Whatever the outcome, nothing of an earlier sign-in stays usable here.
  auto signedOut = qScopeGuard([this] { LeaveSignedOut(); });

  FPopulator.reset();
  TCloudConnection ConnectCloud(LName, LKey, LType, &FHost.ConnectionInfo());
  FPopulator = GetPopulator(&ConnectCloud, LBucket);
  const TSignInTable& table = SignInTable(FKind);
  if (table.LookingUpTarget == sitLabel)
    ShowOwnText(Q(table.LookingUpText));
  else
    SetStatus(table.LookingUpText);

  TSignInOutcome outcome = sioNoPopulator;
  if (FPopulator) {
    const bool listed = FPopulator->LoadRootFiles(FCloudFiles);
    // A listing that failed with a reason has told the user already: it ends
    // the sign-in like an error, with nothing saved.
    const bool told = !listed && !FPopulator->LastError().empty();
    const TCloudFileRef entry = told ? nullptr : FCloudFiles->Find(idpw);
    outcome =
        SignInOutcome(true, true, told, entry != nullptr, entry && IsSuspendedFolder(entry->Name));
    if (entry) idpwCloudFile = entry;
  }
  ReportSignIn(outcome);

  if (!SignInFinishes(outcome)) return;
  // No pause before the folder is listed: the looking-up text has been drawn
  // already, and a big folder's listing takes long enough.
  const TCloudFileRef folder = idpwCloudFile;
  SetCurrentCloudPath(true, folder->Container, folder->Name);
  // The folder could not be listed: told already, and nothing to act on.
  if (!FPopulator || !FPopulator->LastError().empty()) return;
  signedOut.dismiss();
  if (table.CaptionOkOnSuccess) btnWebserverLogin->setText(QStringLiteral("OK"));
  SignInFinish();
}

void TCloudWindow::LeaveSignedOut() {
  // The populator would stand at the bucket's top level, where other users'
  // folders and files are: it goes, and the window lists and offers nothing.
  FPopulator.reset();
  if (FCloudFiles) FCloudFiles->Clear();
  idpwCloudFile.reset();
  FCloudList.clear();
  DispGridCloud();
  StringGridCloud->setEnabled(false);
  EnabledButton();
  SignedOut();
}
