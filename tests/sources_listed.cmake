# Fails when a source file is in no build: every .cc under src/ and tests/
# must be named in the CMake files of its own folder or the one above it
# (src/literal builds its generator in gen/), since the lists are written
# out by hand. A name counts only whole, never as the tail of a longer one
# (this file's own words are among those read, so it names no source).
#   cmake -DROOT=/absolute/path/of/the/project -P sources_listed.cmake
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/src/*.cc ${ROOT}/tests/*.cc)
set(unlisted "")
foreach(source IN LISTS sources)
  if(source MATCHES "/node_modules/")
    continue()
  endif()
  get_filename_component(folder ${ROOT}/${source} DIRECTORY)
  get_filename_component(name ${source} NAME)
  get_filename_component(parent ${folder} DIRECTORY)
  # The name between characters that cannot be part of a file name in a
  # CMake list: spaces, line ends, quotes, parentheses, a slash.
  string(REGEX REPLACE "([][.+*?^$|()\\\\])" "\\\\\\1" escaped "${name}")
  set(whole_name "(^|[^A-Za-z0-9_.+-])${escaped}($|[^A-Za-z0-9_.+-])")
  file(GLOB cmake_files ${folder}/CMakeLists.txt ${folder}/*.cmake
       ${parent}/CMakeLists.txt ${parent}/*.cmake)
  set(found FALSE)
  foreach(cmake_file IN LISTS cmake_files)
    file(READ ${cmake_file} text)
    if(text MATCHES "${whole_name}")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    string(APPEND unlisted "\n  ${source}")
  endif()
endforeach()
if(unlisted)
  message(FATAL_ERROR "sources named in no CMake file of their folder:${unlisted}")
endif()
message(STATUS "every source is listed")
