#pragma once

// TProgram and TApplication: the root group of the screen. It holds the
// status line, the menu bar and the desktop, reads input from a Terminal,
// runs the main event loop and composes the screen before each wait.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>

#include "tv/group.h"
#include "tv/terminal/screen_buffer.h"
#include "tv/terminal/terminal.h"

class TDeskTop;
class TDialog;
class TWindow;

// Thrown out of GetEvent when the terminal reports a hang-up or termination
// signal, after TProgram::OnTerminate ran; it unwinds every modal loop. The
// main routine catches it and ends the program.
class TTerminateRequest : public std::runtime_error {
 public:
  explicit TTerminateRequest(int signal_number)
      : std::runtime_error("terminated by signal"), signal(signal_number) {}
  int signal;
};

class TProgram : public TGroup {
 public:
  // The program draws on and reads from `terminal`, which must outlive it.
  // Construction sets the global Application; the derived class's
  // constructor calls InitViews() once its own set-up allows.
  explicit TProgram(Terminal& terminal);
  ~TProgram() override;

  // Builds the status line, the menu bar and the desktop, in that order, by
  // the virtual Init* functions, and inserts them.
  void InitViews();
  virtual std::unique_ptr<TView> InitStatusLine(TRect bounds);
  virtual std::unique_ptr<TView> InitMenuBar(TRect bounds);
  virtual std::unique_ptr<TDeskTop> InitDeskTop(TRect bounds);

  // Runs the main event loop until EndModal(cmQuit) (or another command).
  virtual void Run();
  void GetEvent(TEvent& event) override;
  // Holds one event until the next GetEvent of whatever loop runs, where it
  // comes before any new terminal input; a second post before that replaces
  // the first.
  void PutEvent(const TEvent& event) override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;
  // Called when no input is waiting, before the screen is shown.
  virtual void Idle();
  // The answer to cmQuit once the views have seen it: ends the main loop.
  // An application with a quit sequence of its own overrides it.
  virtual void QuitRequested();
  // Drops the input already waiting when it is called: the terminal's (keys
  // typed ahead, the rest of a paste) and a key, mouse or paste event held
  // by PutEvent. A question whose answer removes or replaces something
  // calls it as it opens (MessageBox with mfFreshInput does), so that only
  // keys pressed after it is shown can answer it.
  void DropPendingInput();
  // Called once when the terminal reports a hang-up or termination signal,
  // before TTerminateRequest is thrown.
  virtual void OnTerminate(int signal_number);

  // Checks a freshly made view; gives it back when it may be used, else
  // destroys it and returns null.
  template <class T>
  std::unique_ptr<T> ValidView(std::unique_ptr<T> view) {
    if (view && !view->Valid(cmValid)) view.reset();
    return view;
  }
  // Inserts a window into the desktop after ValidView; null when refused.
  TWindow* InsertWindow(std::unique_ptr<TWindow> window);
  // Runs a dialog on the desktop: SetData from `data` (if any), ExecView,
  // GetData into `data` unless cancelled; then destroys the dialog.
  TCommand ExecuteDialog(std::unique_ptr<TView> dialog, void* data);

  // Lays the program out again for the terminal's current size: the menu
  // bar on the first row and the status line on the last, the desktop between.
  void SetScreenSize(TPoint size);
  // Composes the whole screen now and hands it to the terminal, with the
  // cursor at CursorPlace().
  void Flush();
  // Where the terminal's cursor goes for the screen as last composed, and
  // whether it shows: the place of the focused view (a list's focused name,
  // a button's label, a field's text), shown only in a field being typed in.
  struct TCursorPlace {
    TPoint where{0, 0};
    TCursorShape shape = TCursorShape::Hidden;
  };
  TCursorPlace CursorPlace() const;
  // Composes the whole screen into the screen buffer without showing it.
  void Compose();
  // Takes a view that closed itself; it is destroyed once the event that
  // closed it has been handled.
  void DestroyLater(std::unique_ptr<TView> view);

  // For a command that keeps the program busy (a printout): reads, without
  // waiting, the input that has arrived meanwhile. A resize is applied (the
  // next Flush shows it); a hang-up or termination request is handled as
  // GetEvent handles it (OnTerminate, then TTerminateRequest); keys, mouse
  // events and pastes are kept, in order, for GetEvent after the command.
  // True when one of the keys was `key`: what was kept before it is dropped
  // then, and the input after it is left in the terminal.
  bool KeyPressedMeanwhile(TKeyCode key);

  Terminal& Term() { return terminal_; }
  // How many screens Flush has handed to the terminal (benchmarks read it,
  // also from another thread).
  std::size_t FramesShown() const { return frames_shown_; }
  const TScreenBuffer& ScreenCells() const { return screen_; }

 protected:
  TScreenBuffer* ScreenBuffer() override { return &screen_; }

 private:
  void DeliverCommandSetChange();
  void DestroyDoomed();

  Terminal& terminal_;
  TScreenBuffer screen_;
  std::optional<TEvent> pending_;
  // Input read by KeyPressedMeanwhile, handed out by GetEvent before the
  // terminal's.
  std::deque<TEvent> held_;
  std::vector<std::unique_ptr<TView>> doomed_;
  bool views_initialised_ = false;
  std::atomic<std::size_t> frames_shown_ = 0;
  // When GetEvent last showed a frame; how long input may keep it from
  // showing one.
  static constexpr std::chrono::milliseconds kLongestWithoutFrame{100};
  std::chrono::steady_clock::time_point last_frame_{};
};

class TApplication : public TProgram {
 public:
  explicit TApplication(Terminal& terminal);
  ~TApplication() override;
};

// The program-wide objects: set while a program exists, null otherwise.
extern TProgram* Application;
extern TDeskTop* Desktop;
extern TView* StatusLine;
extern TView* MenuBar;
