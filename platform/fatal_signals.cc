/*
 * Keeps a list of restore functions and runs them, in the order registered, when a fatal signal
 * arrives. The first registration also installs the handlers. After the restorers the handler puts
 * back the default action and raises the signal again, so the parent process sees the true cause
 * of death.
 */
#include "platform/fatal_signals.h"

#include <signal.h>

#include <array>
#include <cstddef>

namespace kavro {

namespace {

// The signals whose default action ends the program.
constexpr std::array<int, 11> kFatalSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,
                                               SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,
                                               SIGILL,  SIGPIPE, SIGALRM};
constexpr size_t kMostRestorers = 8;  // keyboard, serial, files, screen, and room

struct Restorers {
  std::array<void (*)(), kMostRestorers> list{};
  volatile sig_atomic_t count = 0;
  bool handlers_installed = false;
};
// First called from RestoreOnFatalSignal, before any handler is installed, so the handler never
// has to construct the list.
Restorers& All() {
  static Restorers r;
  return r;
}

void OnFatalSignal(int signal_number) {
  Restorers& r = All();
  for (sig_atomic_t i = 0; i < r.count; ++i) r.list[static_cast<size_t>(i)]();
  // Die of it as the program would have without us.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void InstallHandlers() {
  for (int signal_number : kFatalSignals) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    // Leaves a signal alone unless it has its default action; a SIGHUP ignored under nohup stays
    // ignored.
    if (previous.sa_handler != SIG_DFL || (previous.sa_flags & SA_SIGINFO)) continue;
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    // Blocks other signals while the restorers run, so a second one cannot cut in halfway.
    sigfillset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

void RestoreOnFatalSignal(void (*restore)()) {
  Restorers& r = All();
  for (sig_atomic_t i = 0; i < r.count; ++i) {
    if (r.list[static_cast<size_t>(i)] == restore) return;
  }
  if (static_cast<size_t>(r.count) == kMostRestorers) return;
  // The entry is stored before the count goes up, so a signal arriving in between does not call an
  // empty slot.
  r.list[static_cast<size_t>(r.count)] = restore;
  r.count = r.count + 1;
  if (!r.handlers_installed) {
    InstallHandlers();
    r.handlers_installed = true;
  }
}

}  // namespace kavro
