# Where ./run setup unpacked a Debian source package: the newest build/sources/PACKAGE-*
# folder, kept in the cache variable VARIABLE so that another folder can be given. Stops the
# configuration with a clear message when the file MARKER is not in it.
function(debian_source_dir variable package marker)
  file(GLOB candidates LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/build/sources/${package}-*)
  set(newest "")
  if(candidates)
    list(SORT candidates)
    list(GET candidates -1 newest)
  endif()
  set(${variable} "${newest}" CACHE PATH "Debian's ${package} source, unpacked (./run setup)")
  if(NOT EXISTS "${${variable}}/${marker}")
    message(FATAL_ERROR "${package}'s source is not in build/sources: run ./run setup")
  endif()
endfunction()
