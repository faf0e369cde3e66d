#pragma once
// Information lines that assistive tools find by a name that stays the same
// whatever they show (the status line, a window's notice line). What the line
// shows is read through the tools' text interface.

#include <QString>

class QLabel;

// Gives `label` the fixed accessible `name`; `statusLine` makes it the window's
// status bar (the line a reader's "read status bar" command looks for). Call it
// right after creating the label, before it is shown.
void SetInfoLabelName(QLabel* label, const QString& name, bool statusLine = false);
