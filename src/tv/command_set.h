/*
 * Keeps one bit per command number, so that whole sets are merged or subtracted with bitwise
 * operations.
 */
#pragma once

// A set of command numbers; every 16-bit command can be in it.

#include <bitset>

#include "tv/commands.h"

class TCommandSet {
 public:
  // An empty set.
  TCommandSet() = default;

  bool Has(TCommand command) const { return bits_.test(command); }
  void EnableCmd(TCommand command) { bits_.set(command); }
  void DisableCmd(TCommand command) { bits_.reset(command); }
  void EnableCmd(const TCommandSet& other) { bits_ |= other.bits_; }
  // Commands missing from this set are ignored: {1, 2, 3} less {2, 9} leaves {1, 3}.
  void DisableCmd(const TCommandSet& other) { bits_ &= ~other.bits_; }
  void EnableAll() { bits_.set(); }
  bool IsEmpty() const { return bits_.none(); }

  TCommandSet& operator+=(TCommand command) {
    EnableCmd(command);
    return *this;
  }
  TCommandSet& operator-=(TCommand command) {
    DisableCmd(command);
    return *this;
  }
  friend bool operator==(const TCommandSet&, const TCommandSet&) = default;

 private:
  // Covers every TCommand value, so no index is out of range; a copy takes 8 KB.
  std::bitset<65536> bits_;
};
