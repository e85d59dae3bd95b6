/*
 * Builds the program's text-mode forms as framework objects and streams them into a resource file.
 * Each Make function returns a fresh object that the caller owns. WriteProgramResources stores one
 * of each under its key and relies on the stream types being registered beforehand;
 * InMemoryProgramResources does both steps against a memory stream and returns a reader over the
 * resulting bytes.
 */
#include "resources/forms.h"

#include <array>
#include <string>

#include "resources/commands.h"
#include "resources/resource_keys.h"
#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/label.h"
#include "tv/static_text.h"
#include "tv/stream/memory_stream.h"
#include "tv/stream/string_collection.h"
#include "tv/window.h"

namespace {

// A dialog of the forms: centred, no title, the framework's plain look.
std::unique_ptr<TDialog> FormDialog(int width, int height) {
  // The rectangle only sets the size; its origin at 0, 0 does not matter because ofCentered places
  // the dialog when it is inserted.
  auto dialog = std::make_unique<TDialog>(TRect(0, 0, width, height), "");
  dialog->options |= ofCentered;
  return dialog;
}

// One static text per row, each 60 columns wide from column 2.
template <std::size_t N>
void InsertRows(TDialog& dialog, const std::array<const char*, N>& rows) {
  for (std::size_t i = 0; i < N; ++i) {
    const int row = static_cast<int>(i) + 1;
    dialog.Insert(std::make_unique<TStaticText>(TRect(2, row, 62, row + 1), rows[i]));
  }
}

}  // namespace

std::unique_ptr<TStatusLine> MakeStatusLine() {
  TStatusDef def;
  def.min = 0;
  // One definition spans every 16-bit help context, so the same items show whatever view has the
  // focus.
  def.max = 0xFFFF;
  def.items = {
      {"~F10~ Menu", kbF10, cmMenu},     {"~F1~ Help", kbF1, cmHelpScreen},
      {"~Alt-X~ Exit", kbAltX, cmQuit},  {"~Alt-N~ New", kbAltN, cmNewRoster},
      {"~F3~ Open", kbF3, cmOpenRoster}, {"~Alt-W~ Close", kbAltW, cmClose},
  };
  std::vector<TStatusDef> defs;
  defs.push_back(std::move(def));
  return std::make_unique<TStatusLine>(TRect(0, 24, 80, 25), std::move(defs));
}

std::unique_ptr<TMenuBar> MakeMenuBar() {
  // Built apart from the menu because the item has to be marked disabled before it is moved into
  // the list.
  TMenuItem close_window = NewItem("Close ~W~indow", cmClose, kbAltW, "Alt+W");
  close_window.disabled = true;
  // The key code is what triggers a command, while the last string is only the text shown beside
  // it, so the two must be changed together. Items without a key are reached through the menu
  // alone.
  auto file = NewMenu(NewItem("~N~ew", cmNewRoster, kbAltN, "Alt+N"),  //
                      NewItem("~O~pen", cmOpenRoster, kbF3, "F3"),     //
                      std::move(close_window),                         //
                      NewItem("~S~ave", cmSaveRoster, kbF2, "F2"),     //
                      NewItem("Save as ~T~ext File", cmSaveAsText),    //
                      NewLine(),                                       //
                      NewItem("~D~elete a File", cmDeleteFile),        //
                      NewLine(),                                       //
                      NewItem("~P~rint", cmPrintRoster, kbF5, "F5"),   //
                      NewItem("Print Order ~F~orm", cmOrderForm),      //
                      NewLine(),                                       //
                      NewItem("E~x~it", cmQuit, kbAltX, "Alt-X"));
  auto help = NewMenu(NewItem("~H~elp", cmHelpScreen, kbF1, "F1"));
  auto bar = NewMenu(NewSubMenu("~F~ile", std::move(file)), NewSubMenu("~H~elp", std::move(help)));
  // The stored bounds mean nothing: the program moves the bar to its first row.
  return std::make_unique<TMenuBar>(TRect(0, 0, 80, 1), std::move(bar));
}

