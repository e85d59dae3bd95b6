#include "tv/terminal/key_decoder.h"

#include <algorithm>
#include <optional>

#include "text/cp437.h"
#include "text/transliterate.h"
#include "tv/terminal/byte_keys.h"

namespace {

constexpr char kEsc = '\x1B';

// The longest sequence a terminal description may teach.
constexpr std::size_t kMaxSequenceLength = 32;

// What starts and ends a bracketed paste. Both begin with kPasteMarkStart.
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr std::string_view kPasteMarkStart = "\x1b[20";

// Where the first paste mark in `s` begins, or npos.
std::size_t FindPasteMark(std::string_view s) {
  for (std::size_t at = s.find(kPasteMarkStart); at != std::string_view::npos;
       at = s.find(kPasteMarkStart, at + 1)) {
    const std::string_view here = s.substr(at);
    if (here.starts_with(kPasteStart) || here.starts_with(kPasteEnd)) return at;
  }
  return std::string_view::npos;
}

// How many bytes at the end of `s` may begin a paste mark.
std::size_t MarkPrefixAtEnd(std::string_view s) {
  std::size_t keep = std::min(s.size(), kPasteEnd.size() - 1);
  while (keep > 0) {
    const std::string_view tail = s.substr(s.size() - keep);
    if (kPasteEnd.starts_with(tail) || kPasteStart.starts_with(tail)) break;
    --keep;
  }
  return keep;
}

TEvent Key(TKeyCode code, std::uint16_t shift = 0) { return TEvent::Key(code, shift); }

}  // namespace

std::optional<TEvent> KeyOfByte(std::uint8_t b) {
  switch (b) {
    case 0x0D:
      return Key(kbEnter);
    case 0x09:
      return Key(kbTab);
    case 0x08:
    case 0x7F:
      return Key(kbBack);
    case 0x1B:
      return Key(kbEsc);
    case 0x20:
      return Key(kbSpace);
    case 0x00:
      return std::nullopt;  // Ctrl+Space or Ctrl+@: no key of the PC keyboard
    default:
      break;
  }
  if (b < 0x20) return Key(b, kbCtrlShift);
  return Key(b);
}

namespace {

// The key of a printable code page 437 character, as typed.
TEvent KeyOfCharacter(std::uint8_t b) {
  if (b < 0x80) return *KeyOfByte(b);
  return Key(b);
}

}  // namespace

void TKeyDecoder::AddSequence(std::string_view bytes, TKeyCode code, std::uint16_t shift) {
  if (bytes.size() < 2 || bytes.size() > kMaxSequenceLength || bytes[0] != kEsc) return;
  sequences_[std::string(bytes)] = Sequence{code, shift};
  if (bytes.size() > longest_sequence_) longest_sequence_ = bytes.size();
}

void TKeyDecoder::Feed(std::string_view bytes, std::int64_t now_ms, std::vector<TEvent>& out) {
  pending_.append(bytes);
  if (in_paste_ && !bytes.empty()) paste_last_ms_ = now_ms;
  Decode(false, now_ms, out);
}

void TKeyDecoder::Expire(std::int64_t now_ms, std::vector<TEvent>& out) {
  if (in_paste_) {
    if (now_ms - paste_last_ms_ < kPasteStallMs) return;
    // Only the start of a possible end mark is held; it is text after all.
    AppendPasteText(pending_);
    pending_.clear();
    EndPaste(out);
    return;
  }
  Decode(true, now_ms, out);
}

void TKeyDecoder::Decode(bool final, std::int64_t now_ms, std::vector<TEvent>& out) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    if (in_paste_) {
      pos = TakePaste(pos, out);
      if (in_paste_) break;
      continue;
    }
    const Step step = ParseOne(std::string_view(pending_).substr(pos), final, now_ms);
    if (step.need_more) break;
    if (step.has_event) out.push_back(step.event);
    for (const char c : step.more) out.push_back(KeyOfCharacter(static_cast<std::uint8_t>(c)));
    if (step.refused) ++refused_;
    pos += step.consumed;
    if (step.starts_paste) {
      in_paste_ = true;
      paste_.clear();
      paste_cut_ = false;
      drop_paste_ = false;
      paste_last_ms_ = now_ms;
    }
  }
  pending_.erase(0, pos);
}

