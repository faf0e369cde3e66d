#include "browser/uFindFrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

#include "engine/Chromium.h"

TFindFrm* FindFrm = nullptr;

namespace {

// A flat 23 x 23 arrow button. The arrows are glyphs, so the button is named
// for what it does.
QToolButton* ArrowButton(QWidget* parent, const QString& glyph, const QString& name) {
  auto* b = new QToolButton(parent);
  b->setFixedSize(23, 23);
  b->setAutoRaise(true);
  b->setText(glyph);
  QFont f = b->font();
  f.setPixelSize(18);  // the arrows fill the button
  b->setFont(f);
  b->setAccessibleName(name);
  // Reached with Tab; a click leaves the keyboard in the text box.
  b->setFocusPolicy(Qt::TabFocus);
  b->setEnabled(false);
  return b;
}

void CentreOnScreen(QWidget* w) {
  QScreen* s = w->screen() ? w->screen() : QApplication::primaryScreen();
  if (!s) return;
  QRect r = w->frameGeometry();
  r.moveCenter(s->availableGeometry().center());
  w->move(r.topLeft());
}

}  // namespace

TFindFrm::TFindFrm(QWidget* owner, TChromium* browser)
    : QWidget(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FBrowser(browser) {
  setWindowTitle(QStringLiteral("Find Text"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  BuildControls();
}

TFindFrm::~TFindFrm() {
  if (FindFrm == this) FindFrm = nullptr;
}

void TFindFrm::BuildControls() {
  setFixedSize(554, 33);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(5, 5, 5, 5);
  lay->setSpacing(0);

  FindTextEdt = new QLineEdit(this);
  FindTextEdt->setFixedSize(492, 23);
  FindTextEdt->setAccessibleName(QStringLiteral("Text to find"));
  lay->addWidget(FindTextEdt);
  lay->addStretch(1);
  FindPrevBtn = ArrowButton(this, QStringLiteral("\u21E6"), QStringLiteral("Find previous"));
  lay->addWidget(FindPrevBtn);
  FindNextBtn = ArrowButton(this, QStringLiteral("\u21E8"), QStringLiteral("Find next"));
  lay->addWidget(FindNextBtn);
  setTabOrder(FindTextEdt, FindPrevBtn);
  setTabOrder(FindPrevBtn, FindNextBtn);
  setFocusProxy(FindTextEdt);

  connect(FindTextEdt, &QLineEdit::textChanged, this, [this] { FindTextEdtChange(); });
  connect(FindPrevBtn, &QToolButton::clicked, this, [this] { FindPrevBtnClick(); });
  connect(FindNextBtn, &QToolButton::clicked, this, [this] { FindNextBtnClick(); });
}

void TFindFrm::ShowFindBar() {
  show();
  raise();
  activateWindow();
  FindTextEdt->setFocus(Qt::OtherFocusReason);
}

void TFindFrm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The window system showing it again (after a minimised owner) is no new search.
  if (e->spontaneous()) return;
  if (!FPlaced) {
    FPlaced = true;
    CentreOnScreen(this);
  }
  FormShow();
}

void TFindFrm::FormShow() {
  FindTextEdt->clear();
  FFirstNext = false;
  // Wraps around instead of overflowing after 2^31 showings.
  FSearchID = int32_t(uint32_t(FSearchID) + 1u);
}

void TFindFrm::FindTextEdtChange() {
  const bool any = !FindTextEdt->text().isEmpty();
  FindPrevBtn->setEnabled(any);
  FindNextBtn->setEnabled(any);
}

void TFindFrm::FindNextBtnClick() {
  SearchStep(true);
}

void TFindFrm::FindPrevBtnClick() {
  SearchStep(false);
}

void TFindFrm::SearchStep(bool forward) {
  const QString text = FindTextEdt->text();
  if (text.isEmpty()) return;  // the arrows are disabled then; Enter is not
  if (FBrowser) FBrowser->Find(FSearchID, text, forward, false, FFirstNext);
  FFirstNext = true;
}

void TFindFrm::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  if (e->isAccepted()) FormClose();
}

void TFindFrm::FormClose() {
  if (FBrowser) FBrowser->StopFinding(true);
}

void TFindFrm::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Enter starts the focused arrow; in the text box it steps forwards, with
      // Shift backwards.
      auto* button = qobject_cast<QAbstractButton*>(focusWidget());
      if (button && button->isEnabled())
        button->click();
      else if (e->modifiers() & Qt::ShiftModifier)
        SearchStep(false);
      else
        SearchStep(true);
      return;
    }
    default:
      QWidget::keyPressEvent(e);
  }
}

TFindFrm* CreateFindFrm(QWidget* owner, TChromium* browser) {
  if (!FindFrm) FindFrm = new TFindFrm(owner, browser);
  return FindFrm;
}
