/*
 * Keeps menus as trees of entries, draws them as a bar or as framed boxes, runs them as a modal
 * loop and stores them in streams. An event that opens a menu goes from a view's HandleEvent to
 * RunMenu, which builds a TMenuSession on the stack; the session reads events itself until an
 * entry is picked or the menus are left, and its result goes back through PostPick as a new
 * command event. The views and the session share two pieces of state: current_, the highlighted
 * entry of a view, and deflt, the entry a menu opens with next time. A view must have an owner and
 * a non-empty menu before it can run, because the boxes are inserted into that owner.
 */
#include "tv/menu.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "tv/group.h"
#include "tv/status_line.h"
#include "tv/stream/stream.h"
#include "tv/stream/stream_registry.h"

namespace {

// The menu views' palette, into the application palette.
constexpr std::array<std::uint8_t, 6> kMenuPalette = {
    app_palette::kMenuNormal,   app_palette::kMenuDisabled,         app_palette::kMenuShortcut,
    app_palette::kMenuSelected, app_palette::kMenuSelectedDisabled, app_palette::kMenuSelectedShortcut,
};
// These are 1-based positions in kMenuPalette, so the two lists must keep the same order.
constexpr std::uint8_t kNormal = 1, kDisabled = 2, kShortcut = 3, kSelected = 4, kSelectedDisabled = 5,
                       kSelectedShortcut = 6;

// Code page 437 characters of a box.
constexpr std::uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr std::uint8_t kHorizontal = 0xC4, kVertical = 0xB3, kTeeLeft = 0xC3, kTeeRight = 0xB4;
constexpr std::uint8_t kSubMenuArrow = 0x10;

// Copies the state of the command set into the stored flags, which WriteMenu saves. The flag of a
// submenu entry is left alone, since no command stands behind it, and an entry with command 0
// keeps its flag too.
void SyncDisabled(TMenu& menu) {
  for (TMenuItem& item : menu.items) {
    if (item.subMenu)
      SyncDisabled(*item.subMenu);
    else if (!item.IsSeparator() && item.command != 0)
      item.disabled = !TView::CommandEnabled(item.command);
  }
}

// Searches depth first and in menu order, so the first active entry with the key wins. An inactive
// entry is passed over rather than ending the search, so a later entry with the same key can still
// answer. The result points into the menu's own items and holds only as long as they are not
// changed.
TMenuItem* FindHotKey(TMenu& menu, TKeyCode key) {
  for (TMenuItem& item : menu.items) {
    if (item.IsSeparator()) continue;
    if (item.subMenu) {
      // A disabled submenu hides everything below it, even entries whose own commands are enabled.
      if (item.disabled) continue;
      if (TMenuItem* found = FindHotKey(*item.subMenu, key)) return found;
    } else if (item.keyCode == key && !item.Inactive()) {
      return &item;
    }
  }
  return nullptr;
}

// The next entry from `from` in direction `step` (+1 or -1) that is not a
// separator, wrapping around; -1 when the menu has none.
int NextEntry(const TMenu& menu, int from, int step) {
  const int n = static_cast<int>(menu.items.size());
  for (int k = 1; k <= n; ++k) {
    // The second modulo is needed because % keeps the sign in C++: with n = 4, from = 0 and step =
    // -1 the first pass gives -1, then 3. Starting from -1 with step 1 tests entry 0 first. The
    // last pass comes back to `from`, so a lone entry finds itself, and an empty menu never
    // reaches the division.
    const int i = ((from + k * step) % n + n) % n;
    if (!menu.items[static_cast<std::size_t>(i)].IsSeparator()) return i;
  }
  return -1;
}

// The entry a menu opens with: its default if that is a real entry, else the
// first one.
int OpeningEntry(const TMenu& menu) {
  const int n = static_cast<int>(menu.items.size());
  // The range test matters because deflt can come straight from a stream.
  if (menu.deflt >= 0 && menu.deflt < n && !menu.items[static_cast<std::size_t>(menu.deflt)].IsSeparator())
    return menu.deflt;
  return NextEntry(menu, -1, 1);
}

// Writes depth first: a submenu follows directly after the fields of the entry that owns it.
// ReadMenu reads the same fields in the same order and widths, so the two must change together.
void WriteMenu(TStream& s, const TMenu& menu) {
  s.Write16(static_cast<std::uint16_t>(menu.items.size()));
  s.WriteInt16(static_cast<std::int16_t>(menu.deflt));
  for (const TMenuItem& item : menu.items) {
    s.WriteString(item.name);
    s.Write16(item.command);
    s.Write16(item.keyCode);
    s.Write16(item.helpCtx);
    s.WriteString(item.param);
    s.Write8(item.disabled ? 1 : 0);
    s.Write8(item.subMenu ? 1 : 0);
    if (item.subMenu) WriteMenu(s, *item.subMenu);
  }
}

// A flag byte that must be 0 or 1.
bool ReadFlag(TStream& s) {
  const std::uint8_t b = s.Read8();
  if (b > 1) s.Error(stError);
  return b == 1;
}

// Reads a menu; entries are added one by one as they arrive whole, so a
// stored count never sizes anything by itself.
std::unique_ptr<TMenu> ReadMenu(TStream& s, int depth) {
  auto menu = std::make_unique<TMenu>();
  // The limit bounds the recursion however deeply the stored data nests. The caller still gets a
  // menu, an empty one, and never null; the outer loops stop on the stream's status.
  if (depth > TMenuView::kMaxMenuDepth) {
    s.Error(stError);
    return menu;
  }
  const int count = s.Read16();
  menu->deflt = s.ReadInt16();
  for (int i = 0; i < count && s.Status() == stOk; ++i) {
    TMenuItem item;
    item.name = s.ReadString();
    item.command = s.Read16();
    item.keyCode = s.Read16();
    item.helpCtx = s.Read16();
    item.param = s.ReadString();
    item.disabled = ReadFlag(s);
    const bool has_sub = ReadFlag(s);
    // An entry whose own fields did not arrive whole is dropped here. If only its submenu fails,
    // the entry is kept with what was read of that submenu, and the loop test then ends the
    // reading.
    if (s.Status() != stOk) break;
    if (has_sub) item.subMenu = ReadMenu(s, depth + 1);
    menu->items.push_back(std::move(item));
  }
  return menu;
}

}  // namespace

