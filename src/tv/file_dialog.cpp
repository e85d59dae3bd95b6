/*
 * Runs the file dialog by passing entries from the list to the name field and the information pane
 * through broadcasts that carry a pointer to the entry. The name field is what counts in the end:
 * GetFileName and Valid read it and not the list. It holds a text for the screen and, for a chosen
 * name, the host's own bytes beside it. Valid decides whether cmFileOpen may end the dialog, or
 * whether the text is a directory or wildcard that changes the list instead. Reading a directory
 * replaces the list's entries, so a broadcast pointer must not be kept past that.
 */
#include "tv/file_dialog.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#include "tv/button.h"
#include "tv/history.h"
#include "tv/label.h"
#include "tv/message_box.h"
#include "tv/scroll_bar.h"
#include "tv/type_ahead.h"

namespace {

// The dialog's layout, in its own coordinates.
constexpr TRect kDialogBounds(0, 0, 49, 19);
constexpr TRect kNameField(3, 3, 31, 4);
constexpr TRect kHistoryButton(31, 3, 34, 4);
constexpr TRect kFileListBounds(3, 6, 34, 14);
constexpr TRect kListScrollBar(3, 14, 34, 15);
constexpr TRect kFirstButton(35, 3, 46, 5);
constexpr TRect kCancelButton(35, 6, 46, 8);
constexpr TRect kInfoPaneBounds(1, 16, 48, 18);
constexpr int kFilesLabelY = 5;

// The columns of the information pane's second row.
constexpr int kInfoNameX = 1;
constexpr int kInfoNameWidth = 15;
constexpr int kInfoSizeEnd = 26;  // the size ends just before this column
constexpr int kInfoDateX = 27;

// Only blanks are taken off, not tabs; a text of nothing but blanks becomes empty.
std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The extension of a wildcard ("*.RST" gives ".RST"), or nothing when it has
// none that a name could take ("*", "*.*").
std::string WildcardExtension(std::string_view wildcard) {
  std::size_t dot = wildcard.rfind('.');
  // A dot in first place starts a hidden name and no extension, so ".profile" as a wildcard adds
  // nothing to typed names.
  if (dot == std::string_view::npos || dot == 0) return std::string();
  std::string_view ext = wildcard.substr(dot);
  // A '/' after the last dot means that the dot belongs to a directory, as in "a.b/c".
  if (HasWildcard(ext) || wildcard.find('/', dot) != std::string_view::npos) return std::string();
  return std::string(ext);
}

// True when the last component of `path` has an extension (a dot that does
// not start it).
bool HasExtension(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  // ".profile" has no extension by this rule, while "NAME." has one, so a closing dot keeps the
  // wildcard's extension from being added.
  return dot != std::string_view::npos && dot > 0;
}

// True when something of that name is there (a dangling link counts).
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a directory can be entered like one.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// --- TFileInputLine -----------------------------------------------------------

TFileInputLine::TFileInputLine(const TRect& bounds, int max_len) : TInputLine(bounds, max_len) {
  // The field needs broadcasts in its mask to hear cmFileFocused from the list.
  eventMask |= evBroadcast;
}

void TFileInputLine::HandleEvent(TEvent& event) {
  // An edit makes the text typed, even when it ends as it was.
  const bool edit = event.what == evKeyDown || event.what == evPaste;
  const std::string before = edit ? Text() : std::string();
  TInputLine::HandleEvent(event);
  // Only a change of the text drops the chosen name, so a cursor key keeps it. Typing a letter and
  // deleting it again leaves the flag off, because the first of the two keys cleared it.
  if (edit && Text() != before) has_chosen_ = false;
  // While the field is selected the list must not overwrite what the user types there; the
  // dialog's constructor relies on this too.
  if (event.what != evBroadcast || event.message.command != cmFileFocused || (state & sfSelected)) return;
  const auto* entry = static_cast<const TFileEntry*>(event.message.infoPtr);
  if (entry == nullptr) return;
  std::string text = entry->shown;
  if (entry->kind != TFileEntry::Kind::File) {
    if (auto* dialog = dynamic_cast<TFileDialog*>(Owner())) text += HostNameToDisplay(dialog->WildCard());
  }
  std::string host = entry->name;
  if (entry->kind != TFileEntry::Kind::File) {
    // The host name has no '/' of its own. This text is built from the entry's bytes and not from
    // the shown text, since two host names can look alike on the screen.
    host += "/";
    if (auto* dialog = dynamic_cast<TFileDialog*>(Owner())) host += dialog->WildCard();
  }
  SetChosen(text, host);
  DrawView();
}

void TFileInputLine::SetChosen(std::string_view shown, std::string_view host) {
  SetText(shown);
  // Reads the text back from the field, so that the comparison in ChosenHostText holds even if the
  // field did not keep `shown` whole.
  chosen_shown_ = Text();
  chosen_host_ = host;
  has_chosen_ = true;
}

const std::string* TFileInputLine::ChosenHostText() const {
  // A plain SetText does not clear the flag, so the text is compared as well; otherwise the old
  // host name would be returned for a new text.
  if (!has_chosen_ || Text() != chosen_shown_) return nullptr;
  return &chosen_host_;
}

// --- TFileList ----------------------------------------------------------------

TFileList::TFileList(const TRect& bounds, TScrollBar* h_scroll_bar)
    : TListViewer(bounds, 2, h_scroll_bar, nullptr) {}

// Replaces the whole vector, which ends the life of each entry pointer given out before. For an
// empty list FocusItemNum still broadcasts, with a null pointer, and the information pane then
// clears its entry row.
void TFileList::NewList(std::vector<TFileEntry> entries) {
  entries_ = std::move(entries);
  focused = 0;
  topItem = 0;
  SetRange(static_cast<int>(entries_.size()));
  FocusItemNum(0);
  DrawView();
}

const TFileEntry* TFileList::FocusedEntry() const {
  // An empty list has `focused` at 0 with no entry there, which gives null.
  if (focused < 0 || focused >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<std::size_t>(focused)];
}

std::string TFileList::GetText(int item, int max_len) {
  if (item < 0 || item >= static_cast<int>(entries_.size())) return std::string();
  const std::string& shown = entries_[static_cast<std::size_t>(item)].shown;
  return shown.substr(0, static_cast<std::size_t>(std::max(0, max_len)));
}

void TFileList::FocusItemNum(int item) {
  TListViewer::FocusItemNum(item);
  // Comes after the base class call, so that FocusedEntry reads the new position. The cast only
  // fits the type Message takes: the receivers here read the entry through a const pointer.
  Message(Owner(), evBroadcast, cmFileFocused, const_cast<TFileEntry*>(FocusedEntry()));
}

void TFileList::SelectItem(int item) {
  if (item < 0 || item >= static_cast<int>(entries_.size())) return;
  Message(Owner(), evBroadcast, cmFileDoubleClicked, &entries_[static_cast<std::size_t>(item)]);
}

void TFileList::SetState(std::uint16_t state_flags, bool enable) {
  TListViewer::SetState(state_flags, enable);
  if ((state_flags & sfFocused) && enable)
    Message(Owner(), evBroadcast, cmFileFocused, const_cast<TFileEntry*>(FocusedEntry()));
}

void TFileList::HandleEvent(TEvent& event) {
  if (event.what == evKeyDown && (state & sfFocused)) {
    const TFileEntry* entry = FocusedEntry();
    // Enter on a directory enters it; on a file it goes on to the dialog,
    // which presses the default button. Space chooses nothing here.
    if (event.keyDown.keyCode == kbEnter && entry != nullptr && entry->kind != TFileEntry::Kind::File) {
      // The dialog answers by reading another directory, which replaces entries_, so `entry` must
      // not be used after this call.
      SelectItem(focused);
      ClearEvent(event);
      return;
    }
    if (event.keyDown.keyCode == kbSpace) return;
    const std::uint8_t ch = event.keyDown.charCode();
    // Only a key with scan code 0 counts as typed text. Other keys fall through to drop the prefix
    // and reach the base class.
    if (event.keyDown.scanCode() == 0 && TTypeAhead::Extends(ch)) {
      TypeAhead(static_cast<char>(ch));
      ClearEvent(event);
      return;
    }
    type_ahead_.Reset();
  }
  TListViewer::HandleEvent(event);
}

void TFileList::TypeAhead(char ch) {
  auto first_with = [this](const std::string& prefix) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (TTypeAhead::StartsWith(entries_[i].shown, prefix)) return static_cast<int>(i);
    return -1;
  };
  // With the entries ALPHA and BETA, typing A finds ALPHA. A following B makes the prefix "AB",
  // which fits nothing, so the prefix is dropped and B alone finds BETA. A prefix of one letter
  // that fails is not tried again.
  int found = first_with(type_ahead_.Add(ch, TypeAheadClock()()));
  if (found < 0 && type_ahead_.Prefix().size() > 1) {
    // No entry goes on with the letters typed: the last one starts anew.
    type_ahead_.Reset();
    found = first_with(type_ahead_.Add(ch, TypeAheadClock()()));
  }
  // When the longer prefix still fits the focused entry, nothing is broadcast again; when nothing
  // fits, the focus stays where it is.
  if (found >= 0 && found != focused) FocusItemNum(found);
}

