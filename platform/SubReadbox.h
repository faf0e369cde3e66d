#pragma once
// The busy popup: one borderless, always-on-top strip with a progress bar and a
// message, shown without taking focus while long operations wait.

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

class TfrmSubReadBox : public QWidget {
  Q_OBJECT
 public:
  TfrmSubReadBox();

  QFrame* barpanel = nullptr;
  QProgressBar* bar = nullptr;
  QLabel* think_msg = nullptr;
};

// Made once when the program loads (before the main window); null before.
extern TfrmSubReadBox* frmSubReadBox;
// Creates frmSubReadBox if it does not exist yet.
void CreateSubReadBox();
// Destroys frmSubReadBox (at program end, before the application object goes).
void DestroySubReadBox();

void thinking_bar(QWidget* parent, const QString& mssage);
void stopped_thinking();
void CenterWindow(QWidget* Wnd);
