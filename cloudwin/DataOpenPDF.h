#pragma once
// The PDF cloud window.

#include "cloudwin/CloudWindow.h"

class TfrmDataOpenPDF : public TCloudWindow {
  Q_OBJECT
 public:
  explicit TfrmDataOpenPDF(QWidget* owner) : TCloudWindow(owner) {}
};

extern TfrmDataOpenPDF* frmDataOpenPDF;
