# The licence and the notices of others' works that go with every copy of the
# executable, written for each package from one source: LICENSE, the tool's
# own, and packaging/notices/NAME.txt for each work of others that the
# executable holds. A notice file is a header, an empty line and the notice
# word for word. The header gives Debian's short name of the licence and what
# of the work the executable holds, @PROGRAM@ standing for the executable; a
# line that starts with a space continues the one before:
#   License: Zlib
#   About: @PROGRAM@ holds zlib (Copyright ...), linked in,
#    under the following licence.
#
#   csvmerge_notices(FORMAT OUTPUT PROGRAM CONTACT NAME...)
# writes OUTPUT, rewritten only when it changes:
#   debian  Debian's machine-readable copyright file (CONTACT its upstream contact)
#   plain   the licence, then each notice after what it covers, for the Windows zip
# A NAME without its file fails the configure: the executable holds that work,
# and its notice must go with every copy.

# Text as a field's continuation lines of Debian's copyright format: each line
# after one space, an empty line as " .".
function(csvmerge_debian_lines text out)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  # Twice: a replacement consumes the line end that a following empty line starts with.
  foreach(pass 1 2)
    string(REPLACE "\n \n" "\n .\n" text "${text}")
  endforeach()
  set(${out} "${text}\n" PARENT_SCOPE)
endfunction()

function(csvmerge_notices format output program contact)
  set(sources ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  if(NOT licence MATCHES "^[^\n]*\n\nCopyright \\(c\\) ([^\n]*)\n\n(.*)$")
    message(FATAL_ERROR "LICENSE: not a title, an empty line, 'Copyright (c) ...', an empty line and the terms")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  set(terms "${CMAKE_MATCH_2}")

  string(REPEAT "-" 72 rule)
  set(about_all "")   # what the executable holds of each work, one paragraph each
  set(notices_all "")
  foreach(name ${ARGN})
    set(file ${PROJECT_SOURCE_DIR}/packaging/notices/${name}.txt)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "packaging/notices/${name}.txt is missing: ${program} holds ${name}, "
                          "whose notice must go with every copy; write it there")
    endif()
    list(APPEND sources ${file})
    file(READ ${file} notice)
    if(NOT notice MATCHES "^License: ([^\n]+)\nAbout: ([^\n]+(\n [^\n]+)*)\n\n(.+)$")
      message(FATAL_ERROR "packaging/notices/${name}.txt: not 'License: NAME', 'About: ...', "
                          "an empty line and the notice")
    endif()
    set(short_name "${CMAKE_MATCH_1}")
    string(REPLACE "@PROGRAM@" "${program}" about "${CMAKE_MATCH_2}")
    set(text "${CMAKE_MATCH_4}")
    if(format STREQUAL "debian")
      if(NOT about_all STREQUAL "")
        string(APPEND about_all "\n .\n ")
      endif()
      string(APPEND about_all "${about}")
      csvmerge_debian_lines("${text}" text)
      string(APPEND notices_all "\nLicense: ${short_name}\n${text}")
    else()
      string(REPLACE "\n " "\n" about "${about}")
      string(APPEND notices_all "\n${rule}\n\n${about}\n\n${text}")
    endif()
  endforeach()

  if(format STREQUAL "debian")
    csvmerge_debian_lines("${terms}" terms)
    set(content "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
    string(APPEND content "Upstream-Name: ${PROJECT_NAME}\nUpstream-Contact: ${contact}\n\n"
                          "Files: *\nCopyright: ${holder}\nLicense: Expat\n")
    if(NOT about_all STREQUAL "")
      string(APPEND content "Comment: ${about_all}\n")
    endif()
    string(APPEND content "\nLicense: Expat\n${terms}${notices_all}")
  elseif(format STREQUAL "plain")
    set(content "${PROJECT_NAME} is free software under the MIT licence, which follows first.\n")
    if(NOT notices_all STREQUAL "")
      string(APPEND content "After it come the notices of the works of others that ${program} holds,\n"
                            "each after what it holds of that work.\n")
    endif()
    string(APPEND content "\n${licence}${notices_all}")
  else()
    message(FATAL_ERROR "csvmerge_notices: FORMAT is debian or plain, not ${format}")
  endif()

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  file(WRITE ${output}.new "${content}")
  configure_file(${output}.new ${output} COPYONLY)
  file(REMOVE ${output}.new)
endfunction()
