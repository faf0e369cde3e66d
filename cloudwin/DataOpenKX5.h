#pragma once
// The drawing-file (KX5) cloud window.

#include "cloudwin/CloudWindow.h"

class TfrmDataOpenKX5 : public TCloudWindow {
  Q_OBJECT
 public:
  explicit TfrmDataOpenKX5(QWidget* owner) : TCloudWindow(owner) {}
};

extern TfrmDataOpenKX5* frmDataOpenKX5;
