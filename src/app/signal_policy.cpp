#include "app/signal_policy.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

// What each signal does.
enum class SignalRole {
  Default,    // left as it was
  Terminate,  // news: the program ends, rescuing the names
  Crash,      // the terminal is given back, then the signal takes its course
  Resize,     // news: the terminal changed size
  Continue,   // news: the program was continued
  Stop,       // news: the program is asked to stop
  Ignore,     // a write fails with its error instead (EPIPE, EFBIG)
};

// Every signal whose default action ends the process is either a crash (the
// program's own fault: the state cannot be trusted, so nothing is written
// but the terminal's reset) or a request to end, which rescues the names.
SignalRole RoleOf(int sig) {
  switch (sig) {
    case SIGHUP:
    case SIGINT:
    case SIGTERM:
    case SIGQUIT:
    case SIGUSR1:
    case SIGUSR2:
    case SIGALRM:
    case SIGXCPU:
    case SIGVTALRM:
    case SIGPROF:
    case SIGPWR:
    case SIGSTKFLT:
    case SIGTRAP:
    case SIGSYS:
    case SIGIO:
      return SignalRole::Terminate;
    case SIGSEGV:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
      return SignalRole::Crash;
    case SIGWINCH:
      return SignalRole::Resize;
    case SIGCONT:
      return SignalRole::Continue;
    case SIGTSTP:
      return SignalRole::Stop;
    case SIGPIPE:
    case SIGXFSZ:
      return SignalRole::Ignore;
    default:
      // The real-time signals end the process by default too.
      return sig >= SIGRTMIN && sig <= SIGRTMAX ? SignalRole::Terminate : SignalRole::Default;
  }
}

// Everything the handlers touch: flags, the pipe that wakes the terminal,
// and the bytes and modes that give the terminal back after a crash. The
// one global of the program's signal handling, as a handler has no other
// way to reach its state.
struct HandlerState {
  bool active = false;
  // Lock-free atomics, safe in a handler: taking a flag and clearing it is
  // one step, so that a signal in between is not lost.
  std::atomic<int> terminate{0};
  std::atomic<bool> resized{false};
  std::atomic<bool> continued{false};
  std::atomic<bool> stop{false};
  // True while StopProgram has SIGTSTP at its default action, to stop.
  std::atomic<bool> stopping{false};
  std::atomic<bool> restore_armed{false};
  // Zero until a policy exists: the whole state lies in zeroed memory,
  // which takes no room in the program's file or memory until used.
  int wake[2] = {0, 0};
  int reset_fd = 0;
  char reset[256] = {};
  std::size_t reset_length = 0;
  struct termios modes {};
  bool have_modes = false;
  struct sigaction previous[NSIG] = {};
  bool installed[NSIG] = {};
  // The action of SIGTSTP while no stop is under way.
  struct sigaction stop_news {};
  std::terminate_handler previous_terminate = nullptr;
};
HandlerState g_state;

void Wake() {
  if (g_state.active) {
    const int saved_errno = errno;
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(g_state.wake[1], &byte, 1);
    errno = saved_errno;
  }
}

