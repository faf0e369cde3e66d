// The main window's page capture and printing: the scan tool bar's capture
// button writes the page on show as a landscape PDF into the Download folder,
// waits for the engine and for the file, tells where it went and offers to open
// it; the settings menu's print entry opens the print dialog.
//
// The engine writes the capture under a name of its own (CapturePartPath) and
// the file is put under its real name only once it is complete. An earlier
// capture of the same minute keeps its name: the later one is numbered, as
// downloads are, and is never taken for the earlier one's file.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <cerrno>

#include "platform/MainUtil.h"
#include "platform/MainUtilUi.h"
#include "platform/SubReadbox.h"
#include "browser/MainFormMC.h"
#include "browser/MainMessages.h"
#include "browser/ScanTools.h"
#include "browser/CloudTool.h"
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

// Puts the finished file under `path`, or under the first free numbered name
// when that is taken; never replaces a file. Returns the path used, or an empty
// one when the file could not be put anywhere.
QString PutInPlace(const QString& from, const QString& path) {
  const QByteArray source = QFile::encodeName(from);
  for (int n = 0; n < 1000; ++n) {
    const QString to = Q(CaptureNumberedPath(path.toStdString(), n));
    const QByteArray target = QFile::encodeName(to);
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
      return to;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return {};
    // A file system without the exclusive rename: a hard link is exclusive too.
    if (link(source.constData(), target.constData()) == 0) {
      unlink(source.constData());
      return to;
    }
    if (errno != EEXIST) return {};
  }
  return {};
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

  Cloud().CloseWindow(cwkPDF);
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

  // Phase 1: the engine's report, with a moving bar. The engine reports once the
  // file is written, so nothing more is waited for after it.
  TBusyWait wait;
  wait.Text = Q(kCapturePopupText);
  wait.LimitMs = CaptureReportSweeps * 1000;
  wait.Done = [] { return bFinishedPDF.load(); };
  wait.Stop = [this] { return FClosing; };
  const TBusyWaitEnd end = BusyWait(wait);
  if (end == bweStopped) return;
  // The engine's report on the status line comes first, as it came first.
  QCoreApplication::sendPostedEvents(this, MAINFORM_PDFPRINT_END);
  if (end == bweTimedOut) {
    // The engine may still write the file: it goes when the report comes.
    FAbandonedFiles << part;
    part.clear();
    fail(Q(kCaptureNoReportText));
    return;
  }
  if (!FPdfResultOK) {
    fail(Q(kCaptureEngineFailedText));
    return;
  }

  // Phase 2: the file, complete and free; normally at once.
  for (int pass = 0;; ++pass) {
    if (pass > 0) Delay(500);
    if (FClosing) return;
    PanelStatusM->setText(Q(CaptureSpinnerText(pass)));
    PanelStatusM->repaint();
    if (isReadAccessFile(part.toStdString())) break;
    if (pass + 1 >= CaptureFilePasses) {
      fail(Q(kCaptureRetryText));
      return;
    }
  }
  const QString saved = PutInPlace(part, path);
  if (saved.isEmpty()) {
    fail(Q(CaptureNotPlacedText(path.toStdString())));
    return;
  }
  part.clear();

  Toast(false, this, Q(CaptureSavedNotice(saved.toStdString())));
  if (Dialogs::ConfirmYesNo(this, Q(CaptureQuestion(saved.toStdString())))) {
    // The opener runs on its own; it tells when no program could open the file.
    auto failed = [this, saved] {
      if (!FClosing) Dialogs::ShowMessage(this, Q(CaptureOpenFailedText(saved.toStdString())));
    };
    if (!Dialogs::OpenDocument(saved, this, failed)) failed();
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
  WakeBusyWaits();
}

void TMainForm::PrintPDFEndMsg(qintptr lParam) {
  ShowStatusText(Q(lParam != 0 ? kPdfPrintOkText : kPdfPrintBadText));
  // Painted now: a capture goes on at once and soon writes over it.
  if (!FClosing) PanelStatusM->repaint();
}

void TMainForm::mmPrintClick() {
  Chromium1->Print();
}
