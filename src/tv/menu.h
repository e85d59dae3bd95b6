#pragma once

// Menus: the menu bar on the top row, the boxes that drop down from it, and
// pop-up menus.
//
// A TMenu is a list of TMenuItem entries. An entry either issues a command,
// opens a submenu (a TMenu of its own, owned by the entry) or is a separator
// line. The bar owns its whole menu tree; the boxes it opens while it runs
// only look at parts of it.
//
// Running a menu is a modal loop of the menu view itself (Execute): it reads
// the events, moves the selection, opens and closes the boxes, and returns
// the command picked (0 when none was). The bar runs that loop when cmMenu
// arrives (F10 on the status line), on Alt and the hot letter of one of its
// titles, and on a mouse press on it, and puts the command picked as a
// command event once every box is closed.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tv/core/keys.h"
#include "tv/view.h"

class TMenu;
class TStream;

struct TMenuItem {
  // The text, with the hot letter between '~' marks. An empty name makes the
  // entry a separator line.
  std::string name;
  TCommand command = 0;
  // The key that picks the entry while the menus are closed; kbNoKey for none.
  TKeyCode keyCode = kbNoKey;
  std::uint16_t helpCtx = hcNoContext;
  // The key's name, shown right-aligned in a box ("Alt+N"); empty for none.
  std::string param;
  // The state stored with the entry. The menus show and treat an entry with
  // a command as the program's command set says, and bring this flag in
  // line with it whenever the set changes; an entry that opens a submenu
  // keeps its flag.
  bool disabled = false;
  // The submenu an entry opens; such an entry has no command.
  std::unique_ptr<TMenu> subMenu;

  bool IsSeparator() const { return name.empty(); }
  // True when the entry cannot be picked now.
  bool Inactive() const;
};

class TMenu {
 public:
  TMenu() = default;
  explicit TMenu(std::vector<TMenuItem> entries) : items(std::move(entries)) {}

  std::vector<TMenuItem> items;
  // The entry that is selected when the menu opens: the one picked last.
  int deflt = 0;
};

// Builders for menu trees:
//   NewMenu(NewItem("~N~ew", cmNew, kbAltN, "Alt+N"), NewLine(),
//           NewSubMenu("~M~ore", NewMenu(...)))
TMenuItem NewItem(std::string name, TCommand command, TKeyCode key = kbNoKey, std::string param = {},
                  std::uint16_t help_ctx = hcNoContext);
TMenuItem NewSubMenu(std::string name, std::unique_ptr<TMenu> sub_menu, std::uint16_t help_ctx = hcNoContext);
TMenuItem NewLine();
template <class... Items>
std::unique_ptr<TMenu> NewMenu(Items&&... entries) {
  auto menu = std::make_unique<TMenu>();
  menu->items.reserve(sizeof...(entries));
  (menu->items.push_back(std::forward<Items>(entries)), ...);
  return menu;
}

// The hot letter of a text with '~' marks (upper case), or 0.
char HotLetter(const std::string& text);

// Registers the menu types for streams: 40 TMenuBar, 41 TMenuBox,
// 42 TStatusLine, 43 TMenuPopup. Safe to call more than once.
void RegisterMenus();

class TMenuSession;

// What the bar, the boxes and pop-ups share: a menu, the entry selected in
// it (-1 for none) and the parent view that opened this one.
//
// Stream form, behind the type number: the view's fields (TView), a byte
// telling whether a menu follows (1) or not (0), and the menu tree. A menu
// is its entry count and default entry (16 bits each), then each entry: its
// name (string; empty for a separator), command, key code and help context
// (16 bits each), key name (string), disabled flag (byte) and a byte telling
// whether a submenu follows (1), which is then stored the same way. A view
// loaded from a stream owns its menu and has no parent; its entries are
// checked against the program's commands as they are drawn.
class TMenuView : public TView {
 public:
  // Shows `menu`, which the caller keeps alive longer than the view.
  TMenuView(const TRect& bounds, TMenu* menu, TMenuView* parent = nullptr);
  // Shows `menu` and owns it.
  TMenuView(const TRect& bounds, std::unique_ptr<TMenu> menu, TMenuView* parent = nullptr);
  ~TMenuView() override;

  void Store(TStream& s) const override;
  // The deepest nesting of submenus a stream may hold.
  static constexpr int kMaxMenuDepth = 8;

  TMenu* Menu() const { return menu_; }
  TMenuView* ParentMenu() const { return parent_; }
  // The selected entry, -1 for none.
  int Current() const { return current_; }

