#pragma once
// The PDF cloud window: the user's PDF files in the cloud (upper list) and in
// the local Download folder (lower list); download, upload, cloud delete,
// opening a local PDF and emptying the Download folder of PDF files.

#include <map>

#include "cloudwin/CloudWindow.h"

class TfrmDataOpenPDF : public TCloudWindow {
  Q_OBJECT
 public:
  TfrmDataOpenPDF(TCloudHost& host, QWidget* parent);

  QToolButton* btnWebExit = nullptr;
  QToolButton* btnDownload = nullptr;
  QToolButton* btnFileDelete = nullptr;  // the window's cancel button (Escape)
  QTableWidget* StringGridLocal = nullptr;
  QToolButton* btnOpenPDF = nullptr;
  QToolButton* btnUpload = nullptr;
  QToolButton* btnRecyclePDF = nullptr;

  std::string FLocalPath;                         // the folder the lower list shows, with "/"
  std::map<std::string, TLocalFile> FLocalFiles;  // its last listing, by name
  TStrsList FLocalList;                           // the list behind StringGridLocal

  void EnabledButton() override;
  void RefreshCloud() override;
  void RefreshLocal() override;
  void SetCurrentLocalDirectory(const std::string& path);
  void UpdateLocalFileList();
  void DispGridLocal();
  void StringGridLocalClick();
  void btnDownloadClick();
  void btnUploadClick();
  void btnFileDeleteClick();
  void btnOpenPDFClick();
  void btnRecyclePDFClick();
  void btnWebExitClick();

  // The item of FLocalList at the lower grid's selected row, or nullptr.
  const TStrs* SelectedLocalItem() const;

  static constexpr TTransferWait DownloadWait = {101 * 1000, "Download..."};
  static constexpr TTransferWait UploadWait = {101 * 1000, "Upload..."};

 protected:
  void EnableSelectionButtons() override;
  bool GridNeedsPopulator() const override { return false; }
  void SignInStarted() override;
  void SignInFinish() override;
  void SignedOut() override;
  void FormShowOwn() override;
  void FormCloseOwn() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void BuildControls();
};
