#pragma once

// TFileDialog: the framework's dialog for choosing a file. It shows a name
// field with its label and history list, a two-column list of the files of
// the shown directory that match the wildcard followed by the
// subdirectories and the parent directory, an information pane with the
// directory, the wildcard and the focused entry's name, size and date, and
// the buttons its options ask for, always with Cancel.
//
// Moving in the list puts the focused name in the name field (a directory
// as "NAME/" followed by the wildcard). Enter or a double click on a
// directory enters it; on a file they choose it. The dialog ends with
// cmFileOpen (through its Open or OK button) only when the name field names
// a file: a directory typed there is entered, a wildcard replaces the
// dialog's wildcard (with any directory in front of it entered too), and
// the list follows; an empty field ends nothing.
//
// File names are kept as the host gives them; the screen shows them in code
// page 437 where a UTF-8 name can be shown so (see HostNameToDisplay). Two
// host names can look the same on the screen (a UTF-8 "\xC3\xBC.RST" and a
// code page 437 "\x81.RST" both show as "\x81.RST"), so a name chosen from
// the list keeps its own bytes in GetFileName, and a typed name stands for
// the file its UTF-8 form names, else the file its code page 437 form
// names, else (nothing there) its UTF-8 form.
//
// Letters typed while the list has the focus move to the first entry that
// starts with the letters typed so far (see TTypeAhead); Alt+letter still
// presses the buttons.
//
// The data record is a std::string holding a host path: SetData puts it in
// the name field, GetData gives GetFileName().

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tv/dialog.h"
#include "tv/file_list_model.h"
#include "tv/input_line.h"
#include "tv/list_viewer.h"
#include "tv/type_ahead.h"

// Options of TFileDialog: which buttons it has besides Cancel.
inline constexpr std::uint16_t fdOKButton = 0x0001;    // "O~K~", cmFileOpen
inline constexpr std::uint16_t fdOpenButton = 0x0002;  // "~O~pen", cmFileOpen

// The longest text the name field takes: a whole host path.
inline constexpr int kMaxFileInput = 4095;

// The name field. While it does not have the focus it follows the entry
// focused in the file list (the cmFileFocused broadcast).
class TFileInputLine : public TInputLine {
 public:
  TFileInputLine(const TRect& bounds, int max_len);
  void HandleEvent(TEvent& event) override;

  // Shows `shown` and remembers that it stands for the host text `host`
  // (an entry's own bytes) until the user edits it.
  void SetChosen(std::string_view shown, std::string_view host);
  // The host text the field stands for until the text is edited (or set
  // otherwise), or null.
  const std::string* ChosenHostText() const;

 private:
  std::string chosen_shown_;
  std::string chosen_host_;
  bool has_chosen_ = false;
};

// The list of a directory's entries in two columns, with a horizontal
// scroll bar. Focusing an entry broadcasts cmFileFocused to the owner (the
// info pointer is the TFileEntry); Enter on a directory and a double click
// on any entry broadcast cmFileDoubleClicked.
class TFileList : public TListViewer {
 public:
  TFileList(const TRect& bounds, TScrollBar* h_scroll_bar);

  // Shows `entries` and focuses the first one.
  void NewList(std::vector<TFileEntry> entries);
  const std::vector<TFileEntry>& Entries() const { return entries_; }
  // The focused entry, or null for an empty list.
  const TFileEntry* FocusedEntry() const;

  std::string GetText(int item, int max_len) override;
  // Every focus change made by the user ends here: it tells the owner.
  void FocusItemNum(int item) override;
  void SelectItem(int item) override;
  // Taking the focus also tells the owner of the focused entry: the name
  // field then shows the entry that Enter would choose.
  void SetState(std::uint16_t state_flags, bool enable) override;
  // Printable characters move to the first entry that starts with the
  // characters typed so far (they press no button); other keys start the
  // prefix anew and work as in any list.
  void HandleEvent(TEvent& event) override;

 private:
  void TypeAhead(char ch);

  std::vector<TFileEntry> entries_;
  TTypeAhead type_ahead_;
};

// Two rows at the bottom of the dialog: the directory and the wildcard,
// then the focused entry's name, size (or "Directory") and date.
class TFileInfoPane : public TView {
 public:
  explicit TFileInfoPane(const TRect& bounds);
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  // The directory and wildcard line; the dialog sets it as it changes.
  std::string location;

 private:
  bool has_entry_ = false;
  TFileEntry entry_;
};

class TFileDialog : public TDialog {
 public:
  // `wildcard` ("*.RST") gives the files listed and the name field's first
  // text; `input_label` labels the name field; `options` are fd* flags;
  // `history_id` names the program-wide history list of the name field.
  // The dialog starts in the process's current directory.
  TFileDialog(std::string_view wildcard, std::string_view title, std::string_view input_label,
              std::uint16_t options, std::uint8_t history_id);

  // The full host path of the name typed or chosen: made absolute against
  // Directory(), with "." and ".." resolved, and with the wildcard's
  // extension added when the name has none. Of the paths FileNameChoices
  // gives, the first that exists, else the first.
  std::string GetFileName() const;
  // Every full host path the name field may stand for, most likely first:
  // one for a name chosen from the list (its own bytes), or for a typed
  // name its UTF-8 form, then its code page 437 form where that differs.
  std::vector<std::string> FileNameChoices() const;
  // The directory the list shows, absolute and ending in '/'.
  const std::string& Directory() const { return directory_; }
  const std::string& WildCard() const { return wildcard_; }

  // Shows another directory (made absolute against the current one); false,
  // with nothing changed, when it is not a directory.
  bool ChangeDirectory(std::string_view path);

  void HandleEvent(TEvent& event) override;
  // For cmFileOpen: true only when the name field names a file; a directory
  // or a wildcard there changes the list instead (see above).
  bool Valid(TCommand command) override;

  std::size_t DataSize() override;
  void GetData(void* rec) override;
  void SetData(const void* rec) override;

  TFileInputLine* fileName = nullptr;
  TFileList* fileList = nullptr;
  TFileInfoPane* infoPane = nullptr;

 private:
  // Reads the directory again and shows it.
  void ReadList();
  // The host forms of the name field's text, trimmed: the chosen entry's
  // own text, or the typed text as UTF-8 and then as it is (code page 437).
  std::vector<std::string> HostNameForms() const;
  // The one of HostNameForms that names something in the directory (as it
  // is, or with the wildcard's extension added), else the first.
  std::string TypedHostName() const;
  // A host name made a full path as GetFileName describes.
  std::string FullPath(const std::string& host_name) const;

  std::string directory_;
  std::string wildcard_;
};
