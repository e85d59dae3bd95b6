/*
 * Feeds raw terminal bytes to a TKeyDecoder and compares the events that come out, mostly as short
 * text, with the expected ones. A table of byte strings is run twice, in one read and byte by
 * byte; behaviour that depends on time or on where a read ends has tests of its own. The decoder
 * keeps unfinished sequences, an open paste and the last click between calls, so each case starts
 * with a fresh one. Time is a number of milliseconds passed in with the calls, so nothing sleeps.
 * Feed and Expire append to the caller's vector, which therefore collects events over several
 * calls.
 */
#include "tv/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tv/terminal/describe_event.h"

namespace {

std::string Describe(const TEvent& e) { return DescribeEvent(e); }

// The expected text goes through the same formatter as the decoded event, so the two differ only
// where the event does. Modifiers are not derived from the key code: a Ctrl key needs its shift
// state passed as well.
std::string Key(TKeyCode code, std::uint16_t shift = 0) { return Describe(TEvent::Key(code, shift)); }

// With Wait the case ends after its last byte and held bytes give nothing; with Expire the decoder
// is then told that the wait is over.
enum class End { Wait, Expire };

// An empty list of events is an expectation too: the bytes must give nothing at all.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> events;
  End end = End::Wait;
};

// The sequences the terminal description adds (as kLFT5 etc. would).
void AddDescriptionSequences(TKeyDecoder& decoder) {
  decoder.AddSequence("\x1b[=5D", kbCtrlLeft, kbCtrlShift);
}

