#pragma once

// TWindow: a framed, movable group on the desktop, with a title, an optional
// number and a close icon.

#include <cstdint>
#include <string>

#include "tv/group.h"

class TFrame;
class TScrollBar;

// Window flags.
inline constexpr std::uint8_t wfMove = 0x01;
inline constexpr std::uint8_t wfGrow = 0x02;
inline constexpr std::uint8_t wfClose = 0x04;
inline constexpr std::uint8_t wfZoom = 0x08;

// Window palettes.
enum class TWindowPalette { Blue, Cyan, Gray };

inline constexpr std::int16_t wnNoNumber = 0;

// Scroll bar options of StandardScrollBar.
inline constexpr std::uint16_t sbHorizontal = 0x0000;
inline constexpr std::uint16_t sbVertical = 0x0001;
inline constexpr std::uint16_t sbHandleKeyboard = 0x0002;

// Registers the view types of the framework's core for streams: 1 TView,
// 2 TFrame, 3 TScrollBar, 6 TGroup, 7 TWindow (4 and 5, the scroller and the
// list viewer, have no stream form here). Safe to call more than once.
void RegisterViews();

class TWindow : public TGroup {
 public:
  // Titles longer than this are cut.
  static constexpr std::size_t kMaxTitle = 80;

  TWindow(const TRect& bounds, std::string_view title, std::int16_t number);
  // Loads the group (the frame is one of its subviews), then flags, zoom
  // rectangle, number, palette and title.
  explicit TWindow(TStream& s);
  ~TWindow() override;
  static constexpr std::uint16_t kStreamType = 7;
  static std::unique_ptr<TWindow> Load(TStream& s) { return std::make_unique<TWindow>(s); }
  void Store(TStream& s) const override;

  // Asks Valid(cmClose); when granted, takes the window off its owner and
  // has it destroyed once the current event has been handled. A modal window
  // (ExecView) instead ends its loop with cmCancel and is given back to the
  // caller of ExecView. Returns whether the window closed.
  virtual bool Close();
  // The title cut to `max_size` characters.
  virtual std::string GetTitle(int max_size) const;
  // A short text the frame shows at the right of its top line, clear of the
  // title and of the icons, or nothing when it would not fit whole; the
  // title keeps its place either way. Empty by default: no text.
  virtual std::string FrameNote() const;
  void HandleEvent(TEvent& event) override;
  void SetState(std::uint16_t state_flags, bool enable) override;
  void SizeLimits(TPoint& min, TPoint& max) override;
  // A window keeps the place and size it was last given. When its owner
  // becomes too small to hold it (beyond any overhang it was given on
  // purpose), the window moves towards the owner's top-left corner and, if
  // that is not enough, shrinks (never below its minimum size); once the
  // owner is large enough again, the window is back as it was.
  void CalcBounds(TRect& bounds, TPoint delta) override;
  // Places the window, already inserted, at `bounds` as meant for an owner
  // of `owner_size`: in a smaller owner it is moved and shrunk as when the
  // owner shrinks, and it has `bounds` again once the owner is that large.
  void PlaceFor(const TRect& bounds, TPoint owner_size);
  void ChangeBounds(const TRect& bounds) override;
  TPalette GetPalette() const override;
  virtual void Zoom();
  // Makes and inserts the standard scroll bar on the right (sbVertical) or
  // bottom frame edge, reacting to keys when sbHandleKeyboard is given.
  TScrollBar* StandardScrollBar(std::uint16_t scroll_options);

  std::uint8_t flags = wfMove | wfGrow | wfClose | wfZoom;
  std::string title;
  std::int16_t number;
  TWindowPalette palette = TWindowPalette::Blue;
  TRect zoomRect;
  TFrame* frame = nullptr;

 protected:
  // The frame the constructor gives every window. Not virtual: the
  // constructor, its only caller, would never reach an override.
  static std::unique_ptr<TFrame> InitFrame(const TRect& bounds);

 private:
  // The bounds the window was last given other than by its owner's resize,
  // and the owner's size at that time.
  bool placed_ = false;
  TRect placed_bounds_;
  TPoint placed_owner_size_;
  bool resizing_with_owner_ = false;
};
