#include "roster/model/undo_history.h"

#include <algorithm>
#include <iterator>

namespace {

// Removes one occurrence of each of `gone` from `names` and inserts each of
// `back`. The names removed are looked for whole, so that a list in a
// file's own order (not sorted) still loses the right ones.
void Apply(TStringCollection& names, const std::vector<std::string>& gone,
           const std::vector<std::string>& back) {
  for (const std::string& name : gone) {
    for (int i = 0; i < names.Count(); ++i) {
      if (names.At(i) == name) {
        names.AtFree(i);
        break;
      }
    }
  }
  for (const std::string& name : back) names.Insert(name);
}

}  // namespace

void UndoHistory::Record(UndoStep step) {
  if (step.removed.empty() && step.added.empty()) return;
  steps_.resize(done_);
  if (saved_ && *saved_ > done_) saved_.reset();
  steps_.push_back(std::move(step));
  ++done_;
}

const UndoStep* UndoHistory::Undo(TStringCollection& names) {
  if (!CanUndo()) return nullptr;
  const UndoStep& step = steps_[--done_];
  Apply(names, step.added, step.removed);
  return &step;
}

const UndoStep* UndoHistory::Redo(TStringCollection& names) {
  if (!CanRedo()) return nullptr;
  const UndoStep& step = steps_[done_++];
  Apply(names, step.removed, step.added);
  return &step;
}

UndoStep ChangeBetween(std::vector<std::string> before, std::vector<std::string> after) {
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  UndoStep step;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::back_inserter(step.removed));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(step.added));
  return step;
}