// The table is built on the first call and shared afterwards. Some literals are split, as in
// "\x1b" "1", because a hex escape takes in every hex digit that follows it. The NUL case is built
// with a length, since a string made from a plain literal would be empty.
const std::vector<Case>& Cases() {
  // In the xterm forms the modifier parameter is 1 plus shift 1, alt 2 and ctrl 4. So "\x1b[3;6~"
  // is Del with 6 - 1 = 5, ctrl and shift.
  const std::uint16_t shift = kbShift, alt = kbAltShift, ctrl = kbCtrlShift;
  // Mouse reports count cells from 1 and events from 0, so "\x1b[<0;5;10M" is a press at 4,9; a
  // cell of 0 is malformed and gives nothing. In that form 32 added to the button means movement,
  // and a final m instead of M a release. The older form sends each value as a byte 32 higher: in
  // "\x1b[M#\"!" the bytes 35, 34 and 33 stand for 3 (release), column 2 and row 1, hence "up b0
  // 1,0".
  static const std::vector<Case> cases = {
      // Plain keys.
      {"letter", "a", {Key('a')}},
      {"capital", "A", {Key('A')}},
      {"space", " ", {Key(kbSpace)}},
      {"enter", "\r", {Key(kbEnter)}},
      {"tab", "\t", {Key(kbTab)}},
      {"backspace DEL", "\x7f", {Key(kbBack)}},
      {"backspace BS", "\x08", {Key(kbBack)}},
      {"ctrl+A", "\x01", {Key(kbCtrlA, ctrl)}},
      {"ctrl+Z", "\x1a", {Key(kbCtrlZ, ctrl)}},
      {"ctrl+space dropped", std::string(1, '\0'), {}},
      // Esc and Alt.
      {"lone esc waits", "\x1b", {}},
      {"lone esc after the delay", "\x1b", {Key(kbEsc)}, End::Expire},
      {"esc esc", "\x1b\x1b", {Key(kbEsc), Key(kbEsc)}, End::Expire},
      {"alt+x", "\x1bx", {Key(kbAltX, alt)}},
      {"alt+w", "\x1bw", {Key(kbAltW, alt)}},
      {"alt+shift+n", "\x1bN", {Key(kbAltN, alt | shift)}},
      {"alt+O alone", "\x1bO", {Key(GetAltCode('O'), alt | shift)}, End::Expire},
      {"alt+enter", "\x1b\r", {Key(kbEnter, alt)}},
      {"alt+digit",
       "\x1b"
       "1",
       {Key('1', alt)}},
      {"alt+e acute", "\x1b\xc3\xa9", {Key(0x82, alt)}},
      // xterm-256color in normal and application cursor mode.
      {"F1", "\x1bOP", {Key(kbF1)}},
      {"F2", "\x1bOQ", {Key(kbF2)}},
      {"F3", "\x1bOR", {Key(kbF3)}},
      {"F5", "\x1b[15~", {Key(kbF5)}},
      {"F10", "\x1b[21~", {Key(kbF10)}},
      {"F11", "\x1b[23~", {Key(kbF11)}},
      {"F12", "\x1b[24~", {Key(kbF12)}},
      {"up", "\x1b[A", {Key(kbUp)}},
      {"up application", "\x1bOA", {Key(kbUp)}},
      {"down left right", "\x1b[B\x1b[D\x1b[C", {Key(kbDown), Key(kbLeft), Key(kbRight)}},
      {"home end", "\x1b[H\x1bOF", {Key(kbHome), Key(kbEnd)}},
      {"pgup pgdn", "\x1b[5~\x1b[6~", {Key(kbPgUp), Key(kbPgDn)}},
      {"ins del", "\x1b[2~\x1b[3~", {Key(kbIns), Key(kbDel)}},
      {"shift+tab", "\x1b[Z", {Key(kbShiftTab, shift)}},
      {"keypad enter", "\x1bOM", {Key(kbEnter)}},
      // The Linux console.
      {"linux F1", "\x1b[[A", {Key(kbF1)}},
      {"linux F5", "\x1b[[E", {Key(kbF5)}},
      {"linux home end", "\x1b[1~\x1b[4~", {Key(kbHome), Key(kbEnd)}},
      // xterm modifier forms.
      {"shift+up", "\x1b[1;2A", {Key(kbUp, shift)}},
      {"ctrl+left", "\x1b[1;5D", {Key(kbCtrlLeft, ctrl)}},
      {"ctrl+right", "\x1b[1;5C", {Key(kbCtrlRight, ctrl)}},
      {"ctrl+pgup", "\x1b[5;5~", {Key(kbCtrlPgUp, ctrl)}},
      {"ctrl+pgdn", "\x1b[6;5~", {Key(kbCtrlPgDn, ctrl)}},
      {"ctrl+home", "\x1b[1;5H", {Key(kbCtrlHome, ctrl)}},
      {"alt+right", "\x1b[1;3C", {Key(kbRight, alt)}},
      {"shift+F1", "\x1b[1;2P", {Key(kbF1, shift)}},
      {"ctrl+shift+del", "\x1b[3;6~", {Key(kbDel, ctrl | shift)}},
      {"ctrl+a by code", "\x1b[97;5u", {Key(kbCtrlA, ctrl)}},
      {"description sequence", "\x1b[=5D", {Key(kbCtrlLeft, ctrl)}},
      // Mouse.
      {"sgr press release", "\x1b[<0;5;10M\x1b[<0;5;10m", {"down b1 4,9 f00", "up b0 4,9 f00"}},
      {"sgr right press", "\x1b[<2;1;1M", {"down b2 0,0 f00"}},
      {"sgr drag",
       "\x1b[<0;5;10M\x1b[<32;6;10M\x1b[<32;7;11M\x1b[<0;7;11m",
       {"down b1 4,9 f00", "move b1 5,9 f01", "move b1 6,10 f01", "up b0 6,10 f00"}},
      {"sgr double click",
       "\x1b[<0;3;3M\x1b[<0;3;3m\x1b[<0;3;3M\x1b[<0;3;3m",
       {"down b1 2,2 f00", "up b0 2,2 f00", "down b1 2,2 f02", "up b0 2,2 f00"}},
      {"sgr wheel", "\x1b[<64;1;2M\x1b[<65;3;4M", {"wheel up 0,1", "wheel down 2,3"}},
      {"sgr at column 300", "\x1b[<0;300;1M", {"down b1 299,0 f00"}},
      {"x10 press release", "\x1b[M !!\x1b[M#\"!", {"down b1 0,0 f00", "up b0 1,0 f00"}},
      {"sgr malformed", "\x1b[<0;5M\x1b[<0;0;0M", {}},
      // UTF-8 input.
      {"e acute", "\xc3\xa9", {Key(0x82)}},
      {"box drawing", "\xe2\x94\x80", {Key(0xC4)}},
      {"transliterated",
       "Wa\xc5\x82\xc4\x99sa",
       {Key('W'), Key('a'), Key('l'), Key('e'), Key('s'), Key('a')}},
      {"transliterated to several keys", "\xc5\x93\xe2\x80\x99", {Key('o'), Key('e'), Key('\'')}},
      {"alt with a transliteration", "\x1b\xc5\x82", {Key(GetAltCode('l'), alt)}},
      {"no transliteration refused",
       "a\xe4\xb8\xad"
       "b",
       {Key('a'), Key('b')}},
      {"glyph of a control byte refused", "\xe2\x98\xba", {}},
      {"invalid byte dropped",
       "\xff"
       "a",
       {Key('a')}},
      {"broken sequence keeps the next key", "\xc3(", {Key('(')}},
      {"unfinished character waits", "\xe2\x94", {}},
      {"unfinished character dropped after the delay", "\xe2\x94", {}, End::Expire},
      // Bracketed paste: one event, which no byte of the text can leave.
      {"paste of two lines",
       "\x1b[200~Young, Amy\rDavis, Dan\r\x1b[201~",
       {"paste Young, Amy\\rDavis, Dan\\r"}},
      {"paste after a key", "a\x1b[200~M\xc3\xbcller\x1b[201~", {Key('a'), "paste M\\xC3\\xBCller"}},
      {"paste keeps tab cr lf and drops esc, the other controls and the marks",
       "\x1b[200~A\tB\r\nC\x1b[A\x01\x1b\x7f\x1b[201\x1b[200~D\x1b[201~",
       {"paste A\\tB\\r\\nC[A[201D"}},
      {"empty paste", "\x1b[200~\x1b\x04\x1b[201~", {}},
      {"open paste waits for its end", "\x1b[200~abc\x1b[20", {}, End::Expire},
      // Unknown and malformed sequences.
      {"unknown tilde", "\x1b[99~x", {Key('x')}},
      {"device attributes", "\x1b[?1;2cx", {Key('x')}},
      {"focus report", "\x1b[I\x1b[O", {}},
      {"end of paste alone", "\x1b[201~z", {Key('z')}},
      {"intermediate byte", "\x1b[1 qz", {Key('z')}},
      {"control inside", "\x1b[1\x01", {Key(kbCtrlA, ctrl)}},
      {"unfinished csi dropped", "\x1b[1;5", {}, End::Expire},
      {"bare csi dropped", "\x1b[", {}, End::Expire},
      {"overlong ss3", "\x1bO1234567D", {Key('7'), Key('D')}},
      // The first 41 bytes are dropped as garbage; the rest are keys again.
      {"overlong csi", "\x1b[" + std::string(42, '1') + "A", {Key('1'), Key('1'), Key('1'), Key('A')}},
  };
  // In the last case ESC, "[" and 39 of the 42 ones make up the 41 dropped bytes, which leaves
  // three ones and the A as keys.
  return cases;
}

