// The main window's downloads and the F12 key. The main browser's downloads go
// straight into the documents folder and the status line follows them; F12 in any
// window of the program, the page included, shows or hides the developer tools.
#include "browser/DownloadTools.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "browser/DownloadName.h"
#include "browser/MainMessages.h"
#include "engine/GlobalCEFApp.h"
#include "platform/MainUtil.h"

TKeyAction DevToolsKeyAction(int key, bool press, bool autoRepeat, bool devToolsVisible) {
  if (key != Qt::Key_F12) return {};
  if (press || autoRepeat) return {true, 0};
  return {true, devToolsVisible ? MAINFORM_HIDEDEVTOOLS : MAINFORM_SHOWDEVTOOLS};
}

QString DownloadFileName(const QString& suggestedName) {
  return QString::fromStdString(
      CleanDownloadName(suggestedName.toStdString(), DownloadNameMaxBytes));
}

QString DownloadTargetPath(const QString& documents, const QString& suggestedName) {
  if (documents.isEmpty()) return {};
  QString path = documents;
  if (!path.endsWith('/')) path += '/';
  return path + DownloadFileName(suggestedName);
}

bool IsFileDirectlyIn(const QString& folder, const QString& path) {
  if (folder.isEmpty() || path.isEmpty()) return false;
  const QFileInfo file(path);
  const QString name = file.fileName();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  return QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QDir(folder).absolutePath());
}

QString DownloadStatusText(TDownloadState state, const QString& path, qint64 received,
                           qint64 total) {
  switch (state) {
    case dsComplete:
      return path + QStringLiteral(" 완료");
    case dsCancelled:
      return path + QStringLiteral(" 실패");
    case dsInProgress:
      if (total <= 0) return {};
      return path + " : " +
             QString::fromStdString(float_str1(double(received) * 100.0 / double(total))) + "%";
    case dsInterrupted:
      // The engine may have removed the partial file: the line must not read as done.
      return path + QStringLiteral(" 실패 : ") +
             QString::fromStdString(float_str2(double(received) / 1e6)) + " mb";
  }
  return {};
}

namespace {

// Takes F12 from every window of the program. Each key event is met once, at the
// first object it reaches (the window object, before the focused widget or the
// page), and kept from going further.
class TDevToolsKey : public QObject {
 public:
  TDevToolsKey(QObject* owner, QWidget* window, QWidget* devToolsHost)
      : QObject(owner), FWindow(window), FDevToolsHost(devToolsHost) {
    qApp->installEventFilter(this);
  }
  ~TDevToolsKey() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
      return QObject::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const TKeyAction action =
        DevToolsKeyAction(key->key(), type != QEvent::KeyRelease, key->isAutoRepeat(),
                          FDevToolsHost && FDevToolsHost->isVisible());
    if (!action.swallow) return QObject::eventFilter(watched, e);
    // Accepted, the check tells that no shortcut may take the key.
    if (type == QEvent::ShortcutOverride) e->accept();
    if (action.message) PostMessageTo(FWindow, action.message, 0, 0);
    return true;
  }

 private:
  QPointer<QWidget> FWindow;
  QPointer<QWidget> FDevToolsHost;
};

}  // namespace

TDownloadTools::TDownloadTools(TChromium& chromium, TToolHost& host,
                               const TDownloadWidgets& widgets)
    : QObject(widgets.window),
      Chromium1(chromium),
      FHost(host),
      FWindow(widgets.window),
      FDevToolsHost(widgets.DevTools) {}

void TDownloadTools::Wire() {
  // The download's file is the engine's question: the main window hands it over
  // (Chromium1BeforeDownload).
  connect(&Chromium1, &TChromium::OnDownloadUpdated, this,
          &TDownloadTools::Chromium1DownloadUpdated);
  new TDevToolsKey(this, FWindow, FDevToolsHost);
}

QString TDownloadTools::Chromium1BeforeDownload(int browser, int download, const QString& url,
                                                const QString& suggestedName, qint64 totalBytes) {
  Q_UNUSED(download);
  Q_UNUSED(url);
  Q_UNUSED(totalBytes);
  if (!Chromium1.IsSameBrowser(browser)) return QString();
  // Looked up for each download: the user may move the folder meanwhile.
  const QString documents = PathToMyDocuments();
  QString fullPath = DownloadTargetPath(documents, suggestedName);
  const QString name = DownloadFileName(suggestedName);
  if (fullPath.isEmpty()) {
    qWarning("download refused: no documents folder");
  } else if (!IsFileDirectlyIn(documents, fullPath)) {
    // The name is a plain one; this holds whatever it became.
    qWarning("download refused: %s is not in the documents folder", qPrintable(fullPath));
    fullPath.clear();
  } else if (!QDir().mkpath(documents)) {
    // The documents folder itself is made when missing; no other folder ever is.
    qWarning("download refused: the documents folder %s cannot be made", qPrintable(documents));
    fullPath.clear();
  }
  if (fullPath.isEmpty()) FHost.ShowStatusText(name + QStringLiteral(" 실패"));
  return fullPath;
}

void TDownloadTools::Chromium1DownloadUpdated(int browser, int download, const QString& fullPath,
                                              TDownloadState state, qint64 received, qint64 total) {
  Q_UNUSED(browser);
  if (state != dsInProgress)
    qInfo("download %d of %s: %s, %lld bytes", download, qPrintable(fullPath),
          state == dsComplete    ? "complete"
          : state == dsCancelled ? "cancelled"
                                 : "interrupted",
          received);
  const QString text = DownloadStatusText(state, fullPath, received, total);
  if (!text.isEmpty()) FHost.ShowStatusText(text);
}
