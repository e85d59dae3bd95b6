#include "roster/roster_window.h"

#include <memory>
#include <optional>
#include <vector>

#include "resources/commands.h"
#include "roster/model/add_name.h"
#include "roster/model/class_list_reader.h"
#include "roster/model/file_names.h"
#include "roster/model/roster_document.h"
#include "roster/roster_shell.h"
#include "text/normalize.h"
#include "tv/button.h"
#include "tv/file_list_model.h"
#include "tv/frame.h"
#include "tv/message_box.h"
#include "tv/program.h"
#include "tv/scroll_bar.h"
#include "tv/status_line.h"

namespace {

struct ButtonSpec {
  const char* title;
  TCommand command;
  std::uint8_t flags;
};
constexpr ButtonSpec kButtons[] = {
    {"~A~dd", cmAddStudent, bfNormal},       {"~E~dit", cmEditStudent, bfNormal},
    {"~D~elete", cmDeleteStudent, bfNormal}, {"~C~ancel", cmCancel, bfNormal},
    {"~S~ave", cmSaveRoster, bfDefault},
};

// The keys of Undo and Redo. Alt+Backspace arrives as Esc and the
// Backspace byte in every terminal; Shift changes nothing of what Backspace
// sends there, so Redo has Alt+R, which arrives as Esc and "r" everywhere.
// Alt+Shift+Backspace is Redo too, where a terminal tells it apart.
bool IsUndoKey(const TEvent& event) {
  return event.keyDown.keyCode == kbBack && (event.keyDown.controlKeyState & kbAltShift) &&
         !(event.keyDown.controlKeyState & kbShift);
}
bool IsRedoKey(const TEvent& event) {
  const std::uint16_t shift = event.keyDown.controlKeyState;
  return event.keyDown.keyCode == kbAltR ||
         (event.keyDown.keyCode == kbBack && (shift & kbAltShift) && (shift & kbShift));
}

// "30 names added by a paste".
std::string PasteStepText(int added) {
  return std::to_string(added) + (added == 1 ? " name" : " names") + " added by a paste";
}

}  // namespace

RosterWindow::RosterWindow(const TRect& bounds, std::string_view window_title,
                           std::unique_ptr<RosterDocument> document, RosterShell& shell)
    : RosterDocumentHolder(std::move(document)), TDialog(bounds, window_title), shell_(shell) {
  // The list box takes the window's bounds in the desktop's coordinates,
  // shrunk and shifted, as its rectangle inside the window: columns 1 to 76
  // and rows 3 to 21 of a window on an 80 x 25 screen.
  TRect list_bounds = bounds;
  list_bounds.Grow(-1, -2);
  list_bounds.Move(-1, 0);
  TScrollBar* bar = StandardScrollBar(sbVertical | sbHandleKeyboard);
  ListBox = Insert(std::make_unique<TListBox>(list_bounds, 3, bar));
  // The list follows the window's lower-right corner when a small terminal
  // shrinks the window.
  ListBox->growMode = gfGrowHiX | gfGrowHiY;
  int x = 3;
  for (const ButtonSpec& b : kButtons) {
    Insert(std::make_unique<TButton>(TRect(x, 1, x + 10, 3), b.title, b.command, b.flags));
    x += 15;
  }
  list_data_.List = &document_->StudentList();
  list_data_.Selection = 0;
  // The list box is the one control with data; the window's own SetData,
  // being virtual, is not called from its constructor.
  ListBox->SetData(&list_data_);
  if (document_->Count() >= kMaxStudents) DisableCommand(cmAddStudent);
}

RosterDocumentHolder::RosterDocumentHolder(std::unique_ptr<RosterDocument> document)
    : document_(document ? std::move(document) : std::make_unique<RosterDocument>()) {}

// TDialog destroys the controls first, the list box among them; the
// document, held by the base class listed before it, goes after them.
RosterWindow::~RosterWindow() = default;