  // Runs the menu until an entry is picked (its command is returned) or the
  // menu is left (0). Boxes are opened in the owner of this view.
  TCommand Execute() override;
  // While the menu is not running: the key of an entry anywhere in the tree
  // that can be picked is taken and its command put as a command event; a
  // key bound only to entries that cannot be picked passes on. A change of
  // the command set brings the entries' disabled flags in line.
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  std::uint16_t GetHelpCtx() override;

  // The entry whose key is `key`, searched through the whole tree, that can
  // be picked now; null when there is none.
  TMenuItem* HotKey(TKeyCode key);
  // The entry of this menu whose hot letter is `letter` (either case).
  int FindItem(char letter) const;

  // The rectangle of entry `index` in this view's coordinates.
  virtual TRect GetItemRect(int index) const = 0;
  // The entry under a point in this view's coordinates, or -1.
  int ItemAt(TPoint local) const;

 protected:
  friend class TMenuSession;
  // How a menu loop starts with its selected entry: left as it is, or acted
  // on at once (its box dropped, or picked when it is a command).
  enum class MenuStart { Browse, ActivateCurrent };
  // Runs the menu loop with this view as its root. `first` is an event to
  // handle before reading any (the mouse press or key that opened the menu),
  // or null.
  TCommand RunMenu(const TEvent* first, MenuStart start);
  // Issues `command` as a command event once the loop has ended.
  void PostPick(TCommand command);
  // Loads the view's fields and its menu tree. Nesting deeper than
  // kMaxMenuDepth, or any flag byte but 0 and 1, sets stError; a stream that
  // ends inside the tree leaves the entries read whole.
  explicit TMenuView(TStream& s);

  // The colour pair of an entry: normal text in the low byte, the hot letter
  // in the high byte.
  std::uint16_t EntryColors(const TMenuItem& item, bool selected) const;

  TMenu* menu_;
  std::unique_ptr<TMenu> owned_menu_;
  TMenuView* parent_;
  int current_ = -1;
};

// The menu bar: the titles side by side on one row, from column 1, each
// with one blank on either side.
class TMenuBar : public TMenuView {
 public:
  TMenuBar(const TRect& bounds, std::unique_ptr<TMenu> menu);

  void Draw() override;
  // Runs the menu on cmMenu (no box dropped yet), on Alt and a title's hot
  // letter (that title's box dropped) and on a mouse press on the bar; puts
  // the command picked once the menus are closed. Alt+letter is taken before
  // the focused view sees the key; the keys of the entries only when no view
  // used them.
  void HandleEvent(TEvent& event) override;
  TRect GetItemRect(int index) const override;

  explicit TMenuBar(TStream& s) : TMenuView(s) {}
  static std::unique_ptr<TMenuBar> Load(TStream& s) { return std::make_unique<TMenuBar>(s); }
  static constexpr std::uint16_t kStreamType = 40;
};

// A dropped-down box: a single-line frame with a shadow, one row per entry,
// the keys' names right-aligned, separators as lines across the box.
class TMenuBox : public TMenuView {
 public:
  // The box takes the size its entries need and stands at `bounds.a`; where
  // it would reach past `bounds.b` it moves left and up (never past column
  // or row 0).
  TMenuBox(const TRect& bounds, TMenu* menu, TMenuView* parent = nullptr);
  TMenuBox(const TRect& bounds, std::unique_ptr<TMenu> menu, TMenuView* parent = nullptr);

  void Draw() override;
  TRect GetItemRect(int index) const override;

  // The size a box needs for `menu`.
  static TPoint BoxSize(const TMenu& menu);

  explicit TMenuBox(TStream& s) : TMenuView(s) {}
  static std::unique_ptr<TMenuBox> Load(TStream& s) { return std::make_unique<TMenuBox>(s); }
  static constexpr std::uint16_t kStreamType = 41;

 private:
  void Place(const TRect& bounds);
};

// A box that runs as a menu of its own, without a bar (a context menu):
// insert it or ExecView it in a group; Execute returns the command picked
// or 0, and the caller decides what to do with it. It owns its menu.
class TMenuPopup : public TMenuBox {
 public:
  TMenuPopup(const TRect& bounds, std::unique_ptr<TMenu> menu);

  explicit TMenuPopup(TStream& s) : TMenuBox(s) {}
  static std::unique_ptr<TMenuPopup> Load(TStream& s) { return std::make_unique<TMenuPopup>(s); }
  static constexpr std::uint16_t kStreamType = 43;
};