// Writes the reset bytes and puts the terminal modes back, once. Only
// async-signal-safe calls: it runs inside the crash handlers.
void RestoreFromSignal() {
  if (!g_state.restore_armed.exchange(false)) return;
  std::size_t done = 0;
  while (done < g_state.reset_length) {
    const ssize_t n = write(g_state.reset_fd, g_state.reset + done, g_state.reset_length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (g_state.have_modes) tcsetattr(g_state.reset_fd, TCSANOW, &g_state.modes);
}

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handlers' flags must be lock-free to be used in a handler");

extern "C" void OnTerminateSignal(int sig) {
  g_state.terminate = sig;
  // The program is ending, and may be a background job by now: nothing it
  // does on its way out may stop it. A stop it was about to make itself
  // (Ctrl+Z) does not happen: its SIGTSTP, sent or still to come, finds
  // the news handler again, and StopProgram sees the request.
  NeverStopForTheTerminal();
  if (g_state.stopping) sigaction(SIGTSTP, &g_state.stop_news, nullptr);
  Wake();
}

extern "C" void OnTerminalStopSignal(int) {}

extern "C" void OnResizeSignal(int) {
  g_state.resized = true;
  Wake();
}

extern "C" void OnContinueSignal(int) {
  g_state.continued = true;
  Wake();
}

extern "C" void OnStopSignal(int) {
  g_state.stop = true;
  Wake();
}

extern "C" void OnCrashSignal(int sig, siginfo_t* info, void*) {
  RestoreFromSignal();
  // Hand the signal to whoever had it before (the default action, or a
  // sanitizer's report) and let it take its course. A fault of the program
  // itself comes again when the handler returns, now to that handler, with
  // its own context; one sent by a process is raised again.
  sigaction(sig, &g_state.previous[sig], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void OnTerminate() {
  RestoreFromSignal();
  if (g_state.previous_terminate != nullptr) g_state.previous_terminate();
  std::abort();
}

struct sigaction ActionFor(SignalRole role) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  switch (role) {
    case SignalRole::Default:
      break;
    case SignalRole::Terminate:
      // Without SA_RESTART: a call that waits (a write to a stuck device,
      // an open of a FIFO) returns EINTR, so that the program gets back to
      // its event loop and rescues the names at once.
      action.sa_handler = OnTerminateSignal;
      break;
    case SignalRole::Crash:
      action.sa_sigaction = OnCrashSignal;
      action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
      break;
    case SignalRole::Resize:
      action.sa_handler = OnResizeSignal;
      action.sa_flags = SA_RESTART;
      break;
    case SignalRole::Continue:
      action.sa_handler = OnContinueSignal;
      action.sa_flags = SA_RESTART;
      break;
    case SignalRole::Stop:
      action.sa_handler = OnStopSignal;
      action.sa_flags = SA_RESTART;
      break;
    case SignalRole::Ignore:
      action.sa_handler = SIG_IGN;
      break;
  }
  return action;
}

}  // namespace

void NeverStopForTheTerminal() {
  // Handled without SA_RESTART, the call that raised the signal fails with
  // EINTR. Ignored, the signal would let a change of modes go through and
  // take the shell's terminal from it; left at its default, it stops.
  struct sigaction fail {};
  sigemptyset(&fail.sa_mask);
  fail.sa_handler = OnTerminalStopSignal;
  sigaction(SIGTTOU, &fail, nullptr);
  sigaction(SIGTTIN, &fail, nullptr);
}

base::Result<std::unique_ptr<SignalPolicy>> SignalPolicy::Install() {
  if (g_state.active) throw std::logic_error("only one SignalPolicy may exist at a time");
  int wake[2] = {-1, -1};
  if (pipe(wake) != 0) return base::FailureAt("cannot make a pipe", base::FailureOfErrno(errno));
  return std::unique_ptr<SignalPolicy>(new SignalPolicy(wake));
}

SignalPolicy::SignalPolicy(const int (&wake)[2]) {
  g_state.wake[0] = wake[0];
  g_state.wake[1] = wake[1];
  for (const int fd : g_state.wake) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  g_state.active = true;
  g_state.terminate = 0;
  g_state.resized = false;
  g_state.continued = false;
  g_state.stop = false;
  g_state.stopping = false;
  g_state.restore_armed = false;
  g_state.stop_news = ActionFor(SignalRole::Stop);
  // SIGTTOU and SIGTTIN change only once a request to end has come (see
  // OnTerminateSignal); the destructor puts them back as they are now.
  for (const int sig : {SIGTTOU, SIGTTIN})
    g_state.installed[sig] = sigaction(sig, nullptr, &g_state.previous[sig]) == 0;
  for (int sig = 1; sig < NSIG; ++sig) {
    const SignalRole role = RoleOf(sig);
    if (role == SignalRole::Default) continue;
    const struct sigaction action = ActionFor(role);
    g_state.installed[sig] = sigaction(sig, &action, &g_state.previous[sig]) == 0;
  }
  g_state.previous_terminate = std::set_terminate(OnTerminate);
}

SignalPolicy::~SignalPolicy() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_state.installed[sig]) sigaction(sig, &g_state.previous[sig], nullptr);
    g_state.installed[sig] = false;
  }
  std::set_terminate(g_state.previous_terminate);
  g_state.previous_terminate = nullptr;
  g_state.restore_armed = false;
  g_state.active = false;
  for (int& fd : g_state.wake) {
    close(fd);
    fd = 0;
  }
}

int SignalPolicy::WakeFd() const { return g_state.wake[0]; }

TSignalNews SignalPolicy::TakeNews() {
  char buf[64];
  while (read(g_state.wake[0], buf, sizeof buf) > 0) {
  }
  TSignalNews news;
  news.terminate = g_state.terminate.exchange(0);
  news.resized = g_state.resized.exchange(false);
  news.continued = g_state.continued.exchange(false);
  news.stop = g_state.stop.exchange(false);
  return news;
}

void SignalPolicy::ArmRestore(int fd, std::string_view reset, const struct termios* modes) {
  // Disarmed while it changes, so that a crash meanwhile writes nothing half made.
  g_state.restore_armed = false;
  g_state.reset_fd = fd;
  g_state.reset_length = std::min(reset.size(), sizeof g_state.reset);
  std::memcpy(g_state.reset, reset.data(), g_state.reset_length);
  g_state.have_modes = modes != nullptr;
  if (modes != nullptr) g_state.modes = *modes;
  g_state.restore_armed = true;
}

void SignalPolicy::DisarmRestore() { g_state.restore_armed = false; }

void SignalPolicy::StopProgram() {
  // Stop as the terminal's own suspend key would stop the program: the
  // whole process group, with the default action of SIGTSTP. The call
  // returns once the shell continues the program. A request to end that
  // came before, or comes before the stop takes hold, is not kept waiting
  // behind it: no stop is made (see OnTerminateSignal).
  g_state.stopping = true;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t unblock;
  sigset_t previous;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &unblock, &previous);
  if (g_state.terminate == 0) kill(0, SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &g_state.stop_news, nullptr);
  g_state.stopping = false;
  g_state.stop = false;
}
