#pragma once
// The frame the three cloud windows share: a top-level window that stays on
// top, owned by its parent window and created hidden; placement beside its
// tool-bar button; the busy guard; the cloud list and its grid; selection;
// refresh; the transfer listener that arms the host's delayed refresh;
// the wait for a transfer's end and its file; the cloud delete; and the sign-in
// with the per-window table. Each window (drawing files, PDF files, memos) has
// its own busy flag, listing and constants, and builds its own controls.

#include <QScopeGuard>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>

#include "platform/MainDefine.h"
#include "cloud/SubCloud.h"
#include "cloud/Transfer.h"
#include "cloudwin/CloudHost.h"
#include "cloudwin/CloudLogic.h"

class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

// How long a window waits for its transfer to end (phase 1 of the wait).
struct TTransferWait {
  int LimitMs;  // the longest wait for the job's end
  const char* Text;
};

class TCloudWindow : public QWidget {
  Q_OBJECT
 public:
  // `parent` owns the window; the window reaches the program through `host`,
  // which outlives it.
  TCloudWindow(TCloudHost& host, QWidget* parent, TCloudWindowKind kind, Qt::WindowFlags flags);
  ~TCloudWindow() override;  // FormDestroy

  // --- Common members (each window its own) ---
  bool bLoading = false;        // a transfer started here is under way
  TCloudFilesPtr FCloudFiles;   // the populator's listing of the current place
  TCloudFileRef idpwCloudFile;  // the user folder found by the last sign-in
  // The list behind StringGridCloud: this window's alone, so a refresh of a
  // hidden window never changes what the shown window's rows name.
  TStrsList FCloudList;
  QLineEdit* eWebserverUserID = nullptr;
  QLineEdit* eWebserverUserPW = nullptr;
  QToolButton* btnWebserverLogin = nullptr;
  QTableWidget* StringGridCloud = nullptr;

  const TCloudWindowSpec& Spec() const { return CloudWindowSpec(FKind); }

  // Showing places the window just below the host's tool bar, its left
  // edge at its button's right edge, first, before the window is made and
  // framed: placed later, before the window manager has framed it, its title
  // bar would land above the screen.
  void setVisible(bool visible) override;

  // True, after telling the user, while a transfer is under way.
  bool isLoading();
  // Disables the window's action buttons.
  virtual void EnabledButton() = 0;
  // Moves the populator to `container`/`path`, lists it and, with bUpdate, redraws.
  void SetCurrentCloudPath(bool bUpdate, const std::string& container, const std::string& path);
  // Rebuilds FCloudList from FCloudFiles and redraws.
  void UpdateCloudFileList();
  void DispGridCloud();
  // Lists the populator's current place again and redraws.
  virtual void RefreshCloud();
  virtual void RefreshLocal();
  void StringGridCloudClick();
  // A job was registered or ended (any thread).
  void HandleTransferJobUpdate(TCloudTransferJob& job);
  void btnWebserverLoginClick();

  // The item of FCloudList at the grid's selected row, or nullptr.
  const TStrs* SelectedCloudItem() const;

 signals:
  void CloudRefreshed();
  void LocalRefreshed();

 protected:
  // --- What each window adds ---
  // A click on a non-empty cloud list.
  virtual void EnableSelectionButtons() = 0;
  virtual void AfterCloudListRebuilt() {}
  // Sign-in step 2 after the sign-in button is disabled.
  virtual void SignInStarted() {}
  // The finish of a sign-in: the cloud list usable, the window's finish text on
  // the status line, the sign-in details saved.
  virtual void SignInFinish();
  // After a failed sign-in: the window's own lists and controls that act on
  // them are emptied and disabled.
  virtual void SignedOut() {}
  // A text of the sign-in table for the window's own line.
  virtual void ShowOwnText(const QString&) {}
  virtual void FormShowOwn() {}
  virtual void FormCloseOwn() {}
  // Whether the grid click needs a signed-in populator.
  virtual bool GridNeedsPopulator() const { return true; }

