// The browser component's policies: certificate errors are refused and logged,
// and the main browser's downloads go where the owner says, without a dialog.
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <memory>

#include "engine/Chromium.h"
#include "engine/ChromiumClient.h"

namespace {

// The engine's name for a download whose server suggests none; the engine adds
// the extension of the answer's type when it knows one ("qwe_download.pdf").
const QLatin1String EngineNoName("qwe_download");

bool IsEngineNoName(const QString& name) {
  return name == EngineNoName ||
         (name.startsWith(EngineNoName) && name.size() > EngineNoName.size() &&
          name.at(EngineNoName.size()) == QLatin1Char('.'));
}

TDownloadState StateOf(QWebEngineDownloadRequest::DownloadState s) {
  switch (s) {
    case QWebEngineDownloadRequest::DownloadCompleted:
      return dsComplete;
    case QWebEngineDownloadRequest::DownloadCancelled:
      return dsCancelled;
    case QWebEngineDownloadRequest::DownloadInterrupted:
      return dsInterrupted;
    default:
      return dsInProgress;
  }
}

}  // namespace

QString UniqueDownloadPath(const QString& dir, const QString& fileName,
                           const std::set<QString>& busy) {
  const QDir d(dir);
  const auto taken = [&](const QString& name) {
    const QString path = d.filePath(name);
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink() || busy.count(path) > 0;
  };
  if (!taken(fileName)) return d.filePath(fileName);
  // "name.ext" -> "name (n).ext"; a leading dot does not start an extension.
  const int dot = fileName.lastIndexOf('.');
  const QString base = dot > 0 ? fileName.left(dot) : fileName;
  const QString ext = dot > 0 ? fileName.mid(dot) : QString();
  for (int n = 1; n <= 100; ++n) {
    const QString name = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext);
    if (!taken(name)) return d.filePath(name);
  }
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral(" - yyyy-MM-ddThhmmss.zzz"));
  return d.filePath(base + stamp + ext);
}

// --- Certificates ---

void TChromium::RefuseCertificateErrors(QWebEnginePage* page, int browser) {
  if (!page) return;
  connect(page, &QWebEnginePage::certificateError, this,
          [this, browser](QWebEngineCertificateError error) {
            error.rejectCertificate();
            const int code = int(error.type());
            const QString url = error.url().toString();
            qCritical("PID: %d, TID: %d, PT: Browser - Certificate error code:%d - URL:%s",
                      int(getpid()), int(gettid()), code, qPrintable(url));
            emit OnCertificateError(browser, code, url);
          });
}

void TChromium::WirePolicy(int id, QWebEnginePage* page) {
  RefuseCertificateErrors(page, id);
  WireDownloads();
}

// --- Downloads ---

void TChromium::WireDownloads() {
  if (!FProfile || FDownloadProfile == FProfile) return;
  if (FDownloadProfile) disconnect(FDownloadProfile, nullptr, this, nullptr);
  FDownloadProfile = FProfile;
  // Direct: the request must be answered before the engine's event returns.
  connect(FProfile, &QWebEngineProfile::downloadRequested, this, &TChromium::DownloadRequested,
          Qt::DirectConnection);
}

void TChromium::DownloadRequested(QWebEngineDownloadRequest* request) {
  if (!request || request->state() != QWebEngineDownloadRequest::DownloadRequested) return;
  // Downloads of other pages (pop-ups, developer tools, other components) are not ours.
  QWebEngineView* main = BrowserView(FMainId);
  if (!Initialized() || !main || !request->page() || request->page() != main->page()) return;
  const int browser = FMainId;
  const int download = int(request->id());

  auto known = FDownloadPaths.find(request->id());
  if (known != FDownloadPaths.end()) {
    // The engine starts an interrupted download again from the beginning (it then
    // suggests the whole former path as the name): same file, no new question.
    const QFileInfo target(known->second);
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
  } else {
    QString suggested = request->suggestedFileName();
    if (IsEngineNoName(suggested)) suggested.clear();
    const QString url = request->url().toString();
    emit OnBeforeDownload(browser, download, url, suggested, request->totalBytes());
    // A listener may have ended the browser meanwhile: no download then.
    const QString fullPath =
        Initialized() && BrowserView(FMainId) == main
            ? Client().DownloadTarget(browser, download, url, suggested, request->totalBytes())
            : QString();
    if (fullPath.isEmpty()) {
      request->cancel();
      return;
    }
    // The owner names a file in a folder that exists; no folder is made here (the
    // engine itself would make any that is missing).
    const QFileInfo target(fullPath);
    const QString dir = target.absolutePath();
    const QString name = target.fileName();
    // Free among the files on disk and the downloads not yet ended, and in that
    // folder (the engine would write over a file of that name, and two downloads
    // of one name would end in one file).
    const QString path = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
                             ? QString()
                             : UniqueDownloadPath(dir, name, FDownloadTargets);
    if (path.isEmpty() || !QFileInfo(dir).isDir() || QFileInfo(path).absolutePath() != dir) {
      qWarning("download refused: %s is no file in an existing folder", qPrintable(fullPath));
      request->cancel();
      emit OnDownloadUpdated(browser, download, fullPath, dsCancelled, 0, -1);
      return;
    }
    request->setDownloadDirectory(dir);
    request->setDownloadFileName(QFileInfo(path).fileName());
  }
  const QString path = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
  // The name stays taken until the download has ended: an interrupted one may be
  // started again by the engine, into the same file.
  FDownloadTargets.insert(path);
  FDownloadPaths[request->id()] = path;

  // Each change is reported once the download runs; its end once.
  const auto ended = std::make_shared<bool>(false);
  // The size counts only when the server announced it, which the first size the
  // engine gives tells (-1 before it knows): 0 without one, and the engine then
  // sets the size to the bytes received just before the end.
  const auto sized = std::make_shared<int>(-1);  // -1: not known yet
  const auto report = [this, browser, download, path, request, ended, sized] {
    if (*ended || request->state() == QWebEngineDownloadRequest::DownloadRequested) return;
    const TDownloadState state = StateOf(request->state());
    if (*sized < 0 && request->totalBytes() >= 0) *sized = request->totalBytes() > 0 ? 1 : 0;
    // An interrupted download may still be started again by the engine.
    if (state == dsComplete || state == dsCancelled) {
      *ended = true;
      FDownloadPaths.erase(request->id());
      FDownloadTargets.erase(path);
    }
    emit OnDownloadUpdated(browser, download, path, state, request->receivedBytes(),
                           *sized == 1 ? request->totalBytes() : -1);
  };
  connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, report);
  connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, report);
  connect(request, &QWebEngineDownloadRequest::stateChanged, this, report);
  request->accept();
}
