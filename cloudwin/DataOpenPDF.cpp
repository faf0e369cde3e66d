#include "cloudwin/DataOpenPDF.h"

TfrmDataOpenPDF* frmDataOpenPDF = nullptr;

TfrmDataOpenPDF::TfrmDataOpenPDF(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(640, 480);
}

void TfrmDataOpenPDF::RefreshCloud() {
  emit CloudRefreshed();
}

void TfrmDataOpenPDF::RefreshLocal() {
  emit LocalRefreshed();
}
