# nlohmann's JSON for Modern C++ (Debian nlohmann-json3-dev), headers only, as the target
# vori7json: bmphost writes `info --json` with it and the tests read that back with it. Its
# headers are reached through a folder of their own that links to them, so that the Windows
# build, which must not see the rest of /usr/include, finds them too.
set(JSON_HEADERS /usr/include/nlohmann CACHE PATH "nlohmann's JSON headers (Debian nlohmann-json3-dev)")
if(NOT EXISTS ${JSON_HEADERS}/json.hpp)
  message(FATAL_ERROR "nlohmann/json.hpp not found in ${JSON_HEADERS}: run ./run setup")
endif()
set(JSON_INCLUDE_DIR ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${JSON_INCLUDE_DIR})
file(CREATE_LINK ${JSON_HEADERS} ${JSON_INCLUDE_DIR}/nlohmann SYMBOLIC)
add_library(vori7json INTERFACE)
target_include_directories(vori7json SYSTEM INTERFACE ${JSON_INCLUDE_DIR})
