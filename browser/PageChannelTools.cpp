// The tools that read the page: the page's HTML and text, its frames, scripts in
// the frame that was right-clicked, the snapshot and the main frame's headers.
// They go through the browser component's private protocol channel, which starts
// once the first page has loaded, so that it never delays the window.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QPointer>
#include <QSaveFile>

#include "browser/PageTools.h"
#include "browser/ScanTools.h"
#include "platform/MainUtil.h"
#include "platform/MemoryInfo.h"

namespace {

// The lines, each ended by CR LF.
QString CrLfLines(const QStringList& lines) {
  QString text;
  for (const QString& l : lines) text += l + QStringLiteral("\r\n");
  return text;
}

}  // namespace

void TPageTools::WireChannelTools() {
  connect(&Chromium1, &TChromium::OnRequestHeaders, this,
          [this](int browser, const QStringList& l) {
            if (Chromium1.IsSameBrowser(browser)) FRequest = l;
          });
  connect(&Chromium1, &TChromium::OnResponseHeaders, this,
          [this](int browser, const QStringList& l) {
            if (Chromium1.IsSameBrowser(browser)) FResponse = l;
          });
  connect(&Chromium1, &TChromium::OnTextResultAvailable, this,
          &TPageTools::Chromium1TextResultAvailable);
  // The channel starts when the first page has finished loading: the window and
  // its first page come first. That page's own headers are not seen.
  auto loadSeen = std::make_shared<bool>(false);
  connect(&Chromium1, &TChromium::OnLoadingStateChange, this,
          [this, loadSeen](int browser, bool isLoading, bool, bool) {
            if (!Chromium1.IsSameBrowser(browser) || Chromium1.ProtocolChannelReady()) return;
            if (isLoading)
              *loadSeen = true;
            else if (*loadSeen)
              Chromium1.StartProtocolChannel();
          });
  // The channel is the last of the start-up's work: what the start freed goes
  // back to the system once it is ready.
  connect(&Chromium1, &TChromium::OnProtocolChannelReady, this, [this] {
    if (FStartMemoryReleased) return;
    FStartMemoryReleased = true;
    ReleaseFreeMemory();
  });
}

void TPageTools::RunScriptInClickedFrame(const QPoint& at, const QString& code) {
  if (!Chromium1.ProtocolChannelReady()) {
    // Frames cannot be told apart yet (the channel starts after the first page):
    // the main frame runs the script, and the user is told where it ran.
    qInfo("page script: no protocol channel yet, run in the main frame");
    Chromium1.ExecuteJavaScript(code, QString::fromUtf8(kPrintScriptUrl));
    FHost.ShowStatusText(QString::fromUtf8(kScriptInMainFrameText));
    return;
  }
  QPointer<TPageTools> self = this;
  Chromium1.ExecuteJavaScriptAt(at, code, [self](bool ok) {
    if (ok || !self) return;
    qWarning("the page script found no frame to run in");
    self->FHost.ShowStatusText(QString::fromUtf8(kScriptNotRunText));
  });
}

void TPageTools::Chromium1TextResultAvailable(const QString& aText) {
  QApplication::clipboard()->setText(aText);
}

void TPageTools::CopyHTMLMsg() {
  Chromium1.RetrieveHTML();
}

void TPageTools::CopyAllTextMsg() {
  // An empty name (Cancel gives one too) means the main frame; a name that
  // matches no frame leaves the clipboard as it was.
  const QString name = AskFrameName ? AskFrameName() : QString();
  Chromium1.RetrieveText(name);
}

void TPageTools::CopyFramesIDsMsg() {
  Chromium1.GetFrameIdentifiers([](bool ok, const QStringList& ids) {
    if (ok) QApplication::clipboard()->setText(CrLfLines(ids));
  });
}

void TPageTools::CopyFramesNamesMsg() {
  Chromium1.GetFrameNames([](bool ok, const QStringList& names) {
    if (ok) QApplication::clipboard()->setText(CrLfLines(names));
  });
}

void TPageTools::TakeSnapshotMsg() {
  const QString file =
      AskSaveFile(QStringLiteral("bmp"), QStringLiteral("Bitmap files (*.bmp *.BMP)"));
  if (file.isEmpty()) return;
  QPointer<TPageTools> self = this;
  Chromium1.TakeSnapshot([self, file](const QImage& image) {
    if (!self) return;
    if (image.isNull()) {
      self->FHost.ShowStatusText(file + QStringLiteral(" 실패"));
      return;
    }
    // Written whole or not at all.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && image.save(&out, "BMP") && out.commit())
      self->FHost.ShowStatusText(file + QStringLiteral(" 완료"));
    else
      self->FHost.ShowStatusText(file + QStringLiteral(" 실패"));
  });
}
