// The capture's, the print entry's and the comment button's handlers and their
// wiring (browser/CaptureTool.h).
//
// The engine writes the capture under a name of its own (CapturePartPath) and
// the file is put under its real name only once it is complete. An earlier
// capture of the same minute keeps its name: the later one is numbered, as
// downloads are, and is never taken for the earlier one's file.
#include "browser/CaptureTool.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>
#include <cerrno>

#include "browser/DataComment.h"
#include "browser/MainMessages.h"
#include "browser/ScanTools.h"
#include "browser/ToolHost.h"
#include "engine/Chromium.h"
#include "platform/Dialogs.h"
#include "platform/MainUtil.h"
#include "platform/MainUtilUi.h"
#include "platform/QtText.h"
#include "platform/SubReadbox.h"

namespace {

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

TCaptureTool::TCaptureTool(TChromium& chromium, TToolHost& host, const TCaptureWidgets& widgets)
    : FChromium(chromium), FHost(host), FUi(widgets) {
  mmPrint = FUi.settingsMenu->addAction(QStringLiteral("인쇄"));
  FHost.OnMessage(MAINFORM_PDFPRINT_END,
                  [this](const TWindowMessage& m) { PrintPDFEndMsg(m.LParam); });
  connect(FUi.btn7KX3CapturePDF, &QToolButton::clicked, this, [this] { btn7KX3CapturePDFClick(); });
  connect(FUi.btn7KX3Comment, &QToolButton::clicked, this, [this] { btn7KX3CommentClick(); });
  connect(mmPrint, &QAction::triggered, this, [this] { mmPrintClick(); });
  connect(&FChromium, &TChromium::OnPdfPrintFinished, this,
          &TCaptureTool::Chromium1PdfPrintFinished);
}

void TCaptureTool::SetPrintAllowed(bool allowed) {
  mmPrint->setVisible(allowed);
}

void TCaptureTool::btn7KX3CapturePDFClick() {
  // The waits below process events: a second click meanwhile is ignored.
  if (FCapturing) return;
  FCapturing = true;
  QString part;
  const auto cleanup = qScopeGuard([this, &part] {
    stopped_thinking();
    if (!part.isEmpty()) QFile::remove(part);  // left over from a capture that failed
    FCaptureFile.clear();
    FHost.MainButtonEnable(true);
    bFinishedPDF = false;
    FCapturing = false;
  });
  auto fail = [this](const QString& message) {
    if (FHost.Closing()) return;
    FHost.ShowStatusText(Q(kCaptureFailedStatus));
    Dialogs::ShowMessage(FUi.window, message);
  };

  FHost.CloseCloudWindow(cwkPDF);
  FHost.MainButtonEnable(false);
  FChromium.StopLoad();

  const QDateTime now = CaptureClock ? CaptureClock() : QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  const std::string name = CaptureFileName(d.year(), d.month(), d.day(), t.hour(), t.minute());
  const QString path = Q(CapturePath(Download_Dir, name));
  part = Q(CapturePartPath(path.toStdString(), ++FCaptureSeq));
  QDir().mkpath(Q(Download_Dir));
  QFile::remove(part);

  FChromium.PdfPrintOptions.landscape = true;
  bFinishedPDF = false;
  FPdfResultOK = false;
  FCaptureFile = part;
  if (!FChromium.PrintToPDF(part, QString(), QString())) {
    part.clear();
    fail(Q(kCaptureNoPageText));
    return;
  }
  FUi.PanelStatusM->setText(Q(kCaptureBusyText));

  // Phase 1: the engine's report, with a moving bar. The engine reports once the
  // file is written, so nothing more is waited for after it.
  TBusyWait wait;
  wait.Text = Q(kCapturePopupText);
  wait.LimitMs = CaptureReportSweeps * 1000;
  wait.Done = [] { return bFinishedPDF.load(); };
  wait.Stop = [this] { return FHost.Closing(); };
  const TBusyWaitEnd end = BusyWait(wait);
  if (end == bweStopped) return;
  // The engine's report on the status line comes first, as it came first.
  QCoreApplication::sendPostedEvents(FUi.window, MAINFORM_PDFPRINT_END);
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
    if (FHost.Closing()) return;
    FUi.PanelStatusM->setText(Q(CaptureSpinnerText(pass)));
    FUi.PanelStatusM->repaint();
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

  Toast(false, FUi.window, Q(CaptureSavedNotice(saved.toStdString())));
  if (Dialogs::ConfirmYesNo(FUi.window, Q(CaptureQuestion(saved.toStdString())))) {
    // The opener runs on its own; it tells when no program could open the file.
    auto failed = [this, saved] {
      if (!FHost.Closing())
        Dialogs::ShowMessage(FUi.window, Q(CaptureOpenFailedText(saved.toStdString())));
    };
    if (!Dialogs::OpenDocument(saved, FUi.window, failed)) failed();
  }
}

void TCaptureTool::Chromium1PdfPrintFinished(int browser, bool aResultOK, const QString& file) {
  Q_UNUSED(browser);
  // A late report of a capture that gave up: its file is nobody's.
  if (FAbandonedFiles.removeAll(file) > 0) {
    QFile::remove(file);
    return;
  }
  PostMessageTo(FUi.window, MAINFORM_PDFPRINT_END, 0, aResultOK ? 1 : 0);
  if (FCapturing && file != FCaptureFile) return;
  FPdfResultOK = aResultOK;
  bFinishedPDF = true;
  WakeBusyWaits();
}

void TCaptureTool::PrintPDFEndMsg(qintptr lParam) {
  FHost.ShowStatusText(Q(lParam != 0 ? kPdfPrintOkText : kPdfPrintBadText));
  // Painted now: a capture goes on at once and soon writes over it.
  if (!FHost.Closing()) FUi.PanelStatusM->repaint();
}

void TCaptureTool::mmPrintClick() {
  FChromium.Print();
}

void TCaptureTool::btn7KX3CommentClick() {
  if (frmDataComment) {  // open already: bring it forward
    frmDataComment->raise();
    frmDataComment->activateWindow();
    return;
  }
  auto* dlg = new TfrmDataComment(FUi.window, &FChromium);
  frmDataComment = dlg;
  // Modal for the whole program; released when it closes, whichever way.
  dlg->setWindowModality(Qt::ApplicationModal);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  connect(dlg, &QObject::destroyed, this, [dlg] {
    if (frmDataComment == dlg) frmDataComment = nullptr;
  });
  dlg->move(FUi.window->frameGeometry().center() - dlg->rect().center());
  dlg->open();
}
