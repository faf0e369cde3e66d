#pragma once
// The start of a window test that makes the main window: shown as the program
// shows it, and ready once the engine has made its browser (the navigation bar
// is enabled only then).

#include <QTest>

#include "browser/MainFormMC.h"
#include "tests/common/MainFormUi.h"

enum class TShowAs { Maximized, Normal };

// Shows `form` and waits up to 30 s for its browser. False when the window was
// never exposed or the browser never came.
inline bool ShowMainForm(TMainForm& form, TShowAs how = TShowAs::Maximized) {
  if (how == TShowAs::Maximized)
    form.showMaximized();
  else
    form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return false;
  QWidget* bar = UiOf(&form).pnNavControl;
  return QTest::qWaitFor([bar] { return bar->isEnabled(); }, 30000);
}
