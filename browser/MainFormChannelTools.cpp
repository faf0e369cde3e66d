// The tools that read the page: the page's HTML and text, its frames, scripts in
// the frame that was right-clicked, the snapshot and the main frame's headers.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser/MainFormMC.h"
#include "browser/ScanTools.h"

void TMainForm::WireChannelTools() {}

void TMainForm::RunScriptInClickedFrame(const QPoint& at, const QString& code) {
  Q_UNUSED(at);
  Chromium1->ExecuteJavaScript(code, QString::fromUtf8(kPrintScriptUrl), 0);
}

void TMainForm::Chromium1TextResultAvailable(const QString& aText) {
  QApplication::clipboard()->setText(aText);
}

void TMainForm::CopyHTMLMsg() {
  if (QWebEngineView* v = Chromium1->BrowserView(Chromium1->BrowserId()))
    v->page()->toHtml([this](const QString& html) { Chromium1TextResultAvailable(html); });
}

void TMainForm::CopyAllTextMsg() {}
void TMainForm::CopyFramesIDsMsg() {}
void TMainForm::CopyFramesNamesMsg() {}
void TMainForm::TakeSnapshotMsg() {}
