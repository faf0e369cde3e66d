#pragma once
// Window-bound shared helpers: the wait that keeps processing window events,
// and the toast notice.

#include <QFrame>
#include <QString>

class QTimer;
class QWidget;

// Processes window events until `nTime` milliseconds have passed (at least one
// pass); sleeps while no event is pending.
void Delay(int nTime);

// Sets the status line (UserNotice().SetStatus) to `msg`, paints it at once and, if `b`,
// flashes a toast box over `AOwner` for 1.5 s (no box without an owner).
void Toast(bool b, QWidget* AOwner, const QString& msg);

// The toast box: a coloured panel centred in its owner, gone after 1.5 s.
class TToast : public QFrame {
  Q_OBJECT
 public:
  TToast(QWidget* AOwner, const QString& msg);

  // The text drawn in the box: the message with two spaces on each side.
  const QString& Caption() const { return FCaption; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Keeps the box centred when the owner is resized during the box's life (the
  // window manager maximises the main window only after it is shown).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void OnToastTimer();

 private:
  void PlaceInOwner();

  QTimer* FTimer = nullptr;
  QString FCaption;
};
