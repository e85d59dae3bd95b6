// The escape sequences of the key decoder: Alt with a key, CSI and SS3
// keys with their modifiers, the mouse reports' forms and the paste marks.
// What a mouse report means is in mouse_report.cpp.

#include <algorithm>
#include <optional>
#include <vector>

#include "tv/terminal/byte_keys.h"
#include "tv/terminal/key_decoder.h"

namespace {

constexpr char kEsc = '\x1B';

// Longest CSI or SS3 body accepted; anything longer is garbage and dropped,
// so a stream of parameter bytes cannot make the decoder hold without end.
constexpr std::size_t kMaxCsiLength = 40;

TEvent Key(TKeyCode code, std::uint16_t shift = 0) { return TEvent::Key(code, shift); }

// Shift state bits of an xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl 4,
// Meta 8, which counts as Alt).
std::uint16_t ShiftOfModifier(int mod) {
  if (mod < 2) return 0;
  const int bits = mod - 1;
  std::uint16_t shift = 0;
  if (bits & 1) shift |= kbShift;
  if (bits & (2 | 8)) shift |= kbAltShift;
  if (bits & 4) shift |= kbCtrlShift;
  return shift;
}

// A key with modifiers: keys with a Ctrl code of their own take it.
TEvent ModifiedKey(TKeyCode code, std::uint16_t shift) {
  if (shift & kbCtrlShift) code = CtrlKeyCode(code);
  return Key(code, shift);
}

// Adds Alt to a key that followed an Esc.
TEvent WithAlt(const TEvent& event) {
  const TKeyCode code = event.keyDown.keyCode;
  const std::uint16_t shift = event.keyDown.controlKeyState | kbAltShift;
  if ((code >> 8) == 0) {
    const char c = static_cast<char>(code & 0xFF);
    if (const TKeyCode alt = GetAltCode(c); alt != kbNoKey) {
      return Key(alt, static_cast<std::uint16_t>(shift | ((c >= 'A' && c <= 'Z') ? kbShift : 0)));
    }
  }
  return Key(code, shift);
}

// The key of the final byte of Esc [ 1 ; m X or Esc O X.
TKeyCode CursorKey(char final) {
  switch (final) {
    case 'A':
      return kbUp;
    case 'B':
      return kbDown;
    case 'C':
      return kbRight;
    case 'D':
      return kbLeft;
    case 'H':
      return kbHome;
    case 'F':
      return kbEnd;
    case 'P':
      return kbF1;
    case 'Q':
      return kbF2;
    case 'R':
      return kbF3;
    case 'S':
      return kbF4;
    default:
      return kbNoKey;
  }
}

// The key of Esc [ n ~ (and rxvt's $ ^ @ finals).
TKeyCode TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kbHome;
    case 2:
      return kbIns;
    case 3:
      return kbDel;
    case 4:
    case 8:
      return kbEnd;
    case 5:
      return kbPgUp;
    case 6:
      return kbPgDn;
    case 11:
      return kbF1;
    case 12:
      return kbF2;
    case 13:
      return kbF3;
    case 14:
      return kbF4;
    case 15:
      return kbF5;
    case 17:
      return kbF6;
    case 18:
      return kbF7;
    case 19:
      return kbF8;
    case 20:
      return kbF9;
    case 21:
      return kbF10;
    case 23:
      return kbF11;
    case 24:
      return kbF12;
    default:
      return kbNoKey;
  }
}

// Numeric parameters separated by ';'. Returns false for anything else
// (private markers, sub-parameters), which no key sequence uses.
bool ParseParams(std::string_view text, std::vector<int>& params) {
  params.clear();
  if (text.empty()) return true;
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      params.push_back(any ? value : 1);
      value = 0;
      any = false;
    } else {
      return false;
    }
  }
  params.push_back(any ? value : 1);
  return true;
}

}  // namespace

bool TKeyDecoder::IsProperPrefixOfSequence(std::string_view s) const {
  auto it = sequences_.lower_bound(s);
  if (it != sequences_.end() && it->first == s) ++it;
  return it != sequences_.end() && it->first.size() > s.size() && it->first.compare(0, s.size(), s) == 0;
}

