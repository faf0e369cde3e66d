/*
 * Builds and drives the single busy popup held in frmSubReadBox. thinking_bar makes it on first
 * use, centres it on the primary screen, shows its panel with the message and paints it at once.
 * stopped_thinking hides it again but keeps it for the next use. The whole window is disabled so
 * that it takes no input, and its palette makes it look enabled.
 */
#include "platform/SubReadbox.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

// Null until CreateSubReadBox; DestroySubReadBox sets it back to null.
TfrmSubReadBox* frmSubReadBox = nullptr;

namespace {

// A disabled widget is drawn greyed; the popup takes no input but must stay
// readable, so its disabled look is its normal look.
void KeepEnabledLook(QWidget* w) {
  QPalette pal = w->palette();
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    auto r = static_cast<QPalette::ColorRole>(role);
    // Each role's disabled colour becomes its active colour.
    pal.setColor(QPalette::Disabled, r, pal.color(QPalette::Active, r));
  }
  w->setPalette(pal);
}

}  // namespace

TfrmSubReadBox::TfrmSubReadBox()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("frmSubReadBox"));
  setWindowTitle(QStringLiteral("Reading..."));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(288, 46);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  setFont(f);
  KeepEnabledLook(this);

  barpanel = new QFrame(this);
  barpanel->setObjectName(QStringLiteral("barpanel"));
  barpanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  barpanel->setLineWidth(1);
  barpanel->setGeometry(0, 0, 288, 46);
  // Stays hidden until thinking_bar shows it.
  barpanel->setEnabled(false);
  barpanel->hide();

  bar = new QProgressBar(barpanel);
  bar->setObjectName(QStringLiteral("bar"));
  bar->setGeometry(6, 6, 275, 16);
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  bar->setValue(0);

  think_msg = new QLabel(barpanel);
  think_msg->setObjectName(QStringLiteral("think_msg"));
  think_msg->setGeometry(3, 25, 282, 18);
  think_msg->setAlignment(Qt::AlignCenter);
  think_msg->setTextFormat(Qt::PlainText);

  // Takes no mouse or keyboard input.
  setEnabled(false);
}

void CreateSubReadBox() {
  if (!frmSubReadBox) frmSubReadBox = new TfrmSubReadBox();
}

void DestroySubReadBox() {
  // Deleting null does nothing; resetting the pointer lets CreateSubReadBox make a new popup.
  delete frmSubReadBox;
  frmSubReadBox = nullptr;
}

void CenterWindow(QWidget* Wnd) {
  if (!Wnd) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  // For a 1920x1080 screen at 0,0 and the 288x46 popup, it moves to 816,517.
  const QSize w = Wnd->frameGeometry().size();
  Wnd->move(s.x() + (s.width() - w.width()) / 2, s.y() + (s.height() - w.height()) / 2);
}

// The parent is ignored: the popup is always centred on the primary screen.
void thinking_bar(QWidget* /*parent*/, const QString& mssage) {
  CreateSubReadBox();
  CenterWindow(frmSubReadBox);
  frmSubReadBox->barpanel->show();
  frmSubReadBox->think_msg->setText(mssage);
  frmSubReadBox->show();
  frmSubReadBox->raise();
  // Paints at once, so the message appears even when the caller keeps the event loop busy straight
  // afterwards.
  frmSubReadBox->repaint();
}

void stopped_thinking() {
  if (!frmSubReadBox) return;
  frmSubReadBox->hide();
  frmSubReadBox->barpanel->hide();
}