// --- Entries --------------------------------------------------------------

bool TMenuItem::Inactive() const {
  // The order of the tests counts: a submenu entry goes by its own flag, while a command entry
  // asks the live command set and ignores its stored flag.
  if (IsSeparator()) return true;
  if (subMenu) return disabled;
  return !TView::CommandEnabled(command);
}

// The key and the param are independent: the key is what HotKey matches, the param is only the
// text drawn at the right of a box, so the caller must keep them in agreement.
TMenuItem NewItem(std::string name, TCommand command, TKeyCode key, std::string param,
                  std::uint16_t help_ctx) {
  TMenuItem item;
  item.name = std::move(name);
  item.command = command;
  item.keyCode = key;
  item.param = std::move(param);
  item.helpCtx = help_ctx;
  return item;
}

TMenuItem NewSubMenu(std::string name, std::unique_ptr<TMenu> sub_menu, std::uint16_t help_ctx) {
  TMenuItem item;
  item.name = std::move(name);
  item.subMenu = std::move(sub_menu);
  item.helpCtx = help_ctx;
  return item;
}

TMenuItem NewLine() { return TMenuItem{}; }

char HotLetter(const std::string& text) {
  // The letter after the first tilde is taken in upper case: "E~x~it" gives 'X'. A text with no
  // tilde, with one at its very end, or with two in a row gives 0.
  const std::size_t at = text.find('~');
  if (at == std::string::npos || at + 1 >= text.size() || text[at + 1] == '~') return 0;
  // The cast to unsigned char is required, as toupper is undefined for negative values other than
  // EOF.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[at + 1])));
}

// --- The menu loop ----------------------------------------------------------

