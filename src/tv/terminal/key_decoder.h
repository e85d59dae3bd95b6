#pragma once

// Turns the bytes a terminal sends into the framework's key and mouse
// events. The decoder is pure: it reads no clock and no terminal; the caller
// passes in the bytes, the time they arrived, and the terminal description's
// own key sequences. It knows the common xterm, VT and Linux console forms
// by itself:
//
//   - printable ASCII and UTF-8 characters become code page 437 keys (scan
//     code 0; space is kbSpace). A character the code page lacks becomes the
//     keys of its transliteration ("ł" is "l", "œ" is "o" then "e"); one
//     without any, one whose byte would read as a control key, and an
//     invalid byte give no key and are counted as refused (TakeRefused), so
//     that the terminal can ring its bell;
//   - CR is kbEnter, Tab kbTab, DEL and BS kbBack, the other control
//     characters Ctrl+letter (the code 1..26 with kbCtrlShift);
//   - Esc followed by a key is that key with Alt (Alt+letter is kbAltA..);
//     a lone Esc is delivered only by Expire, after the caller's Esc delay;
//   - CSI and SS3 sequences for arrows, Home, End, PgUp, PgDn, Ins, Del,
//     F1..F12 and Shift+Tab, with the xterm modifier parameter (2 Shift,
//     3 Alt, 5 Ctrl, ...); the Linux console's F1..F5 (Esc [ [ A..E);
//   - SGR (Esc [ < b ; x ; y M/m) and X10 (Esc [ M b x y) mouse reports;
//   - a bracketed paste, Esc [ 200 ~ text Esc [ 201 ~, as one evPaste
//     carrying the text, however many reads it spans. The text keeps TAB,
//     CR and LF and loses every other control byte (Esc among them), so no
//     part of a paste can act as a key; past kMaxPasteBytes the rest is
//     dropped and the event says it was cut. Only an end mark that ends
//     the bytes of one Feed ends the paste: a text holding a mark of its
//     own cannot end it early, as the bytes behind such a mark come in the
//     same read; the marks inside the text are dropped. A paste whose end
//     mark does not come within kPasteStallMs of its last byte is delivered
//     as it stands, so that a lost end mark cannot swallow the keyboard.
//
// A modified key with a code of its own (Ctrl+Left, Ctrl+PgUp, ...) arrives
// as that code; any other modified key arrives as the plain key's code with
// the modifiers in controlKeyState. Unknown or malformed sequences are
// dropped whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tv/core/event.h"

class TKeyDecoder {
 public:
  // Two presses of the same button on the same cell within this many
  // milliseconds make a double click.
  static constexpr std::int64_t kDoubleClickMs = 400;
  // The most text one paste carries: a class list is a few kilobytes.
  static constexpr std::size_t kMaxPasteBytes = std::size_t{1} << 20;
  // How long an open paste waits for more bytes before it ends without its
  // end mark.
  static constexpr std::int64_t kPasteStallMs = 2000;

  // Teaches the decoder a sequence from the terminal description, which
  // takes precedence over the built-in forms. Only sequences of at least two
  // bytes that start with Esc are taken (a single byte is decoded as itself);
  // others are ignored.
  void AddSequence(std::string_view bytes, TKeyCode code, std::uint16_t shift = 0);

  // Decodes `bytes`, which arrived at `now_ms` (milliseconds on a steady
  // clock), appending each complete event to `out`. Bytes that may start a
  // longer sequence are held for the next call.
  void Feed(std::string_view bytes, std::int64_t now_ms, std::vector<TEvent>& out);

  // True while bytes are held waiting for the rest of a key sequence (not
  // while a paste is open: its bytes wait for its end mark instead).
  bool Pending() const { return !in_paste_ && !pending_.empty(); }

  // True between a paste's start mark and its end.
  bool PasteOpen() const { return in_paste_; }

  // Called when no byte followed the held ones within the Esc delay: a held
  // lone Esc becomes kbEsc, Esc+O becomes Alt+O, an incomplete sequence is
  // dropped. Nothing is held afterwards. An open paste is left alone, unless
  // no byte came for kPasteStallMs: then it is delivered as it stands.
  void Expire(std::int64_t now_ms, std::vector<TEvent>& out);

  // Drops what is held: held bytes of a key sequence, and the paste that is
  // open, whose event then never comes. For a question that must see only
  // keys pressed after it is shown.
  void DropPending(std::int64_t now_ms);

  // Where the terminal's character set is not UTF-8: the character each
  // byte 0x80..0xFF stands for (0 where none), for typed keys and for the
  // text of a paste, which then arrives as UTF-8 all the same.
  void SetByteCharset(const std::array<char32_t, 128>& upper_half) {
    byte_charset_ = upper_half;
    has_byte_charset_ = true;
  }

  // How many typed characters gave no key since the last call (see above).
  int TakeRefused() {
    const int refused = refused_;
    refused_ = 0;
    return refused;
  }

 private:
  struct Step {
    bool need_more = false;     // the bytes may continue: hold them
    bool starts_paste = false;  // the bytes were a paste's start mark
    bool refused = false;       // a typed character that gives no key
    std::size_t consumed = 0;   // bytes used (at least 1 when !need_more)
    bool has_event = false;
    TEvent event;
    std::string more;  // code page 437 keys that follow `event` (a transliteration)
  };
  struct Sequence {
    TKeyCode code = kbNoKey;
    std::uint16_t shift = 0;
  };

  void Decode(bool final, std::int64_t now_ms, std::vector<TEvent>& out);
  std::size_t TakePaste(std::size_t pos, std::vector<TEvent>& out);
  void AppendPasteText(std::string_view bytes);
  void EndPaste(std::vector<TEvent>& out);
  void DeliverPaste(std::vector<TEvent>& out);
  Step ParseOne(std::string_view s, bool final, std::int64_t now_ms);
  Step ParseEscape(std::string_view s, bool final, std::int64_t now_ms);
  Step ParseCsi(std::string_view s, bool final, std::int64_t now_ms);
  Step ParseSs3(std::string_view s, bool final);
  Step ParsePlain(std::string_view s, bool final) const;
  bool IsProperPrefixOfSequence(std::string_view s) const;
  bool MouseEvent(int b, int x, int y, bool release, bool x10, std::int64_t now_ms, TEvent& event);

  std::string pending_;
  int refused_ = 0;
  std::array<char32_t, 128> byte_charset_{};
  bool has_byte_charset_ = false;
  std::map<std::string, Sequence, std::less<>> sequences_;
  std::size_t longest_sequence_ = 0;

  // The open paste: its text so far, and when its last byte came.
  bool in_paste_ = false;
  std::string paste_;
  std::int64_t paste_last_ms_ = 0;
  bool paste_cut_ = false;   // bytes past kMaxPasteBytes were dropped
  bool drop_paste_ = false;  // the open paste was dropped (DropPending)

  // Mouse state: the buttons held, and the last press for double clicks.
  std::uint8_t buttons_ = 0;
  std::uint8_t last_press_button_ = 0;
  TPoint last_press_where_{-1, -1};
  std::int64_t last_press_ms_ = 0;
  bool last_press_was_double_ = false;
};
