// The scan tool bar's page capture, printing and drawing comment, driven with
// clicks and keys on the real engine: the drawing viewer page from the local
// cloud, an ordinary page from a loopback server. Message boxes and the print
// dialogs are modal, so a watcher answers them (and notes what the window
// showed meanwhile) from inside their event loops.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <functional>

#include "browser/DataComment.h"
#include "browser/MainFormMC.h"
#include "browser/PageTools.h"
#include "browser/ScanTools.h"
#include "browser/ToggleSwitch.h"
#include "platform/MainUtil.h"
#include "platform/QtText.h"
#include "platform/SubReadbox.h"
#include "tests/a11y/AtspiProbe.h"
#include "tests/common/MainFormUi.h"
#include "tests/common/MainWindow.h"
#include "tests/common/PageScript.h"
#include "tests/common/Screenshot.h"
#include "tests/engine/EngineTestMain.h"
#include "tests/engine/TestServer.h"

namespace {

// Runs `poll` every 20 ms, also inside modal loops, while it lives.
class TWatcher {
 public:
  explicit TWatcher(std::function<void()> poll) {
    QObject::connect(&FTimer, &QTimer::timeout, poll);
    FTimer.start(20);
  }

 private:
  QTimer FTimer;
};

QMessageBox* OpenMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

template <typename T>
T* OpenWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

// Records the texts a label showed: its text at every paint, each once in a row.
class TPaintedTexts : public QObject {
 public:
  explicit TPaintedTexts(QLabel* label) : FLabel(label) { label->installEventFilter(this); }
  ~TPaintedTexts() override { FLabel->removeEventFilter(this); }
  QStringList Texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == FLabel && e->type() == QEvent::Paint &&
        (Texts.isEmpty() || Texts.last() != FLabel->text()))
      Texts << FLabel->text();
    return false;
  }

 private:
  QLabel* FLabel;
};

// Types `text` into `w`: letters of the keyboard as keys, Korean as the input
// method hands it over (committed text).
void Type(QWidget* w, const QString& text) {
  QString keys;
  auto flush = [&] {
    QTest::keyClicks(w, keys);
    keys.clear();
  };
  for (QChar c : text) {
    if (c.unicode() < 0x80) {
      keys += c;
      continue;
    }
    flush();
    QInputMethodEvent commit;
    commit.setCommitString(QString(c));
    QApplication::sendEvent(w, &commit);
  }
  flush();
}

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) return QStringLiteral("(%1 did not finish)").arg(program);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The (first) page's size in points, from the file itself.
QSizeF PdfPageSize(const QString& pdf) {
  const auto m =
      QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(Run("pdfinfo", {pdf}));
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// The first page as a picture (`png` ends in ".png").
QImage RenderFirstPage(const QString& pdf, const QString& png, int dpi) {
  Run("pdftoppm", {"-png", "-singlefile", "-f", "1", "-l", "1", "-r", QString::number(dpi), pdf,
                   png.chopped(4)});
  return QImage(png);
}

// Share of strongly red pixels of the first page.
double PdfRedShare(const QString& pdf, const QString& png) {
  const QImage img = RenderFirstPage(pdf, png, 40);
  if (img.isNull()) return -1;
  int red = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
    }
  return double(red) / (img.width() * img.height());
}

}  // namespace