// --- TFileInfoPane ------------------------------------------------------------

TFileInfoPane::TFileInfoPane(const TRect& bounds) : TView(bounds) { eventMask |= evBroadcast; }

TPalette TFileInfoPane::GetPalette() const {
  static constexpr std::array<std::uint8_t, 1> kPalette = {dialog_palette::kInfoPane};
  return kPalette;
}

void TFileInfoPane::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evBroadcast && event.message.command == cmFileFocused) {
    const auto* entry = static_cast<const TFileEntry*>(event.message.infoPtr);
    has_entry_ = entry != nullptr;
    // Keeps a copy and not the pointer, because Draw can run after the list has replaced its
    // entries.
    if (entry != nullptr) entry_ = *entry;
    DrawView();
  }
}

void TFileInfoPane::Draw() {
  const std::uint8_t color = MapColor(1);
  TDrawBuffer b;
  b.MoveChar(0, ' ', color, size.x);
  // A location wider than the pane shows its end, where the names are.
  const int room = std::max(0, size.x - 2);
  std::string shown = location;
  if (static_cast<int>(shown.size()) > room)
    shown = "..." + shown.substr(shown.size() - static_cast<std::size_t>(std::max(0, room - 3)));
  b.MoveStr(1, shown, color);
  WriteLine(0, 0, size.x, 1, b);

  b.MoveChar(0, ' ', color, size.x);
  if (has_entry_) {
    std::string name = entry_.kind == TFileEntry::Kind::Parent ? std::string("..") : entry_.shown;
    // Takes off the '/' that the list shows after a directory, since the word "Directory" stands
    // in the size column.
    if (entry_.kind == TFileEntry::Kind::Directory && !name.empty()) name.pop_back();
    // A longer name is cut at 15 characters and ends before column 16, while "Directory",
    // right-aligned to column 26, starts at column 17.
    b.MoveBuf(kInfoNameX, name, color, std::min(kInfoNameWidth, static_cast<int>(name.size())));
    std::string size_text = entry_.kind == TFileEntry::Kind::File ? std::to_string(entry_.size) : "Directory";
    b.MoveStr(kInfoSizeEnd - static_cast<int>(size_text.size()), size_text, color);
    // A time of 0 is taken as unknown and leaves the date blank.
    if (entry_.modified != 0) b.MoveStr(kInfoDateX, FormatFileTime(entry_.modified), color);
  }
  WriteLine(0, 1, size.x, size.y - 1, b);
}

