#include "browser/ToggleSwitch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace {

// What assistive tools see: a check box named by the caption it shows, whose
// toggle action flips it as a click does (and only while it is enabled).
class TToggleSwitchAccessible : public QAccessibleWidget {
 public:
  explicit TToggleSwitchAccessible(TToggleSwitch* w)
      : QAccessibleWidget(w, QAccessible::CheckBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      return Switch()->StateCaption();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = Switch()->isChecked();
    return s;
  }
  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) names << toggleAction();
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == toggleAction() || name == pressAction()) {
      if (widget()->isEnabled()) Switch()->toggle();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == toggleAction()) return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  TToggleSwitch* Switch() const { return static_cast<TToggleSwitch*>(widget()); }
};

QAccessibleInterface* SwitchAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("TToggleSwitch") && object && object->isWidgetType())
    return new TToggleSwitchAccessible(static_cast<TToggleSwitch*>(object));
  return nullptr;
}

}  // namespace

TToggleSwitch::TToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(SwitchAccessible);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // The name is the caption shown: it changes with the state.
  connect(this, &QAbstractButton::toggled, this, [this] {
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
  });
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
  const QRect captionRect(SwitchWidth + 4, 0, width() - SwitchWidth - 4, height());
  p.drawText(captionRect, Qt::AlignVCenter | Qt::AlignLeft, StateCaption());
  if (hasFocus()) {
    // The keyboard's place: a frame in the selection colour around the caption,
    // drawn whatever the style (the switch takes the keyboard only from Tab and
    // assistive tools, so it always shows).
    const QRect text =
        p.boundingRect(captionRect, Qt::AlignVCenter | Qt::AlignLeft, StateCaption());
    p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(text.adjusted(-3, 0, 3, 0).intersected(rect())).adjusted(1, 1, -1, -1),
                      3, 3);
  }
}
