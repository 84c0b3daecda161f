# libimagequant, the palette quantizer bmphost reduces colours with, as the target vori7quant.
# Natively Debian's libimagequant-dev. For Windows Debian ships no MinGW build, so Debian's own
# source package (fetched and unpacked by ./run setup) is compiled here for i686 as a static
# library and linked into bmphost.exe: its seven C files, without OpenMP or SSE, which its own
# build would add and which bmphost.exe can do without.
include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)
add_library(vori7quant INTERFACE)
if(WIN32)
  debian_source_dir(QUANT_SOURCE_DIR libimagequant libimagequant.h)
  add_library(imagequant_static STATIC EXCLUDE_FROM_ALL
    ${QUANT_SOURCE_DIR}/libimagequant.c ${QUANT_SOURCE_DIR}/blur.c ${QUANT_SOURCE_DIR}/mediancut.c
    ${QUANT_SOURCE_DIR}/mempool.c ${QUANT_SOURCE_DIR}/nearest.c ${QUANT_SOURCE_DIR}/pam.c
    ${QUANT_SOURCE_DIR}/kmeans.c)
  # The library's own code, compiled as it comes.
  set_target_properties(imagequant_static PROPERTIES C_STANDARD 99)
  target_compile_options(imagequant_static PRIVATE -w)
  target_include_directories(vori7quant SYSTEM INTERFACE ${QUANT_SOURCE_DIR})
  target_link_libraries(vori7quant INTERFACE imagequant_static)
else()
  find_path(IMAGEQUANT_INCLUDE_DIR libimagequant.h REQUIRED)
  find_library(IMAGEQUANT_LIBRARY imagequant REQUIRED)
  target_include_directories(vori7quant SYSTEM INTERFACE ${IMAGEQUANT_INCLUDE_DIR})
  target_link_libraries(vori7quant INTERFACE ${IMAGEQUANT_LIBRARY})
endif()
