#pragma once
// The memo cloud window: created hidden and owned by the main window. Its
// lists and actions are built on top of this frame.

#include <QWidget>

class TfrmDataOpenMemo : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmDataOpenMemo(QWidget* owner);

  // List the cloud folder again / the local folder again. Listeners learn of
  // each refresh through the signals below.
  void RefreshCloud();
  void RefreshLocal();

 signals:
  void CloudRefreshed();
  void LocalRefreshed();
};

extern TfrmDataOpenMemo* frmDataOpenMemo;
