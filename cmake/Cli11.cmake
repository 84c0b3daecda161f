# CLI11 (Debian libcli11-dev), headers only, as the target vori7cli11: bmphost's command line is
# declared and parsed with it. Its headers are reached through a folder of their own that links
# to them, so that the Windows build, which must not see the rest of /usr/include, finds them too.
set(CLI11_HEADERS /usr/include/CLI CACHE PATH "CLI11's headers (Debian libcli11-dev)")
if(NOT EXISTS ${CLI11_HEADERS}/CLI.hpp)
  message(FATAL_ERROR "CLI/CLI.hpp not found in ${CLI11_HEADERS}: run ./run setup")
endif()
set(CLI11_INCLUDE_DIR ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${CLI11_INCLUDE_DIR})
file(CREATE_LINK ${CLI11_HEADERS} ${CLI11_INCLUDE_DIR}/CLI SYMBOLIC)
add_library(vori7cli11 INTERFACE)
target_include_directories(vori7cli11 SYSTEM INTERFACE ${CLI11_INCLUDE_DIR})
