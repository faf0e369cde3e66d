// The main window's side of the cloud windows: the scan tool bar's three cloud
// buttons, anchored to the bar's right edge, each showing its window.
#include <QEvent>
#include <QToolButton>

#include "browser/MainFormMC.h"
#include "cloudwin/CloudLogic.h"
#include "cloudwin/DataOpenKX5.h"
#include "cloudwin/DataOpenMemo.h"
#include "cloudwin/DataOpenPDF.h"

namespace {

// The scan tool bar as designed (the restored window's width): the buttons keep
// the distance they have there to its right edge.
constexpr int kDesignedBarWidth = 960;

// Re-places the cloud buttons whenever the bar changes its size.
class TBarResizeWatch : public QObject {
 public:
  TBarResizeWatch(QWidget* bar, TMainForm* form) : QObject(bar), FForm(form) {
    bar->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) FForm->AnchorCloudButtons();
    return false;
  }

 private:
  TMainForm* FForm;
};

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
  // The buttons stand where designed until the bar gets its real size.
  new TBarResizeWatch(pnHttp7KX3, this);
}

void TMainForm::AnchorCloudButtons() {
  struct {
    QToolButton* button;
    int designLeft;
  } buttons[] = {{btn7KX3FileKX5, 501}, {btn7KX3FilePDF, 630}, {btn7KX3FileMemo, 759}};
  for (const auto& b : buttons)
    b.button->move(
        AnchoredLeft(b.designLeft, b.button->width(), kDesignedBarWidth, pnHttp7KX3->width()),
        b.button->y());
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
