#include "roster/roster_window.h"

#include <memory>

#include "resources/commands.h"
#include "roster/roster_document.h"
#include "roster/roster_shell.h"
#include "tv/button.h"
#include "tv/message_box.h"
#include "tv/program.h"
#include "tv/scroll_bar.h"

TListBoxRec RosterListData;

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

}  // namespace

RosterWindow::RosterWindow(const TRect& bounds, std::string_view window_title)
    : TDialog(bounds, window_title) {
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
  RosterListData.Selection = 0;
  SetData(&RosterListData);
  Modified = false;
  if (RosterListData.List != nullptr && RosterListData.List->Count() == kMaxStudents)
    DisableCommand(cmAddStudent);
}

RosterWindow::~RosterWindow() { ReleaseList(); }

void RosterWindow::ReleaseList() {
  if (ListBox != nullptr) ListBox->NewList(nullptr);
  RosterListData.List = nullptr;
  if (RosterShell* shell = TheRosterShell()) shell->StudentList.reset();
}

bool RosterWindow::Close() {
  if (!TDialog::Close()) return false;
  ReleaseList();
  return true;
}

void RosterWindow::PostCommand(TCommand command) { PutEvent(TEvent::Command(command)); }

void RosterWindow::HandleEvent(TEvent& event) {
  TDialog::HandleEvent(event);
  if (event.what == evCommand && RosterListData.List != nullptr) {
    GetData(&RosterListData);
    TStringCollection& list = *RosterListData.List;
    const bool has_names = list.Count() > 0;
    const int at = RosterListData.Selection;
    switch (event.message.command) {
      case cmAddStudent:
      case cmEditStudent: {
        const bool is_add = event.message.command == cmAddStudent;
        // An Edit needs a name to change; with none there is nothing to do.
        if (!is_add && !has_names) break;
        const std::string focused = has_names ? list.At(at) : std::string();
        if (EnterStudentName(is_add, has_names ? &focused : nullptr)) Modified = true;
        break;
      }
      case cmDeleteStudent:
        if (has_names) {
          const std::string text = "Delete " + list.At(at) + " ?";
          if (MessageBox(text, mfConfirmation | mfYesButton | mfCancelButton) == cmYes) {
            list.AtFree(at);
            Modified = true;
          }
        }
        break;
      case cmRosterSaved:
        Modified = false;
        break;
      case cmCancel:
        PostCommand(cmClose);
        break;
      default:
        break;
    }
    // The list may have grown or shrunk under the list box.
    if (RosterListData.List != nullptr) ListBox->SetRange(RosterListData.List->Count());
    if (RosterShell* shell = TheRosterShell()) shell->UpdateCommands();
    DrawView();
  }
  // For every event, also the one that has just closed the window.
  if (RosterShell* shell = TheRosterShell()) shell->UpdateCommands();
}

bool RosterWindow::EnterStudentName(bool is_add, const std::string* focused_name) {
  std::string text = (is_add || focused_name == nullptr) ? std::string() : *focused_name;
  if (InputBox("Student Name", "Last, First", text, kMaxNameLength) == cmCancel) return false;
  TStringCollection* list = RosterListData.List;
  if (list == nullptr) return true;
  if (!is_add && RosterListData.Selection < list->Count()) list->AtFree(RosterListData.Selection);
  // An equal name already in the list is not added, without a message.
  if (!text.empty()) list->Insert(text);
  RosterShell* shell = TheRosterShell();
  if (shell != nullptr && shell->IsNew && list->Count() < kMaxStudents) PostCommand(cmAddStudent);
  return true;
}

bool RosterWindow::Valid(TCommand command) {
  if (!TDialog::Valid(command)) return false;
  if (command != cmClose || !Modified) return true;
  switch (MessageBox("File modified, save?", mfConfirmation | mfYesButton | mfNoButton | mfCancelButton)) {
    case cmYes: {
      // Only a save that wrote the file lets the window close: otherwise the
      // names would go with it.
      RosterShell* shell = TheRosterShell();
      return shell != nullptr && shell->SaveRoster(shell->FileName, shell->IsNew) == SaveOutcome::Saved;
    }
    case cmNo:
      return true;
    default:
      return false;
  }
}
