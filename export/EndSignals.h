// The signals that ask a program to end, SIGINT (Ctrl+C), SIGTERM and
// SIGHUP, made to cancel the work in progress instead of ending the process
// at once: an export then removes its temporary file or folder, and the
// program ends as the signal would have ended it (status 128 + n). A second
// such signal ends it at once. No Qt.
#pragma once

// Installs the handlers (once; later calls do nothing). Until then the
// signals end the process as usual.
void CancelOnEndSignals();

// The signal that arrived since, 0 while none did. Safe on any thread.
int EndSignal();

// Ends the process as Signal would have, with its usual status.
[[noreturn]] void EndBySignal(int Signal);

// A descriptor that becomes readable when a signal arrives, for an event
// loop to notice it; -1 before CancelOnEndSignals.
int EndSignalNotifier();

// Forgets the signal that arrived, for a program (or a test) that has dealt
// with it and goes on.
void ForgetEndSignal();
