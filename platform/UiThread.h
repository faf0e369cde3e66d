#pragma once
// The one way to hand work to the UI thread from anywhere (transfer threads, the
// delayed refresh, engine callbacks): `work` runs there later, in the order of
// the calls, together with the window messages posted to the same object
// (browser/MainMessages.h). When `context` is destroyed first, the work is
// dropped, so it may use `context` freely.

#include <QMetaObject>
#include <QObject>
#include <utility>

template <typename F>
void PostToUiThread(QObject* context, F&& work) {
  if (context) QMetaObject::invokeMethod(context, std::forward<F>(work), Qt::QueuedConnection);
}