// One run of a menu: the root view (the bar or a pop-up) and the boxes opened
// from it, deepest last. The boxes live in the root's owner while they are
// open; whatever ends the run, they are taken out and destroyed.
class TMenuSession {
 public:
  explicit TMenuSession(TMenuView* root)
      : root_(root), group_(root->Owner()), root_is_bar_(dynamic_cast<TMenuBar*>(root) != nullptr) {
    levels_.push_back(root);
  }
  // A copy would close the same boxes a second time in its destructor.
  TMenuSession(const TMenuSession&) = delete;
  TMenuSession& operator=(const TMenuSession&) = delete;
  ~TMenuSession() {
    CloseTo(0);
    if (group_ != nullptr && group_->CursorHolder() == root_) group_->SetCursorHolder(nullptr);
    // The bar loses its highlight, so its next run opens at deflt. A pop-up keeps current_ and
    // would start again where it was.
    if (root_is_bar_) root_->current_ = -1;
  }

  // Returns 0 when the menus are left without a pick. The starting entry must be set before
  // anything is activated, and activating it may already end the run, in which case `first` is not
  // handled.
  TCommand Run(const TEvent* first, TMenuView::MenuStart start) {
    if (root_->current_ < 0) root_->current_ = OpeningEntry(*root_->menu_);
    if (start == TMenuView::MenuStart::ActivateCurrent) Activate(0);
    if (first != nullptr && !done_) Handle(*first);
    while (!done_) {
      // While the menus run, the cursor stands on the highlighted entry of
      // the deepest menu open, whatever view has the focus.
      if (group_ != nullptr) group_->SetCursorHolder(Top());
      TEvent event;
      root_->GetEvent(event);
      Handle(event);
    }
    return result_;
  }

 private:
  std::size_t Depth() const { return levels_.size() - 1; }
  TMenuView* Top() const { return levels_.back(); }
  static TMenuItem* Entry(TMenuView* view) {
    const int i = view->current_;
    if (i < 0 || i >= static_cast<int>(view->menu_->items.size())) return nullptr;
    return &view->menu_->items[static_cast<std::size_t>(i)];
  }

  // Only marks the end: the loop in Run stops once the current handler returns, and the destructor
  // closes the boxes.
  void Finish(TCommand command) {
    done_ = true;
    result_ = command;
  }

  // Closes every box deeper than `depth`.
  void CloseTo(std::size_t depth) {
    while (Depth() > depth) {
      TMenuView* box = levels_.back();
      // The pointer leaves levels_ before the box is destroyed, so the list never holds a dead
      // view. The entries outlive the box, which only points at a submenu owned by its parent
      // entry.
      levels_.pop_back();
      if (group_ != nullptr) group_->Delete(box);
    }
  }

  // Drops the box of the selected entry of level `level`, which must have a
  // submenu. Below a bar title it stands under the title; beside a box it
  // stands to its right, its first entry level with the entry that opened it.
  void OpenSub(std::size_t level) {
    // Closing first keeps levels_ a single chain, in which a box always belongs to the current
    // entry of the level before it.
    CloseTo(level);
    TMenuView* parent = levels_[level];
    TMenuItem* entry = Entry(parent);
    if (entry == nullptr || !entry->subMenu || group_ == nullptr) return;
    const TRect item = parent->GetItemRect(parent->current_);
    TPoint at = parent->origin;
    if (dynamic_cast<TMenuBar*>(parent) != nullptr) {
      at.x += item.a.x;
      at.y += 1;
    } else {
      at.x += parent->size.x;
      // Worked through: a parent at row 1 has its third entry at local row 3, so the new box
      // starts at row 1 + 3 - 1 = 3. Its first entry is one row below its frame, on row 4, the
      // same as the entry that opened it.
      at.y += item.a.y - 1;
    }
    // The second corner is the owner's, not the box's: TMenuBox works out its own size and treats
    // that corner as the limit to stay within.
    auto box = std::make_unique<TMenuBox>(TRect(at, group_->size), entry->subMenu.get(), parent);
    box->current_ = OpeningEntry(*entry->subMenu);
    levels_.push_back(group_->Insert(std::move(box)));
  }

