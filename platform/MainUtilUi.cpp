#include "platform/MainUtilUi.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPainter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <vector>

#include "platform/MainUtil.h"
#include "platform/SubReadbox.h"
#include "platform/TickCount.h"
#include "platform/UiThread.h"
#include "platform/UserNotice.h"

void Delay(int nTime) {
  const std::uint32_t deadline = GetTickCount() + static_cast<std::uint32_t>(nTime < 0 ? 0 : nTime);
  // Done once the tick count has gone past the deadline (wrap-around safe).
  auto msLeft = [deadline] { return static_cast<std::int32_t>(deadline - GetTickCount()) + 1; };

  if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance()) {
    while (msLeft() > 0) QThread::msleep(static_cast<unsigned long>(msLeft()));
    return;
  }
  // A local event loop sleeps until an event or the timer arrives, and (unlike a
  // bare processEvents loop) also carries out deleteLater() calls made meanwhile.
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  do {
    timer.start(std::max<std::int32_t>(msLeft(), 0));
    loop.exec();
    // While the application is quitting, event loops refuse to start and
    // return at once: wait in the dispatcher instead, which the timer wakes.
    while (timer.isActive())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  } while (msLeft() > 0);
}

namespace {

// The loops of the busy waits under way, innermost last (UI thread only).
std::vector<QEventLoop*> gBusyLoops;

// How often a busy wait redraws its bar and looks at its conditions unasked.
constexpr int kBusyTickMs = 200;
// The span the rate is measured over.
constexpr int kRateSpanMs = 2000;

}  // namespace

void WakeBusyWaits() {
  QCoreApplication* app = QCoreApplication::instance();
  PostToUiThread(app, [] {
    for (QEventLoop* loop : gBusyLoops) loop->quit();
  });
}

QString TransferFigures(int64_t done, int64_t total, double bytesPerSecond) {
  auto mb = [](double bytes) { return QString::number(bytes / 1e6, 'f', 1); };
  QString s = mb(double(done)) + QStringLiteral(" / ") + mb(double(total)) + QStringLiteral(" MB");
  if (bytesPerSecond >= 0) s += QStringLiteral(", ") + mb(bytesPerSecond) + QStringLiteral(" MB/s");
  return s;
}

TBusyWaitEnd BusyWait(const TBusyWait& w) {
  auto stopped = [&w] { return w.Stop && w.Stop(); };
  if (stopped()) return bweStopped;
  if (w.Done()) return bweDone;

  CreateSubReadBox();
  QProgressBar* bar = frmSubReadBox->bar;
  if (w.Bytes) {
    bar->setRange(0, 1000);
    bar->setValue(0);
  } else {
    bar->setRange(0, 0);  // a moving busy bar
  }
  thinking_bar(nullptr, w.Text);
  const auto hide = qScopeGuard([bar] {
    stopped_thinking();
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
  });

  QElapsedTimer clock;
  clock.start();
  std::deque<std::pair<qint64, int64_t>> samples;  // (ms, bytes) over the rate span
  auto redraw = [&] {
    // A message box shown meanwhile hid the popup; it comes back once no
    // window waits for an answer.
    if (frmSubReadBox && !frmSubReadBox->isVisible() && !QApplication::activeModalWidget())
      thinking_bar(nullptr, w.Text);
    if (!w.Bytes) return;
    const auto [done, total] = w.Bytes();
    if (total <= 0) {
      if (bar->maximum() != 0) bar->setRange(0, 0);
      return;
    }
    const qint64 now = clock.elapsed();
    samples.emplace_back(now, done);
    while (samples.size() > 1 && now - samples.front().first > kRateSpanMs) samples.pop_front();
    double rate = -1;
    if (samples.size() > 1 && now > samples.front().first)
      rate = double(done - samples.front().second) * 1000.0 / double(now - samples.front().first);
    if (bar->maximum() != 1000) bar->setRange(0, 1000);
    bar->setValue(int(std::clamp<int64_t>(done * 1000 / total, 0, 1000)));
    bar->setFormat(TransferFigures(done, total, rate));
    bar->setTextVisible(true);
  };

  QEventLoop loop;
  gBusyLoops.push_back(&loop);
  const auto unlist = qScopeGuard(
      [&loop] { gBusyLoops.erase(std::find(gBusyLoops.begin(), gBusyLoops.end(), &loop)); });
  QTimer tick;
  tick.setInterval(kBusyTickMs);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    redraw();
    loop.quit();
  });
  tick.start();
  QTimer limit;
  limit.setSingleShot(true);
  limit.setTimerType(Qt::PreciseTimer);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  limit.start(std::max(w.LimitMs, 0));

  for (;;) {
    if (stopped()) return bweStopped;
    if (w.Done()) {
      redraw();  // the bar's last state: the whole transfer
      return bweDone;
    }
    if (clock.elapsed() >= w.LimitMs) return bweTimedOut;
    // While the application is quitting, event loops return at once: wait in
    // the dispatcher instead, which the timers wake.
    if (loop.exec() < 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

void Toast(bool b, QWidget* AOwner, const QString& msg) {
  UserNotice().SetStatus(msg.toStdString());
  QCoreApplication::processEvents();
  if (b && AOwner) new TToast(AOwner, msg);
}

TToast::TToast(QWidget* AOwner, const QString& msg) : QFrame(AOwner) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  // Its own background (the highlight colour), not the owner's.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);

  QFont f = font();
  if (!gZoomFont.empty()) f.setFamily(QString::fromStdString(gZoomFont));
  f.setBold(true);
  f.setPointSize(10);
  setFont(f);

  FCaption = QStringLiteral("  ") + msg + QStringLiteral("  ");
  const QFontMetrics fm(f);
  resize(fm.horizontalAdvance(FCaption) + 80, fm.height() + 20);
  PlaceInOwner();
  if (AOwner) AOwner->installEventFilter(this);

  FTimer = new QTimer(this);
  FTimer->setTimerType(Qt::PreciseTimer);
  FTimer->setInterval(1500);
  connect(FTimer, &QTimer::timeout, this, &TToast::OnToastTimer);
  FTimer->start();

  show();
  raise();
}

void TToast::PlaceInOwner() {
  if (!parentWidget()) return;
  // Halves of the owner's outer size, placed in its client area.
  const QSize outer = parentWidget()->frameGeometry().size();
  move(outer.width() / 2 - width() / 2, outer.height() / 2 - height() / 2);
}

bool TToast::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) PlaceInOwner();
  return QFrame::eventFilter(watched, event);
}

void TToast::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, FCaption);
}

void TToast::OnToastTimer() {
  if (!FTimer) return;
  FTimer->stop();
  QTimer* t = FTimer;
  FTimer = nullptr;
  // Deleting the timer or the panel inside the timer's own event would pull the
  // object out from under Qt: both go when control is back in an event loop.
  // Hidden now, so it disappears on time even if that takes a while.
  t->deleteLater();
  hide();
  deleteLater();
}
