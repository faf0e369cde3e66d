// The main window's side of the cloud windows: the scan tool bar's three cloud
// buttons, each showing its window.
#include <QToolButton>

#include "browser/MainFormMC.h"
#include "cloudwin/DataOpenKX5.h"
#include "cloudwin/DataOpenMemo.h"
#include "cloudwin/DataOpenPDF.h"

namespace {

void CloseIfVisible(QWidget* w) {
  if (w && w->isVisible()) w->close();
}

void ShowIfHidden(QWidget* w) {
  if (w && !w->isVisible()) w->show();
}

}  // namespace

void TMainForm::WireCloudWindows() {
  connect(btn7KX3FileKX5, &QToolButton::clicked, this, &TMainForm::btn7KX3FileKX5Click);
  connect(btn7KX3FilePDF, &QToolButton::clicked, this, &TMainForm::btn7KX3FilePDFClick);
  connect(btn7KX3FileMemo, &QToolButton::clicked, this, &TMainForm::btn7KX3FileMemoClick);
  // The memo button has no hint of its own: its caption names it.
  btn7KX3FileMemo->setAccessibleName(btn7KX3FileMemo->text().trimmed());
}

void TMainForm::btn7KX3FileKX5Click() {
  CloseIfVisible(frmDataOpenPDF);
  CloseIfVisible(frmDataOpenMemo);
  ShowIfHidden(frmDataOpenKX5);
}

void TMainForm::btn7KX3FilePDFClick() {
  CloseIfVisible(frmDataOpenKX5);
  CloseIfVisible(frmDataOpenMemo);
  ShowIfHidden(frmDataOpenPDF);
}

void TMainForm::btn7KX3FileMemoClick() {
  CloseIfVisible(frmDataOpenKX5);
  CloseIfVisible(frmDataOpenPDF);
  ShowIfHidden(frmDataOpenMemo);
}
