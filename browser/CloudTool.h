#pragma once
// The scan tool bar's cloud buttons and their three windows (drawing files, PDF
// files, memos): one window shown at a time, beside its button, below the top
// bar. Each window is built the first time it is wanted. The tool hosts the
// windows (TCloudHost): it opens drawings and memos in the browser, holds the
// main window's buttons during a transfer through the window's callback, keeps
// the connection settings and refreshes the visible window a while after a
// burst of finished transfers.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "browser/ToolHost.h"
#include "cloudwin/CloudHost.h"

class QToolButton;
class QWidget;
class TChromium;
class TCloudWindow;
class TDelayedRefreshControl;
class TfrmDataOpenKX5;
class TfrmDataOpenMemo;
class TfrmDataOpenPDF;

// The frame's widgets the cloud tool works on; all of them outlive the tool.
struct TCloudWidgets {
  QWidget* window = nullptr;  // owns the cloud windows; their notices show over it
  QWidget* pnNavControl = nullptr;  // the top bar the windows open below
  QToolButton* btn7KX3FileKX5 = nullptr;
  QToolButton* btn7KX3FilePDF = nullptr;
  QToolButton* btn7KX3FileMemo = nullptr;
};

class TCloudTool : public QObject, public TCloudHost {
 public:
  // Connects the three buttons; builds no window yet.
  TCloudTool(TChromium& chromium, TToolHost& host, const TCloudWidgets& widgets);
  // The windows first (each unregisters its transfer listener, the first one
  // releases the shared populator), then a waiting refresh is stopped.
  ~TCloudTool() override;

  // The windows, built hidden on first use.
  TfrmDataOpenKX5* KX5Window();
  TfrmDataOpenPDF* PDFWindow();
  TfrmDataOpenMemo* MemoWindow();

  // Each shows its window and closes the other two (one visible at a time).
  void btn7KX3FileKX5Click();
  void btn7KX3FilePDFClick();
  void btn7KX3FileMemoClick();
  // Closes the window of `kind` when it is shown.
  void CloseWindow(TCloudWindowKind kind);
  // Closes every shown window.
  void DialogAllClose();
  // A refresh is on its way: a refresh thread waits, or its refresh has yet to
  // run on the UI thread.
  bool DelayedRefreshPending() const;

  // --- TCloudHost ---
  TCloudAnchor Anchor(TCloudWindowKind kind) const override;
  void OpenDrawing(const std::string& key, const std::string& name) override;
  bool ShowMemo(const std::string& key, const std::string& name) override;
  void SetMainButtonsEnabled(bool enabled) override;
  void ArmDelayedRefresh(int jobStatus) override;
  bool Closing() const override;
  TAmazonConnectionInfo& ConnectionInfo() override;

 private:
  // The window of `kind` if it has been built, else nullptr.
  TCloudWindow* Built(TCloudWindowKind kind) const;
  // `window`, made hidden the first time it is wanted.
  template <class TWindow>
  TWindow* BuildOnce(QPointer<TWindow>& window);
  QToolButton* Button(TCloudWindowKind kind) const;
  // Closes the other windows, then shows `shown`.
  void ShowOnly(TCloudWindow* shown);
  // On the UI thread, after a quiet period: refreshes the visible window.
  void DelayedRefreshStep();

  TChromium& FChromium;
  TToolHost& FHost;
  TCloudWidgets FWidgets;
  TAmazonConnectionInfo FConnection;
  QPointer<TfrmDataOpenKX5> FKX5;
  QPointer<TfrmDataOpenPDF> FPDF;
  QPointer<TfrmDataOpenMemo> FMemo;
  std::atomic<int> FRefreshesQueued{0};
  std::unique_ptr<TDelayedRefreshControl> FDelayRefresh;
};
