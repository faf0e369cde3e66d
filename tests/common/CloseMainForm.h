#pragma once
// The end of a window test that made the main window: it is closed as a user
// closes it, and deleted once it reports that it has closed.

#include <QObject>
#include <QTest>

#include "browser/MainFormMC.h"

// Closes `form`, waits up to 20 s for its Closed signal, then deletes it and
// sets `form` to nullptr. False, leaving `form` as it is, when it never closed.
inline bool CloseMainForm(TMainForm*& form) {
  bool closed = false;
  QObject listening;  // the connection ends with this call
  QObject::connect(form, &TMainForm::Closed, &listening, [&] { closed = true; });
  form->close();
  if (!QTest::qWaitFor([&] { return closed; }, 20000)) return false;
  delete form;
  form = nullptr;
  return true;
}
