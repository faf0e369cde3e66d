#pragma once
// The find bar: a small tool window beside the browser that searches the main
// browser's page. Each showing starts a new search with a new identifier; its
// first arrow click is a fresh search, the later ones continue it. Closing the
// bar ends the highlight of the matches.

#include <QPointer>
#include <QWidget>
#include <cstdint>

class QLineEdit;
class QToolButton;
class TChromium;

class TFindFrm : public QWidget {
  Q_OBJECT
 public:
  // A tool window of `owner` (kept above it, destroyed with it) that searches
  // the page of `browser`.
  TFindFrm(QWidget* owner, TChromium* browser);
  ~TFindFrm() override;

  // Shows the bar (not modal) with the keyboard in its text box. Showing a
  // hidden bar starts a new search (FormShow); a bar already shown is only
  // brought to the front.
  void ShowFindBar();

  // --- Controls ---
  QLineEdit* FindTextEdt = nullptr;
  QToolButton* FindPrevBtn = nullptr;
  QToolButton* FindNextBtn = nullptr;

  // --- State ---
  int32_t FSearchID = 0;    // the current search; 0 until the first showing
  bool FFirstNext = false;  // the first step of the current search has been sent

  // --- Handlers ---
  void FindTextEdtChange();
  void FindNextBtnClick();
  void FindPrevBtnClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void BuildControls();
  void FormShow();
  void FormClose();
  void SearchStep(bool forward);

  QPointer<TChromium> FBrowser;
  bool FPlaced = false;
};

// The program's find bar; nullptr until CreateFindFrm has run and after it is gone.
extern TFindFrm* FindFrm;

// Makes the find bar of `owner` for the main browser of `browser` (once; later
// calls return the same bar).
TFindFrm* CreateFindFrm(QWidget* owner, TChromium* browser);
