#pragma once

#include <string_view>

// Where the lines of a printout go. Lines are built from pieces and end
// with carriage return and line feed; a page break is a form feed followed
// by carriage return and line feed.
class PrintSink {
 public:
  virtual ~PrintSink() = default;
  // Adds text to the line being built.
  virtual void Write(std::string_view text) = 0;
  // Ends the line being built (an empty one when nothing was written).
  virtual void EndLine() = 0;
  // Writes a page break on a line of its own.
  virtual void PageBreak() = 0;
};