class TestCaptureWindow : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  TMainForm* form = nullptr;
  QTemporaryDir tmp;
  QString opened;    // what the stand-in for the desktop's opener records
  QString noViewer;  // while this file exists, the opener finds no program

  QWebEngineView* View() const {
    return form->Chromium1->BrowserView(form->Chromium1->BrowserId());
  }
  bool WaitIdle() {
    return QTest::qWaitFor([&] { return !form->Chromium1->IsLoading(); }, 20000);
  }
  QVariant Js(const QString& script) { return RunPageScript(View()->page(), script); }
  QString Comment() { return Js("document.getElementById('msgComment').textContent").toString(); }
  QString ViewerUrl() const {
    return "https://" + qEnvironmentVariable("VORNEX7_SCAN_HOST") +
           "/7kx3-scan-kestrelmoor-browser/kx5.html?demo_drawing7=detail.kx5";
  }
  QStringList Opened() const {
    QFile f(opened);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  QStringList DownloadFiles() const {
    return QDir(Q(Download_Dir)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  // Scan mode with a drawing in the viewer, as after opening one from the cloud.
  void ShowDrawing() {
    if (!UiOf(form).tgsHttpType->isChecked()) {
      QTest::mouseClick(UiOf(form).tgsHttpType, Qt::LeftButton);
      QVERIFY(UiOf(form).pnHttp7KX3->isVisible());
      QVERIFY(WaitIdle());
    }
    if (!form->Chromium1->DocumentURL().contains("kx5.html")) {
      form->Chromium1->LoadURL(ViewerUrl());
      QTRY_VERIFY_WITH_TIMEOUT(form->Chromium1->DocumentURL().contains("kx5.html"), 20000);
      QVERIFY(WaitIdle());
      QTRY_COMPARE(Js("document.getElementById('fileName').textContent").toString(),
                   QStringLiteral("detail.kx5"));
      QTRY_COMPARE_WITH_TIMEOUT(Js("document.body.dataset.state").toString(),
                                QStringLiteral("shown"), 20000);
    }
  }

  // What one capture showed: the status line's texts as painted,
  // the popup's message and bar, the questions and messages it asked.
  struct TCaptureSeen {
    QStringList status;
    QStringList boxes;
    QString popup;
    int barMax = 0;
    bool switchDisabled = false;
    bool secondClickIgnored = false;
  };

  // Clicks the capture button and answers what it asks with `answer`.
  TCaptureSeen Capture(QMessageBox::StandardButton answer, bool clickTwice = false,
                       const QString& shotOfQuestion = {}) {
    TCaptureSeen seen;
    TPaintedTexts status(UiOf(form).PanelStatusM);
    TWatcher watcher([&] {
      if (frmSubReadBox && frmSubReadBox->isVisible()) {
        seen.popup = frmSubReadBox->think_msg->text();
        seen.barMax = frmSubReadBox->bar->maximum();
        seen.switchDisabled = !UiOf(form).tgsHttpType->isEnabled() && !UiOf(form).btn7KX3Home->isEnabled();
        if (clickTwice && !seen.secondClickIgnored) {
          // Returns at once: the running capture goes on alone.
          QTest::mouseClick(UiOf(form).btn7KX3CapturePDF, Qt::LeftButton);
          seen.secondClickIgnored = form->Capture().CaptureRunning() && frmSubReadBox->isVisible();
        }
      }
      if (QMessageBox* box = OpenMessageBox()) {
        seen.boxes << box->text();
        if (!shotOfQuestion.isEmpty() && box->button(QMessageBox::Yes)) Screenshot(shotOfQuestion, {.SettleMs = 0});
        QAbstractButton* b = box->button(answer);
        if (!b) b = box->button(QMessageBox::Ok);
        if (b) b->click();
      }
    });
    QTest::mouseClick(UiOf(form).btn7KX3CapturePDF, Qt::LeftButton);
    seen.status = status.Texts;
    return seen;
  }

 private slots:
  void initTestCase() {
    QVERIFY(tmp.isValid());
    server.Pages["/start"] =
        "<html><head><title>Start</title></head><body style='margin:0'>"
        "<div style='width:100%;height:600px;background:#f00'></div><p>print me</p></body></html>";
    qputenv("VORNEX7_START_URL", server.Url("/start").toUtf8());
    QVERIFY2(!qEnvironmentVariable("VORNEX7_SCAN_HOST").isEmpty(), "needs the local cloud");

    // The desktop's opener: a stand-in that records the file it was given.
    QDir(tmp.path()).mkpath("bin");
    opened = tmp.filePath("opened.txt");
    QFile opener(tmp.filePath("bin/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // With the file "no-viewer" beside it, it gives up as the desktop's opener
    // does when no program opens the file.
    noViewer = tmp.filePath("no-viewer");
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n"
                                "[ -e '%2' ] && exit 3\nexit 0\n")
                     .arg(opened, noViewer)
                     .toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (tmp.filePath("bin") + ":" + qEnvironmentVariable("PATH")).toUtf8());

    form = new TMainForm();
    QVERIFY(ShowMainForm(*form));
    QTRY_VERIFY_WITH_TIMEOUT(form->windowTitle().contains("Start"), 20000);
    QVERIFY(WaitIdle());
    // Captures land in a folder of this test's own.
    Download_Dir = tmp.filePath("Download").toStdString();
    QVERIFY(QDir().mkpath(Q(Download_Dir)));
    form->Capture().CaptureClock = [] { return QDateTime(QDate(2020, 6, 15), QTime(14, 30, 59)); };
  }

  // A test that failed half-way leaves no dialog open for the next one.
  void cleanup() {
    if (frmDataComment) frmDataComment->reject();
  }

  void cleanupTestCase() {
    delete form;
    form = nullptr;
  }

  // The settings menu's print entry: the print dialog with a preview, printed
  // to a PDF file (the only printer here).
  void printFromTheMenu() {
    QVERIFY(form->Capture().mmPrint->isVisible());
    const QString out = tmp.filePath("printed.pdf");
    int previewPages = 0, previewTicks = 0;
    bool exported = false;
    TWatcher watcher([&] {
      // The print dialog: the printer that writes a PDF file, into `out`.
      if (auto* dialog = OpenWindow<QPrintDialog>()) {
        auto* printers = dialog->findChild<QComboBox*>("printers");
        auto* file = dialog->findChild<QLineEdit*>("filename");
        if (!printers || !file) return;
        printers->setCurrentIndex(printers->findText("Print to File (PDF)"));
        file->setText(out);
        QTest::keyClick(file, Qt::Key_Return);
        exported = true;
        return;
      }
      auto* dialog = OpenWindow<QPrintPreviewDialog>();
      if (!dialog || previewPages) return;
      auto* preview = dialog->findChild<QPrintPreviewWidget*>();
      if (!preview || preview->pageCount() == 0 || !dialog->windowHandle()->isExposed()) return;
      if (++previewTicks < 15) return;  // drawn on the screen by now, to look at
      previewPages = preview->pageCount();
      Screenshot("print_preview.png", {.SettleMs = 0});
      for (QAction* a : dialog->findChildren<QAction*>())
        if (a->text().remove('&') == QLatin1String("Print")) {
          // After this poll: what it opens is modal and is answered by the next ones.
          QTimer::singleShot(0, a, &QAction::trigger);
          return;
        }
    });
    QTest::mouseClick(UiOf(form).btnHttpConfig, Qt::LeftButton);
    QTRY_VERIFY(form->PageTools()->PopupMenu1->isVisible());
    QTest::keyClick(form->PageTools()->PopupMenu1, Qt::Key_Down);
    QTest::keyClick(form->PageTools()->PopupMenu1, Qt::Key_Return);  // "인쇄": returns when the dialog closes
    QTRY_VERIFY_WITH_TIMEOUT(previewPages > 0 && !form->Chromium1->Printing(), 30000);
    QVERIFY(exported);
    QVERIFY2(PdfPageSize(out).isValid(), qPrintable(out));
    // The page's red block is on the printed page.
    QVERIFY(PdfRedShare(out, tmp.filePath("printed.png")) > 0.1);
  }

  // The two scripts of the right-click menu: the A4 style goes into the page,
  // and the page's own print request opens the same dialog.
  void pageScripts() {
    form->Chromium1->ExecuteJavaScript(Q(A4PageScript()), kPrintScriptUrl, 0);
    QTRY_VERIFY(Js("document.head.lastChild.textContent").toString().contains("size: A4"));

    bool shown = false;
    TWatcher watcher([&] {
      if (auto* dialog = OpenWindow<QPrintPreviewDialog>()) {
        shown = true;
        dialog->reject();
      }
    });
    form->Chromium1->ExecuteJavaScript(Q(PagePrintScript()), kPrintScriptUrl, 0);
    QTRY_VERIFY_WITH_TIMEOUT(shown, 20000);
    QTRY_VERIFY(!form->Chromium1->Printing());
  }

  void capture_data() {
    QTest::addColumn<bool>("olderFile");
    QTest::addColumn<int>("answer");
    QTest::newRow("an older capture of the minute, view it") << true << int(QMessageBox::Yes);
    QTest::newRow("not now") << false << int(QMessageBox::No);
  }
  // The page as a landscape PDF named after the minute; the texts on the way,
  // the question, and the desktop's opener on Yes. A click meanwhile is ignored.
  void capture() {
    QFETCH(bool, olderFile);
    QFETCH(int, answer);
    ShowDrawing();
    const QString first = Q(Download_Dir) + "/2006151430화면.pdf";
    for (const QString& f : DownloadFiles()) QFile::remove(Q(Download_Dir) + "/" + f);
    QFile::remove(opened);
    if (olderFile) {
      QFile f(first);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("an older capture");
    }
    // An earlier capture of the same minute keeps its file: this one is numbered.
    const QString path = olderFile ? Q(Download_Dir) + "/2006151430화면 (1).pdf" : first;

    const TCaptureSeen seen =
        Capture(QMessageBox::StandardButton(answer), true, olderFile ? "capture_question.png" : "");

    QCOMPARE(seen.popup, QStringLiteral("Capturing..."));
    QCOMPARE(seen.barMax, 0);  // a busy bar: the engine tells no fraction
    QVERIFY(seen.switchDisabled);
    QVERIFY(seen.secondClickIgnored);
    QCOMPARE(seen.boxes, QStringList{Q(CaptureQuestion(path.toStdString()))});
    // In order: working, the engine's report, where it went. The spinner stands
    // between the last two only for as long as the file check takes (at once,
    // normally: it may never be painted), never after.
    const QStringList expected = {Q(kCaptureBusyText), Q(kPdfPrintOkText),
                                  "[" + path + "]에 저장"};
    int at = 0;
    for (const QString& s : seen.status)
      if (at < expected.size() && s == expected[at]) ++at;
    QVERIFY2(at == expected.size(), qPrintable(seen.status.join(" | ")));
    const qsizetype spinner = seen.status.lastIndexOf(" Capturing... \\");
    QVERIFY2(spinner < 0 || spinner < seen.status.lastIndexOf(expected.last()),
             qPrintable(seen.status.join(" | ")));

    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    const QSizeF page = PdfPageSize(path);  // A4 landscape: 842 x 595 points
    QVERIFY2(qAbs(page.width() - 841.9) < 2 && qAbs(page.height() - 595.3) < 2,
             qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
    QVERIFY(Run("pdftotext", {"-f", "1", "-l", "1", path, "-"}).contains("detail.kx5"));
    // Nothing half-written left; an older capture as it was.
    const QStringList files = olderFile
                                  ? QStringList{"2006151430화면 (1).pdf", "2006151430화면.pdf"}
                                  : QStringList{"2006151430화면.pdf"};
    QCOMPARE(DownloadFiles(), files);
    if (olderFile) {
      QFile older(first);
      QVERIFY(older.open(QIODevice::ReadOnly));
      QCOMPARE(older.readAll(), QByteArray("an older capture"));
    }
    // The opener runs on its own.
    QTRY_COMPARE(Opened(), answer == QMessageBox::Yes ? QStringList{path} : QStringList());
    QVERIFY(UiOf(form).tgsHttpType->isEnabled() && UiOf(form).btn7KX3Home->isEnabled());
    QVERIFY(!bFinishedPDF);
    QVERIFY(!form->Capture().CaptureRunning());
    if (olderFile)  // the page, to look at
      RenderFirstPage(path,
                      QDir(qEnvironmentVariable("VX_SCREENSHOT_DIR", QDir::currentPath()))
                          .filePath("capture_page1.png"),
                      60);
  }

  void captureFailures_data() {
    QTest::addColumn<bool>("engineSilent");
    QTest::addColumn<QString>("message");
    QTest::newRow("the engine cannot write the file") << false << Q(kCaptureEngineFailedText);
    QTest::newRow("the engine never reports") << true << Q(kCaptureNoReportText);
  }
  // A capture that fails ends with a message, asks nothing and opens nothing.
  void captureFailures() {
    QFETCH(bool, engineSilent);
    QFETCH(QString, message);
    ShowDrawing();
    QFile::remove(opened);
    const std::string downloadDir = Download_Dir;
    const int sweeps = form->Capture().CaptureReportSweeps;
    std::unique_ptr<QSignalBlocker> silence;
    if (engineSilent) {
      form->Capture().CaptureReportSweeps = 2;
      silence = std::make_unique<QSignalBlocker>(form->Chromium1);
    } else {
      // The Download folder's place is taken by a file: nothing can be written there.
      QFile blocker(tmp.filePath("blocked"));
      QVERIFY(blocker.open(QIODevice::WriteOnly));
      Download_Dir = tmp.filePath("blocked/Download").toStdString();
    }

    const TCaptureSeen seen = Capture(QMessageBox::Yes);
    silence.reset();
    form->Capture().CaptureReportSweeps = sweeps;
    Download_Dir = downloadDir;

    QCOMPARE(seen.boxes, QStringList{message});
    QCOMPARE(UiOf(form).PanelStatusM->text(), Q(kCaptureFailedStatus));
    if (!engineSilent) QVERIFY(seen.status.contains(Q(kPdfPrintBadText)));
    QVERIFY(Opened().isEmpty());
    QVERIFY(UiOf(form).tgsHttpType->isEnabled() && UiOf(form).btn7KX3Home->isEnabled());
    QVERIFY(!form->Capture().CaptureRunning());
    QVERIFY(!frmSubReadBox->isVisible());
    if (engineSilent) {
      // The engine wrote the file after all; its late report removes it.
      QStringList parts;
      QTRY_VERIFY_WITH_TIMEOUT(
          !(parts = QDir(Q(Download_Dir)).entryList({"*.part"}, QDir::Files)).isEmpty(), 20000);
      const QString late = Q(Download_Dir) + "/" + parts[0];
      emit form->Chromium1->OnPdfPrintFinished(form->Chromium1->BrowserId(), true, late);
      QVERIFY(!QFile::exists(late));
      QVERIFY(!bFinishedPDF);  // nobody's capture
    }
  }

  void comment_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("spaces around") << "   치수 재확인 요망  "
                                   << "코멘트: 치수 재확인 요망";
    QTest::newRow("a second remark replaces the first") << "2차 검토"
                                                        << "코멘트: 2차 검토";
    QTest::newRow("quotes, a backslash and markup show as typed")
        << R"(say "hi" \ it's <b>bold</b></script><img src=x onerror=alert(1)>)"
        << R"(코멘트: say "hi" \ it's <b>bold</b></script><img src=x onerror=alert(1)>)";
  }
  // The remark is written into the viewer's comment element exactly as typed.
  void comment() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    ShowDrawing();
    QTest::mouseClick(UiOf(form).btn7KX3Comment, Qt::LeftButton);
    QTRY_VERIFY(frmDataComment && frmDataComment->isVisible());
    TfrmDataComment* dlg = frmDataComment;
    QCOMPARE(dlg->windowTitle(), QString::fromUtf8(DataCommentCaption));
    QVERIFY(dlg->isModal());
    QCOMPARE(dlg->eComment->text(), QString());  // every opening starts empty
    QTRY_VERIFY(dlg->eComment->hasFocus());
    Type(dlg->eComment, typed);
    if (QTest::currentDataTag() == QLatin1String("spaces around")) {
      QTest::qWait(300);  // drawn on the screen, to look at
      Screenshot("comment_dialog.png", {.SettleMs = 0});
      VX_VERIFY_ATSPI("check", "--window", QString::fromUtf8(DataCommentCaption), "--expect",
                      "text|코멘트|showing,focused", "--expect", "push button|확인|showing",
                      "--expect", "push button|취소|showing");
    }
    QTest::keyClick(dlg->eComment, Qt::Key_Return);
    QTRY_VERIFY(!frmDataComment);
    QTRY_COMPARE(Comment(), shown);
    QCOMPARE(Js("document.querySelectorAll('#msgComment *').length").toInt(), 0);
  }

  // A blank remark is refused and the dialog stays; cancelling writes nothing.
  void commentBlankAndCancel() {
    ShowDrawing();
    const QString before = Comment();
    QTest::mouseClick(UiOf(form).btn7KX3Comment, Qt::LeftButton);
    QTRY_VERIFY(frmDataComment && frmDataComment->isVisible());
    TfrmDataComment* dlg = frmDataComment;
    QStringList boxes;
    {
      TWatcher watcher([&] {
        if (QMessageBox* box = OpenMessageBox()) {
          boxes << box->text();
          box->button(QMessageBox::Ok)->click();
        }
      });
      QTest::keyClicks(dlg->eComment, "  \t ");
      QTest::mouseClick(dlg->btnAccept, Qt::LeftButton);
    }
    QCOMPARE(boxes, QStringList{Q(kCommentEmptyText)});
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->eComment->text(), QString());

    QTest::keyClicks(dlg->eComment, "not to be written");
    QTest::keyClick(dlg->eComment, Qt::Key_Escape);
    QTRY_VERIFY(!frmDataComment);
    QTest::mouseClick(UiOf(form).btn7KX3Comment, Qt::LeftButton);
    QTRY_VERIFY(frmDataComment && frmDataComment->isVisible());
    QTest::keyClicks(frmDataComment->eComment, "nor this");
    QTest::mouseClick(frmDataComment->btnCancel, Qt::LeftButton);
    QTRY_VERIFY(!frmDataComment);
    // Scripts run in the order given: a remark sent on would show by now.
    QCOMPARE(Comment(), before);
  }

  // Two captures in the same minute make two files; opening one when no
  // program can open it says so, with the file's path.
  void sameMinuteAndNoViewer() {
    ShowDrawing();
    for (const QString& f : DownloadFiles()) QFile::remove(Q(Download_Dir) + "/" + f);
    QFile::remove(opened);
    const TCaptureSeen one = Capture(QMessageBox::No);
    QFile marker(noViewer);
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    const auto viewerBack = qScopeGuard([&] { QFile::remove(noViewer); });
    const QString second = Q(Download_Dir) + "/2006151430화면 (1).pdf";
    QStringList boxes;
    TWatcher watcher([&] {
      if (QMessageBox* box = OpenMessageBox()) {
        boxes << box->text();
        box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
      }
    });
    QTest::mouseClick(UiOf(form).btn7KX3CapturePDF, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 2, 10000);
    QCOMPARE(DownloadFiles(), (QStringList{"2006151430화면 (1).pdf", "2006151430화면.pdf"}));
    QCOMPARE(one.boxes.size(), 1);
    QCOMPARE(boxes, (QStringList{Q(CaptureQuestion(second.toStdString())),
                                 Q(CaptureOpenFailedText(second.toStdString()))}));
    QCOMPARE(Opened(), QStringList{second});
    QVERIFY(!form->Capture().CaptureRunning());
  }

  // Closing the window while a capture waits for the engine ends the capture
  // there, without a message, and the window closes as usual.
  void closingDuringACapture() {
    ShowDrawing();
    QSignalSpy closed(form, &TMainForm::Closed);
    QStringList boxes;
    TWatcher watcher([&] {
      if (frmSubReadBox && frmSubReadBox->isVisible() && !form->FClosing) form->close();
      if (QMessageBox* box = OpenMessageBox()) {
        boxes << box->text();
        box->reject();
      }
    });
    QTest::mouseClick(UiOf(form).btn7KX3CapturePDF, Qt::LeftButton);
    QVERIFY(form->FClosing);
    QVERIFY(!form->Capture().CaptureRunning());
    QVERIFY(!frmSubReadBox->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 20000);
    QCOMPARE(boxes, QStringList());
  }
};

VX_ENGINE_TEST_MAIN(TestCaptureWindow)

#include "capture_window_test.moc"
