#pragma once

// RosterWindow: where the names of the open roster are edited. A dialog-style
// window on the desktop, not run modally: a three-column list of the names
// under five buttons (Add, Edit, Delete, Cancel, Save). It owns the roster's
// document from its construction to its destruction; the list box shows the
// document's names. It keeps the document's Modified mark, asks "File
// modified, save?" before it closes with unsaved changes, takes a pasted list
// of names (into the list, a button or the Add box), and has the shell
// bring the enabled commands up to date after every event it receives.

#include <memory>
#include <string>
#include <string_view>

#include "roster/model/roster_document.h"
#include "roster/roster_shell.h"
#include "tv/dialog.h"
#include "tv/list_box.h"

// What a name entry is for: a new name, or a change of the focused one.
enum class NameEntry { Add, Edit };

// Which way through the roster's history a key goes.
enum class UndoDirection { Undo, Redo };

// Holds the window's document. A base class listed before TDialog, so that
// the document is made before the controls and destroyed after them: the
// list box points into its names for as long as the list box exists.
struct RosterDocumentHolder {
  explicit RosterDocumentHolder(std::unique_ptr<RosterDocument> document);
  std::unique_ptr<RosterDocument> document_;
};

class RosterWindow : private RosterDocumentHolder, public TDialog {
 public:
  // `bounds` in the desktop's coordinates, normally the application's
  // extent shrunk by one cell on every side. The window takes `document`
  // (not null) and shows its names, focused on the first. `shell` must
  // outlive the window.
  RosterWindow(const TRect& bounds, std::string_view window_title, std::unique_ptr<RosterDocument> document,
               RosterShell& shell);
  ~RosterWindow() override;

  void HandleEvent(TEvent& event) override;
  // With cmClose and unsaved changes, asks "File modified, save?": Yes closes
  // only when the save wrote the file; No closes; Cancel keeps the window.
  bool Valid(TCommand command) override;
  virtual void PostCommand(TCommand command);
  // The name entry: the input box for a new name (Add) or for changing
  // `focused_name` (Edit). True when the box was confirmed (OK), false when
  // it was cancelled. The name is trimmed of blanks (TypedNameForm). A name equal
  // to another one on the roster is refused with the message "NAME is
  // already on the roster.", after which the box comes back holding it. Each
  // change is one step of the roster's undo history. The automatic Add
  // series of a new roster goes on after an entry confirmed.
  bool EnterStudentName(NameEntry entry, const std::string* focused_name);

  // Adds the names of a pasted list (UTF-8, one a line) by the rules of
  // AddStudentNames (the roster is modified when any went in) and tells in
  // one message how many went in and how many were skipped, and why.
  // `cut`: the paste was longer than the terminal takes, which the message says.
  void AddPastedNames(std::string_view utf8, bool cut = false);

  // Alt+Backspace (Undo) and Alt+R (Redo): takes back the last change of the
  // names, or does the last one taken back again, and tells what on the
  // status line ("Undone: 30 names added by a paste"); with nothing to take
  // back or do again, nothing happens and nothing is said.
  void TakeBackOrRedo(UndoDirection direction);

  // Shows the document's names again after they changed under the list:
  // the list's range and the window, the count on its frame with it.
  void ShowNames();

  // The number of names, on the frame's top line: "23 names", "100 names:
  // full", "104 names: more than 100".
  std::string FrameNote() const override;

  RosterDocument& Document() { return *document_; }
  const RosterDocument& Document() const { return *document_; }

  TListBox* ListBox = nullptr;

 private:
  RosterShell& shell_;
  // The list box's data record: the names shown and the focused index, read
  // back from the controls at the start of every command.
  TListBoxRec list_data_;
};

// The title of a roster window for `document`, whose file is shown as
// `shown_name`: the name, and " (read-only)" after it while another rollkit
// holds the file.
std::string RosterWindowTitle(const RosterDocument& document, std::string_view shown_name);

// The roster window on `desktop`, or null when no roster is open.
RosterWindow* FindRosterWindow(const TGroup& desktop);
