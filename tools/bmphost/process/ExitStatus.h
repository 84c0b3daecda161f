// What bmphost tells the shell when it ends.
#pragma once

enum ExitStatus : int {
    exitSuccess = 0,
    exitFailed = 1,      // a file refused or damaged, or one that could not be written
    exitUsage = 2,       // the command line asks for something bmphost does not do
};
// Interrupted: 128 plus the signal's number (interruptedStatus in Interrupt.h).
