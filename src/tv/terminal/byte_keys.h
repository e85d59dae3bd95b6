#pragma once

// The key of one byte below 0x80, as a keyboard produces it: CR Enter, Tab,
// BS and DEL Backspace, Esc, Space, the other control bytes Ctrl+letter;
// none for NUL. Shared by the parts of the key decoder.

#include <cstdint>
#include <optional>

#include "tv/core/event.h"

std::optional<TEvent> KeyOfByte(std::uint8_t b);
