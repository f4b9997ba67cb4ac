# The Unicode name table behind the \N{name} escape, generated at build time
# from the Unicode Character Database (Debian package unicode-data) by
# gen/make_unicode_names.cc, and compiled into csvmerge_unicode.
include(${PROJECT_SOURCE_DIR}/cmake/unicode_table.cmake)
csvmerge_unicode_table(csvmerge_unicode make_unicode_names
                       ${CMAKE_CURRENT_LIST_DIR}/gen/make_unicode_names.cc
                       CSVMERGE_NAME_GENERATOR unicode_names_table.cc
                       UnicodeData.txt NameAliases.txt Jamo.txt)
