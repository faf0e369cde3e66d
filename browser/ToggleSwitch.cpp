#include "browser/ToggleSwitch.h"

#include <QPainter>

TToggleSwitch::TToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
}

QSize TToggleSwitch::sizeHint() const {
  return {97, 22};
}

void TToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool on = isChecked();
  const QRectF track(1, (height() - 16) / 2.0, SwitchWidth - 2, 16);
  const QColor accent = isEnabled() ? QColor("#3d7bd6") : QColor("#b8c4d6");
  p.setPen(QPen(on ? accent : QColor("#a9b0ba"), 1));
  p.setBrush(on ? accent : QColor("#ffffff"));
  p.drawRoundedRect(track, 8, 8);
  const double d = track.height() - 4;
  const double x = on ? track.right() - 2 - d : track.left() + 2;
  p.setPen(Qt::NoPen);
  p.setBrush(on ? QColor(Qt::white) : (ThumbColor.isValid() ? ThumbColor : QColor("#6b7380")));
  p.drawEllipse(QRectF(x, track.top() + 2, d, d));
  p.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.setFont(font());
  p.drawText(QRectF(SwitchWidth + 4, 0, width() - SwitchWidth - 4, height()),
             Qt::AlignVCenter | Qt::AlignLeft, on ? StateCaptionOn : StateCaptionOff);
}
