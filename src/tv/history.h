#pragma once

// History lists: the texts entered earlier into input lines, kept for the
// whole run of the program in lists named by number. THistory is the small
// ↓ button beside an input line that opens its list: picking an entry puts
// it into the input line. The list records the input line's text whenever
// the line loses the focus and whenever a button of the dialog is pressed
// (the cmRecordHistory broadcast).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tv/list_viewer.h"
#include "tv/window.h"

class TInputLine;

// The most entries one history list keeps; the oldest go first.
inline constexpr int kHistoryLimit = 20;

// Puts `text` at the front of list `id` (the most recent entry), taking an
// equal earlier entry out of the list; an empty text is not recorded.
void HistoryAdd(std::uint8_t id, std::string_view text);
// The number of entries in list `id`.
int HistoryCount(std::uint8_t id);
// Entry `index` of list `id`, 0 being the most recent; empty when there is
// no such entry.
std::string HistoryStr(std::uint8_t id, int index);
// Empties every list.
void ClearHistory();

// The list of a history window: the entries of one history list, the most
// recent first. Enter or a double click picks the focused entry (the window
// ends with cmOK); Esc ends it with cmCancel.
class THistoryViewer : public TListViewer {
 public:
  THistoryViewer(const TRect& bounds, TScrollBar* v_scroll_bar, std::uint8_t history_id);

  std::string GetText(int item, int max_len) override;
  void SelectItem(int item) override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  std::uint8_t historyId;
};

// The framed pop-up window that holds a history viewer and its scroll bar.
// It ends with cmCancel on Esc, its close icon or a click outside it.
class THistoryWindow : public TWindow {
 public:
  THistoryWindow(const TRect& bounds, std::uint8_t history_id);

  TPalette GetPalette() const override;
  void HandleEvent(TEvent& event) override;
  // Lights the frame while selected, but leaves the program's window
  // commands alone: the pop-up lives inside a dialog.
  void SetState(std::uint16_t state_flags, bool enable) override;
  // The entry the viewer focuses (empty for an empty list).
  std::string Selection() const;

  THistoryViewer* viewer = nullptr;
};

class THistory : public TView {
 public:
  // `link` is the input line of the same owner whose list this is (not
  // owned); the view is normally three cells wide right of it.
  THistory(const TRect& bounds, TInputLine* link, std::uint8_t history_id);
  // Loads the view, then the link (the index of the input line among the
  // owner's subviews, -1 for none) and the list number.
  explicit THistory(TStream& s);
  static constexpr std::uint16_t kStreamType = 19;
  static std::unique_ptr<THistory> Load(TStream& s) { return std::make_unique<THistory>(s); }
  void Store(TStream& s) const override;
  void ResolveLinks(TGroup& owner) override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  // Records the link's text in the list.
  virtual void RecordHistory();
  // Builds the window that shows the list over the input line.
  virtual std::unique_ptr<THistoryWindow> InitHistoryWindow(const TRect& bounds);

  TInputLine* link;
  std::uint8_t historyId;

 private:
  // Opens the list; an entry picked replaces the link's text.
  void OpenList();
  std::int16_t link_index_ = -1;
};