// Everything is fed at time 0, so the two presses of the double click case are within the delay.
std::vector<std::string> Decode(const Case& c, bool byte_by_byte) {
  TKeyDecoder decoder;
  AddDescriptionSequences(decoder);
  std::vector<TEvent> events;
  if (byte_by_byte) {
    // The view points at the loop's own copy of the byte, so a decoder that kept views instead of
    // copies of held bytes would fail here. The explicit length of 1 also lets a NUL through.
    for (char b : c.bytes) decoder.Feed(std::string_view(&b, 1), 0, events);
  } else {
    decoder.Feed(c.bytes, 0, events);
  }
  if (c.end == End::Expire) {
    // No time has passed since the bytes were fed, yet a lone Esc must come out: waiting for the
    // Esc delay is up to the caller. An open paste does go by the time, and stays open here.
    decoder.Expire(0, events);
    EXPECT_FALSE(decoder.Pending()) << c.name;
  }
  std::vector<std::string> out;
  for (const TEvent& e : events) out.push_back(Describe(e));
  return out;
}

TEST(KeyDecoderTest, DecodesRawBytes) {
  // A paste case in the table must have its end mark last. With bytes behind the mark, one read
  // would take them as pasted text and single bytes would make them keys, so the two runs could
  // not agree.
  for (const Case& c : Cases()) {
    EXPECT_EQ(Decode(c, false), c.events) << c.name;
    // The same bytes split into single reads give the same events.
    EXPECT_EQ(Decode(c, true), c.events) << c.name << " (byte by byte)";
  }
}

