# The Unicode name table behind the \N{name} escape, generated at build time
# from the Unicode Character Database (Debian package unicode-data) by
# gen/make_unicode_names.cc, and compiled into csvmerge_literal.

set(CSVMERGE_UNICODE_DIR /usr/share/unicode CACHE PATH
    "Folder holding UnicodeData.txt, NameAliases.txt and Jamo.txt (Debian package unicode-data)")
set(CSVMERGE_NAME_GENERATOR "" CACHE FILEPATH
    "A make_unicode_names built for the build host, run instead of building one (cross builds)")

set(unicode_name_sources
    ${CSVMERGE_UNICODE_DIR}/UnicodeData.txt
    ${CSVMERGE_UNICODE_DIR}/NameAliases.txt
    ${CSVMERGE_UNICODE_DIR}/Jamo.txt)
foreach(ucd_file IN LISTS unicode_name_sources)
  if(NOT EXISTS ${ucd_file})
    message(FATAL_ERROR
      "${ucd_file} not found: the Unicode name table is made from the Unicode Character Database. "
      "Install the Debian package unicode-data (apt-get install unicode-data), or set "
      "CSVMERGE_UNICODE_DIR to a folder holding UnicodeData.txt, NameAliases.txt and Jamo.txt.")
  endif()
endforeach()

if(CSVMERGE_NAME_GENERATOR)
  if(NOT EXISTS ${CSVMERGE_NAME_GENERATOR})
    message(FATAL_ERROR "CSVMERGE_NAME_GENERATOR: ${CSVMERGE_NAME_GENERATOR} not found")
  endif()
  set(unicode_name_generator ${CSVMERGE_NAME_GENERATOR})
else()
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR
      "A cross build cannot run its own make_unicode_names: build it for the build host "
      "(target make_unicode_names of a native build) and pass it as CSVMERGE_NAME_GENERATOR.")
  endif()
  add_executable(make_unicode_names ${CMAKE_CURRENT_LIST_DIR}/gen/make_unicode_names.cc)
  set(unicode_name_generator make_unicode_names)
endif()

set(unicode_names_table ${CMAKE_CURRENT_BINARY_DIR}/unicode_names_table.cc)
add_custom_command(
  OUTPUT ${unicode_names_table}
  COMMAND ${unicode_name_generator} ${CSVMERGE_UNICODE_DIR} ${unicode_names_table}
  DEPENDS ${unicode_name_generator} ${unicode_name_sources}
  COMMENT "Generating the Unicode name table from ${CSVMERGE_UNICODE_DIR}"
  VERBATIM)
target_sources(csvmerge_literal PRIVATE ${unicode_names_table})
