# libpng for bmphost and its tests, as the target vori7png. Natively Debian's libpng-dev. For
# Windows Debian ships no MinGW build, so Debian's own source package (fetched and unpacked,
# patches applied, by ./run setup) is built here for i686 as a static library, with zlib from
# libz-mingw-w64-dev, and linked into bmphost.exe.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)
add_library(vori7png INTERFACE)
if(WIN32)
  debian_source_dir(PNG_SOURCE_DIR libpng1.6 png.h)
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
