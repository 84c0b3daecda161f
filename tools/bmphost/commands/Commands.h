// The commands; each takes what the command line gave it and returns the exit status.
#pragma once

#include <string>

#include "commandline/CommandArguments.h"

int runInfo(const InfoArguments& arguments);
int runConvert(const ConvertArguments& arguments);