  // Acts on the selected entry of level `level`: drops its box, or picks its
  // command; an entry that cannot be picked does nothing.
  void Activate(std::size_t level) {
    TMenuItem* entry = Entry(levels_[level]);
    if (entry == nullptr || entry->Inactive()) return;
    if (entry->subMenu) {
      OpenSub(level);
      return;
    }
    // Remembers the whole path, so that the next run opens on it: picking the third entry under
    // the second title sets deflt to 1 in the bar and 2 in the box.
    for (std::size_t i = 0; i <= level; ++i) levels_[i]->menu_->deflt = levels_[i]->current_;
    Finish(entry->command);
  }

  // Whether the bar's new title shows its box after a move.
  enum class TitleBox { Closed, Dropped };
  // Moves the bar's selection by `step` titles, wrapping, and drops the new
  // title's box, if it has one, for TitleBox::Dropped.
  void MoveOnBar(int step, TitleBox box) {
    // The open boxes belong to the old title and must go before current_ changes. A disabled title
    // is still highlighted, but its box stays shut.
    CloseTo(0);
    const int next = NextEntry(*root_->menu_, root_->current_, step);
    if (next < 0) return;
    root_->current_ = next;
    TMenuItem* entry = Entry(root_);
    if (box == TitleBox::Dropped && entry != nullptr && entry->subMenu && !entry->Inactive()) OpenSub(0);
  }

  void Handle(const TEvent& event) {
    switch (event.what) {
      case evKeyDown:
        HandleKey(event);
        break;
      case evMouseDown:
      case evMouseUp:
      case evMouseMove:
      case evMouseAuto:
        HandleMouse(event);
        break;
      case evCommand:
        // A command from elsewhere (a status line key) closes the menus and
        // then goes its way; cmMenu only closes them.
        Finish(0);
        // Run returns 0 in this case, so PostPick adds no command of its own to the one put back
        // here.
        if (event.message.command != cmMenu) root_->PutEvent(event);
        break;
      default:
        break;
    }
  }

  void HandleKey(const TEvent& event) {
    const TKeyCode key = event.keyDown.keyCode;
    const char alt_letter = GetAltChar(key);
    const std::uint8_t ch = event.keyDown.charCode();
    // Only printable ASCII counts: 'o' gives 'O', while a control code such as 0x0D gives 0. Space
    // is left out although it lies in the range.
    const char letter = (ch >= 0x20 && ch < 0x7F && key != kbSpace) ? static_cast<char>(std::toupper(ch)) : 0;
    TMenuView* top = Top();
    const bool on_bar = root_is_bar_ && Depth() == 0;

    switch (key) {
      case kbEsc:
        if (Depth() == 0)
          Finish(0);
        else
          CloseTo(Depth() - 1);
        return;
      case kbEnter:
        Activate(Depth());
        return;
      case kbLeft:
      case kbRight:
        // The order of these tests decides what the arrows mean. In a box right under the bar,
        // Right opens a submenu if the entry has one and otherwise drops the next title's box;
        // Left goes to the previous title. One level deeper, Left only closes the deepest box.
        // Right on a disabled submenu does nothing, and does not move along the bar either.
        if (on_bar) {
          MoveOnBar(key == kbLeft ? -1 : 1, TitleBox::Closed);
        } else if (key == kbRight && Entry(top) != nullptr && Entry(top)->subMenu) {
          Activate(Depth());
        } else if (key == kbLeft && Depth() >= 2) {
          CloseTo(Depth() - 1);
        } else if (root_is_bar_) {
          MoveOnBar(key == kbLeft ? -1 : 1, TitleBox::Dropped);
        }
        return;
      case kbUp:
      case kbDown:
        if (on_bar) {
          if (key == kbDown) Activate(0);
        } else {
          const int next = NextEntry(*top->menu_, top->current_, key == kbUp ? -1 : 1);
          if (next >= 0) {
            CloseTo(Depth());
            top->current_ = next;
          }
        }
        return;
      case kbHome:
      case kbEnd:
        if (!on_bar) {
          // NextEntry begins one step away from its start, so -1 going forward tests entry 0
          // first, and 0 going backward tests the last one first. Separators at either end are
          // skipped.
          const int next = key == kbHome ? NextEntry(*top->menu_, -1, 1) : NextEntry(*top->menu_, 0, -1);
          if (next >= 0) top->current_ = next;
        }
        return;
      default:
        break;
    }

    // Searches the bar even while boxes are open, so Alt with a letter jumps from one title to
    // another. Without a matching title the key goes on to the tests below.
    if (alt_letter != 0 && root_is_bar_) {
      const int title = root_->FindItem(alt_letter);
      if (title >= 0) {
        CloseTo(0);
        root_->current_ = title;
        Activate(0);
        return;
      }
    }
    // A plain letter is looked up in the deepest menu only, and ends here even when nothing
    // matches, so it never reaches the hot keys. An inactive match is highlighted but not picked.
    if (letter != 0) {
      const int i = top->FindItem(letter);
      if (i >= 0) {
        top->current_ = i;
        Activate(Depth());
      }
      return;
    }
    // Covers the whole tree from the root, not just the open boxes. A pick made this way leaves
    // every deflt as it was.
    if (TMenuItem* item = root_->HotKey(key)) Finish(item->command);
  }