// Takes the paste's bytes from pending_[pos] on, which came with the last
// read, up to the end mark that ends the paste, or all of them but a tail
// that may begin a mark, which stays held. Returns the position after what
// was taken.
//
// The terminal wraps pasted text in its marks as it is, so a text that holds
// a mark itself would end the paste early and let the rest act as keys. The
// terminal sends a paste in one go: only an end mark that ends its read ends
// the paste. One with more bytes behind it, in the same read, is part of the
// text, and so is a start mark; both are dropped from it.
std::size_t TKeyDecoder::TakePaste(std::size_t pos, std::vector<TEvent>& out) {
  std::string_view rest = std::string_view(pending_).substr(pos);
  for (std::size_t mark = FindPasteMark(rest); mark != std::string_view::npos; mark = FindPasteMark(rest)) {
    AppendPasteText(rest.substr(0, mark));
    const bool end = rest.substr(mark).starts_with(kPasteEnd);
    rest.remove_prefix(mark + kPasteEnd.size());
    if (end && rest.empty()) {
      EndPaste(out);
      return pending_.size();
    }
  }
  const std::size_t keep = MarkPrefixAtEnd(rest);
  AppendPasteText(rest.substr(0, rest.size() - keep));
  return pending_.size() - keep;
}

void TKeyDecoder::AppendPasteText(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F) continue;
    if (paste_.size() >= kMaxPasteBytes) {
      paste_cut_ = true;
      return;
    }
    paste_.push_back(c);
  }
}

void TKeyDecoder::EndPaste(std::vector<TEvent>& out) {
  in_paste_ = false;
  if (has_byte_charset_) {
    // The paste's text in UTF-8, as its event carries it.
    std::string utf8;
    utf8.reserve(paste_.size());
    std::string one;
    for (const char c : paste_) {
      const auto b = static_cast<std::uint8_t>(c);
      one.clear();
      if (b < 0x80) {
        one.push_back(c);
      } else if (const char32_t ch = byte_charset_[b - 0x80]; ch != 0) {
        text::AppendUtf8(one, ch);
      }
      // The cap holds for the text as it is delivered, in whole characters.
      if (utf8.size() + one.size() > kMaxPasteBytes) {
        paste_cut_ = true;
        break;
      }
      utf8 += one;
    }
    paste_ = std::move(utf8);
    DeliverPaste(out);
    return;
  }
  if (paste_.size() >= kMaxPasteBytes) {
    // The cap may have cut a character in two: its first bytes go as well.
    std::size_t start = paste_.size();
    while (start > 0 && paste_.size() - start < 4 &&
           (static_cast<std::uint8_t>(paste_[start - 1]) & 0xC0) == 0x80)
      --start;
    if (start > 0) --start;
    if (text::DecodeUtf8(std::string_view(paste_).substr(start)).status == text::Utf8Step::Status::Incomplete)
      paste_.erase(start);
  }
  DeliverPaste(out);
}

void TKeyDecoder::DeliverPaste(std::vector<TEvent>& out) {
  if (!paste_.empty() && !drop_paste_) out.push_back(TEvent::Paste(std::move(paste_), paste_cut_));
  paste_.clear();
  paste_cut_ = false;
  drop_paste_ = false;
}

void TKeyDecoder::DropPending(std::int64_t now_ms) {
  std::vector<TEvent> dropped;
  if (!in_paste_) Decode(true, now_ms, dropped);
  if (in_paste_) drop_paste_ = true;
  refused_ = 0;
}

TKeyDecoder::Step TKeyDecoder::ParseOne(std::string_view s, bool final, std::int64_t now_ms) {
  if (s[0] == kEsc) return ParseEscape(s, final, now_ms);
  return ParsePlain(s, final);
}

// A key that does not start with Esc: one byte or one UTF-8 character.
TKeyDecoder::Step TKeyDecoder::ParsePlain(std::string_view s, bool final) const {
  Step step;
  const auto b = static_cast<std::uint8_t>(s[0]);
  if (b < 0x80) {
    step.consumed = 1;
    if (auto key = KeyOfByte(b)) {
      step.has_event = true;
      step.event = *key;
    }
    return step;
  }
  text::Utf8Step utf8;
  if (has_byte_charset_) {
    utf8.ch = byte_charset_[b - 0x80];
    utf8.status = utf8.ch != 0 ? text::Utf8Step::Status::Ok : text::Utf8Step::Status::Invalid;
  } else {
    utf8 = text::DecodeUtf8(s);
  }
  if (utf8.status == text::Utf8Step::Status::Incomplete && !final) {
    step.need_more = true;
    return step;
  }
  if (utf8.status != text::Utf8Step::Status::Ok) {
    step.consumed = 1;
    step.refused = true;
    return step;
  }
  step.consumed = utf8.length;
  const std::optional<std::string> form = text::TransliterateToCp437(utf8.ch);
  // A glyph below 0x20 (or ⌂) typed as a character would read as a control
  // key, so it is refused like a character with no form at all.
  const bool usable = form && !form->empty() && std::all_of(form->begin(), form->end(), [](char c) {
                        const auto byte = static_cast<std::uint8_t>(c);
                        return byte >= 0x20 && byte != 0x7F;
                      });
  if (!usable) {
    step.refused = true;
    return step;
  }
  step.has_event = true;
  step.event = KeyOfCharacter(static_cast<std::uint8_t>((*form)[0]));
  step.more = form->substr(1);
  return step;
}
