#pragma once
// Ctrl-C and SIGTERM (on Windows: Ctrl-C, Ctrl-Break and closing the console):
// the first asks the run to stop in order; a second ends the program at once.

class TScriptRunner;

// Installs the handlers; call once before the run.
void InstallStopHandlers();
// The signal that asked for the stop: 0 for none, 2 for Ctrl-C, 15 for
// SIGTERM (and a closing console).
int StopSignal();
// The runner that a stop request also reaches (TScriptRunner::Interrupt), or
// nullptr.
void SetInterruptTarget(TScriptRunner* runner);
// A stop request as if `signal` (2 or 15) had come; for handlers that others
// call first (the client library's own).
void RequestStop(int signal);
