#pragma once

#include <string_view>

// The maker of the program, as the greeting and the order form name it.
inline constexpr std::string_view kMakerName = "Lakeside Classware";
inline constexpr std::string_view kMakerStreet = "12 Orchard Lane";
inline constexpr std::string_view kMakerCity = "Millbrook, VT 05999";
inline constexpr std::string_view kMakerPhone = "(802) 555-0142";

// The order form's mailing block: the texts above, each centred in exactly
// 25 characters (the spare spaces halved, rounded down, before the text), so
// that the block stands in one column of the form.
inline constexpr std::string_view kMakerBlock[4] = {
    "   Lakeside Classware    ",
    "     12 Orchard Lane     ",
    "   Millbrook, VT 05999   ",
    "     (802) 555-0142      ",
};

inline constexpr std::size_t kMakerBlockWidth = 25;
static_assert(kMakerBlock[0].size() == kMakerBlockWidth && kMakerBlock[1].size() == kMakerBlockWidth &&
              kMakerBlock[2].size() == kMakerBlockWidth && kMakerBlock[3].size() == kMakerBlockWidth);
