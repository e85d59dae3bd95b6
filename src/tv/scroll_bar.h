#pragma once

// TScrollBar: a vertical (one column wide) or horizontal bar with two arrows,
// page areas and a thumb. Every change of its value is broadcast to its owner
// as cmScrollBarChanged, with the bar as the info pointer.

#include <memory>

#include "tv/view.h"

class TScrollBar : public TView {
 public:
  explicit TScrollBar(const TRect& bounds);
  // Loads the view's fields, then value, minimum, maximum, page and arrow
  // steps as signed 16-bit numbers.
  explicit TScrollBar(TStream& s);
  static constexpr std::uint16_t kStreamType = 3;
  static std::unique_ptr<TScrollBar> Load(TStream& s) { return std::make_unique<TScrollBar>(s); }
  void Store(TStream& s) const override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  void SetParams(int value, int min, int max, int page_step, int arrow_step);
  void SetRange(int min, int max);
  void SetStep(int page_step, int arrow_step);
  void SetValue(int value);
  // Broadcasts cmScrollBarChanged; called after every change of the value.
  virtual void ScrollDraw();

  bool Vertical() const { return size.x == 1; }

  int value = 0;
  int minVal = 0;
  int maxVal = 0;
  int pgStep = 1;
  int arStep = 1;

 private:
  enum class Part { UpArrow, DownArrow, PageUp, PageDown, Thumb, None };
  int BarLength() const;  // cells between the two arrows
  int ThumbPos() const;   // offset of the thumb from the first arrow
  Part PartAt(TPoint local) const;
  int ValueAt(int pos) const;
  void Step(Part part);
};
