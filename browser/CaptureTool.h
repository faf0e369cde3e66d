#pragma once
// The main window's page capture, printing and comments: the scan tool bar's
// capture button writes the page on show as a landscape PDF into the Download
// folder and offers to open it; its comment button writes a remark into the
// drawing; the settings menu's print entry opens the print dialog.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;
class TChromium;
class TToolHost;

// The main window's widgets the capture works on (all the window's own).
struct TCaptureWidgets {
  QWidget* window = nullptr;  // the owner of its boxes; the engine's print report is posted to it
  QToolButton* btn7KX3Comment = nullptr;
  QToolButton* btn7KX3CapturePDF = nullptr;
  QLabel* PanelStatusM = nullptr;  // the status line, painted at once while a capture waits
  QMenu* settingsMenu = nullptr;   // gets the print entry
};

class TCaptureTool : public QObject {
  Q_OBJECT
 public:
  // Adds the print entry to the settings menu, connects the buttons and the
  // browser's print report, and registers the report's window message.
  TCaptureTool(TChromium& chromium, TToolHost& host, const TCaptureWidgets& widgets);

  void btn7KX3CapturePDFClick();
  void btn7KX3CommentClick();
  void mmPrintClick();
  void Chromium1PdfPrintFinished(int browser, bool aResultOK, const QString& file);
  void PrintPDFEndMsg(qintptr lParam);

  // The settings menu's print entry: offered in ordinary mode only.
  QAction* mmPrint = nullptr;
  void SetPrintAllowed(bool allowed);

  // The local time that names a capture's file (the system clock unless set).
  std::function<QDateTime()> CaptureClock;
  // How long a capture waits: CaptureReportSweeps seconds for the engine's
  // report, then CaptureFilePasses looks at the file, 500 ms apart.
  int CaptureReportSweeps = 101;
  int CaptureFilePasses = 51;
  bool CaptureRunning() const { return FCapturing; }

 private:
  TChromium& FChromium;
  TToolHost& FHost;
  const TCaptureWidgets FUi;
  bool FCapturing = false;
  int FCaptureSeq = 0;
  QString FCaptureFile;         // what the engine writes for the running capture
  QStringList FAbandonedFiles;  // asked of the engine by captures that stopped waiting
  bool FPdfResultOK = false;
};
