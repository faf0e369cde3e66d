#pragma once
// The PDF cloud window: created hidden and owned by the main window. Its
// lists and actions are built on top of this frame.

#include <QWidget>

class TfrmDataOpenPDF : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmDataOpenPDF(QWidget* owner);

  // List the cloud folder again / the local folder again. Listeners learn of
  // each refresh through the signals below.
  void RefreshCloud();
  void RefreshLocal();

 signals:
  void CloudRefreshed();
  void LocalRefreshed();
};

extern TfrmDataOpenPDF* frmDataOpenPDF;