// --- TFileDialog --------------------------------------------------------------

TFileDialog::TFileDialog(std::string_view wildcard, std::string_view dialog_title,
                         std::string_view input_label, std::uint16_t options_flags, std::uint8_t history_id)
    : TDialog(kDialogBounds, dialog_title), directory_(CurrentDirectory()), wildcard_(wildcard) {
  options |= ofCentered;

  // Inserted first because the label and the history button are given a pointer to it; the list
  // likewise needs its scroll bar first.
  fileName = Insert(std::make_unique<TFileInputLine>(kNameField, kMaxFileInput));
  Insert(std::make_unique<TLabel>(TRect(kNameField.a.x - 1, kNameField.a.y - 1,
                                        kNameField.a.x + 1 + CStrLen(input_label), kNameField.a.y),
                                  input_label, fileName));
  Insert(std::make_unique<THistory>(kHistoryButton, fileName, history_id));

  auto* bar = Insert(std::make_unique<TScrollBar>(kListScrollBar));
  fileList = Insert(std::make_unique<TFileList>(kFileListBounds, bar));
  Insert(std::make_unique<TLabel>(
      TRect(kFileListBounds.a.x - 1, kFilesLabelY, kFileListBounds.a.x + 6, kFilesLabelY + 1), "~F~iles",
      fileList));

  // With both flags set only the Open button appears, and with neither only Cancel. Both send
  // cmFileOpen, so the rest of the dialog need not know which one it has.
  if (options_flags & fdOpenButton)
    Insert(std::make_unique<TButton>(kFirstButton, "~O~pen", cmFileOpen, bfDefault));
  else if (options_flags & fdOKButton)
    Insert(std::make_unique<TButton>(kFirstButton, "O~K~", cmFileOpen, bfDefault));
  Insert(std::make_unique<TButton>(kCancelButton, "Cancel", cmCancel, bfNormal));

  // Must exist before ReadList, which sets its location and whose broadcast fills its entry row.
  infoPane = Insert(std::make_unique<TFileInfoPane>(kInfoPaneBounds));

  // The name field takes the focus before the list is read, so that the
  // list's first entry does not replace the wildcard in it.
  fileName->Select();
  ReadList();
  // Stored as a chosen text, so that the wildcard's own bytes come back from the field without a
  // conversion.
  fileName->SetChosen(HostNameToDisplay(wildcard_), wildcard_);
}

