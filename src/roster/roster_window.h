#pragma once

// RosterWindow: where the names of the open roster are edited. A dialog-style
// window on the desktop, not run modally: a three-column list of the names
// under five buttons (Add, Edit, Delete, Cancel, Save). It notes whether the
// names changed since it opened or since the last successful save, asks
// "File modified, save?" before it closes with unsaved changes, and releases
// the application's student list when it closes.

#include <string>
#include <string_view>

#include "tv/dialog.h"
#include "tv/list_box.h"

// The list box's data record, shared by NewOrOpenRoster (which sets List to
// the application's student list before it builds the window) and the
// window (which keeps Selection as the focused index).
extern TListBoxRec RosterListData;

class RosterWindow : public TDialog {
 public:
  // `bounds` in the desktop's coordinates, normally the application's
  // extent shrunk by one cell on every side. The list shown is
  // RosterListData.List, focused on its first name.
  RosterWindow(const TRect& bounds, std::string_view window_title);
  // Releases the application's student list if it still holds one.
  ~RosterWindow() override;

  void HandleEvent(TEvent& event) override;
  // With cmClose and unsaved changes, asks "File modified, save?": Yes closes
  // only when the save wrote the file; No closes; Cancel keeps the window.
  bool Valid(TCommand command) override;
  // Closes the window and releases the student list at once, so that the
  // commands brought up to date after this event see no roster.
  bool Close() override;
  virtual void PostCommand(TCommand command);
  // The name entry: the input box for a new name (an Add) or for changing
  // `focused_name` (an Edit). True when the box was confirmed.
  bool EnterStudentName(bool is_add, const std::string* focused_name);

  TListBox* ListBox = nullptr;
  bool Modified = false;

 private:
  void ReleaseList();
};
