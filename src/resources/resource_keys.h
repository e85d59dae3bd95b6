#pragma once

// The keys under which the program's forms are stored in its resource data.
// A key matches exactly, case included.

#include <string_view>

inline constexpr std::string_view kStatusLineKey = "StatusLine";
inline constexpr std::string_view kMenuBarKey = "MenuBar";
inline constexpr std::string_view kUserPrintOptionKey = "UserPrintOption";
inline constexpr std::string_view kGreetScreenKey = "GreetScreen";
inline constexpr std::string_view kHelpScreenKey = "HelpScreen1";
inline constexpr std::string_view kPrintingOptionsKey = "PrintingOptions";