std::string RosterWindowTitle(const RosterDocument& document, std::string_view shown_name) {
  std::string text(shown_name);
  if (document.ReadOnly) text += " (read-only)";
  return text;
}

RosterWindow* FindRosterWindow(const TGroup& desktop) {
  for (const auto& v : desktop.Subviews())
    if (auto* w = dynamic_cast<RosterWindow*>(v.get())) return w;
  return nullptr;
}

void RosterWindow::PostCommand(TCommand command) { PutEvent(TEvent::Command(command)); }

std::string RosterWindow::FrameNote() const { return NameCountText(document_->Count()); }

void RosterWindow::ShowNames() {
  ListBox->SetRange(document_->Count());
  DrawView();
}

void RosterWindow::TakeBackOrRedo(UndoDirection direction) {
  const std::optional<std::string> done =
      direction == UndoDirection::Undo ? document_->Undo() : document_->Redo();
  // Nothing left to take back or to do again: nothing is said.
  if (!done) return;
  ShowNames();
  if (auto* line = dynamic_cast<TStatusLine*>(StatusLine))
    line->SetHint((direction == UndoDirection::Undo ? "Undone: " : "Redone: ") + *done);
}

void RosterWindow::HandleEvent(TEvent& event) {
  TDialog::HandleEvent(event);
  if (event.what == evPaste) {
    // No control of the window takes a paste: the list or a button has the
    // focus. A list of names goes in; a single line has nowhere to go.
    const std::shared_ptr<const std::string> text = event.paste.text;
    const bool cut = event.paste.cut;
    ClearEvent(event);
    if (text && text->find_first_of("\r\n") != std::string::npos) AddPastedNames(*text, cut);
  }
  if (event.what == evKeyDown && (IsUndoKey(event) || IsRedoKey(event))) {
    const UndoDirection direction = IsUndoKey(event) ? UndoDirection::Undo : UndoDirection::Redo;
    ClearEvent(event);
    TakeBackOrRedo(direction);
  }
  if (event.what == evCommand) {
    GetData(&list_data_);
    TStringCollection& list = document_->StudentList();
    const bool has_names = list.Count() > 0;
    const int at = list_data_.Selection;
    switch (event.message.command) {
      case cmAddStudent:
      case cmEditStudent: {
        const NameEntry entry = event.message.command == cmAddStudent ? NameEntry::Add : NameEntry::Edit;
        // An Edit needs a name to change; with none there is nothing to do.
        if (entry == NameEntry::Edit && !has_names) break;
        const std::string focused = has_names ? list.At(at) : std::string();
        if (EnterStudentName(entry, has_names ? &focused : nullptr)) document_->Modified = true;
        break;
      }
      case cmDeleteStudent:
        if (has_names) {
          const std::string text = "Delete " + list.At(at) + " ?";
          if (MessageBox(text, mfConfirmation | mfYesButton | mfCancelButton | mfFreshInput) == cmYes) {
            std::string name = list.At(at);
            list.AtFree(at);
            document_->RecordStep(name + " deleted", {name}, {});
            document_->Modified = true;
          }
        }
        break;
      case cmRosterSaved: {
        document_->Modified = false;
        // A new roster's first save gives it a file, whose name the title
        // shows from then on, as for a roster opened from a file; a save
        // under a new name that takes the new file's lock drops " (read-only)".
        const SplitName split = SplitFileName(document_->FileName);
        const std::string shown =
            RosterWindowTitle(*document_, HostNameToDisplay(split.name + split.extension));
        if (!document_->FileName.empty() && title != shown) {
          title = shown;
          if (frame != nullptr) frame->DrawView();
        }
        break;
      }
      case cmCancel:
        PostCommand(cmClose);
        break;
      default:
        break;
    }
    // The list may have grown or shrunk under the list box.
    ListBox->SetRange(list.Count());
    DrawView();
  }
  // For every event, also the one that has just closed the window: the shell
  // then finds no roster window on the desktop.
  shell_.UpdateCommands();
}

