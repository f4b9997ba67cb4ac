# Tables generated at build time from the Unicode Character Database (Debian
# package unicode-data): a generator built for the build host reads the
# database's files and writes a C++ source, compiled into a library.
#
#   csvmerge_unicode_table(LIBRARY GENERATOR GENERATOR_SOURCE HOST_VARIABLE OUTPUT FILE...)
#
# builds GENERATOR from GENERATOR_SOURCE (a cross build, which cannot run
# it, takes the host's copy from the cache variable HOST_VARIABLE instead),
# runs it on the FILEs of CSVMERGE_UNICODE_DIR to write OUTPUT in the
# current build folder, and adds OUTPUT to LIBRARY. The cross build of the
# Windows test reads the host generators' settings from the global property
# csvmerge_host_generator_args, and their targets from
# csvmerge_host_generator_targets.
include_guard(GLOBAL)

set(CSVMERGE_UNICODE_DIR /usr/share/unicode CACHE PATH
    "Folder of the Unicode Character Database (Debian package unicode-data)")

function(csvmerge_unicode_table library generator generator_source host_variable output)
  set(${host_variable} "" CACHE FILEPATH
      "A ${generator} built for the build host, run instead of building one (cross builds)")
  set(data_files)
  foreach(name IN LISTS ARGN)
    set(ucd_file ${CSVMERGE_UNICODE_DIR}/${name})
    if(NOT EXISTS ${ucd_file})
      string(REPLACE ";" ", " names "${ARGN}")
      message(FATAL_ERROR
        "${ucd_file} not found: ${generator} makes its table from the Unicode Character "
        "Database. Install the Debian package unicode-data (apt-get install unicode-data), "
        "or set CSVMERGE_UNICODE_DIR to a folder holding ${names}.")
    endif()
    list(APPEND data_files ${ucd_file})
  endforeach()

  if(${host_variable})
    if(NOT EXISTS ${${host_variable}})
      message(FATAL_ERROR "${host_variable}: ${${host_variable}} not found")
    endif()
    set(generator_program ${${host_variable}})
  else()
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
      message(FATAL_ERROR
        "A cross build cannot run its own ${generator}: build it for the build host "
        "(target ${generator} of a native build) and pass it as ${host_variable}.")
    endif()
    add_executable(${generator} ${generator_source})
    target_include_directories(${generator} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    set(generator_program ${generator})
    set_property(GLOBAL APPEND PROPERTY csvmerge_host_generator_targets ${generator})
  endif()
  if(TARGET ${generator})
    set_property(GLOBAL APPEND PROPERTY csvmerge_host_generator_args
                 "-D${host_variable}=$<TARGET_FILE:${generator}>")
  else()
    set_property(GLOBAL APPEND PROPERTY csvmerge_host_generator_args
                 "-D${host_variable}=${${host_variable}}")
  endif()

  set(output_path ${CMAKE_CURRENT_BINARY_DIR}/${output})
  add_custom_command(
    OUTPUT ${output_path}
    COMMAND ${generator_program} ${CSVMERGE_UNICODE_DIR} ${output_path}
    DEPENDS ${generator_program} ${data_files}
    COMMENT "Generating ${output} from ${CSVMERGE_UNICODE_DIR}"
    VERBATIM)
  target_sources(${library} PRIVATE ${output_path})
endfunction()
