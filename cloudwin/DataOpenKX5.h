#pragma once
// The drawing-file (KX5) cloud window: lists the user's drawings with their
// sizes and the space they take, opens one in the scan viewer, and downloads
// one into the Download folder.

#include "cloudwin/CloudWindow.h"

class QLabel;

class TfrmDataOpenKX5 : public TCloudWindow {
  Q_OBJECT
 public:
  TfrmDataOpenKX5(TCloudHost& host, QWidget* parent);

  QLabel* lbWebOpenFile = nullptr;  // the information line
  QToolButton* btnExit = nullptr;
  QToolButton* btnWebOpen = nullptr;
  QToolButton* btnWebDownload = nullptr;

  void EnabledButton() override;
  void btnWebOpenClick();
  void btnWebDownloadClick();
  void btnExitClick();

  static constexpr TTransferWait DownloadWait = {101 * 60 * 500, "Download..."};

 protected:
  void EnableSelectionButtons() override;
  void AfterCloudListRebuilt() override;
  void ShowOwnText(const QString& text) override;
  void FormShowOwn() override;

 private:
  void BuildControls();
};