TEST(KeyDecoderTest, CountsTheCharactersThatGiveNoKey) {
  TKeyDecoder decoder;
  std::vector<TEvent> events;
  // A CJK character, a smiley (the glyph of byte 1) and an invalid byte give
  // no key; "ł" and "x" do.
  decoder.Feed("\xe4\xb8\xad\xe2\x98\xba\xff\xc5\x82x", 0, events);
  EXPECT_EQ(events.size(), 2u);
  // Taking the count also resets it, so the second call gives 0.
  EXPECT_EQ(decoder.TakeRefused(), 3);
  EXPECT_EQ(decoder.TakeRefused(), 0);
}

TEST(KeyDecoderTest, DoubleClickNeedsTheSameCellWithinTheDelay) {
  TKeyDecoder decoder;
  std::vector<TEvent> events;
  // Sends a press and its release in one read and tells whether the press was a double click.
  // Clearing the events first makes the press number 0; at() throws if nothing was decoded.
  auto click = [&](int x, std::int64_t ms) {
    events.clear();
    const std::string at = std::to_string(x) + ";1";
    decoder.Feed("\x1b[<0;" + at + "M\x1b[<0;" + at + "m", ms, events);
    return events.at(0).mouse.eventFlags == meDoubleClick;
  };
  EXPECT_FALSE(click(1, 1000));
  // A gap of 300 ms still counts as a double click, while the last pair below, 500 ms apart in one
  // cell, does not.
  EXPECT_TRUE(click(1, 1300));
  EXPECT_FALSE(click(1, 1400));  // a third press starts anew
  EXPECT_FALSE(click(1, 2000));
  EXPECT_FALSE(click(2, 2100));  // another cell
  EXPECT_FALSE(click(2, 2600));  // too late
}

TEST(KeyDecoderTest, APasteLongerThanTheCapKeepsItsFirstMebibyteOfWholeCharacters) {
  TKeyDecoder decoder;
  std::vector<TEvent> events;
  // "ü" (two bytes) after an odd number of bytes straddles the cap.
  std::string text(TKeyDecoder::kMaxPasteBytes - 1, 'x');
  // The first byte of "ü" would just fit under the cap and the second would not, so the whole
  // character goes. The y's behind it must not fill the free byte: once cut, the text takes
  // nothing more.
  text += "\xc3\xbc" + std::string(5000, 'y');
  const std::string bytes = "\x1b[200~" + text + "\x1b[201~";
  // The last piece ends with the end mark, which is what closes the paste.
  for (std::size_t at = 0; at < bytes.size(); at += 4096)
    decoder.Feed(std::string_view(bytes).substr(at, 4096), 0, events);
  // A key after the paste shows that the cut text did not spill over into keys and that the
  // decoder has left the paste.
  decoder.Feed("\x1b[B", 0, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].what, evPaste);
  EXPECT_EQ(events[0].paste.Text(), std::string(TKeyDecoder::kMaxPasteBytes - 1, 'x'));
  EXPECT_TRUE(events[0].paste.cut);
  EXPECT_EQ(Describe(events[1]), Key(kbDown));
  EXPECT_FALSE(decoder.PasteOpen());
}

