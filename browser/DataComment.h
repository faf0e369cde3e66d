#pragma once
// The comment dialog of the scan tool bar: a one-line remark written into the
// drawing on show (the viewer page's "msgComment" element). Nothing is stored:
// the remark lives in the page until it is reloaded or left.

#include <QDialog>

class QFrame;
class QLineEdit;
class QPushButton;
class TChromium;

class TfrmDataComment : public QDialog {
  Q_OBJECT
 public:
  // `browser`: whose main frame receives the remark.
  TfrmDataComment(QWidget* owner, TChromium* browser);

  QFrame* Panel1 = nullptr;
  QLineEdit* eComment = nullptr;
  QPushButton* btnAccept = nullptr;
  QPushButton* btnCancel = nullptr;

  // Trims the remark; an empty one is refused with a message and the dialog
  // stays open; otherwise it is written into the page and the dialog closes.
  void btnAcceptClick();
  void btnCancelClick();

 private:
  TChromium* FBrowser;
};

// The dialog while it is open, else null.
extern TfrmDataComment* frmDataComment;

// The dialog's title.
inline const char* const DataCommentCaption = "도면에 코멘트 작성하기 (도면에만 작성 됩니다)";
