#include "platform/AccessibleSweep.h"

#include <QAccessible>
#include <QWidget>
#include <typeinfo>

namespace {

// An object of class QObject itself, as the engine makes them for its nodes (a
// class without Q_OBJECT shares QObject's meta-object, but not its type).
bool IsPlainObject(const QObject* o) {
  return typeid(*o) == typeid(QObject);
}

// The number of objects in the subtree of `o` when every one of them is a plain
// object that no accessible interface stands for; 0 when any is not.
int StaleSubtree(QObject* o) {
  if (!IsPlainObject(o) || QAccessible::queryAccessibleInterface(o)) return 0;
  int n = 1;
  for (QObject* c : o->children()) {
    const int below = StaleSubtree(c);
    if (below == 0) return 0;
    n += below;
  }
  return n;
}

}  // namespace

int ReleaseStaleAccessibleObjects(QWidget* view) {
  if (!view) return 0;
  int released = 0;
  const QObjectList children = view->children();
  for (QObject* c : children) {
    if (!IsPlainObject(c)) continue;
    if (const int n = StaleSubtree(c)) {
      released += n;
      delete c;
    }
  }
  return released;
}
