#pragma once

// Colour palettes. A view names its colours by index into its own palette;
// each entry of a palette is an index into the owner's palette, and so on up
// to the application, whose palette holds the attributes themselves. An empty
// palette passes the index through unchanged.

#include <cstdint>
#include <span>

#include "tv/terminal/terminal.h"

using TPalette = std::span<const std::uint8_t>;

// The layout of the application palette (1-based indices).
namespace app_palette {
inline constexpr std::uint8_t kBackground = 1;
// Menu bar, menu boxes and status line.
inline constexpr std::uint8_t kMenuNormal = 2;
inline constexpr std::uint8_t kMenuDisabled = 3;
inline constexpr std::uint8_t kMenuShortcut = 4;
inline constexpr std::uint8_t kMenuSelected = 5;
inline constexpr std::uint8_t kMenuSelectedDisabled = 6;
inline constexpr std::uint8_t kMenuSelectedShortcut = 7;
// Three window colour sets of eight entries each: frame passive, frame
// active, frame icons, scroll bar page, scroll bar controls, scroller
// normal, scroller selected, reserved.
inline constexpr std::uint8_t kBlueWindow = 8;
inline constexpr std::uint8_t kCyanWindow = 16;
inline constexpr std::uint8_t kGrayWindow = 24;
// The dialog set of 32 entries; see dialog_palette below for their meaning.
inline constexpr std::uint8_t kGrayDialog = 32;
inline constexpr int kSize = 63;
}  // namespace app_palette

// The meaning of the 32 entries of a dialog's palette (1-based), which the
// controls inside a dialog index.
namespace dialog_palette {
inline constexpr std::uint8_t kFramePassive = 1;
inline constexpr std::uint8_t kFrameActive = 2;
inline constexpr std::uint8_t kFrameIcon = 3;
inline constexpr std::uint8_t kScrollBarPage = 4;
inline constexpr std::uint8_t kScrollBarControls = 5;
inline constexpr std::uint8_t kStaticText = 6;
inline constexpr std::uint8_t kLabelNormal = 7;
inline constexpr std::uint8_t kLabelSelected = 8;
inline constexpr std::uint8_t kLabelShortcut = 9;
inline constexpr std::uint8_t kButtonNormal = 10;
inline constexpr std::uint8_t kButtonDefault = 11;
inline constexpr std::uint8_t kButtonSelected = 12;
inline constexpr std::uint8_t kButtonDisabled = 13;
inline constexpr std::uint8_t kButtonShortcut = 14;
inline constexpr std::uint8_t kButtonShadow = 15;
inline constexpr std::uint8_t kClusterNormal = 16;
inline constexpr std::uint8_t kClusterSelected = 17;
inline constexpr std::uint8_t kClusterShortcut = 18;
inline constexpr std::uint8_t kInputNormal = 19;
inline constexpr std::uint8_t kInputSelected = 20;
inline constexpr std::uint8_t kInputArrows = 21;
inline constexpr std::uint8_t kHistoryArrow = 22;
inline constexpr std::uint8_t kHistorySides = 23;
inline constexpr std::uint8_t kHistoryScrollBarPage = 24;
inline constexpr std::uint8_t kHistoryScrollBarControls = 25;
inline constexpr std::uint8_t kListNormal = 26;
inline constexpr std::uint8_t kListFocused = 27;
inline constexpr std::uint8_t kListSelected = 28;
inline constexpr std::uint8_t kListDivider = 29;
inline constexpr std::uint8_t kInfoPane = 30;
inline constexpr std::uint8_t kClusterDisabled = 31;
inline constexpr std::uint8_t kButtonDisabledFocused = 32;
inline constexpr int kSize = 32;
}  // namespace dialog_palette

// The attribute shown for a colour index that a palette does not hold.
inline constexpr std::uint8_t kErrorAttribute = 0x4F;
// The attribute of the cells under a view's shadow.
inline constexpr std::uint8_t kShadowAttribute = 0x08;

// The application palette for a terminal's colour mode.
TPalette ApplicationPalette(TColorMode mode);
