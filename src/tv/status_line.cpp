/*
 * Shows the items that suit the current help context and turns a click or a key on one of them
 * into its command. Items() picks the set anew on each call, so drawing, hit testing and key
 * handling follow the context without being told of a change. Draw and ItemAt lay the items out by
 * the same rules and must be changed together. A click or key match rewrites the event in place as
 * a command, leaving the caller to carry on with it.
 */
#include "tv/status_line.h"

#include <array>
#include <utility>

#include "tv/program.h"
#include "tv/stream/stream.h"

namespace {

// The line's own palette, into the application palette.
constexpr std::array<std::uint8_t, 6> kStatusPalette = {
    app_palette::kMenuNormal,   app_palette::kMenuDisabled,         app_palette::kMenuShortcut,
    app_palette::kMenuSelected, app_palette::kMenuSelectedDisabled, app_palette::kMenuSelectedShortcut,
};
// Palette entries count from 1, so these are one more than the array indexes above.
constexpr std::uint8_t kNormal = 1, kDisabled = 2, kShortcut = 3, kSelected = 4, kSelectedDisabled = 5,
                       kSelectedShortcut = 6;

// Items() returns a reference, so its empty result needs an object that outlives the call.
const std::vector<TStatusItem> kNoItems;

}  // namespace

TStatusLine::TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs)
    : TView(bounds), defs_(std::move(defs)) {
  // Keeps the line at its owner's bottom edge and as wide as the owner grows. Broadcasts are let
  // in for cmCommandSetChanged.
  growMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
  eventMask |= evBroadcast;
}

TStatusLine::TStatusLine(TStream& s) : TView(s) {
  const int def_count = s.Read16();
  // Both loops stop at the first stream error, so a bad count cannot keep them running. An item is
  // kept only if it was read whole, and a set cut short is kept only if it already has such items.
  for (int d = 0; d < def_count && s.Status() == stOk; ++d) {
    TStatusDef def;
    def.min = s.Read16();
    def.max = s.Read16();
    const int item_count = s.Read16();
    for (int i = 0; i < item_count && s.Status() == stOk; ++i) {
      TStatusItem item;
      item.text = s.ReadString();
      item.keyCode = s.Read16();
      item.command = s.Read16();
      if (s.Status() == stOk) def.items.push_back(std::move(item));
    }
    if (s.Status() == stOk || !def.items.empty()) defs_.push_back(std::move(def));
  }
}

std::unique_ptr<TStatusLine> TStatusLine::Load(TStream& s) { return std::make_unique<TStatusLine>(s); }

void TStatusLine::Store(TStream& s) const {
  TView::Store(s);
  s.Write16(static_cast<std::uint16_t>(defs_.size()));
  for (const TStatusDef& def : defs_) {
    s.Write16(def.min);
    s.Write16(def.max);
    s.Write16(static_cast<std::uint16_t>(def.items.size()));
    for (const TStatusItem& item : def.items) {
      s.WriteString(item.text);
      s.Write16(item.keyCode);
      s.Write16(item.command);
    }
  }
}

TPalette TStatusLine::GetPalette() const { return kStatusPalette; }

std::uint16_t TStatusLine::CurrentHelpCtx() const {
  return Application != nullptr ? Application->GetHelpCtx() : hcNoContext;
}

// The first range that holds the context wins, both ends included, so narrow ranges must come
// before wide ones. With 0 to 99 followed by 0 to 65535, context 50 gets the first set and context
// 200 the second.
const std::vector<TStatusItem>& TStatusLine::Items() const {
  const std::uint16_t ctx = CurrentHelpCtx();
  for (const TStatusDef& def : defs_)
    if (def.min <= ctx && ctx <= def.max) return def.items;
  return kNoItems;
}

void TStatusLine::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, ' ', MapColor(kNormal), size.x);
  // A hint takes the place of the items for as long as it is not empty.
  if (!hint_.empty()) {
    b.MoveStr(1, hint_, MapColor(kNormal));
    WriteLine(0, 0, size.x, 1, b);
    return;
  }
  int x = 0;
  for (const TStatusItem& item : Items()) {
    if (item.text.empty()) continue;
    // One blank on each side of the text belongs to the item, for its colour and for clicks.
    const int width = CStrLen(item.text) + 2;
    // The first item that does not fit ends the row, even if a later one would. At width 20, items
    // taking 10, 8 and 5 cells show only the first two, as 18 + 5 exceeds 20.
    if (x + width > size.x) break;
    const bool enabled = CommandEnabled(item.command);
    // The low byte colours the plain text and the high byte the marked shortcut. Disabled items
    // use one colour for both.
    std::uint16_t colors = 0;
    // pressed_ points into defs_, so comparing addresses finds the exact item, even among equal
    // ones.
    if (&item == pressed_)
      colors = enabled ? GetColor(kSelected | (kSelectedShortcut << 8))
                       : GetColor(kSelectedDisabled | (kSelectedDisabled << 8));
    else
      colors = enabled ? GetColor(kNormal | (kShortcut << 8)) : GetColor(kDisabled | (kDisabled << 8));
    b.MoveChar(x, ' ', static_cast<std::uint8_t>(colors & 0xFF), width);
    b.MoveCStr(x + 1, item.text, colors);
    x += width;
  }
  WriteLine(0, 0, size.x, 1, b);
}

void TStatusLine::SetHint(std::string text) {
  if (text == hint_) return;
  hint_ = std::move(text);
  DrawView();
}

// With two items of 10 cells each, x = 9 finds the first and x = 10 the second. Blank space after
// the last item gives null.
const TStatusItem* TStatusLine::ItemAt(int x) const {
  int left = 0;
  for (const TStatusItem& item : Items()) {
    if (item.text.empty()) continue;
    const int width = CStrLen(item.text) + 2;
    if (left + width > size.x) break;
    if (x >= left && x < left + width) return &item;
    left += width;
  }
  return nullptr;
}

void TStatusLine::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  switch (event.what) {
    case evMouseDown: {
      const auto item_under = [&] {
        const TPoint p = MakeLocal(event.mouse.where);
        return p.y == 0 ? ItemAt(p.x) : nullptr;
      };
      pressed_ = item_under();
      while (MouseEvent(event, evMouseMove)) pressed_ = item_under();
      // The item under the pointer at release decides, not the one first pressed, so sliding off
      // the items cancels the click.
      const TStatusItem* released_on = item_under();
      pressed_ = nullptr;
      DrawView();
      if (released_on != nullptr && CommandEnabled(released_on->command)) {
        event = TEvent::Command(released_on->command);
      } else {
        ClearEvent(event);
      }
      break;
    }
    case evKeyDown:
      // Without this test, an event carrying no key would match an item that has none.
      if (event.keyDown.keyCode == kbNoKey) break;
      for (const TStatusItem& item : Items()) {
        // Items with empty text, or beyond the right edge, still answer to their keys. A disabled
        // item is passed over, so a later one with the same key can match.
        if (item.keyCode == event.keyDown.keyCode && CommandEnabled(item.command)) {
          event = TEvent::Command(item.command);
          // Leaving the loop at once matters: the event is now a command, and its key code must
          // not be compared again.
          break;
        }
      }
      break;
    case evBroadcast:
      // Whether a command is enabled decides its item's colours, so the line is redrawn when the
      // set changes.
      if (event.message.command == cmCommandSetChanged) DrawView();
      break;
    default:
      break;
  }
}
