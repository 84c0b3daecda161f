# Fails when a folder of src/ includes a folder that does not stand below it, and when a file
# outside io/ reaches the file another way than through io/'s one header. The floors, from the
# ground up; folders on one floor stand side by side and include neither each other nor any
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

# io/FilePrimitives.h is the one way to the file; the buffer's fields and moves
# (io/BufferTransfers.h) are io/'s alone, and base/ModuleGlobals.h names them only to make io/
# their friend.
file(GLOB_RECURSE tree RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
  ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/testhost/*.h ${SOURCE_DIR}/testhost/*.cpp
  ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
foreach(source IN LISTS tree)
  if(source MATCHES "^src/io/")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "io/|BufferTransfers")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*//" OR line MATCHES "^[ \t]*friend struct BufferTransfers;")
      continue()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]+\"io/" AND NOT line MATCHES "\"io/FilePrimitives.h\"")
      list(APPEND faults "${source}: ${line}: io/ is reached through io/FilePrimitives.h alone")
    elseif(line MATCHES "BufferTransfers")
      list(APPEND faults "${source}: ${line}: the file buffer's fields and moves are io/'s alone")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "src/ folders that do not depend one way:\n  ${listed}")
endif()
list(LENGTH known_folders count)
message(STATUS "the ${count} folders of src/ include only folders below them, and the file only through io/FilePrimitives.h")
