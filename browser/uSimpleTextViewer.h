#pragma once
// The text viewer: a read-only text shown modally, for the request and response
// headers and the history list. Callers replace its lines before each showing.

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

class TSimpleTextViewerFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TSimpleTextViewerFrm(QWidget* owner);
  ~TSimpleTextViewerFrm() override;

  // Replaces the viewer's lines with `lines` and shows it modally; returns when
  // the user has closed it.
  void ShowText(const QStringList& lines);
  // The same for a text whose lines are already joined (line feeds, or carriage
  // return and line feed).
  void ShowText(const QString& text);

  // Replaces the lines without showing the viewer.
  void SetLines(const QStringList& lines);
  QStringList Lines() const;
  // Shows the viewer modally with the lines it holds.
  int ShowModal();

  QPlainTextEdit* Memo1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool FPlaced = false;
};

// The program's text viewer; nullptr until CreateSimpleTextViewerFrm has run
// and after it is gone.
extern TSimpleTextViewerFrm* SimpleTextViewerFrm;

// Makes the text viewer, owned by `owner` (once; later calls return the same one).
TSimpleTextViewerFrm* CreateSimpleTextViewerFrm(QWidget* owner);
