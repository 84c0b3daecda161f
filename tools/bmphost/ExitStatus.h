// What bmphost tells the shell when it ends.
#pragma once

enum ExitStatus : int {
    exitSuccess = 0,
    exitFailed = 1,      // a file refused or damaged, or one that could not be written
    exitUsage = 2,       // the command line asks for something bmphost does not do
    exitCancelled = 130, // Ctrl-C: what shells expect of a program stopped by an interrupt
};
