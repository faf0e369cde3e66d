// The main window's page capture and printing: the scan tool bar's capture
// button writes the page on show as a landscape PDF into the Download folder,
// waits for the engine and for the file, tells where it went and offers to open
// it; the settings menu's print entry opens the print dialog.
//
// The engine writes the capture under a name of its own (CapturePartPath) and
// the file is put under its real name only once it is complete, so an earlier
// capture of the same minute is replaced only by a finished one and is never
// taken for this capture's file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QScopeGuard>
#include <cstdio>

#include "app/MainUtil.h"
#include "app/MainUtilUi.h"
#include "app/SubReadbox.h"
#include "browser/MainFormMC.h"
#include "browser/MainMessages.h"
#include "browser/ScanTools.h"
#include "cloudwin/DataOpenPDF.h"
#include "platform/Dialogs.h"

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Hands the window's PDF message to its handler.
class TCaptureMessages : public QObject {
 public:
  explicit TCaptureMessages(TMainForm* form) : QObject(form), FForm(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == FForm && int(e->type()) == MAINFORM_PDFPRINT_END) {
      FForm->PrintPDFEndMsg(static_cast<TWindowMessage*>(e)->LParam);
      return true;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  TMainForm* FForm;
};

// Puts the finished file under its name, replacing an earlier one in one step.
bool PutInPlace(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace

void TMainForm::WireCapture() {
  installEventFilter(new TCaptureMessages(this));
  connect(btn7KX3CapturePDF, &QToolButton::clicked, this, [this] { btn7KX3CapturePDFClick(); });
  connect(btn7KX3Comment, &QToolButton::clicked, this, [this] { btn7KX3CommentClick(); });
  connect(mmPrint, &QAction::triggered, this, [this] { mmPrintClick(); });
  connect(Chromium1, &TChromium::OnPdfPrintFinished, this, &TMainForm::Chromium1PdfPrintFinished);
}

void TMainForm::btn7KX3CapturePDFClick() {
  // The waits below process events: a second click meanwhile is ignored.
  if (FCapturing) return;
  FCapturing = true;
  QString part;
  const auto cleanup = qScopeGuard([this, &part] {
    stopped_thinking();
    if (!part.isEmpty()) QFile::remove(part);  // left over from a capture that failed
    FCaptureFile.clear();
    MainButtonEnable(true);
    bFinishedPDF = false;
    FCapturing = false;
  });
  auto fail = [this](const QString& message) {
    if (FClosing) return;
    ShowStatusText(Q(kCaptureFailedStatus));
    Dialogs::ShowMessage(this, message);
  };

  if (frmDataOpenPDF && frmDataOpenPDF->isVisible()) frmDataOpenPDF->close();
  MainButtonEnable(false);
  Chromium1->StopLoad();

  const QDateTime now = CaptureClock ? CaptureClock() : QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  const std::string name = CaptureFileName(d.year(), d.month(), d.day(), t.hour(), t.minute());
  const QString path = Q(CapturePath(Download_Dir, name));
  part = Q(CapturePartPath(path.toStdString(), ++FCaptureSeq));
  QDir().mkpath(Q(Download_Dir));
  QFile::remove(part);

  Chromium1->PdfPrintOptions.landscape = true;
  bFinishedPDF = false;
  FPdfResultOK = false;
  FCaptureFile = part;
  if (!Chromium1->PrintToPDF(part, QString(), QString())) {
    part.clear();
    fail(Q(kCaptureNoPageText));
    return;
  }
  PanelStatusM->setText(Q(kCaptureBusyText));

  // Phase 1: the engine's report, sweep after sweep of the popup's bar.
  CreateSubReadBox();
  QProgressBar* bar = frmSubReadBox->bar;
  bar->setMaximum(10);
  thinking_bar(this, Q(kCapturePopupText));
  bool reported = false;
  for (int sweep = 0; sweep < CaptureReportSweeps && !reported && !FClosing; ++sweep) {
    QCoreApplication::processEvents();
    bar->setValue(0);
    for (int step = 0; step < 10 && !FClosing; ++step) {
      QCoreApplication::processEvents();
      bar->setValue(bar->value() + 1);
      if (bFinishedPDF) {
        reported = true;
        break;
      }
      Delay(100);
    }
  }
  // The report comes before the file is safely closed: give it a moment.
  if (reported && FPdfResultOK && !FClosing) Delay(1000);
  stopped_thinking();
  if (!reported) {
    // The engine may still write the file: it goes when the report comes.
    FAbandonedFiles << part;
    part.clear();
    fail(Q(kCaptureNoReportText));
    return;
  }
  if (FClosing) return;
  if (!FPdfResultOK) {
    fail(Q(kCaptureEngineFailedText));
    return;
  }

  // Phase 2: the file, complete and free.
  for (int pass = 0;; ++pass) {
    Delay(500);
    QCoreApplication::processEvents();
    if (FClosing) return;
    PanelStatusM->setText(Q(CaptureSpinnerText(pass)));
    PanelStatusM->repaint();
    if (isReadAccessFile(part.toStdString())) break;
    if (pass + 1 >= CaptureFilePasses) {
      fail(Q(kCaptureRetryText));
      return;
    }
  }
  if (!PutInPlace(part, path)) {
    fail(Q(CaptureNotPlacedText(path.toStdString())));
    return;
  }
  part.clear();

  Toast(false, this, Q(CaptureSavedNotice(path.toStdString())));
  if (Dialogs::ConfirmYesNo(this, Q(CaptureQuestion(path.toStdString())))) {
    if (!Dialogs::OpenDocument(path)) Dialogs::ShowMessage(this, Q(kCaptureOpenFailedText));
  }
}

void TMainForm::Chromium1PdfPrintFinished(int browser, bool aResultOK, const QString& file) {
  Q_UNUSED(browser);
  // A late report of a capture that gave up: its file is nobody's.
  if (FAbandonedFiles.removeAll(file) > 0) {
    QFile::remove(file);
    return;
  }
  PostMessageTo(this, MAINFORM_PDFPRINT_END, 0, aResultOK ? 1 : 0);
  if (FCapturing && file != FCaptureFile) return;
  FPdfResultOK = aResultOK;
  bFinishedPDF = true;
}

void TMainForm::PrintPDFEndMsg(qintptr lParam) {
  ShowStatusText(Q(lParam != 0 ? kPdfPrintOkText : kPdfPrintBadText));
}

void TMainForm::mmPrintClick() {
  Chromium1->Print();
}
