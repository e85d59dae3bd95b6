/*
 * Keeps recently entered texts in per-number lists and lets the user pick one back into an input
 * line. The lists live in one process-wide map, which recording and viewing both reach through the
 * free functions, so the views hold only a list number. THistory records its linked line's text on
 * broadcasts, and on a click or Down runs THistoryWindow modally; the viewer inside can end that
 * modal state, and THistory then reads the picked entry from the window. A THistory loaded from a
 * stream has no link until ResolveLinks runs.
 */
#include "tv/history.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>

#include "tv/frame.h"
#include "tv/group.h"
#include "tv/input_line.h"
#include "tv/scroll_bar.h"
#include "tv/stream/stream.h"

namespace {

// Built on the first call, so the map is ready even for code that runs during static
// initialisation of another source file.
std::map<std::uint8_t, std::deque<std::string>>& Lists() {
  static std::map<std::uint8_t, std::deque<std::string>> lists;
  return lists;
}

constexpr std::uint8_t kSideLeft = 0xDE;   // ▐
constexpr std::uint8_t kArrowDown = 0x19;  // ↓
constexpr std::uint8_t kSideRight = 0xDD;  // ▌

}  // namespace

void HistoryAdd(std::uint8_t id, std::string_view text) {
  if (text.empty()) return;
  auto& list = Lists()[id];
  // Erasing before inserting keeps each text once per list: adding "a" to {b, a, c} gives {a, b,
  // c}, and the length stays three.
  list.erase(std::remove(list.begin(), list.end(), text), list.end());
  list.emplace_front(text);
  while (static_cast<int>(list.size()) > kHistoryLimit) list.pop_back();
}

int HistoryCount(std::uint8_t id) {
  // Uses find rather than operator[], so that asking about an unused number does not create an
  // empty list for it.
  const auto it = Lists().find(id);
  return it == Lists().end() ? 0 : static_cast<int>(it->second.size());
}

std::string HistoryStr(std::uint8_t id, int index) {
  const auto it = Lists().find(id);
  if (it == Lists().end() || index < 0 || index >= static_cast<int>(it->second.size())) return {};
  return it->second[static_cast<std::size_t>(index)];
}

void ClearHistory() { Lists().clear(); }

// --- THistoryViewer ----------------------------------------------------------------

THistoryViewer::THistoryViewer(const TRect& bounds, TScrollBar* v_scroll_bar, std::uint8_t history_id)
    : TListViewer(bounds, 1, nullptr, v_scroll_bar), historyId(history_id) {
  SetRange(HistoryCount(historyId));
  if (range > 1) FocusItem(0);
}

// Entries are one-based: colour 2 (focused) gives 7 here, which the window's palette turns into
// kInputSelected.
TPalette THistoryViewer::GetPalette() const {
  // Normal, focused, selected, divider: entries of the history window.
  static constexpr std::array<std::uint8_t, 4> kPalette = {6, 7, 7, 6};
  return kPalette;
}

std::string THistoryViewer::GetText(int item, int max_len) {
  return HistoryStr(historyId, item).substr(0, static_cast<std::size_t>(std::max(0, max_len)));
}

// TListViewer calls this on a double click and on Space, so those end the window as Enter does.
void THistoryViewer::SelectItem(int) { EndModal(cmOK); }

void THistoryViewer::HandleEvent(TEvent& event) {
  if (event.what == evKeyDown) {
    if (event.keyDown.keyCode == kbEnter) {
      EndModal(cmOK);
      ClearEvent(event);
      return;
    }
    if (event.keyDown.keyCode == kbEsc) {
      EndModal(cmCancel);
      ClearEvent(event);
      return;
    }
  }
  TListViewer::HandleEvent(event);
}

// --- THistoryWindow ----------------------------------------------------------------

THistoryWindow::THistoryWindow(const TRect& bounds, std::uint8_t history_id)
    : TWindow(bounds, "", wnNoNumber) {
  flags = wfClose;
  growMode = 0;
  state &= static_cast<std::uint16_t>(~sfShadow);
  TScrollBar* bar = StandardScrollBar(sbVertical | sbHandleKeyboard);
  TRect r = GetExtent();
  r.Grow(-1, -1);
  viewer = Insert(std::make_unique<THistoryViewer>(r, bar, history_id));
}

TPalette THistoryWindow::GetPalette() const {
  using namespace dialog_palette;
  // Frame passive, frame active, frame icons, scroll bar page and controls,
  // list normal and focused: the input line's colours.
  static constexpr std::array<std::uint8_t, 7> kPalette = {
      kInputNormal, kInputNormal,  kInputArrows, kHistoryScrollBarPage, kHistoryScrollBarControls,
      kInputNormal, kInputSelected};
  return kPalette;
}

void THistoryWindow::HandleEvent(TEvent& event) {
  if (event.what == evMouseDown && !MouseInView(event.mouse.where)) {
    EndModal(cmCancel);
    ClearEvent(event);
    return;
  }
  TWindow::HandleEvent(event);
  if (event.what == evCommand && event.message.command == cmCancel && (state & sfModal)) {
    EndModal(cmCancel);
    ClearEvent(event);
  }
}

