# libtiff, the TIFF decoder bmphost reads TIFF files with, as the target vori7tiff, and
# VORI7_READS_TIFF, whether the build has it. Natively Debian's libtiff-dev. The Windows build
# leaves it out: Debian ships no MinGW build, and its source builds through its own CMake
# project with codecs of its own on zlib, libjpeg and more; bmphost.exe refuses TIFF files,
# saying so.
add_library(vori7tiff INTERFACE)
if(WIN32)
  set(VORI7_READS_TIFF OFF)
else()
  find_package(TIFF REQUIRED)
  target_link_libraries(vori7tiff INTERFACE TIFF::TIFF)
  set(VORI7_READS_TIFF ON)
endif()
