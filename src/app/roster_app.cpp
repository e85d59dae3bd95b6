#include "app/roster_app.h"

#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "print/order_form.h"
#include "print/print_text.h"
#include "print/printer_session.h"
#include "print/roster_sheet.h"
#include "resources/commands.h"
#include "resources/forms.h"
#include "resources/resource_keys.h"
#include "roster/delete_file.h"
#include "roster/model/rescue.h"
#include "roster/model/setting_record.h"
#include "roster/open_save.h"
#include "roster/roster_commands.h"
#include "roster/roster_window.h"
#include "roster/text_export.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/menu.h"
#include "tv/message_box.h"
#include "tv/status_line.h"

namespace {

// The question before every printout and after every failed try, with the
// printer's reason, when there is one, on a line of its own.
bool AskPrinterIsOn(std::string_view reason) {
  std::string text(kPrinterOnText);
  if (!reason.empty()) {
    text += '\r';
    text += reason;
  }
  const bool ok = MessageBox(text, mfWarning | mfOKButton | mfCancelButton) == cmOK;
  // The answered box leaves the screen before the printer is written to: a
  // slow printout would leave it drawn, and a key typed at it would reach
  // the window under it.
  if (Application != nullptr) Application->Flush();
  return ok;
}

// The sign of a printout that takes a while, and the Esc that stops it.
// While it lives, the printer asks it between lines and while a device
// keeps a write waiting; half a second into the printout (or after the
// printer's question) the status line says "Printing... Esc stops it." until
// the printout ends, and an Esc pressed meanwhile stops it as a failure of
// the printer does: the question comes back with the reason.
class PrintingSign {
 public:
  explicit PrintingSign(host::Printer& printer) : printer_(printer) {
    printer_.SetStopCheck([this] { return Check(); });
  }
  ~PrintingSign() {
    printer_.SetStopCheck({});
    Hide();
  }
  PrintingSign(const PrintingSign&) = delete;
  PrintingSign& operator=(const PrintingSign&) = delete;

