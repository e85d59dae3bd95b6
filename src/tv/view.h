#pragma once

// TView: the rectangle on the screen that every visible object of the
// framework is. A view lives in a group (its owner), which owns it; it draws
// itself into the application's screen buffer through the Write* functions,
// clipped to its owners, and reacts to events in HandleEvent.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "tv/command_set.h"
#include "tv/commands.h"
#include "tv/core/event.h"
#include "tv/core/geometry.h"
#include "tv/draw_buffer.h"
#include "tv/palette.h"
#include "tv/stream/streamable.h"

class TGroup;
class TScreenBuffer;
class TStream;

// State flags.
inline constexpr std::uint16_t sfVisible = 0x0001;
inline constexpr std::uint16_t sfCursorVis = 0x0002;
inline constexpr std::uint16_t sfCursorIns = 0x0004;
inline constexpr std::uint16_t sfShadow = 0x0008;
inline constexpr std::uint16_t sfActive = 0x0010;
inline constexpr std::uint16_t sfSelected = 0x0020;
inline constexpr std::uint16_t sfFocused = 0x0040;
inline constexpr std::uint16_t sfDragging = 0x0080;
inline constexpr std::uint16_t sfDisabled = 0x0100;
inline constexpr std::uint16_t sfModal = 0x0200;
inline constexpr std::uint16_t sfDefault = 0x0400;
inline constexpr std::uint16_t sfExposed = 0x0800;

// Option flags.
inline constexpr std::uint16_t ofSelectable = 0x0001;
inline constexpr std::uint16_t ofTopSelect = 0x0002;
inline constexpr std::uint16_t ofFirstClick = 0x0004;
inline constexpr std::uint16_t ofFramed = 0x0008;
inline constexpr std::uint16_t ofPreProcess = 0x0010;
inline constexpr std::uint16_t ofPostProcess = 0x0020;
inline constexpr std::uint16_t ofBuffered = 0x0040;
inline constexpr std::uint16_t ofTileable = 0x0080;
inline constexpr std::uint16_t ofCenterX = 0x0100;
inline constexpr std::uint16_t ofCenterY = 0x0200;
inline constexpr std::uint16_t ofCentered = ofCenterX | ofCenterY;
inline constexpr std::uint16_t ofValidate = 0x0400;

// Grow modes: which edges follow the owner's lower-right corner on resize.
inline constexpr std::uint8_t gfGrowLoX = 0x01;
inline constexpr std::uint8_t gfGrowLoY = 0x02;
inline constexpr std::uint8_t gfGrowHiX = 0x04;
inline constexpr std::uint8_t gfGrowHiY = 0x08;
inline constexpr std::uint8_t gfGrowAll = 0x0F;
inline constexpr std::uint8_t gfGrowRel = 0x10;

// Drag modes.
inline constexpr std::uint8_t dmDragMove = 0x01;
inline constexpr std::uint8_t dmDragGrow = 0x02;
inline constexpr std::uint8_t dmLimitLoX = 0x10;
inline constexpr std::uint8_t dmLimitLoY = 0x20;
inline constexpr std::uint8_t dmLimitHiX = 0x40;
inline constexpr std::uint8_t dmLimitHiY = 0x80;
inline constexpr std::uint8_t dmLimitAll = 0xF0;

// Select modes of TGroup::SetCurrent.
enum class TSelectMode { Normal, Enter, Leave };

class TView : public TStreamable {
 public:
  explicit TView(const TRect& bounds);
  // Loads the fields that Store wrote: origin, size, cursor, grow and drag
  // modes, help context, state, options and event mask. A view loads
  // without an owner; the group that loads it inserts it.
  explicit TView(TStream& s);
  static constexpr std::uint16_t kStreamType = 1;
  static std::unique_ptr<TView> Load(TStream& s);
  // Writes the view's fields. The passing states (active, selected, focused,
  // modal, dragging, exposed) are not stored: a loaded view gets them anew.
  void Store(TStream& s) const override;
  // Called on each view a group has loaded, once all its siblings are
  // loaded, so that links stored as sibling indices can be set.
  virtual void ResolveLinks(TGroup& owner);
  // The index of `view` among its owner's subviews, or -1: how a link to a
  // sibling is stored.
  static std::int16_t SiblingIndex(const TView* view);
  TView(const TView&) = delete;
  TView& operator=(const TView&) = delete;
  virtual ~TView();

