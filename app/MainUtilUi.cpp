#include "app/MainUtilUi.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "app/MainUtil.h"
#include "platform/TickCount.h"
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
