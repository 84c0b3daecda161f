# libjpeg-turbo, the JPEG decoder bmphost reads JPEG files with, as the target vori7jpeg, and
# VORI7_READS_JPEG, whether the build has it. Natively Debian's libjpeg62-turbo-dev. The
# Windows build leaves it out: Debian ships no MinGW build, and its source builds only through
# its own CMake project, which makes its configuration headers and wants NASM for its SIMD
# code; bmphost.exe refuses JPEG files, saying so.
add_library(vori7jpeg INTERFACE)
if(WIN32)
  set(VORI7_READS_JPEG OFF)
else()
  find_package(JPEG REQUIRED)
  target_link_libraries(vori7jpeg INTERFACE JPEG::JPEG)
  set(VORI7_READS_JPEG ON)
endif()