// Skips TWindow::SetState on purpose: a history list is a pop-up of its input
// line, and selecting it must not enable the window commands (Close, Zoom,
// Next) that TWindow turns on for a selected window.
void THistoryWindow::SetState(std::uint16_t state_flags, bool enable) {
  TGroup::SetState(state_flags, enable);  // NOLINT(bugprone-parent-virtual-call)
  if (state_flags & sfSelected) {
    TGroup::SetState(sfActive, enable);  // NOLINT(bugprone-parent-virtual-call)
  }
}

// Reads the list by index at the time of the call, as the viewer keeps no copy; a list reordered
// while the window is open would change what the index names.
std::string THistoryWindow::Selection() const {
  if (viewer == nullptr || viewer->range == 0) return {};
  return HistoryStr(viewer->historyId, viewer->focused);
}

// --- THistory ------------------------------------------------------------------------

THistory::THistory(const TRect& bounds, TInputLine* linked, std::uint8_t history_id)
    : TView(bounds), link(linked), historyId(history_id) {
  // Post-processing offers this view the keys the focused view has left, which is how Down pressed
  // in the input line arrives here.
  options |= ofPostProcess;
  eventMask |= evBroadcast;
}

THistory::THistory(TStream& s) : TView(s), link(nullptr) {
  // The siblings may not be loaded yet, so only the index is kept; the reads follow the order in
  // which Store writes.
  link_index_ = s.ReadInt16();
  historyId = s.Read8();
}

void THistory::Store(TStream& s) const {
  TView::Store(s);
  s.WriteInt16(SiblingIndex(link));
  s.Write8(historyId);
}

void THistory::ResolveLinks(TGroup& owner) {
  const auto& views = owner.Subviews();
  // An index out of range, or one naming a view that is not an input line, leaves the link null
  // and the button inert.
  link = link_index_ >= 0 && link_index_ < static_cast<int>(views.size())
             ? dynamic_cast<TInputLine*>(views[static_cast<std::size_t>(link_index_)].get())
             : nullptr;
}

TPalette THistory::GetPalette() const {
  using namespace dialog_palette;
  static constexpr std::array<std::uint8_t, 2> kPalette = {kHistoryArrow, kHistorySides};
  return kPalette;
}

void THistory::Draw() {
  TDrawBuffer b;
  const std::uint8_t arrow = MapColor(1);
  const std::uint8_t sides = MapColor(2);
  b.MoveChar(0, ' ', sides, size.x);
  b.MoveChar(0, kSideLeft, sides, 1);
  if (size.x > 1) b.MoveChar(1, kArrowDown, arrow, 1);
  if (size.x > 2) b.MoveChar(size.x - 1, kSideRight, sides, 1);
  WriteLine(0, 0, size.x, size.y, b);
}

void THistory::RecordHistory() {
  if (link != nullptr) HistoryAdd(historyId, link->Text());
}

std::unique_ptr<THistoryWindow> THistory::InitHistoryWindow(const TRect& bounds) {
  return std::make_unique<THistoryWindow>(bounds, historyId);
}

void THistory::OpenList() {
  if (link == nullptr || Owner() == nullptr || !link->Focus()) return;
  // The text being edited is the first entry, so that the list starts there.
  RecordHistory();
  // Over the input line and its button, one row above it and up to seven
  // below, within the owner's frame.
  TRect r = link->GetBounds();
  // For a one-row line at y 5 the rows run from 4 up to, not including, 13: nine rows, of which
  // the frame takes two.
  r.a.x -= 1;
  r.b.x = GetBounds().b.x + 1;
  r.a.y -= 1;
  r.b.y += 7;
  TRect inside = Owner()->GetExtent();
  inside.Grow(-1, -1);
  r.Intersect(inside);
  if (r.Width() < 4 || r.Height() < 3) return;
  std::unique_ptr<THistoryWindow> window = InitHistoryWindow(r);
  if (!window) return;
  const TCommand c = Owner()->ExecView(window);
  // ExecView gets the unique_ptr itself, so it is tested again before the window is asked for its
  // choice.
  if (c == cmOK && window) {
    const std::string picked = window->Selection();
    if (!picked.empty()) link->SetText(picked);
  }
  link->SelectAll(true);
  link->DrawView();
}

void THistory::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (link == nullptr) return;
  if (event.what == evMouseDown ||
      (event.what == evKeyDown && event.keyDown.keyCode == kbDown && (link->state & sfFocused))) {
    ClearEvent(event);
    OpenList();
    return;
  }
  if (event.what == evBroadcast) {
    // The event is left uncleared, so other history views can record on the same broadcast.
    // Recording the same text twice only moves it to the front.
    if ((event.message.command == cmReleasedFocus && event.message.infoPtr == link) ||
        event.message.command == cmRecordHistory)
      RecordHistory();
  }
}