std::unique_ptr<TDialog> MakeGreetScreen() {
  auto dialog = FormDialog(65, 20);
  static constexpr std::array<const char*, 17> kRows = {
      "",
      "                WELCOME TO THE CLASSROLLKIT!",
      "",
      " The CLASSROLLKIT program will create roster files which",
      " can be used to print Class Lists, Data Entry & Attendance/",
      " Tardy Sheets. CLASSROLLKIT will also save your rosters as a",
      " plain Text file for use with other programs.",
      "",
      " CLASSROLLKIT' Files are designed to be used directly with",
      " SEATPLANNER seating charts program and FLASHQUIZ program. ",
      " For further information please call or write:",
      "",
      " Lakeside Classware",
      "      12 Orchard Lane",
      "      Millbrook, VT 05999",
      "      (802) 555-0142",
      "",
  };
  // The array size must equal the number of strings: with fewer, the remaining entries would be
  // null pointers passed on as text.
  InsertRows(*dialog, kRows);
  dialog->Insert(std::make_unique<TButton>(TRect(25, 18, 35, 20), "~O~k", cmOK, bfDefault));
  return dialog;
}

std::unique_ptr<TDialog> MakeHelpScreen() {
  auto dialog = FormDialog(65, 16);
  static constexpr std::array<const char*, 13> kRows = {
      "                  HOW TO USE CLASSROLLKIT",
      " ",
      " To start, go to the File Menu and select \"New\".",
      " Then select \"Add\" and type in the students' names in ",
      " the form \"Last, First\".  The list is automatically",
      " alphabetized.  Maximum number of students per list is 100.",
      "",
      " Periodically and when done, Save your roster. The roster's ",
      " file name is limited to eight characters and must have no ",
      " spaces.  The extension '.RST' will automatically be added.",
      "",
      "                          HAVE FUN!",
      "",
  };
  InsertRows(*dialog, kRows);
  dialog->Insert(std::make_unique<TButton>(TRect(25, 14, 35, 16), "~O~k", cmOK, bfDefault));
  return dialog;
}

std::unique_ptr<TDialog> MakePrintingOptions() {
  auto dialog = FormDialog(40, 12);
  // The null link means the label leads to no control, so it acts as a plain heading.
  dialog->Insert(std::make_unique<TLabel>(TRect(4, 2, 36, 3), " Choose your Printing Options", nullptr));
  // The group's value is the position of the chosen button: 0 for the plain roster, 1 for data
  // entry, 2 for attendance. Reordering the strings would change what a stored value selects.
  dialog->Insert(std::make_unique<TRadioButtons>(
      TRect(4, 4, 36, 7),
      std::vector<std::string>{"~P~lain Roster", "~D~ata Entry Sheet", "~A~ttendance Sheet"}));
  // Insertion order is also the Tab order, so Cancel comes before OK although it stands to its
  // right.
  dialog->Insert(std::make_unique<TButton>(TRect(24, 9, 34, 11), "~C~ancel", cmCancel, bfNormal));
  dialog->Insert(std::make_unique<TButton>(TRect(8, 9, 18, 11), "~O~k", cmOK, bfDefault));
  return dialog;
}

std::unique_ptr<SettingRecord> MakeUserPrintOption() { return std::make_unique<SettingRecord>(1, "", 1); }

void RegisterProgramTypes() {
  RegisterDialogs();
  RegisterObjects();
  RegisterViews();
  RegisterMenus();
  RegisterSettingRecord();
}

// Each form is a temporary that is destroyed at the end of its statement; only its streamed form
// remains in the file.
void WriteProgramResources(TResourceFile& resources) {
  resources.Put(*MakeStatusLine(), kStatusLineKey);
  resources.Put(*MakeMenuBar(), kMenuBarKey);
  resources.Put(*MakeUserPrintOption(), kUserPrintOptionKey);
  resources.Put(*MakeGreetScreen(), kGreetScreenKey);
  resources.Put(*MakeHelpScreen(), kHelpScreenKey);
  resources.Put(*MakePrintingOptions(), kPrintingOptionsKey);
  // Writes out the index of keys, without which a reader could not find the stored forms.
  resources.Flush();
}

std::unique_ptr<TResourceFile> InMemoryProgramResources() {
  RegisterProgramTypes();
  // Built on the first call and kept for the life of the process, so later calls only open another
  // reader. Registration has to come first because the initialiser already streams objects.
  static const std::vector<std::uint8_t> bytes = [] {
    auto out = std::make_unique<TMemoryStream>();
    // The writer takes over the stream, so this pointer is the remaining way to its bytes. It
    // stays valid while writer lives, and the bytes are copied out before that ends.
    TMemoryStream* raw = out.get();
    TResourceFile writer(std::move(out), TResourceMode::Create);
    WriteProgramResources(writer);
    return std::vector<std::uint8_t>(raw->Bytes().begin(), raw->Bytes().end());
  }();
  return std::make_unique<TResourceFile>(std::make_unique<TMemoryStream>(bytes));
}
