#include "platform/MainDefine.h"

#include <algorithm>

int CmpStrsSort(const TStrs* e1, const TStrs* e2) {
  // std::string compares bytes as unsigned; for UTF-8 that is code-point order.
  int c = e1->s.compare(e2->s);
  return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

void SortStrs(TStrsList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return CmpStrsSort(a.get(), b.get()) < 0; });
}
