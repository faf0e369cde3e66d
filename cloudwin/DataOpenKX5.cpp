#include "cloudwin/DataOpenKX5.h"

TfrmDataOpenKX5* frmDataOpenKX5 = nullptr;

TfrmDataOpenKX5::TfrmDataOpenKX5(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(640, 480);
}

void TfrmDataOpenKX5::RefreshCloud() {
  emit CloudRefreshed();
}

void TfrmDataOpenKX5::RefreshLocal() {
  emit LocalRefreshed();
}