  void HandleMouse(const TEvent& event) {
    int hit = -1;
    // Goes from the deepest level up, because a box may cover part of the menus it was opened
    // from.
    for (int level = static_cast<int>(Depth()); level >= 0; --level) {
      if (levels_[static_cast<std::size_t>(level)]->MouseInView(event.mouse.where)) {
        hit = level;
        break;
      }
    }
    if (hit < 0) {
      // A press anywhere else, or a release after dragging off the menus,
      // leaves the menus; plain motion outside changes nothing.
      if (event.what == evMouseDown || event.what == evMouseUp) Finish(0);
      return;
    }
    const auto level = static_cast<std::size_t>(hit);
    TMenuView* view = levels_[level];
    const int index = view->ItemAt(view->MakeLocal(event.mouse.where));
    if (index < 0 || view->menu_->items[static_cast<std::size_t>(index)].IsSeparator()) {
      // A press on an empty part of the bar leaves the menus, but one on a box's frame or on a
      // separator is ignored.
      if (event.what == evMouseDown && view == root_ && root_is_bar_) Finish(0);
      return;
    }
    const TMenuItem& entry = view->menu_->items[static_cast<std::size_t>(index)];
    // A level deeper than this one can only be the box of the current entry, so comparing the
    // index is enough.
    const bool its_box_open = index == view->current_ && Depth() > level;
    if (event.what == evMouseUp) {
      // Releasing over a title or an entry whose box is open keeps it open;
      // over a command entry it picks it.
      if (its_box_open) return;
      CloseTo(level);
      view->current_ = index;
      Activate(level);
      return;
    }
    if (its_box_open) return;
    // A press and a motion act alike: they highlight the entry and drop its submenu. A command is
    // picked only on release, so the button can be held and dragged across the menus to the wanted
    // entry.
    CloseTo(level);
    view->current_ = index;
    if (entry.subMenu && !entry.Inactive()) OpenSub(level);
  }

  TMenuView* root_;
  TGroup* group_;
  bool root_is_bar_;
  // The first element is the root, so Depth() is 0 while no box is open. These are plain pointers:
  // the boxes belong to group_.
  std::vector<TMenuView*> levels_;
  bool done_ = false;
  TCommand result_ = 0;
};

// --- TMenuView ----------------------------------------------------------------

TMenuView::TMenuView(const TRect& bounds, TMenu* menu, TMenuView* parent)
    : TView(bounds), menu_(menu), parent_(parent) {
  // Broadcasts must get through for HandleEvent to see cmCommandSetChanged.
  eventMask |= evBroadcast;
}

// Members are initialised in the order of their declaration, so menu_ has to be declared before
// owned_menu_; otherwise get() would read a pointer already moved from.
TMenuView::TMenuView(const TRect& bounds, std::unique_ptr<TMenu> menu, TMenuView* parent)
    : TView(bounds), menu_(menu.get()), owned_menu_(std::move(menu)), parent_(parent) {
  eventMask |= evBroadcast;
}

