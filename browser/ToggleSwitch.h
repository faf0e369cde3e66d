#pragma once
// A two-state switch: a small track with a thumb, followed by the caption of the
// current state. Assistive tools see a check box named by that caption, with a
// toggle action; the keyboard flips it with Space once it has the focus.

#include <QAbstractButton>
#include <QColor>

class TToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TToggleSwitch(QWidget* parent = nullptr);

  QString StateCaptionOff;
  QString StateCaptionOn;
  int SwitchWidth = 35;
  QColor ThumbColor;

  // The caption of the current state, as shown.
  QString StateCaption() const { return isChecked() ? StateCaptionOn : StateCaptionOff; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};
