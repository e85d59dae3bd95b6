#include "tv/palette.h"

#include <array>

namespace {

// Attributes: the PC text convention, foreground in the low nibble and
// background in the high nibble.
// The tables keep one row per group of entries, under its comment.
// clang-format off
constexpr std::array<std::uint8_t, app_palette::kSize> kColor = {
    // 1: desktop pattern, light grey on blue.
    0x17,
    // 2-7: menus: black on grey, dark grey (disabled), red hot letters;
    // the selected entry on green.
    0x70, 0x78, 0x74, 0x20, 0x28, 0x24,
    // 8-15: blue window.
    0x17, 0x1F, 0x1A, 0x31, 0x31, 0x1E, 0x71, 0x1F,
    // 16-23: cyan window.
    0x37, 0x3F, 0x3A, 0x13, 0x13, 0x3E, 0x21, 0x3F,
    // 24-31: grey window.
    0x70, 0x7F, 0x7A, 0x13, 0x13, 0x70, 0x7F, 0x7E,
    // 32-36: dialog frame passive, active (white), icons, scroll bar page, controls.
    0x70, 0x7F, 0x7A, 0x13, 0x13,
    // 37-40: static text; label normal, selected, hot letter.
    0x70, 0x70, 0x7F, 0x7E,
    // 41-46: button normal, default, focused, disabled, hot letter, shadow.
    0x20, 0x2B, 0x2F, 0x78, 0x2E, 0x70,
    // 47-49: cluster normal, focused, hot letter.
    0x30, 0x3F, 0x3E,
    // 50-52: input line normal, selected text, scroll arrows.
    0x1F, 0x2F, 0x1A,
    // 53-56: history arrow, sides, history list scroll bar page and controls.
    0x31, 0x2A, 0x31, 0x31,
    // 57-60: list normal, focused, selected, column divider.
    0x30, 0x2F, 0x3E, 0x31,
    // 61-63: information pane, disabled cluster item, greyed button with
    // the focus (greyed, as the others).
    0x13, 0x38, 0x78,
};
// clang-format on

// The monochrome look uses only attributes that read without colour:
// 0x07 normal, 0x0F bold, 0x70 reverse, 0x78 reverse dim, 0x7F reverse bold,
// 0x08 dim, 0x01 underline, 0x09 bold underline. The focused control or
// entry is in reverse video or bold; what is greyed out is dim and never in
// reverse video unless it has the focus, so that on a terminal that cannot
// dim (a VT100) a greyed control is plain where the focused one is reversed.
// clang-format off
constexpr std::array<std::uint8_t, app_palette::kSize> kMono = {
    0x07,
    // Menus: the bar reversed, the highlighted entry bold with its hot
    // letter underlined as well.
    0x70, 0x78, 0x7F, 0x0F, 0x08, 0x09,
    0x07, 0x0F, 0x0F, 0x07, 0x07, 0x07, 0x70, 0x07,
    0x07, 0x0F, 0x0F, 0x07, 0x07, 0x07, 0x70, 0x07,
    0x70, 0x7F, 0x7F, 0x07, 0x07, 0x70, 0x07, 0x70,
    0x70, 0x7F, 0x7F, 0x07, 0x07,
    0x70, 0x70, 0x7F, 0x7F,
    // Buttons: normal, default bold, focused reversed, greyed dim.
    0x07, 0x0F, 0x70, 0x08, 0x0F, 0x07,
    0x07, 0x0F, 0x0F,
    0x07, 0x70, 0x07,
    0x07, 0x07, 0x07, 0x07,
    0x07, 0x70, 0x0F, 0x07,
    // A greyed button with the focus is reversed and dim.
    0x07, 0x08, 0x78,
};
// clang-format on

}  // namespace

TPalette ApplicationPalette(TColorMode mode) {
  // Eight-colour terminals take the colour palette; the terminal shows bright
  // foregrounds as bold.
  return mode == TColorMode::Mono ? TPalette(kMono) : TPalette(kColor);
}