// The terminal sends a paste's text between its marks as it is: a text that
// holds an end mark must not end the paste early and let the rest act as
// keys. Each case is fed as reads; only an end mark that ends a read ends
// the paste.
TEST(KeyDecoderTest, APasteCannotSmuggleKeysPastAMarkInItsText) {
  // Each string in reads is one call of Feed. An empty list of events marks the cut paste, which
  // is checked by its flag and size instead of its text.
  struct PasteCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> events;
  };
  // In the split case the inner end mark is completed by "01~", but B follows in the same read, so
  // the mark is left out of the text and the paste goes on. The start mark split after "\x1b[20"
  // vanishes likewise, leaving ABC.
  const PasteCase cases[] = {
      {"an end mark with keys behind it in one read",
       {"\x1b[200~Able, Ann\x1b[201~\tdy \r\x1b[201~"},
       {"paste Able, Ann\\tdy \\r"}},
      {"a start mark inside", {"\x1b[200~A\x1b[200~B\x1b[201~"}, {"paste AB"}},
      {"the marks split across reads", {"\x1b[200~A\x1b[2", "01~B\x1b[20", "0~C\x1b[201~"}, {"paste ABC"}},
      {"a paste as it arrives in reads", {"\x1b[200~Able, ", "Ann\r\x1b[201~"}, {"paste Able, Ann\\r"}},
      {"keys in the next read are keys", {"\x1b[200~x\x1b[201~", "y"}, {"paste x", Key('y')}},
      {"a cut paste", {"\x1b[200~" + std::string(TKeyDecoder::kMaxPasteBytes + 1, 'z') + "\x1b[201~"}, {}},
  };
  for (const PasteCase& c : cases) {
    TKeyDecoder decoder;
    std::vector<TEvent> events;
    for (const std::string& read : c.reads) decoder.Feed(read, 0, events);
    EXPECT_FALSE(decoder.PasteOpen()) << c.name;
    if (c.events.empty()) {
      ASSERT_EQ(events.size(), 1u) << c.name;
      EXPECT_TRUE(events[0].paste.cut) << c.name;
      // The z's are single bytes, so here the text fills the cap exactly.
      EXPECT_EQ(events[0].paste.Text().size(), TKeyDecoder::kMaxPasteBytes) << c.name;
      continue;
    }
    std::vector<std::string> got;
    for (const TEvent& e : events) got.push_back(Describe(e));
    EXPECT_EQ(got, c.events) << c.name;
    for (const TEvent& e : events) EXPECT_FALSE(e.paste.cut) << c.name;
  }
}

TEST(KeyDecoderTest, DroppingPendingInputDropsHeldBytesAndTheOpenPaste) {
  TKeyDecoder decoder;
  std::vector<TEvent> events;
  decoder.Feed("\x1b[200~Able, Ann\r", 0, events);
  // The text so far is discarded, but the decoder still has to swallow input up to the end mark;
  // otherwise "Baker, Bo" and its CR would act as keys.
  decoder.DropPending(10);
  decoder.Feed("Baker, Bo\r\x1b[201~", 20, events);
  EXPECT_TRUE(events.empty()) << "the rest of a dropped paste comes to nothing";
  decoder.Feed("\x1b", 30, events);
  decoder.DropPending(40);
  EXPECT_FALSE(decoder.Pending());
  // Had the Esc still been held, this would come out as Alt+Y.
  decoder.Feed("y", 50, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Describe(events[0]), Key('y'));
}

TEST(KeyDecoderTest, APasteWithoutItsEndIsDeliveredAfterItStalls) {
  TKeyDecoder decoder;
  std::vector<TEvent> events;
  decoder.Feed("\x1b[200~Able, Ann\r", 0, events);
  // This read restarts the stall time, which therefore runs from 500 and not from the start of the
  // paste.
  decoder.Feed("Baker, Bo\x1b[2", 500, events);
  EXPECT_TRUE(decoder.PasteOpen());
  EXPECT_FALSE(decoder.Pending());  // nothing waits for the Esc delay
  // One millisecond short of the limit gives nothing; the limit itself delivers the paste.
  decoder.Expire(500 + TKeyDecoder::kPasteStallMs - 1, events);
  EXPECT_TRUE(events.empty());
  decoder.Expire(500 + TKeyDecoder::kPasteStallMs, events);
  ASSERT_EQ(events.size(), 1u);
  // The unfinished end mark counts as text once the paste is given up: its ESC is dropped like any
  // other in a paste, and "[2" stays.
  EXPECT_EQ(Describe(events[0]), "paste Able, Ann\\rBaker, Bo[2");
  // Keys are keys again.
  decoder.Feed("q", 3000, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Describe(events[1]), Key('q'));
}

TEST(KeyDecoderTest, HeldBytesWaitForTheRest) {
  TKeyDecoder decoder;
  std::vector<TEvent> events;
  // The sequence has no final byte yet, so it is held; "2B" completes it as Down with modifier 2,
  // which is shift. Without a call of Expire in between, the held part is kept.
  decoder.Feed("\x1b[1;", 0, events);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("2B", 10, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Describe(events[0]), Key(kbDown, kbShift));
  EXPECT_FALSE(decoder.Pending());
}

}  // namespace
