#pragma once
// The frame the three cloud windows share: a window of its own, created hidden
// and owned by the main window, with the two refreshes the delayed refresh
// calls. Each window's lists and actions are built on top of it.

#include <QWidget>

class TCloudWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TCloudWindow(QWidget* owner);

  // List the cloud folder again / the local folder again. Listeners learn of
  // each refresh through the signals below.
  void RefreshCloud();
  void RefreshLocal();

 signals:
  void CloudRefreshed();
  void LocalRefreshed();
};
