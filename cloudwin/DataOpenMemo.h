#pragma once
// The memo cloud window: lists the user's memos, hands one to the page shown in
// the main browser, and deletes memos.

#include "cloudwin/CloudWindow.h"

class TfrmDataOpenMemo : public TCloudWindow {
  Q_OBJECT
 public:
  TfrmDataOpenMemo(TCloudHost& host, QWidget* parent);

  QToolButton* btnExit = nullptr;
  QToolButton* btnWebOpen = nullptr;
  QToolButton* btnWebDelete = nullptr;

  void EnabledButton() override;
  void btnWebOpenClick();
  void btnWebDeleteClick();
  void btnExitClick();

 protected:
  void EnableSelectionButtons() override;

 private:
  void BuildControls();
};
