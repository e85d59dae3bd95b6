#pragma once

// The stand-in for the application that the roster code's tests run under:
// a TApplication (desktop only) on the caller's terminal that is the roster
// windows' RosterShell. It answers cmSaveRoster as the application does,
// saves for real unless a test scripts the outcome, brings the commands up
// to date by the real rule, and counts what it was asked to do. Its free
// space is a fake.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "host/clock.h"
#include "resources/commands.h"
#include "roster/model/roster_document.h"
#include "roster/model/setting_record.h"
#include "roster/open_save.h"
#include "roster/roster_commands.h"
#include "roster/roster_shell.h"
#include "roster/roster_window.h"
#include "support/fake_services.h"
#include "tv/desktop.h"
#include "tv/program.h"
#include "tv/stream/string_collection.h"

class StandInShell : public TApplication, public RosterShell {
 public:
  explicit StandInShell(Terminal& terminal) : TApplication(terminal) {
    RegisterObjects();
    RegisterSettingRecord();
    InitViews();
  }
  // The roster windows hold a reference to this shell: they go first.
  ~StandInShell() override {
    while (!Subviews().empty()) Delete(Last());
  }

  // Puts a roster window around `document` on the desktop, as New and Open
  // do, and returns it.
  RosterWindow* OpenWindow(std::unique_ptr<RosterDocument> document, std::string_view title = "PERIOD1.RST") {
    TRect bounds = GetExtent();
    bounds.Grow(-1, -1);
    const bool is_new = document->IsNew;
    RosterWindow* window =
        Desktop->Insert(std::make_unique<RosterWindow>(bounds, title, std::move(document), *this));
    UpdateCommands();
    if (is_new) PostCommand(cmAddStudent);
    return window;
  }
  // The roster window on the desktop, or null.
  RosterWindow* Window() const { return Desktop != nullptr ? FindRosterWindow(*Desktop) : nullptr; }

  RosterDocument* Roster() override {
    RosterWindow* window = Window();
    return window != nullptr ? &window->Document() : nullptr;
  }
  SaveOutcome SaveRoster(RosterDocument& document) override {
    ++saves;
    if (scripted_save) {
      if (*scripted_save == SaveOutcome::Saved) document.MarkSaved(document.FileName);
      last_outcome = *scripted_save;
    } else {
      last_outcome = ::SaveRoster(document, free_space, *calls);
    }
    return last_outcome;
  }
  void UpdateCommands() override {
    ++command_updates;
    UpdateRosterCommands(Roster());
  }
  void PostCommand(TCommand command) override { PutEvent(TEvent::Command(command)); }
  const host::FreeSpaceSource& FreeSpace() const override { return free_space; }
  // A plain "YYYY-MM-DD HH:MM"; the application's own form is its tests'.
  std::string TimeText(std::time_t when) const override {
    const host::LocalTime t = host::LocalTimeOf(when);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.date.year, t.date.month, t.date.day,
                  t.hour, t.minute);
    return text;
  }

  void HandleEvent(TEvent& event) override {
    TApplication::HandleEvent(event);
    if (event.what == evCommand && event.message.command == cmSaveRoster) {
      ++save_commands;
      if (RosterDocument* roster = Roster(); roster != nullptr && SaveRoster(*roster) == SaveOutcome::Saved)
        PostCommand(cmRosterSaved);
    }
  }

  host::FakeFreeSpace free_space{std::uint64_t{1} << 30};
  // The calls a real save goes through; a test may make them fail.
  host::FileCalls* calls = &host::SystemFileCalls();
  // When set, SaveRoster writes nothing and gives this outcome (Saved marks
  // the document saved).
  std::optional<SaveOutcome> scripted_save;
  int saves = 0;
  int save_commands = 0;
  int command_updates = 0;
  SaveOutcome last_outcome = SaveOutcome::Cancelled;
};
