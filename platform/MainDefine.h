#pragma once
// The sortable list item of the cloud windows' file lists.

#include <memory>
#include <string>
#include <vector>

class TStrs {
 public:
  explicit TStrs(std::string s) : s(std::move(s)) {}

  std::string s;   // the item's name (a file name) and its sort key
  double dis = 0;  // a size in megabytes, shown with float_str1
};

// Compares the names by character code, case-sensitively ("B" before "a"):
// 1 when e1 sorts after e2, 0 when equal, -1 otherwise.
int CmpStrsSort(const TStrs* e1, const TStrs* e2);
inline int CmpStrsSort(const TStrs& e1, const TStrs& e2) {
  return CmpStrsSort(&e1, &e2);
}

// A list that owns its items and frees them when cleared.
using TStrsList = std::vector<std::unique_ptr<TStrs>>;
// Sorts `list` in ascending CmpStrsSort order (stable for equal names).
void SortStrs(TStrsList& list);