bool RosterWindow::EnterStudentName(NameEntry entry, const std::string* focused_name) {
  std::string text = (entry == NameEntry::Add || focused_name == nullptr) ? std::string() : *focused_name;
  TStringCollection& list = document_->StudentList();
  bool editing = false;
  bool unchanged = false;
  for (;;) {
    // The Add box also takes a pasted list, which ends it: the list's names
    // go in instead of the one being typed, and no further box follows.
    if (entry == NameEntry::Add) {
      std::string lines;
      const TCommand result = InputBoxTakingLines("Student Name", "Last, First", text, kMaxNameLength, lines);
      if (!lines.empty()) AddPastedNames(lines);
      if (result == cmCancel) return false;
    } else if (InputBox("Student Name", "Last, First", text, kMaxNameLength) == cmCancel) {
      return false;
    }
    // A typed name is trimmed as a pasted one is: blanks around a name are
    // no part of it, and a name of blanks alone is empty.
    text = TypedNameForm(text);
    editing = entry == NameEntry::Edit && list_data_.Selection < list.Count();
    // A name equal to another student's is refused with a word: the list
    // would not take it in, and an Edit would lose the student it renamed.
    // An Edit that keeps the name as it was is no duplicate, and a list
    // whose file allows equal names takes it as before.
    unchanged = editing && focused_name != nullptr && text == *focused_name;
    const bool duplicate = !text.empty() && !unchanged && !list.Duplicates() && list.IndexOf(text) >= 0;
    if (!duplicate) break;
    // The box comes back holding the name typed, to be corrected or
    // cancelled.
    MessageBox(text + " is already on the roster.", mfError | mfOKButton);
  }
  if (!unchanged) {
    std::vector<std::string> removed;
    std::vector<std::string> added;
    if (editing) {
      removed.push_back(list.At(list_data_.Selection));
      list.AtFree(list_data_.Selection);
    }
    if (!text.empty() && list.Insert(text) >= 0) added.push_back(text);
    std::string what = removed.empty() ? text + " added"
                       : added.empty() ? removed.front() + " deleted"
                                       : removed.front() + " changed to " + text;
    document_->RecordStep(std::move(what), std::move(removed), std::move(added));
  }
  if (document_->IsNew && list.Count() < kMaxStudents) PostCommand(cmAddStudent);
  return true;
}

void RosterWindow::AddPastedNames(std::string_view utf8, bool cut) {
  // Each name that goes in marks the roster modified (AddName); a paste
  // that added nothing leaves it as it was.
  // The paste is read as the import reads a file: its header, its columns
  // and the rows that are no student are found the same way.
  SplitClassList split = SplitClassListText(text::ToNfc(utf8));
  if (!split.Ok()) {
    MessageBox("No name was added: " + base::AsClause(split.Error()) + ".", mfError | mfOKButton);
    return;
  }
  const ClassListReading reading = ReadClassListLayout(split.table, ClassListOptions(), split.plain_list);
  document_->BeginStep();
  const ClassListImport imported = AddClassListNames(*document_, split.table, reading);
  document_->EndStep(PasteStepText(imported.tally.added));
  ShowNames();
  const std::string cut_clause = cut ? "; the paste was cut at 1 MiB, so names past it were not read" : "";
  MessageBox(DescribePaste(reading, imported) + cut_clause + ".", mfInformation | mfOKButton);
}

bool RosterWindow::Valid(TCommand command) {
  if (!TDialog::Valid(command)) return false;
  if (command != cmClose || !document_->Modified) return true;
  switch (MessageBox("File modified, save?", mfConfirmation | mfYesNoCancel | mfFreshInput)) {
    case cmYes:
      // Only a save that wrote the file lets the window close: otherwise the
      // names would go with it.
      return shell_.SaveRoster(*document_) == SaveOutcome::Saved;
    case cmNo:
      return true;
    default:
      return false;
  }
}