// Mirrors Store: the base part, a flag, then the menu if the flag is 1. With a flag of 0 or a
// failed stream, menu_ stays null, which is why the methods test for it.
TMenuView::TMenuView(TStream& s) : TView(s), menu_(nullptr), parent_(nullptr) {
  if (ReadFlag(s) && s.Status() == stOk) {
    owned_menu_ = ReadMenu(s, 1);
    menu_ = owned_menu_.get();
  }
}

TMenuView::~TMenuView() = default;

// Neither the highlight nor the parent is stored, only the menu tree with its deflt values.
void TMenuView::Store(TStream& s) const {
  TView::Store(s);
  s.Write8(menu_ != nullptr ? 1 : 0);
  if (menu_ != nullptr) WriteMenu(s, *menu_);
}

void RegisterMenus() {
  RegisterType<TMenuBar>(TMenuBar::kStreamType);
  RegisterType<TMenuBox>(TMenuBox::kStreamType);
  RegisterType<TStatusLine>(TStatusLine::kStreamType);
  RegisterType<TMenuPopup>(TMenuPopup::kStreamType);
}

TPalette TMenuView::GetPalette() const { return kMenuPalette; }

// Returns two colours in one value: the low byte for the text, the high byte for the marked
// letter. A normal entry asks for 0x0301, that is entries 1 and 3 of the palette. An inactive one
// asks for the same entry twice, so its letter does not stand out.
std::uint16_t TMenuView::EntryColors(const TMenuItem& item, bool selected) const {
  if (item.Inactive())
    return selected ? GetColor(kSelectedDisabled | (kSelectedDisabled << 8))
                    : GetColor(kDisabled | (kDisabled << 8));
  return selected ? GetColor(kSelected | (kSelectedShortcut << 8)) : GetColor(kNormal | (kShortcut << 8));
}

std::uint16_t TMenuView::GetHelpCtx() {
  if (menu_ != nullptr && current_ >= 0 && current_ < static_cast<int>(menu_->items.size())) {
    const std::uint16_t h = menu_->items[static_cast<std::size_t>(current_)].helpCtx;
    // An entry without a help context of its own falls back to that of the view.
    if (h != hcNoContext) return h;
  }
  return helpCtx;
}

TMenuItem* TMenuView::HotKey(TKeyCode key) {
  // Without the test for kbNoKey, an event with that code would match an entry that carries it as
  // its key.
  if (menu_ == nullptr || key == kbNoKey) return nullptr;
  return FindHotKey(*menu_, key);
}

int TMenuView::FindItem(char letter) const {
  // HotLetter gives 0 for a name with no marked letter, so looking for 0 would find the first such
  // entry.
  if (menu_ == nullptr || letter == 0) return -1;
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (std::size_t i = 0; i < menu_->items.size(); ++i)
    if (HotLetter(menu_->items[i].name) == wanted) return static_cast<int>(i);
  return -1;
}

// May return the index of a separator, so callers must check for one. A point on a box's frame
// gives -1.
int TMenuView::ItemAt(TPoint local) const {
  if (menu_ == nullptr) return -1;
  for (std::size_t i = 0; i < menu_->items.size(); ++i)
    if (GetItemRect(static_cast<int>(i)).Contains(local)) return static_cast<int>(i);
  return -1;
}

TCommand TMenuView::Execute() { return RunMenu(nullptr, MenuStart::Browse); }

// Blocks until the menus are left, reading events in a loop of its own. The session's destructor
// then closes the boxes before the caller sees the result.
TCommand TMenuView::RunMenu(const TEvent* first, MenuStart start) {
  if (Owner() == nullptr || menu_ == nullptr || menu_->items.empty()) return 0;
  TMenuSession session(this);
  return session.Run(first, start);
}

// Queues the command instead of handling it on the spot. A result of 0 means that nothing was
// picked.
void TMenuView::PostPick(TCommand command) {
  if (command != 0) PutEvent(TEvent::Command(command));
}