TKeyDecoder::Step TKeyDecoder::ParseEscape(std::string_view s, bool final, std::int64_t now_ms) {
  Step step;
  if (s.size() == 1) {
    if (!final) {
      step.need_more = true;
    } else {
      step.consumed = 1;
      step.has_event = true;
      step.event = Key(kbEsc);
    }
    return step;
  }
  if (!sequences_.empty()) {
    if (!final && s.size() < longest_sequence_ && IsProperPrefixOfSequence(s)) {
      step.need_more = true;
      return step;
    }
    for (std::size_t len = std::min(s.size(), longest_sequence_); len >= 2; --len) {
      auto it = sequences_.find(s.substr(0, len));
      if (it != sequences_.end()) {
        step.consumed = len;
        step.has_event = it->second.code != kbNoKey;
        step.event = Key(it->second.code, it->second.shift);
        return step;
      }
    }
  }
  switch (s[1]) {
    case '[':
      return ParseCsi(s, final, now_ms);
    case 'O':
      return ParseSs3(s, final);
    case kEsc:
      // Esc Esc: the first is a key of its own; the second starts anew.
      step.consumed = 1;
      step.has_event = true;
      step.event = Key(kbEsc);
      return step;
    default:
      break;
  }
  Step inner = ParsePlain(s.substr(1), final);
  if (inner.need_more) return inner;
  inner.consumed += 1;
  if (inner.has_event) inner.event = WithAlt(inner.event);
  inner.more.clear();  // Alt goes with one key only
  return inner;
}

