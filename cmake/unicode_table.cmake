# Tables generated at build time from data that a Debian package installs:
# a generator built for the build host reads the data files and writes a
# C++ source, compiled into a library.
#
#   csvmerge_generated_table(LIBRARY GENERATOR GENERATOR_SOURCE HOST_VARIABLE OUTPUT
#                            DATA_VARIABLE DATA_NAME PACKAGE FILE...)
#
# builds GENERATOR from GENERATOR_SOURCE (a cross build, which cannot run
# it, takes the host's copy from the cache variable HOST_VARIABLE instead),
# runs it on the FILEs of the folder that the cache variable DATA_VARIABLE
# names (DATA_NAME, from the Debian package PACKAGE) to write OUTPUT in the
# current build folder, and adds OUTPUT to LIBRARY. FILEs that end in ".gz"
# are unpacked first, into a folder of the build that the generator reads
# instead, where they are named without the ".gz". The cross build of the
# Windows test reads the host generators' settings, their data folders
# included, from the global property csvmerge_host_generator_args, and
# their targets from csvmerge_host_generator_targets.
#
#   csvmerge_unicode_table(LIBRARY GENERATOR GENERATOR_SOURCE HOST_VARIABLE OUTPUT FILE...)
#
# is the same for the Unicode Character Database (Debian package
# unicode-data), in CSVMERGE_UNICODE_DIR.
include_guard(GLOBAL)

set(CSVMERGE_UNICODE_DIR /usr/share/unicode CACHE PATH
    "Folder of the Unicode Character Database (Debian package unicode-data)")

function(csvmerge_generated_table library generator generator_source host_variable output
         data_variable data_name package)
  set(${host_variable} "" CACHE FILEPATH
      "A ${generator} built for the build host, run instead of building one (cross builds)")
  set(data_folder ${${data_variable}})
  set(data_files)
  set(generator_folder ${data_folder})
  foreach(name IN LISTS ARGN)
    set(data_file ${data_folder}/${name})
    if(NOT EXISTS ${data_file})
      string(REPLACE ";" ", " names "${ARGN}")
      message(FATAL_ERROR
        "${data_file} not found: ${generator} makes its table from ${data_name}. Install "
        "the Debian package ${package} (apt-get install ${package}), or set ${data_variable} "
        "to a folder holding ${names}.")
    endif()
    if(name MATCHES "\\.gz$")
      set(generator_folder ${CMAKE_CURRENT_BINARY_DIR}/${generator}_data)
      string(REGEX REPLACE "\\.gz$" "" unpacked_name ${name})
      set(unpacked ${generator_folder}/${unpacked_name})
      add_custom_command(
        OUTPUT ${unpacked}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${generator_folder}
        COMMAND gzip -d -c ${data_file} > ${unpacked}
        DEPENDS ${data_file}
        VERBATIM)
      list(APPEND data_files ${unpacked})
    else()
      list(APPEND data_files ${data_file})
    endif()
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
  get_property(host_arguments GLOBAL PROPERTY csvmerge_host_generator_args)
  if(TARGET ${generator})
    list(APPEND host_arguments "-D${host_variable}=$<TARGET_FILE:${generator}>")
  else()
    list(APPEND host_arguments "-D${host_variable}=${${host_variable}}")
  endif()
  list(APPEND host_arguments "-D${data_variable}=${data_folder}")
  list(REMOVE_DUPLICATES host_arguments)
  set_property(GLOBAL PROPERTY csvmerge_host_generator_args ${host_arguments})

  set(output_path ${CMAKE_CURRENT_BINARY_DIR}/${output})
  add_custom_command(
    OUTPUT ${output_path}
    COMMAND ${generator_program} ${generator_folder} ${output_path}
    DEPENDS ${generator_program} ${data_files}
    COMMENT "Generating ${output} from ${data_folder}"
    VERBATIM)
  target_sources(${library} PRIVATE ${output_path})
endfunction()

function(csvmerge_unicode_table library generator generator_source host_variable output)
  csvmerge_generated_table(${library} ${generator} ${generator_source} ${host_variable} ${output}
                           CSVMERGE_UNICODE_DIR "the Unicode Character Database" unicode-data
                           ${ARGN})
endfunction()
