#pragma once

#include "base/HostInterface.h"

// The module's one entry point: the host calls it with a phase selector, its parameter block,
// the slot in which the module keeps its globals, and its result cell.
extern "C" void HOSTCALL ENTRYPOINT1(int16_t selector, FormatParamBlock* block, Handle* globalsSlot,
                                     int16_t* hostResult);
