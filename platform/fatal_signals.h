// Devices put into a special mode (the keyboard's raw mode, a serial line's
// settings) are given back when the program dies of a signal, which runs no
// exit handlers and no destructors.
#ifndef KAVRO_PLATFORM_FATAL_SIGNALS_H_
#define KAVRO_PLATFORM_FATAL_SIGNALS_H_

namespace kavro {

// Registers `restore` (once; registering again does nothing) to run when a
// fatal signal arrives, before the program dies of it as it would have.
// `restore` must be async-signal-safe and do nothing when there is nothing
// to give back. Signals that are ignored or have a handler of their own are
// left alone.
void RestoreOnFatalSignal(void (*restore)());

}  // namespace kavro

#endif  // KAVRO_PLATFORM_FATAL_SIGNALS_H_
