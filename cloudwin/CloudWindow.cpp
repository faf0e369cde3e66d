#include "cloudwin/CloudWindow.h"

TCloudWindow::TCloudWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(640, 480);
}

void TCloudWindow::RefreshCloud() {
  emit CloudRefreshed();
}

void TCloudWindow::RefreshLocal() {
  emit LocalRefreshed();
}
