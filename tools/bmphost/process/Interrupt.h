// Ctrl-C, and natively SIGTERM, SIGHUP, SIGPIPE and SIGXFSZ, while bmphost works: the handler
// only records the signal, and bmphost looks at it at every row it reads or writes (the
// module's through testAbort, so that it stops at its next row and the family's finish phase
// still runs), between the steps of a conversion, and wherever it waits on a file (a signal
// ends a wait on a FIFO: the handlers restart no call). A reader gone from a pipe (SIGPIPE)
// and a file grown past `ulimit -f` (SIGXFSZ) so end bmphost as SIGTERM does, its temporary
// files removed. Natively signal handlers, on Windows a console control handler for Ctrl-C
// and Ctrl-Break.
#pragma once

#include <string>
#include <vector>

void installInterruptHandler();
bool interruptRequested();
// What bmphost exits with once interrupted: 128 plus the signal's number, as shells report a
// program ended by it (130 for Ctrl-C, also on Windows; 141 for SIGPIPE); 1 for SIGXFSZ, a
// file that could not be written.
int interruptedStatus();
// Tells on standard error what the interrupt stopped, "bmphost: FILE: what": nothing for
// SIGPIPE, whose reader is gone, and for SIGXFSZ the limit that was reached.
void tellInterrupted(const std::string& file, const std::string& what);
// The signals handled natively; none on Windows.
const std::vector<int>& interruptSignals();

// A row is about to be read or written: true when bmphost was interrupted. Also the test
// hooks' point: with BMPHOST_CANCEL_AT_ROW=N bmphost interrupts itself at the Nth row of the
// run (rows of the module's families and of every other kind's files count), with the signal
// named in BMPHOST_CANCEL_SIGNAL (INT, TERM or HUP; INT when unset), natively by raising it, on
// Windows, where only Ctrl-C exists, by calling the console handler (a console event would
// reach every process on the console).
bool rowInterrupted();
