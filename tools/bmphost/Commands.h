// The commands; each takes the arguments after its name and returns the exit status.
#pragma once

#include <string>
#include <vector>

int runInfo(const std::vector<std::string>& args);
int runConvert(const std::vector<std::string>& args);

// The module beside bmphost when `path` is empty.
std::string modulePathOr(const std::string& path);
