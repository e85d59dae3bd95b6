#include "tv/terminal/capability.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace {

// A delay of the form "$<ms>", "$<ms.t>", with "*" (per line affected) and
// "/" (mandatory) after the number. Sets `length` to the bytes it spans;
// false where `s` holds no well-formed delay, which is then sent as text.
bool ParseDelay(const char* s, std::size_t& length, int& tenths, bool& mandatory) {
  if (s[0] != '$' || s[1] != '<') return false;
  std::size_t i = 2;
  if (std::isdigit(static_cast<unsigned char>(s[i])) == 0) return false;
  int whole = 0;
  while (std::isdigit(static_cast<unsigned char>(s[i])) != 0) whole = whole * 10 + (s[i++] - '0');
  int tenth = 0;
  if (s[i] == '.') {
    ++i;
    if (std::isdigit(static_cast<unsigned char>(s[i])) != 0) tenth = s[i++] - '0';
    while (std::isdigit(static_cast<unsigned char>(s[i])) != 0) ++i;
  }
  mandatory = false;
  while (s[i] == '*' || s[i] == '/') mandatory = mandatory || s[i++] == '/';
  if (s[i] != '>') return false;
  length = i + 1;
  tenths = whole * 10 + tenth;
  return true;
}

}  // namespace

const char* StringCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

TCapabilities CurrentCapabilities() {
  TCapabilities caps;
  caps.cup = StringCapability("cup");
  caps.cuf = StringCapability("cuf");
  caps.cr = StringCapability("cr");
  caps.clear = StringCapability("clear");
  caps.sgr0 = StringCapability("sgr0");
  caps.bold = StringCapability("bold");
  caps.smul = StringCapability("smul");
  caps.dim = StringCapability("dim");
  caps.rev = StringCapability("rev");
  caps.setaf = StringCapability("setaf");
  caps.setab = StringCapability("setab");
  caps.setf = StringCapability("setf");
  caps.setb = StringCapability("setb");
  caps.bel = StringCapability("bel");
  caps.smacs = StringCapability("smacs");
  caps.rmacs = StringCapability("rmacs");
  caps.acsc = StringCapability("acsc");
  caps.enacs = StringCapability("enacs");
  caps.smcup = StringCapability("smcup");
  caps.rmcup = StringCapability("rmcup");
  caps.civis = StringCapability("civis");
  caps.cnorm = StringCapability("cnorm");
  caps.cvvis = StringCapability("cvvis");
  caps.auto_margin = tigetflag("am") > 0;
  caps.wraps_late = tigetflag("xenl") > 0;
  caps.mouse = StringCapability("kmous") != nullptr;
  caps.colors = tigetnum("colors");
  caps.padding.flow_control = tigetflag("xon") > 0;
  caps.padding.cannot_pad = tigetflag("npc") > 0;
  if (const char* pad = StringCapability("pad")) caps.padding.pad_byte = pad[0];
  caps.padding.pad_from_baud = std::max(0, tigetnum("pb"));
  caps.padding.baud = std::max(0, baudrate());
  return caps;
}

void AppendCapability(std::string& out, const char* capability, const TPadding& padding) {
  if (capability == nullptr) return;
  for (const char* p = capability; *p != '\0';) {
    std::size_t length = 0;
    int tenths = 0;
    bool mandatory = false;
    if (!ParseDelay(p, length, tenths, mandatory)) {
      out.push_back(*p++);
      continue;
    }
    p += length;
    const bool needed = mandatory || (!padding.flow_control && padding.baud >= padding.pad_from_baud);
    if (!needed || padding.cannot_pad || padding.baud <= 0) continue;
    // A character takes ten bits on the line: baud / 10 of them a second.
    const long count = static_cast<long>(tenths) * padding.baud / 100000;
    out.append(static_cast<std::size_t>(count), padding.pad_byte);
  }
}

bool WithDescription(const char* term_type, const std::function<void()>& use) {
  // A whole screen made for this with newterm would leave part of itself
  // behind when it is deleted; a description alone is dropped whole.
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return false;
  TERMINAL* const previous = cur_term;
  int status = 0;
  const bool loaded = setupterm(term_type, null_fd, &status) == OK;
  if (loaded) use();
  TERMINAL* const taken = set_curterm(previous);
  if (taken != nullptr && taken != previous) del_curterm(taken);
  close(null_fd);
  return loaded;
}

namespace {

// The standard keys of a description: capability, key, modifiers.
struct NamedKey {
  const char* name;
  TKeyCode code;
  std::uint16_t shift;
};
constexpr NamedKey kStandardKeys[] = {
    {"kcuu1", kbUp, 0},
    {"kcud1", kbDown, 0},
    {"kcub1", kbLeft, 0},
    {"kcuf1", kbRight, 0},
    {"khome", kbHome, 0},
    {"kend", kbEnd, 0},
    {"kpp", kbPgUp, 0},
    {"knp", kbPgDn, 0},
    {"kich1", kbIns, 0},
    {"kdch1", kbDel, 0},
    {"kcbt", kbShiftTab, kbShift},
    {"kf1", kbF1, 0},
    {"kf2", kbF2, 0},
    {"kf3", kbF3, 0},
    {"kf4", kbF4, 0},
    {"kf5", kbF5, 0},
    {"kf6", kbF6, 0},
    {"kf7", kbF7, 0},
    {"kf8", kbF8, 0},
    {"kf9", kbF9, 0},
    {"kf10", kbF10, 0},
    {"kf11", kbF11, 0},
    {"kf12", kbF12, 0},
    {"kri", kbUp, kbShift},
    {"kind", kbDown, kbShift},
};

// The extended capabilities' names of modified keys, without their suffix.
struct ExtendedKey {
  const char* prefix;
  TKeyCode code;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {"kUP", kbUp},   {"kDN", kbDown},  {"kLFT", kbLeft}, {"kRIT", kbRight}, {"kHOM", kbHome},
    {"kEND", kbEnd}, {"kPRV", kbPgUp}, {"kNXT", kbPgDn}, {"kIC", kbIns},    {"kDC", kbDel},
};

}  // namespace

void AddDescriptionKeys(TKeyDecoder& decoder) {
  for (const NamedKey& key : kStandardKeys) {
    if (const char* s = StringCapability(key.name)) decoder.AddSequence(s, key.code, key.shift);
  }
  // The suffix names the modifiers: 2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl,
  // 6 Ctrl+Shift, 7 Ctrl+Alt. Without a suffix (kLFT, kHOM, ...) the name is
  // the shifted key.
  for (const ExtendedKey& base : kExtendedKeys) {
    for (int mod = 1; mod <= 7; ++mod) {
      const std::string name = mod == 1 ? std::string(base.prefix) : base.prefix + std::to_string(mod);
      const char* s = StringCapability(name.c_str());
      if (s == nullptr) continue;
      const int bits = mod == 1 ? 1 : mod - 1;
      std::uint16_t shift = 0;
      if (bits & 1) shift |= kbShift;
      if (bits & 2) shift |= kbAltShift;
      if (bits & 4) shift |= kbCtrlShift;
      TKeyCode code = base.code;
      if (shift & kbCtrlShift) code = CtrlKeyCode(code);
      decoder.AddSequence(s, code, shift);
    }
  }
}
