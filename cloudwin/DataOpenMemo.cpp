#include "cloudwin/DataOpenMemo.h"

TfrmDataOpenMemo* frmDataOpenMemo = nullptr;

TfrmDataOpenMemo::TfrmDataOpenMemo(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(640, 480);
}

void TfrmDataOpenMemo::RefreshCloud() {
  emit CloudRefreshed();
}

void TfrmDataOpenMemo::RefreshLocal() {
  emit LocalRefreshed();
}
