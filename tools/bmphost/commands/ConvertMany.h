// bmphost convert IN... DIR --to KIND: each IN converted into DIR/NAME.EXT by a copy of bmphost
// of its own, up to -j at a time. Processes rather than threads: the module keeps process-wide
// state (its file buffer, its dialog's settings) that two conversions in one process would
// share, and a process that fails or crashes takes no other file with it. Each child saves
// its file as a single conversion does; a line per file and a summary follow.
#pragma once

#include "commands/ConvertRequest.h"

// The exit status: 1 when any file failed, 128 + N once interrupted by signal N.
int convertMany(const ConvertRequest& request);
