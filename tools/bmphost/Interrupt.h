// Ctrl-C while the module works: the handler only raises a flag, and the host's testAbort
// answers with it, so the module stops at its next row and the host still runs the family's
// finish phase. Natively a SIGINT handler, on Windows a console control handler.
#pragma once

void installInterruptHandler();
bool interruptRequested();
// Interrupts this process as a Ctrl-C from the terminal does: natively by raising SIGINT, on
// Windows by calling the console handler (a console event would reach every process on the
// console). Used by the BMPHOST_CANCEL_AT_ROW test hook.
void interruptSelf();
