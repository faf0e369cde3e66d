#pragma once
// The main window's decisions about downloads and the F12 key, as pure functions.

#include <QString>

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