  // --- Helpers for the windows ---
  // The window's fixed client area, filled by one lowered panel; returns the
  // panel's layout, `margin` pixels all round.
  QVBoxLayout* BuildFrame(int width, int height, int margin);
  // The ID and password boxes in `top`, with their labels (returned in that
  // order). The window's sign-in table says whether they show; hidden ones are
  // filled with the saved details and sign in with those.
  std::pair<QLabel*, QLabel*> MakeSignInBoxes(QWidget* top);
  // Wires the sign-in button, Enter in the password box and the cloud list.
  void WireSignInAndCloudList();
  QTableWidget* MakeGrid(QWidget* parent, const QString& accessibleName);
  // Fills `grid` from `list` with the window's columns; no list gives one blank row.
  void FillGrid(QTableWidget* grid, const TStrsList* list);
  // The item of `list` at `grid`'s selected row, or nullptr.
  static const TStrs* SelectedItem(const QTableWidget* grid, const TStrsList* list);
  // The text of the first cell of the first row (empty for a blank list).
  static std::string FirstCell(const QTableWidget* grid);
  // Calls `handler` once (queued) for a click on `grid` or a change of its row.
  void WireGridClick(QTableWidget* grid, std::function<void()> handler);
  // A click on `grid`: tells the user nobody has signed in when the list needs
  // that, ignores a blank list, and otherwise runs `enable`.
  void HandleGridClick(const QTableWidget* grid, bool needsPopulator,
                       const std::function<void()>& enable);

  // Holds the window for a transfer action: its buttons and the host's
  // disabled, the busy flag set. The returned guard clears the flag and enables
  // the host's buttons when the action ends; taken only once the action
  // goes ahead, so a refused click leaves a transfer under way as it was.
  [[nodiscard]] QScopeGuard<std::function<void()>> HoldForTransfer();

  // Phase 1: waits, with the busy popup and the transfer's progress, until the
  // job of `outcome` has ended; true when it did within w.LimitMs. False at once
  // without a job, and as soon as the program closes (the job is left to the
  // close, which cancels it).
  bool WaitForTransfer(const TTransferOutcomePtr& outcome, const TTransferWait& w);
  // Phase 2: waits until the downloaded file can be opened exclusively (at once
  // when it can); false after telling the user when it never could, and
  // without a word when the program closes meanwhile.
  bool WaitForLocalFile(const std::string& path);
  // After phase 1: true when the job succeeded; otherwise tells the user the
  // job's message and returns false.
  bool TransferSucceeded(const TTransferOutcomePtr& outcome);
  // The cloud delete of the PDF and memo windows.
  void DeleteSelectedCloudFile();
  // Saves the box texts as the sign-in details, or tells the user why not.
  void SaveSignInDetails();

  void ShowMessage(const std::string& text);
  bool Confirm(const std::string& text);
  void SetStatus(const std::string& text);

  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

  TCloudHost& FHost;
  TCloudWindowKind FKind;

 private:
  void FormShow();
  void Place();
  // The keyboard in the first empty sign-in box, else on the sign-in button.
  void FocusFirstEmpty();
  void ReportSignIn(TSignInOutcome outcome);
  // After a sign-in that did not reach the user's folder: no populator, no
  // listing, nothing in the window to act on.
  void LeaveSignedOut();

  TTransferJobUpdateListener FListener;
  bool FFillingGrid = false;
};

// A panel: a frame, lowered when `lowered`.
QFrame* CloudPanel(QWidget* parent, bool lowered);
// A column layout of `panel`, `margin` pixels all round, without spacing.
QVBoxLayout* CloudPanelLayout(QWidget* panel, int margin);
// `row` as a row of buttons, 30 pixels high, at the end of `layout`; returns
// the row's own layout.
QHBoxLayout* CloudButtonRow(QVBoxLayout* layout, QWidget* row);
// A button with a 24 x 24 picture and a caption (below the picture when
// `textUnder`); its accessible name is the caption, or the hint without one.
QToolButton* CloudButton(QWidget* parent, int picture, const QString& caption,
                         const QString& hint = QString(), bool textUnder = false);
// A CloudButton 30 pixels high at the end of `row`: `width` wide, or with 0
// taking the width the fixed ones leave.
QToolButton* CloudRowButton(QHBoxLayout* row, int picture, const QString& caption, int width,
                            const QString& hint = QString());
