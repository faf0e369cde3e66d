#pragma once
// Window-bound shared helpers: the wait that keeps processing window events,
// the busy wait behind the busy popup, and the toast notice.

#include <QFrame>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

class QTimer;
class QWidget;

// Processes window events until `nTime` milliseconds have passed (at least one
// pass); sleeps while no event is pending.
void Delay(int nTime);

// What a busy wait shows and waits for.
struct TBusyWait {
  QString Text;     // the busy popup's message
  int LimitMs = 0;  // the longest wait
  // The awaited outcome has arrived (success or failure).
  std::function<bool()> Done;
  // Give up at once: the program is closing. May be empty.
  std::function<bool()> Stop;
  // A transfer's bytes done and total (total < 0 while unknown): the bar shows
  // the real fraction, the figures and the rate. Empty: a moving busy bar.
  std::function<std::pair<int64_t, int64_t>()> Bytes;
};
enum TBusyWaitEnd { bweDone, bweTimedOut, bweStopped };

// Shows the busy popup with `w.Text` and processes window events until `w.Done`
// or `w.Stop` holds or `w.LimitMs` has passed; the popup is hidden on every way
// out. The conditions are looked at whenever WakeBusyWaits is called (and a few
// times a second in any case), so whoever makes one come true calls it.
TBusyWaitEnd BusyWait(const TBusyWait& w);
// Any thread: the running busy waits look at their conditions now.
void WakeBusyWaits();
// The bar's figures for a transfer: "12.4 / 50.0 MB, 8.1 MB/s" (decimal
// megabytes; the rate left out while unknown, below 0).
QString TransferFigures(int64_t done, int64_t total, double bytesPerSecond);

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
