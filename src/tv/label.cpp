/*
 * Draws a caption and passes the focus to the control it belongs to. It sees keys both before and
 * after the focused control does: Alt+letter works in either pass, the plain letter only in the
 * later one, when the focused control has left it. Focus broadcasts make it read the link's state
 * again and change colour.
 */
#include "tv/label.h"

#include <array>
#include <cctype>

#include "tv/group.h"
#include "tv/stream/stream.h"

TLabel::TLabel(const TRect& bounds, std::string_view label_text, TView* linked)
    : TStaticText(bounds, label_text), link(linked) {
  options |= ofPreProcess | ofPostProcess;
  eventMask |= evBroadcast;
}

TLabel::TLabel(TStream& s) : TStaticText(s), link(nullptr), link_index_(s.ReadInt16()) {}

void TLabel::Store(TStream& s) const {
  TStaticText::Store(s);
  s.WriteInt16(SiblingIndex(link));
}

void TLabel::ResolveLinks(TGroup& owner) {
  const auto& views = owner.Subviews();
  link = link_index_ >= 0 && link_index_ < static_cast<int>(views.size())
             ? views[static_cast<std::size_t>(link_index_)].get()
             : nullptr;
  // An index naming the label itself is dropped, so that the label does not try to focus itself.
  if (link == this) link = nullptr;
}

TPalette TLabel::GetPalette() const {
  using namespace dialog_palette;
  // Normal text, lit text, hot letter (normal and lit).
  static constexpr std::array<std::uint8_t, 4> kPalette = {kLabelNormal, kLabelSelected, kLabelShortcut,
                                                           kLabelShortcut};
  return kPalette;
}

void TLabel::Draw() {
  const std::uint8_t color = MapColor(light ? 2 : 1);
  const std::uint8_t hot = MapColor(light ? 4 : 3);
  TDrawBuffer b;
  b.MoveChar(0, ' ', color, size.x);
  // The low byte colours ordinary text and the high byte the hot letter: 0x70 and 0x7E give
  // 0x7E70.
  b.MoveCStr(1, text, static_cast<std::uint16_t>(color | (hot << 8)));
  WriteLine(0, 0, size.x, 1, b);
  if (size.y > 1) {
    TDrawBuffer blank;
    blank.MoveChar(0, ' ', color, size.x);
    WriteLine(0, 1, size.x, size.y - 1, blank);
  }
}

void TLabel::FocusLink(TEvent& event) {
  if (link != nullptr && (link->options & ofSelectable) && !(link->state & sfDisabled)) link->Focus();
  // The event is consumed even when the link cannot take the focus.
  ClearEvent(event);
}

void TLabel::HandleEvent(TEvent& event) {
  TStaticText::HandleEvent(event);
  if (link == nullptr) return;
  if (event.what == evMouseDown) {
    FocusLink(event);
  } else if (event.what == evKeyDown) {
    const char c = HotKeyChar(text);
    if (c == 0) return;
    const TKeyCode key = event.keyDown.keyCode;
    const auto ch = event.keyDown.charCode();
    const bool plain = Owner() != nullptr && Owner()->phase == TGroup::Phase::PostProcess && ch < 0x80 &&
                       std::toupper(ch) == static_cast<unsigned char>(c);
    if (key == GetAltCode(c) || plain) FocusLink(event);
  } else if (event.what == evBroadcast &&
             (event.message.command == cmReceivedFocus || event.message.command == cmReleasedFocus)) {
    // The state is read from the link, not from the broadcast, so focus changes between other
    // controls cause no redraw.
    const bool now = (link->state & sfFocused) != 0;
    if (now != light) {
      light = now;
      DrawView();
    }
  }
}
