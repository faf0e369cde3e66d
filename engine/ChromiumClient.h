#pragma once
// The engine's questions to the program: one client per browser component
// (TChromium::SetClient) answers them with return values, at the moment the
// engine needs the answer. The component's signals only tell what happened; a
// question is never put as a signal, whose answer a second listener would
// overwrite and a queued one would lose.
//
// Each answer here is what the component does without a client: safe for a
// component nobody watches (browsers close, menus get no entries, a history
// visit ends after its first entry, no download starts).

#include <QString>

#include "engine/Chromium.h"

class TChromiumClient {
 public:
  virtual ~TChromiumClient() = default;

  // The browser is about to close (right after OnClose): what becomes of it.
  virtual TCefCloseBrowserAction CloseAction(int browser) {
    Q_UNUSED(browser);
    return cbaClose;
  }
  // The entries to add to the right-click menu at `params`, after the engine's
  // own (OnBeforeContextMenu tells them once the menu is built).
  virtual TChromium::TCefMenuModel ContextMenu(int browser,
                                               const TChromium::TContextMenuParams& params) {
    Q_UNUSED(browser);
    Q_UNUSED(params);
    return {};
  }
  // One entry of a history visit (TChromium::GetNavigationEntries): true goes on
  // with the next entry, false ends the visit.
  virtual bool NavigationEntryVisited(const QString& entryUrl, bool current, int index, int total) {
    Q_UNUSED(entryUrl);
    Q_UNUSED(current);
    Q_UNUSED(index);
    Q_UNUSED(total);
    return false;
  }
  // The file a download of the main browser goes to (right after
  // OnBeforeDownload): a file in a folder that exists; the download then goes
  // there at once, without a dialog. Empty: the download is cancelled. A path
  // whose folder does not exist or that names no file is refused (reported as
  // cancelled); no folder is made. Neither an existing file nor the file of a
  // download not yet ended is ever replaced: the name gets " (1)", " (2)", ...
  // before its extension. `suggestedName` is the server's name as it gives it (a
  // path, control characters and all: hostile), empty when it gives none (the
  // engine's placeholder name counts as none). `totalBytes` is -1 while the size
  // is not known (this engine never knows it yet at this point).
  virtual QString DownloadTarget(int browser, int download, const QString& url,
                                 const QString& suggestedName, qint64 totalBytes) {
    Q_UNUSED(browser);
    Q_UNUSED(download);
    Q_UNUSED(url);
    Q_UNUSED(suggestedName);
    Q_UNUSED(totalBytes);
    return QString();
  }
};
