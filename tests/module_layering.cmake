# Fails when a module includes a module it must not use:
#   cmake -DSOURCE_DIR=src -P module_layering.cmake
# literal and zip stand alone, xlsx uses zip, merge uses literal and xlsx,
# app uses merge alone; unicode is std only and serves every module. The
# header at the top of src, run_error.h, is for all.
# Both forms count: `#include "xlsx/…"` and `#include <xlsx/…>`.
set(forbidden_literal "zip|xlsx|merge|app")
set(forbidden_zip "literal|xlsx|merge|app")
set(forbidden_xlsx "literal|merge|app")
set(forbidden_merge "zip|app")
set(forbidden_app "literal|zip|xlsx")
set(forbidden_unicode "literal|zip|xlsx|merge|app")  # std only, for every module

set(violations "")
foreach(module literal zip xlsx merge app unicode)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${module}/*.h ${SOURCE_DIR}/${module}/*.cc)
  if(NOT sources)
    message(FATAL_ERROR "no sources in ${SOURCE_DIR}/${module}")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes
         REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden_${module}})/")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
      string(STRIP "${line}" line)
      string(APPEND violations "\n  ${shown}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "modules include what they must not use:${violations}")
endif()
message(STATUS "every module includes only what it may use")