  // --- Geometry -----------------------------------------------------------
  TRect GetBounds() const;  // in the owner's coordinates
  TRect GetExtent() const;  // (0,0)-size
  // Moves and sizes the view; the owner redraws.
  void Locate(TRect bounds);
  virtual void ChangeBounds(const TRect& bounds);
  // The new bounds for an owner whose size changed by delta (grow mode).
  virtual void CalcBounds(TRect& bounds, TPoint delta);
  virtual void SizeLimits(TPoint& min, TPoint& max);
  void GrowTo(int x, int y);
  void MoveTo(int x, int y);
  TPoint MakeGlobal(TPoint local) const;
  TPoint MakeLocal(TPoint global) const;
  bool MouseInView(TPoint global) const;
  bool ContainsMouse(const TEvent& event) const;

  // --- Drawing --------------------------------------------------------------
  // Composes the view. Called by the framework's redraw only.
  virtual void Draw();
  // Asks for the view to be shown again; the application redraws before it
  // waits for the next input.
  void DrawView();
  // True when the view and all its owners are visible and inserted into the
  // application.
  bool Exposed() const;
  void WriteBuf(int x, int y, int w, int h, const TDrawBuffer& buf);
  void WriteLine(int x, int y, int w, int h, const TDrawBuffer& buf);
  void WriteChar(int x, int y, std::uint8_t ch, std::uint8_t color_index, int count);
  void WriteStr(int x, int y, std::string_view text, std::uint8_t color_index);

  // --- Colour ---------------------------------------------------------------
  virtual TPalette GetPalette() const;
  // Maps a colour index of this view's palette through the owners to an
  // attribute.
  std::uint8_t MapColor(std::uint8_t index) const;
  // Two colours at once: the low byte of `pair` gives the low byte of the
  // result, the high byte the high byte.
  std::uint16_t GetColor(std::uint16_t pair) const;

  // --- Events ---------------------------------------------------------------
  virtual void HandleEvent(TEvent& event);
  void ClearEvent(TEvent& event);
  virtual void GetEvent(TEvent& event);
  virtual void PutEvent(const TEvent& event);
  // Reads events until one of `mask` arrives (true) or the mouse button is
  // released (false, with the release in `event`): the loop of a drag.
  bool MouseEvent(TEvent& event, std::uint16_t mask);
  bool EventAvail();

  // --- State ----------------------------------------------------------------
  virtual void SetState(std::uint16_t state_flags, bool enable);
  bool GetState(std::uint16_t state_flags) const { return (state & state_flags) == state_flags; }
  void Show();
  void Hide();
  void Select();
  bool Focus();
  void MakeFirst();
  void PutInFrontOf(TView* target);
  void BlockCursor();
  void NormalCursor();
  void ShowCursor();
  void HideCursor();
  void SetCursor(int x, int y);
  // Drags or resizes the view with the mouse (or keyboard), within `limits`.
  void DragView(TEvent& event, std::uint8_t mode, TRect limits, TPoint min_size, TPoint max_size);

  // --- Modal work -----------------------------------------------------------
  virtual TCommand Execute();
  virtual void EndModal(TCommand command);
  virtual bool Valid(TCommand command);
  TView* TopView();

  // --- Data -----------------------------------------------------------------
  virtual std::size_t DataSize();
  virtual void GetData(void* rec);
  virtual void SetData(const void* rec);

  // --- Commands (one set for the whole program) -----------------------------
  static bool CommandEnabled(TCommand command);
  static void EnableCommand(TCommand command);
  static void DisableCommand(TCommand command);
  static void EnableCommands(const TCommandSet& commands);
  static void DisableCommands(const TCommandSet& commands);
  static void GetCommands(TCommandSet& commands);
  static void SetCommands(const TCommandSet& commands);
  // True once after each change of the command set.
  static bool TakeCommandSetChanged();
  // The framework's initial set: everything but the window commands.
  static void ResetCommands();

  // --- Owner chain ----------------------------------------------------------
  TGroup* Owner() const { return owner_; }
  TView* NextView() const;  // the next subview in the owner's Tab order, or null
  TView* PrevView() const;

  virtual std::uint16_t GetHelpCtx();

  // Fields, as the framework names them.
  TPoint origin;
  TPoint size;
  TPoint cursor;
  std::uint8_t growMode = 0;
  std::uint8_t dragMode = dmLimitLoY;
  std::uint16_t helpCtx = hcNoContext;
  std::uint16_t state = sfVisible;
  std::uint16_t options = 0;
  std::uint16_t eventMask = evMouseDown | evKeyDown | evCommand;

  // This view's visible part of the screen, in global coordinates.
  TRect ClipRect() const;

 protected:
  // The application's screen; null when the view is not part of a program.
  TScreenBuffer* Screen() const;

 private:
  friend class TGroup;
  TGroup* owner_ = nullptr;
};

// Sends an event straight to `receiver` and returns the event's infoPtr if
// the receiver handled (cleared) it, else null. A null receiver does nothing.
void* Message(TView* receiver, std::uint16_t what, TCommand command, void* info);
