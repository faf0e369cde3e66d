#pragma once
// A two-state switch: a small track with a thumb, followed by the caption of the
// current state.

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

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};