void TMenuView::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (menu_ == nullptr) return;
  if (event.what == evKeyDown) {
    // The command starts afresh from the top, so that every view on the way
    // sees it, the focused one included.
    if (TMenuItem* item = HotKey(event.keyDown.keyCode)) {
      const TCommand command = item->command;
      ClearEvent(event);
      PutEvent(TEvent::Command(command));
    }
  } else if (event.what == evBroadcast && event.message.command == cmCommandSetChanged) {
    SyncDisabled(*menu_);
    // The colours depend on which commands are enabled, so the view is redrawn even if its entries
    // are the same.
    DrawView();
  }
}

// --- TMenuBar -------------------------------------------------------------------

TMenuBar::TMenuBar(const TRect& bounds, std::unique_ptr<TMenu> menu) : TMenuView(bounds, std::move(menu)) {
  growMode = gfGrowHiX;
  // The bar needs both passes: before the focused view for Alt with a title's letter, and after it
  // for the entries' own keys.
  options |= ofPreProcess | ofPostProcess;
}

TRect TMenuBar::GetItemRect(int index) const {
  int x = 1;
  for (int i = 0; i < static_cast<int>(menu_->items.size()); ++i) {
    // Each title takes its text and a blank on either side. With "~F~ile" and "~E~dit", 4 shown
    // characters each, the first spans cells 1 to 6 and the second 7 to 12. An index out of range
    // ends in an empty rectangle.
    const int width = CStrLen(menu_->items[static_cast<std::size_t>(i)].name) + 2;
    if (i == index) return TRect(x, 0, x + width, 1);
    x += width;
  }
  return TRect();
}

void TMenuBar::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, ' ', MapColor(kNormal), size.x);
  if (menu_ != nullptr) {
    for (int i = 0; i < static_cast<int>(menu_->items.size()); ++i) {
      const TMenuItem& item = menu_->items[static_cast<std::size_t>(i)];
      if (item.IsSeparator()) continue;
      const TRect r = GetItemRect(i);
      // A title that does not fit whole is left out, along with those after it.
      if (r.b.x > size.x) break;
      const std::uint16_t colors = EntryColors(item, i == current_);
      b.MoveChar(r.a.x, ' ', static_cast<std::uint8_t>(colors & 0xFF), r.Width());
      b.MoveCStr(r.a.x + 1, item.name, colors);
      // The cursor's place while the menus run: the highlighted title.
      if (i == current_) SetCursor(r.a.x + 1 + CStrLead(item.name), 0);
    }
  }
  WriteLine(0, 0, size.x, 1, b);
}

void TMenuBar::HandleEvent(TEvent& event) {
  if (menu_ == nullptr) return;
  const bool pre = Owner() != nullptr && Owner()->phase == TGroup::Phase::PreProcess;
  switch (event.what) {
    case evCommand:
      if (event.message.command == cmMenu) {
        ClearEvent(event);
        PostPick(RunMenu(nullptr, MenuStart::Browse));
      }
      return;
    case evMouseDown: {
      // The press is copied before the event is cleared, because the session needs its position to
      // find the title under the mouse.
      TEvent press = event;
      ClearEvent(event);
      PostPick(RunMenu(&press, MenuStart::Browse));
      return;
    }
    case evKeyDown: {
      const char letter = GetAltChar(event.keyDown.keyCode);
      const int title = FindItem(letter);
      if (letter != 0 && title >= 0) {
        ClearEvent(event);
        // Setting current_ first makes the run start on this title instead of on the menu's
        // default.
        current_ = title;
        PostPick(RunMenu(nullptr, MenuStart::ActivateCurrent));
        return;
      }
      // The entries' keys wait until the focused view has had the key.
      if (pre) return;
      break;
    }
    default:
      break;
  }
  TMenuView::HandleEvent(event);
}

// --- TMenuBox -------------------------------------------------------------------

