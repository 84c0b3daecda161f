# Fails when a folder of src/ includes a folder that does not stand below it. The floors, from
# the ground up; folders on one floor stand side by side and include neither each other nor any
# folder above them (docs/architecture.md draws them).
# Run as: cmake -DSOURCE_DIR=<the repository> -P FolderFloorsCheck.cmake
cmake_minimum_required(VERSION 3.25)

set(floors
  "platform"
  "base"
  "io"
  "host"
  "format"
  "layout"
  "options"
  "read write"
  "entry")

set(floor_number 0)
set(known_folders "")
foreach(floor IN LISTS floors)
  string(REPLACE " " ";" folders "${floor}")
  foreach(folder IN LISTS folders)
    set(floor_of_${folder} ${floor_number})
    list(APPEND known_folders ${folder})
  endforeach()
  math(EXPR floor_number "${floor_number} + 1")
endforeach()

file(GLOB folders RELATIVE ${SOURCE_DIR}/src LIST_DIRECTORIES true ${SOURCE_DIR}/src/*)
set(faults "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
    continue()
  endif()
  if(NOT folder IN_LIST known_folders)
    list(APPEND faults "src/${folder} stands on no floor: add it to the floors of this check")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^/\"]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^/\"]+)/([^\"]*)\".*" "\\1;\\2" target "${line}")
      list(GET target 0 other)
      list(GET target 1 header)
      if(other STREQUAL folder OR NOT other IN_LIST known_folders)
        continue()
      endif()
      if(NOT floor_of_${other} LESS floor_of_${folder})
        if(floor_of_${other} EQUAL floor_of_${folder})
          set(where "beside")
        else()
          set(where "above")
        endif()
        list(APPEND faults "${source} includes ${other}/${header}: src/${other} stands ${where} src/${folder}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "src/ folders that do not depend one way:\n  ${listed}")
endif()
list(LENGTH known_folders count)
message(STATUS "the ${count} folders of src/ include only folders below them")