void TFileDialog::ReadList() {
  // Set before NewList, whose broadcast already makes the pane draw itself.
  infoPane->location = HostNameToDisplay(directory_ + wildcard_);
  fileList->NewList(ReadDirectory(directory_, wildcard_));
  infoPane->DrawView();
}

// The new path is worked out and tested before directory_ changes, which is what leaves everything
// as it was on failure. From "/home/a/", the path ".." gives "/home/".
bool TFileDialog::ChangeDirectory(std::string_view path) {
  std::string next = NormalDirectory(path, directory_);
  if (!IsDirectory(next)) return false;
  directory_ = next;
  ReadList();
  return true;
}

// The result holds at least one form, which TypedHostName relies on when it takes the front. A
// chosen name is returned untrimmed, because blanks at its ends belong to the file's name.
std::vector<std::string> TFileDialog::HostNameForms() const {
  if (const std::string* chosen = fileName->ChosenHostText()) return {*chosen};
  std::string text = Trimmed(fileName->Text());
  if (text.empty()) return {std::string()};
  std::vector<std::string> forms = {DisplayToHostName(text)};
  // A text of ASCII characters is the same in both forms and is listed once.
  if (text != forms.front()) forms.push_back(text);
  return forms;
}

std::string TFileDialog::TypedHostName() const {
  std::vector<std::string> forms = HostNameForms();
  for (const std::string& form : forms) {
    // An empty form has no first character to look at, and joined to directory_ it would name the
    // directory itself.
    if (form.empty()) continue;
    const std::string bare = form.front() == '/' ? form : directory_ + form;
    // The name is tried as it stands as well as completed: a directory SUB would not be found as
    // "SUB.RST".
    if (Exists(bare) || Exists(FullPath(form))) return form;
  }
  return forms.front();
}

