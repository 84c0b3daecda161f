# giflib, the GIF decoder bmphost reads GIF files with, as the target vori7gif. Natively
# Debian's libgif-dev. For Windows Debian ships no MinGW build, so Debian's own source package
# (fetched and unpacked, patches applied, by ./run setup) is compiled here for i686 as a static
# library and linked into bmphost.exe: the four C files decoding needs.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)
add_library(vori7gif INTERFACE)
if(WIN32)
  debian_source_dir(GIF_SOURCE_DIR giflib gif_lib.h)
  add_library(gif_static STATIC EXCLUDE_FROM_ALL
    ${GIF_SOURCE_DIR}/dgif_lib.c ${GIF_SOURCE_DIR}/gif_err.c ${GIF_SOURCE_DIR}/gifalloc.c
    ${GIF_SOURCE_DIR}/openbsd-reallocarray.c)
  # The library's own code, compiled as it comes.
  set_target_properties(gif_static PROPERTIES C_STANDARD 99)
  target_compile_options(gif_static PRIVATE -w)
  target_include_directories(vori7gif SYSTEM INTERFACE ${GIF_SOURCE_DIR})
  target_link_libraries(vori7gif INTERFACE gif_static)
else()
  find_package(GIF REQUIRED)
  target_link_libraries(vori7gif INTERFACE GIF::GIF)
endif()
