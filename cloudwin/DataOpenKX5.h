#pragma once
// The drawing-file (KX5) cloud window: created hidden and owned by the main window. Its
// lists and actions are built on top of this frame.

#include <QWidget>

class TfrmDataOpenKX5 : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmDataOpenKX5(QWidget* owner);

  // List the cloud folder again / the local folder again. Listeners learn of
  // each refresh through the signals below.
  void RefreshCloud();
  void RefreshLocal();

 signals:
  void CloudRefreshed();
  void LocalRefreshed();
};

extern TfrmDataOpenKX5* frmDataOpenKX5;