std::string TFileDialog::FullPath(const std::string& name) const {
  std::string path = !name.empty() && name.front() == '/' ? name : directory_ + name;
  // Resolved before the extension is looked at, so that a name ending in ".." becomes a directory
  // path with a closing '/' and gets no extension. With "*.RST" in "/home/a/", the name "../b/X"
  // becomes "/home/b/X" and then "/home/b/X.RST".
  path = LexicallyNormal(path);
  if (path.empty() || path.back() == '/') return path;
  std::string extension = WildcardExtension(wildcard_);
  if (!HasExtension(path)) path += extension;
  return path;
}

std::string TFileDialog::GetFileName() const { return FullPath(TypedHostName()); }

std::vector<std::string> TFileDialog::FileNameChoices() const {
  std::vector<std::string> paths;
  for (const std::string& form : HostNameForms()) paths.push_back(FullPath(form));
  return paths;
}

void TFileDialog::HandleEvent(TEvent& event) {
  TDialog::HandleEvent(event);
  // Outside a modal run the command is left uncleared for others to handle.
  if (event.what == evCommand && event.message.command == cmFileOpen && (state & sfModal)) {
    EndModal(cmFileOpen);
    ClearEvent(event);
  } else if (event.what == evBroadcast && event.message.command == cmFileDoubleClicked) {
    const auto* entry = static_cast<const TFileEntry*>(event.message.infoPtr);
    if (entry == nullptr) return;
    if (entry->kind == TFileEntry::Kind::File) {
      // Put in the field before the dialog ends, since Valid and GetFileName look there.
      fileName->SetChosen(entry->shown, entry->name);
      fileName->DrawView();
      if (state & sfModal) EndModal(cmFileOpen);
    } else {
      std::string target = entry->name;  // the entry goes with the old list
      ChangeDirectory(target);
    }
    ClearEvent(event);
  }
}

bool TFileDialog::Valid(TCommand command) {
  if (command != cmFileOpen) return TDialog::Valid(command);
  const std::string typed = TypedHostName();
  if (typed.empty()) return false;
  const std::size_t slash = typed.rfind('/');
  const std::string directory_part = slash == std::string::npos ? std::string() : typed.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? typed : typed.substr(slash + 1);

  if (HasWildcard(last) || last.empty() || IsDirectory(typed.front() == '/' ? typed : directory_ + typed)) {
    std::string target = HasWildcard(last) ? directory_part : typed;
    // A missing directory stops here, before the wildcard is replaced, so the list and the
    // wildcard stay as they were.
    if (!target.empty() && !ChangeDirectory(target)) {
      MessageBox("There is no directory " + PathForMessage(NormalDirectory(target, directory_)) + ".",
                 mfError | mfOKButton);
      return false;
    }
    if (HasWildcard(last)) {
      wildcard_ = last;
      // ChangeDirectory has listed the files by the old wildcard, so the directory is read once
      // more.
      ReadList();
    }
    fileName->SetChosen(HostNameToDisplay(wildcard_), wildcard_);
    fileName->Select();
    DrawView();
    // The request was carried out, but no file is chosen yet, so the dialog stays open.
    return false;
  }
  return TDialog::Valid(command);
}

std::size_t TFileDialog::DataSize() { return sizeof(std::string); }

// Assigns to the string, so `rec` must point to a constructed std::string and not to raw memory.
void TFileDialog::GetData(void* rec) { *static_cast<std::string*>(rec) = GetFileName(); }

void TFileDialog::SetData(const void* rec) {
  const auto& path = *static_cast<const std::string*>(rec);
  // The path is kept as a chosen text, so its bytes need no conversion; GetFileName still resolves
  // it and adds a missing extension.
  fileName->SetChosen(HostNameToDisplay(path), path);
  fileName->DrawView();
}