TKeyDecoder::Step TKeyDecoder::ParseCsi(std::string_view s, bool final, std::int64_t now_ms) {
  Step step;
  auto hold_or_drop = [&](std::size_t have) {
    if (final) {
      step.consumed = have;
    } else {
      step.need_more = true;
    }
    return step;
  };
  if (s.size() < 3) return hold_or_drop(s.size());

  // The Linux console's F1..F5: Esc [ [ A..E.
  if (s[2] == '[') {
    if (s.size() < 4) return hold_or_drop(s.size());
    step.consumed = 4;
    if (s[3] >= 'A' && s[3] <= 'E') {
      step.has_event = true;
      step.event = Key(static_cast<TKeyCode>(kbF1 + ((s[3] - 'A') << 8)));
    }
    return step;
  }
  // X10 mouse report: Esc [ M and three bytes, each offset by 32.
  if (s[2] == 'M') {
    if (s.size() < 6) return hold_or_drop(s.size());
    step.consumed = 6;
    const int b = static_cast<std::uint8_t>(s[3]) - 32;
    const int x = static_cast<std::uint8_t>(s[4]) - 32;
    const int y = static_cast<std::uint8_t>(s[5]) - 32;
    if (b >= 0) step.has_event = MouseEvent(b, x, y, false, true, now_ms, step.event);
    return step;
  }

  std::size_t i = 2;
  // The scans stop just past the length limit, so that the same bytes give
  // the same keys however the reads split them.
  while (i < s.size() && i <= kMaxCsiLength && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  const std::size_t params_end = i;
  while (i < s.size() && i <= kMaxCsiLength && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
  if (i > kMaxCsiLength) {
    step.consumed = i;
    return step;
  }
  if (i >= s.size()) return hold_or_drop(s.size());
  const char f = s[i];
  if (f < 0x40 || f > 0x7E) {
    // Not a sequence: drop what was read; the offending byte starts anew.
    step.consumed = i;
    return step;
  }
  step.consumed = i + 1;
  if (params_end != i) return step;  // intermediate bytes: no key uses them

  std::string_view text = s.substr(2, params_end - 2);
  if (!text.empty() && text[0] == '<') {
    std::vector<int> p;
    if ((f == 'M' || f == 'm') && ParseParams(text.substr(1), p) && p.size() == 3) {
      step.has_event = MouseEvent(p[0], p[1], p[2], f == 'm', false, now_ms, step.event);
    }
    return step;
  }
  std::vector<int> p;
  if (!ParseParams(text, p)) return step;
  const int first = p.empty() ? 1 : p[0];
  const int mod = p.size() >= 2 ? p[1] : 1;

  TKeyCode code = kbNoKey;
  std::uint16_t shift = ShiftOfModifier(mod);
  switch (f) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      code = CursorKey(f);
      break;
    case '~':
      if (first == 200 && p.size() == 1) {
        step.starts_paste = true;
        return step;
      }
      code = TildeKey(first);
      break;
    // rxvt marks modified editing keys by the final byte.
    case '$':
      code = TildeKey(first);
      shift = kbShift;
      break;
    case '^':
      code = TildeKey(first);
      shift = kbCtrlShift;
      break;
    case '@':
      code = TildeKey(first);
      shift = kbCtrlShift | kbShift;
      break;
    case 'a':
      code = kbUp;
      shift = kbShift;
      break;
    case 'b':
      code = kbDown;
      shift = kbShift;
      break;
    case 'c':
      code = kbRight;
      shift = kbShift;
      break;
    case 'd':
      code = kbLeft;
      shift = kbShift;
      break;
    case 'Z':
      code = kbShiftTab;
      shift = static_cast<std::uint16_t>(shift | kbShift);
      break;
    case 'u': {
      // Esc [ code ; mod u: a key by its character, with modifiers.
      if (first >= 0x80 || first <= 0) return step;
      auto key = KeyOfByte(static_cast<std::uint8_t>(first));
      if (!key) return step;
      TEvent event = *key;
      if ((shift & kbCtrlShift) && ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) {
        event = Key(static_cast<TKeyCode>((first & 0x1F)), kbCtrlShift);
      }
      if (shift & kbAltShift) event = WithAlt(event);
      event.keyDown.controlKeyState |= shift;
      step.has_event = true;
      step.event = event;
      return step;
    }
    default:
      break;  // focus reports, paste marks and the rest: no key
  }
  if (code == kbNoKey) return step;
  step.has_event = true;
  step.event = ModifiedKey(code, shift);
  return step;
}

TKeyDecoder::Step TKeyDecoder::ParseSs3(std::string_view s, bool final) {
  Step step;
  if (s.size() < 3) {
    if (!final) {
      step.need_more = true;
    } else {
      // Esc O that nothing followed was Alt+Shift+O.
      step.consumed = 2;
      step.has_event = true;
      step.event = WithAlt(Key('O'));
    }
    return step;
  }
  std::size_t i = 2;
  int mod = 0;
  while (i < s.size() && i < 8 && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
    mod = s[i] == ';' ? 0 : mod * 10 + (s[i] - '0');
    ++i;
  }
  if (i >= s.size()) {
    if (!final) {
      step.need_more = true;
    } else {
      step.consumed = i;
    }
    return step;
  }
  const char f = s[i];
  if (f < 0x40 || f > 0x7E) {
    step.consumed = i;
    return step;
  }
  step.consumed = i + 1;
  std::uint16_t shift = ShiftOfModifier(mod);
  TKeyCode code = CursorKey(f);
  if (code == kbNoKey) {
    // The keypad in application mode, and rxvt's Ctrl+arrows.
    static constexpr std::string_view kKeypad = "jklmnopqrstuvwxy";
    static constexpr std::string_view kKeypadChars = "*+,-./0123456789";
    if (f == 'M') {
      code = kbEnter;
    } else if (f == 'X') {
      code = '=';
    } else if (auto k = kKeypad.find(f); k != std::string_view::npos) {
      code = static_cast<TKeyCode>(static_cast<unsigned char>(kKeypadChars[k]));
    } else if (f >= 'a' && f <= 'd') {
      code = CursorKey(static_cast<char>(f - 'a' + 'A'));
      shift = kbCtrlShift;
    }
  }
  if (code == kbNoKey) return step;
  step.has_event = true;
  step.event = ModifiedKey(code, shift);
  return step;
}

// Fills `event` from a mouse report: `b` the button byte (without the X10
// offset), x and y 1-based cells. Returns false where no event results.