  // The printer's question, with the sign away while it shows.
  bool Ask(std::string_view reason) {
    Hide();
    const bool ok = AskPrinterIsOn(reason);
    start_ = Clock::now();
    return ok;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDelay{500};
  static constexpr std::chrono::milliseconds kLookEvery{50};

  bool Check() {
    if (Application == nullptr) return false;
    const Clock::time_point now = Clock::now();
    if (!shown_ && now - start_ >= kDelay) {
      SetSign(kPrintingSign);
      shown_ = true;
    }
    // The terminal is looked at every kLookEvery, not at every line: a
    // printout that is quick reads no input at all.
    if (now - last_look_ < kLookEvery) return false;
    last_look_ = now;
    return Application->KeyPressedMeanwhile(kbEsc);
  }
  void Hide() {
    if (!shown_) return;
    SetSign({});
    shown_ = false;
  }
  static void SetSign(std::string text) {
    auto* line = dynamic_cast<TStatusLine*>(StatusLine);
    if (line == nullptr || Application == nullptr) return;
    line->SetHint(std::move(text));
    // A printout ended by a termination request has given the terminal
    // back already: nothing more is drawn on it.
    if (std::uncaught_exceptions() == 0) Application->Flush();
  }

  host::Printer& printer_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_look_ = start_;
  bool shown_ = false;
};

// Tells of a printout whose end the printer may have lost. A printout that
// was printed whole, or cancelled by the user, needs no word.
void ReportPrintResult(const base::Result<PrintResult>& result) {
  if (result.Ok()) return;
  MessageBox("The printout may not be complete.\r" + MessageText(base::AsClause(result.Error())),
             mfError | mfOKButton);
}

}  // namespace

base::Result<void> CheckProgramResources(TResourceFile& resources) {
  if (resources.State() == TResourceState::ChecksumMismatch)
    return base::FailureBecause("its resource data is damaged (the checksum does not match)");
  if (resources.Stream().Status() != stOk) return base::FailureBecause("it holds no readable resource data");
  for (std::string_view key : {kStatusLineKey, kMenuBarKey, kUserPrintOptionKey, kGreetScreenKey,
                               kHelpScreenKey, kPrintingOptionsKey}) {
    if (!resources.Get(key) || resources.Stream().Status() != stOk)
      return base::FailureBecause("its resource data has no readable \"" + std::string(key) + "\"");
  }
  return {};
}

RosterApp::RosterApp(Terminal& terminal, std::unique_ptr<TResourceFile> resources, Services services)
    : TApplication(terminal), resources_(std::move(resources)), services_(services) {
  RegisterProgramTypes();
  InitViews();
  if (auto option = LoadResource<SettingRecord>(kUserPrintOptionKey)) PrintOption = option->Value;
  ShowGreeting();
  TCommandSet roster_commands;
  roster_commands += cmSaveRoster;
  roster_commands += cmPrintRoster;
  roster_commands += cmSaveAsText;
  DisableCommands(roster_commands);
}

RosterApp::~RosterApp() {
  // The views go while the application is still whole: a roster window in
  // the desktop holds a reference to it as its shell.
  while (!Subviews().empty()) Delete(Last());
}

std::unique_ptr<TView> RosterApp::InitStatusLine(TRect bounds) {
  bounds.a.y = bounds.b.y - 1;
  std::unique_ptr<TStatusLine> line = LoadResource<TStatusLine>(kStatusLineKey);
  if (line) line->ChangeBounds(bounds);
  return line;
}

std::unique_ptr<TView> RosterApp::InitMenuBar(TRect bounds) {
  bounds.b.y = bounds.a.y + 1;
  std::unique_ptr<TMenuBar> bar = LoadResource<TMenuBar>(kMenuBarKey);
  if (bar) bar->ChangeBounds(bounds);
  return bar;
}

TCommand RosterApp::RunStoredDialog(std::string_view key) {
  std::unique_ptr<TDialog> dialog = LoadResource<TDialog>(key);
  if (!dialog || Desktop == nullptr) return cmCancel;
  return Desktop->ExecView(dialog);
}

void RosterApp::ShowGreeting() { RunStoredDialog(kGreetScreenKey); }

void RosterApp::OpenRosterAtStart(const std::string& path) { OpenRosterPath(*this, path); }

void RosterApp::OfferKeptNamesAtStart() { OfferUntitledKeptNames(*this); }

std::string RosterApp::TimeText(std::time_t when) const {
  const host::LocalTime local = host::LocalTimeOf(when);
  const auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  return DateText(local.date) + " " + two(local.hour) + ":" + two(local.minute);
}

void RosterApp::ShowHelp() { RunStoredDialog(kHelpScreenKey); }

void RosterApp::HandleEvent(TEvent& event) {
  TApplication::HandleEvent(event);
  if (event.what != evCommand) return;
  switch (event.message.command) {
    case cmNewRoster:
      NewOrOpenRoster(RosterSource::New);
      break;
    case cmOpenRoster:
      NewOrOpenRoster(RosterSource::File);
      break;
    case cmSaveRoster:
      // Only a save that wrote the file clears the window's modified mark.
      if (RosterDocument* roster = Roster(); roster != nullptr && SaveRoster(*roster) == SaveOutcome::Saved)
        PostCommand(cmRosterSaved);
      break;
    case cmPrintRoster:
      PrintRoster();
      break;
    case cmSaveAsText:
      SaveRosterAsText();
      break;
    case cmDeleteFile:
      DeleteFileCommand();
      break;
    case cmOrderForm:
      PrintOrderForm();
      break;
    case cmHelpScreen:
      ShowHelp();
      break;
    default:
      break;
  }
}

void RosterApp::NewOrOpenRoster(RosterSource source) { ::NewOrOpenRoster(*this, source); }

RosterDocument* RosterApp::Roster() {
  RosterWindow* window = TheRosterWindow();
  return window != nullptr ? &window->Document() : nullptr;
}

SaveOutcome RosterApp::SaveRoster(RosterDocument& document) {
  return ::SaveRoster(document, services_.free_space);
}

void RosterApp::SaveRosterAsText() { ::SaveRosterAsText(*this); }

void RosterApp::PrintRoster() {
  std::unique_ptr<TDialog> dialog = LoadResource<TDialog>(kPrintingOptionsKey);
  if (!dialog || Desktop == nullptr) return;
  dialog->SetData(&PrintOption);
  const TCommand answer = Desktop->ExecView(dialog);
  if (answer == cmOK && dialog) {
    std::uint16_t chosen = 0;
    dialog->GetData(&chosen);
    PrintOption = chosen;
  }
  dialog.reset();
  if (answer != cmOK) return;
  std::vector<std::string> names;
  std::string file_name;
  if (const RosterDocument* roster = Roster()) {
    names.assign(roster->StudentList().begin(), roster->StudentList().end());
    file_name = roster->FileName;
  }
  base::Result<PrintResult> result = PrintResult::Cancelled;
  {
    PrintingSign sign(services_.printer);
    result = ::PrintRosterSheet(
        services_.printer, [&sign](std::string_view reason) { return sign.Ask(reason); }, names, file_name,
        PrintOption, services_.clock);
  }
  ReportPrintResult(result);
}

void RosterApp::DeleteFileCommand() { DeleteAFile("*.RST"); }

void RosterApp::PrintOrderForm() {
  base::Result<PrintResult> result = PrintResult::Cancelled;
  {
    PrintingSign sign(services_.printer);
    result =
        ::PrintOrderForm(services_.printer, [&sign](std::string_view reason) { return sign.Ask(reason); });
  }
  ReportPrintResult(result);
}

void RosterApp::UpdateCommands() { UpdateRosterCommands(Roster()); }

void RosterApp::PostCommand(TCommand command) { PutEvent(TEvent::Command(command)); }

void RosterApp::QuitRequested() {
  if (!Valid(cmClose)) return;
  // The roster window, and its roster with it, goes with the desktop when
  // the application is destroyed.
  resources_.reset();
  EndModal(cmQuit);
}

RosterWindow* RosterApp::TheRosterWindow() const {
  return Desktop != nullptr ? FindRosterWindow(*Desktop) : nullptr;
}

void RosterApp::OnTerminate(int) {
  const RosterDocument* roster = Roster();
  if (roster == nullptr || !roster->Modified) return;
  const RescueResult result = WriteRescueFile(roster->StudentList(), roster->FileName);
  rescue_file_ = result.path;
  rescue_error_ = result.Refusals();
}
