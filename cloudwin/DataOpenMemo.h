#pragma once
// The memo cloud window.

#include "cloudwin/CloudWindow.h"

class TfrmDataOpenMemo : public TCloudWindow {
  Q_OBJECT
 public:
  explicit TfrmDataOpenMemo(QWidget* owner) : TCloudWindow(owner) {}
};

extern TfrmDataOpenMemo* frmDataOpenMemo;
