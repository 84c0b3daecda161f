# libwebp, the WebP decoder bmphost reads WebP files with (libwebpdemux for an animated
# file's first frame), as the target vori7webp, and VORI7_READS_WEBP, whether the build has
# it. Natively Debian's libwebp-dev. The Windows build leaves it out: Debian ships no MinGW
# build, and its source is some sixty C files in SIMD variants chosen by its own CMake project;
# bmphost.exe refuses WebP files, saying so.
add_library(vori7webp INTERFACE)
if(WIN32)
  set(VORI7_READS_WEBP OFF)
else()
  find_path(WEBP_INCLUDE_DIR webp/decode.h REQUIRED)
  find_library(WEBP_LIBRARY webp REQUIRED)
  find_library(WEBP_DEMUX_LIBRARY webpdemux REQUIRED)
  target_include_directories(vori7webp SYSTEM INTERFACE ${WEBP_INCLUDE_DIR})
  target_link_libraries(vori7webp INTERFACE ${WEBP_DEMUX_LIBRARY} ${WEBP_LIBRARY})
  set(VORI7_READS_WEBP ON)
endif()
