// Feeds arbitrary bytes to the key decoder, split into reads of varying size
// and with Esc-delay expiries between them, as a terminal would deliver them.
// The decoder knows the key sequences of a real terminal description, as the
// program's terminal teaches it: xterm-256color, linux, rxvt-unicode or
// screen, chosen by the first byte.
// Beyond not crashing, the decoder must hold nothing after an expiry, never
// report an event it cannot have, and decode the same bytes to the same
// events however the reads split them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tv/terminal/key_decoder.h"
#include "tv/terminal/ncurses_terminal.h"

namespace {

// A decoder for each description, taught once; every input starts from a
// copy. A description the system lacks stops the fuzzer at once: a run
// without it would explore less than it claims.
const std::vector<TKeyDecoder>& Decoders() {
  static const std::vector<TKeyDecoder> decoders = [] {
    std::vector<TKeyDecoder> taught;
    for (const char* type : {"xterm-256color", "linux", "rxvt-unicode", "screen"}) {
      taught.emplace_back();
      if (!NcursesTerminal::LoadDescriptionKeys(type, taught.back())) {
        std::fprintf(stderr, "no terminal description %s\n", type);
        std::abort();
      }
    }
    return taught;
  }();
  return decoders;
}

bool SameEvents(const std::vector<TEvent>& a, const std::vector<TEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].what != b[i].what || a[i].keyDown.keyCode != b[i].keyDown.keyCode ||
        a[i].keyDown.controlKeyState != b[i].keyDown.controlKeyState ||
        !(a[i].mouse.where == b[i].mouse.where) || a[i].mouse.buttons != b[i].mouse.buttons ||
        a[i].mouse.eventFlags != b[i].mouse.eventFlags || a[i].mouse.wheel != b[i].mouse.wheel ||
        a[i].paste.Text() != b[i].paste.Text()) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest is split into reads (its low bits)
  // and the terminal description (its two high bits).
  const unsigned split = data[0];
  const TKeyDecoder& taught = Decoders()[data[0] >> 6];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  TKeyDecoder whole = taught;
  std::vector<TEvent> whole_events;
  whole.Feed(bytes, 0, whole_events);
  whole.Expire(0, whole_events);

  TKeyDecoder pieces = taught;
  std::vector<TEvent> piece_events;
  std::size_t pos = 0;
  std::size_t step = (split & 7) + 1;
  while (pos < bytes.size()) {
    const std::size_t n = std::min(step, bytes.size() - pos);
    pieces.Feed(bytes.substr(pos, n), 0, piece_events);
    pos += n;
    step = ((step * 5 + split) & 7) + 1;
  }
  pieces.Expire(0, piece_events);
  if (pieces.Pending() || whole.Pending()) std::abort();

  for (const TEvent& e : whole_events) {
    const bool known = e.what == evKeyDown || e.what == evMouseDown || e.what == evMouseUp ||
                       e.what == evMouseMove || e.what == evMouseWheel || e.what == evPaste;
    if (!known) std::abort();
    // A paste's text holds no control byte but TAB, CR and LF.
    for (const char c : e.paste.Text()) {
      const auto b = static_cast<std::uint8_t>(c);
      if ((b < 0x20 && c != '\t' && c != '\r' && c != '\n') || b == 0x7F) std::abort();
    }
    if (e.what == evKeyDown && e.keyDown.keyCode == kbNoKey) std::abort();
    if ((e.what & evMouse) != 0 && (e.mouse.where.x < 0 || e.mouse.where.y < 0)) std::abort();
  }
  // Where the reads fall changes nothing, but for a paste: its end mark ends
  // it only where it ends a read, so that pasted text cannot end its paste.
  // (Any paste start mark counts, an empty paste too, which gives no event.)
  const bool pasted = bytes.find("200~") != std::string_view::npos;
  if (!pasted && !SameEvents(whole_events, piece_events)) std::abort();
  return 0;
}
