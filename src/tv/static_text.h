#pragma once

// TStaticText: text that a dialog shows and the user cannot change. A
// carriage return (13) or a line feed starts a new line; words wrap at the
// view's width; a line that starts with the byte 3 is centred (message boxes
// use that), and so are the lines it wraps into.
// TParamText: a static text made from a format and parameters given by
// SetData.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tv/view.h"

// The byte that, at the start of a line, centres that line.
inline constexpr char kCentreLine = 3;

// One line of a static text once wrapped.
struct TTextLine {
  std::string text;
  bool centred = false;
};

// Splits `text` into the lines a static text `width` cells wide shows: at
// carriage returns and line feeds, and where a line is wider than `width`
// at its last blank that fits (the blanks at a wrap are dropped); a word
// wider than the line is cut. A line feed right after a carriage return
// belongs to it. A last line break ends the last line and starts no new one.
// Empty text or a width below 1 gives no lines.
std::vector<TTextLine> WrapStaticText(std::string_view text, int width);

// The hot letter of a text with a ~hot~ mark, in upper case, or 0 when the
// text has no mark (or the mark is not an ASCII letter or digit).
char HotKeyChar(std::string_view text);

class TStaticText : public TView {
 public:
  TStaticText(const TRect& bounds, std::string_view text);
  // Loads the view, then the text.
  explicit TStaticText(TStream& s);
  static constexpr std::uint16_t kStreamType = 17;
  static std::unique_ptr<TStaticText> Load(TStream& s) { return std::make_unique<TStaticText>(s); }
  void Store(TStream& s) const override;

  void Draw() override;
  TPalette GetPalette() const override;
  // The text to show; TParamText builds it from its parameters.
  virtual std::string GetText() const;

  std::string text;
};

// One parameter of a TParamText data record: a `%s` takes `text` (a
// NUL-terminated string; null shows nothing), a `%d` takes `number`.
union TParamValue {
  const char* text;
  long number;
};

class TParamText : public TStaticText {
 public:
  // `format` holds the text with `%s` and `%d` where the parameters go (and
  // `%%` for a percent sign); `param_count` is the number of parameters its
  // data record holds.
  TParamText(const TRect& bounds, std::string_view format, int param_count);
  // Loads the static text (the format), then the parameter count; the text
  // shown is the format until SetData.
  explicit TParamText(TStream& s);
  static constexpr std::uint16_t kStreamType = 20;
  static std::unique_ptr<TParamText> Load(TStream& s) { return std::make_unique<TParamText>(s); }
  void Store(TStream& s) const override;

  // The record is `param_count` TParamValue entries (not necessarily
  // aligned), read in order by the format's directives. The text is built at once, so the strings need not
  // outlive the call. GetData gives nothing back.
  std::size_t DataSize() override;
  void SetData(const void* rec) override;
  std::string GetText() const override;
  // Shows `shown` as it is, in place of the formatted text.
  void SetText(std::string_view shown);

  int paramCount;

 private:
  std::string shown_;
};
