# libpng for bmphost and its tests, as the target vori7png. Natively Debian's libpng-dev. For
# Windows Debian ships no MinGW build, so Debian's own source package (fetched and unpacked,
# patches applied, by ./run setup) is built here for i686 as a static library, with zlib from
# libz-mingw-w64-dev, and linked into bmphost.exe.
add_library(vori7png INTERFACE)
if(WIN32)
  file(GLOB PNG_SOURCE_CANDIDATES LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/build/sources/libpng1.6-*)
  list(SORT PNG_SOURCE_CANDIDATES)
  list(GET PNG_SOURCE_CANDIDATES -1 PNG_SOURCE_DEFAULT)
  set(PNG_SOURCE_DIR "${PNG_SOURCE_DEFAULT}" CACHE PATH "Debian's libpng source, unpacked (./run setup)")
  if(NOT EXISTS "${PNG_SOURCE_DIR}/png.h")
    message(FATAL_ERROR "libpng's source is not in build/sources: run ./run setup")
  endif()
  set(PNG_SHARED OFF CACHE BOOL "" FORCE)
  set(PNG_STATIC ON CACHE BOOL "" FORCE)
  set(PNG_EXECUTABLES OFF CACHE BOOL "" FORCE)
  set(PNG_TESTS OFF CACHE BOOL "" FORCE)
  set(SKIP_INSTALL_ALL ON CACHE BOOL "" FORCE)
  # zlib linked in, as the rest of bmphost.exe is: no zlib1.dll beside it.
  set(ZLIB_USE_STATIC_LIBS ON)
  # The library's own code, compiled as it comes.
  add_subdirectory(${PNG_SOURCE_DIR} ${CMAKE_BINARY_DIR}/libpng EXCLUDE_FROM_ALL)
  target_compile_options(png_static PRIVATE -w)
  # png.h from the source, pnglibconf.h from the build.
  target_include_directories(vori7png SYSTEM INTERFACE ${PNG_SOURCE_DIR} ${CMAKE_BINARY_DIR}/libpng)
  target_link_libraries(vori7png INTERFACE png_static)
else()
  find_package(PNG REQUIRED)
  target_link_libraries(vori7png INTERFACE PNG::PNG)
endif()
