#pragma once

// UndoHistory: the changes made to a roster's names, one step for each
// thing the user did (an Add, an Edit, a Delete, a whole paste, a merge with
// the file), so that they can be taken back and done again in order. A step
// holds the names it removed and the names it added, not a copy of the
// list, so a long history of small changes stays small.
//
// The history also marks the step at which the names were last saved (or
// read): an undo or redo that comes back to it brings the names back to what
// the file holds.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tv/stream/string_collection.h"

// One change of a roster's names.
struct UndoStep {
  // What the change was, for a person: "Able, Ann added", "30 names added by
  // a paste". The text is in the roster's code page, as the names are.
  std::string description;
  std::vector<std::string> removed;
  std::vector<std::string> added;
};

class UndoHistory {
 public:
  // Puts `step` after the steps done and drops the steps that were undone:
  // after a new change there is nothing left to redo. A step that neither
  // removes nor adds a name is not kept.
  void Record(UndoStep step);

  // Takes the last step done back in `names` (removes what it added, puts
  // back what it removed) and gives it, or gives null when there is nothing
  // to undo. The step stays in the history for Redo.
  const UndoStep* Undo(TStringCollection& names);
  // Does the first step undone again in `names` and gives it, or gives null
  // when there is nothing to redo.
  const UndoStep* Redo(TStringCollection& names);

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }

  // Marks the names as they are now as the saved ones.
  void MarkSaved() { saved_ = done_; }
  // Marks no state as the saved one: the file holds names the history never
  // had (another program wrote it), until the next MarkSaved.
  void ForgetSaved() { saved_.reset(); }
  // True when the steps done are those of the last save (or of the reading,
  // when nothing was saved since). False once the saved state was dropped
  // with the steps undone after it.
  bool AtSaved() const { return saved_ == done_; }

 private:
  std::vector<UndoStep> steps_;
  // steps_[0, done_) are done; the rest were undone and can be redone.
  std::size_t done_ = 0;
  // How many steps were done when the names were saved; none when that
  // state can no longer be reached.
  std::optional<std::size_t> saved_ = 0;
};

// The change that turns `before` into `after` (both in any order): the
// names of `before` that `after` lacks and those of `after` that `before`
// lacks, each counted as often as it occurs, in sorted order.
UndoStep ChangeBetween(std::vector<std::string> before, std::vector<std::string> after);
