// Ctrl-C, and natively SIGTERM and SIGHUP, while bmphost works: the handler only records the
// signal, and bmphost looks at it at every row it reads or writes (the module's through
// testAbort, so that it stops at its next row and the family's finish phase still runs) and
// between the steps of a conversion. Natively signal handlers, on Windows a console control
// handler for Ctrl-C and Ctrl-Break.
#pragma once

void installInterruptHandler();
bool interruptRequested();
// What bmphost exits with once interrupted: 128 plus the signal's number, as shells report a
// program ended by it (130 for Ctrl-C, also on Windows).
int interruptedStatus();

// A row is about to be read or written: true when bmphost was interrupted. Also the test
// hooks' point: with BMPHOST_CANCEL_AT_ROW=N bmphost interrupts itself at the Nth row of the
// run (rows of the module's families and of PNG files count), with the signal named in
// BMPHOST_CANCEL_SIGNAL (INT, TERM or HUP; INT when unset), natively by raising it, on
// Windows, where only Ctrl-C exists, by calling the console handler (a console event would
// reach every process on the console).
bool rowInterrupted();
