#pragma once
// The main window's downloads and the F12 key: the tool object that handles
// them, and its decisions as pure functions.

#include <QObject>
#include <QString>

#include "browser/PageTools.h"
#include "engine/Chromium.h"

// What a key event does in any window of the program. F12 belongs to the program:
// every F12 event is kept from the windows and the page (`swallow`); its release,
// unless repeated by the keyboard, shows the developer tools, or hides them when
// they are visible (`message`: MAINFORM_SHOWDEVTOOLS or MAINFORM_HIDEDEVTOOLS, 0
// for none). Other keys go their way. `press` covers the shortcut check too.
struct TKeyAction {
  bool swallow = false;
  int message = 0;
};
TKeyAction DevToolsKeyAction(int key, bool press, bool autoRepeat, bool devToolsVisible);

// The name a download of the main browser is saved under: the server's
// `suggestedName` made a plain file name (CleanDownloadName, at most
// DownloadNameMaxBytes long), "DownloadedFile" when it suggests none.
QString DownloadFileName(const QString& suggestedName);
// The file a download of the main browser goes to: DownloadFileName in the
// folder `documents`. Empty when there is no documents folder.
QString DownloadTargetPath(const QString& documents, const QString& suggestedName);
// True when `path` names a file directly in the folder `folder` (not in one
// below it or elsewhere, not the folder itself).
bool IsFileDirectlyIn(const QString& folder, const QString& path);

// The status line for a download of `path`: "<path> 완료" when complete, "<path>
// 실패" when cancelled, "<path> : 42.5%" while running with a known size (empty,
// leaving the line as it is, while the size is unknown), and "<path> 실패 :
// 1.25 mb" with the amount received when interrupted.
QString DownloadStatusText(TDownloadState state, const QString& path, qint64 received,
                           qint64 total);

// The frame's widgets the downloads tool works on: the main window (where F12
// posts its message) and the area the developer tools dock into.
struct TDownloadWidgets {
  QWidget* window = nullptr;
  QWidget* DevTools = nullptr;
};

// The downloads tool, owned by the main window. The main browser's downloads go
// straight into the documents folder and the status line follows them; F12 in any
// window of the program, the page included, shows or hides the developer tools
// (posted to `window`, whose page tools dock them into `devToolsHost`).
class TDownloadTools : public QObject {
  Q_OBJECT
 public:
  TDownloadTools(TChromium& chromium, TToolHost& host, const TDownloadWidgets& widgets);
  // Connects the browser's download events and takes the F12 key of every window
  // of the program, for as long as this tool exists.
  void Wire();
  // The engine's question (through the main window): the file a download of the
  // main browser goes to, empty to refuse it.
  QString Chromium1BeforeDownload(int browser, int download, const QString& url,
                                  const QString& suggestedName, qint64 totalBytes);
  void Chromium1DownloadUpdated(int browser, int download, const QString& fullPath,
                                TDownloadState state, qint64 received, qint64 total);

 private:
  TChromium& Chromium1;
  TToolHost& FHost;
  QWidget* FWindow;
  QWidget* FDevToolsHost;
};
