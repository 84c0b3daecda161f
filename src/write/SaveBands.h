// The bands in which the host hands the image to the estimate and write phases, from the
// bottom of the image up.
#pragma once

#include "base/ModuleGlobals.h"

// Clears the row counts and the run-length stream state and describes the first band.
void describeFirstSaveBand(ModuleGlobals* globals);

// Handles one row of the band; false stops the band at once, leaving `pixels` as it is.
typedef bool (*SaveRowHandler)(ModuleGlobals* globals, uint8_t* row);

// Runs the handler over the current band in file order (its last row in the buffer first),
// counting rows and reporting progress after each, then describes the next band, or sets
// `pixels` to null when no row is left.
void runSaveBand(ModuleGlobals* globals, SaveRowHandler handleRow);