TPoint TMenuBox::BoxSize(const TMenu& menu) {
  int widest = 0;
  for (const TMenuItem& item : menu.items) {
    if (item.IsSeparator()) continue;
    // An entry "~O~pen" with the param "F3" needs 4 + 2 + 2 = 8 cells, and "E~x~it" with "Alt+X" 4
    // + 2 + 5 = 11. The wider one gives a box of 11 + 4 = 15 cells, the 4 being the frame and a
    // blank on both sides. Two entries make it 4 rows high.
    int w = CStrLen(item.name);
    if (item.subMenu)
      w += 3;
    else if (!item.param.empty())
      w += 2 + static_cast<int>(item.param.size());
    widest = std::max(widest, w);
  }
  return {widest + 4, static_cast<int>(menu.items.size()) + 2};
}

TMenuBox::TMenuBox(const TRect& bounds, TMenu* menu, TMenuView* parent) : TMenuView(bounds, menu, parent) {
  Place(bounds);
}

TMenuBox::TMenuBox(const TRect& bounds, std::unique_ptr<TMenu> menu, TMenuView* parent)
    : TMenuView(bounds, std::move(menu), parent) {
  Place(bounds);
}

// Takes the wanted corner from bounds.a and the limit from bounds.b; the size comes from the menu
// alone. Without a menu it is a bare frame of 4 by 2.
void TMenuBox::Place(const TRect& bounds) {
  state |= sfShadow;
  const TPoint s = menu_ != nullptr ? BoxSize(*menu_) : TPoint{4, 2};
  TPoint at = bounds.a;
  // Shifts the box left just far enough: at column 70, 15 wide with a limit of 80, it moves to 65.
  // A box wider than the limit starts at 0 and runs past it.
  if (at.x + s.x > bounds.b.x) at.x = std::max(0, bounds.b.x - s.x);
  if (at.y + s.y > bounds.b.y) at.y = std::max(0, bounds.b.y - s.y);
  origin = at;
  size = s;
}

// Entry 0 is on row 1, under the top frame, and the columns leave out both side frames. Draw
// places its rows the same way, so mouse hits and drawing must change together.
TRect TMenuBox::GetItemRect(int index) const { return TRect(1, index + 1, size.x - 1, index + 2); }

void TMenuBox::Draw() {
  const std::uint8_t frame = MapColor(kNormal);
  const int w = size.x;
  TDrawBuffer b;
  b.MoveChar(0, kHorizontal, frame, w);
  b.PutChar(0, kTopLeft);
  b.PutChar(w - 1, kTopRight);
  WriteLine(0, 0, w, 1, b);
  int y = 1;
  if (menu_ != nullptr) {
    for (int i = 0; i < static_cast<int>(menu_->items.size()); ++i, ++y) {
      const TMenuItem& item = menu_->items[static_cast<std::size_t>(i)];
      if (item.IsSeparator()) {
        b.MoveChar(0, kHorizontal, frame, w);
        b.PutChar(0, kTeeLeft);
        b.PutChar(w - 1, kTeeRight);
      } else {
        const std::uint16_t colors = EntryColors(item, i == current_);
        const auto text = static_cast<std::uint8_t>(colors & 0xFF);
        // The row is filled twice: first in the frame's colour for the edges, then inside them in
        // the entry's colour, so the highlight does not spill over the frame.
        b.MoveChar(0, ' ', frame, w);
        b.PutChar(0, kVertical);
        b.PutChar(w - 1, kVertical);
        b.MoveChar(1, ' ', text, w - 2);
        b.MoveCStr(2, item.name, colors);
        if (i == current_) SetCursor(2 + CStrLead(item.name), y);
        if (item.subMenu)
          b.PutChar(w - 3, kSubMenuArrow);
        else if (!item.param.empty())
          b.MoveStr(w - 2 - static_cast<int>(item.param.size()), item.param, text);
      }
      WriteLine(0, y, w, 1, b);
    }
  }
  // By now y is one past the last entry, which is the bottom row that BoxSize allowed for.
  b.MoveChar(0, kHorizontal, frame, w);
  b.PutChar(0, kBottomLeft);
  b.PutChar(w - 1, kBottomRight);
  WriteLine(0, y, w, 1, b);
}

// --- TMenuPopup -----------------------------------------------------------------

TMenuPopup::TMenuPopup(const TRect& bounds, std::unique_ptr<TMenu> menu)
    : TMenuBox(bounds, std::move(menu)) {}
