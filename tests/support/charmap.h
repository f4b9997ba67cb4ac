// The C library's charmaps read on their own, for the tests that hold the
// tool's code pages against the source of their tables.
#pragma once

#include <map>
#include <string_view>

namespace test_support {

// The character of each byte that the charmap `name` defines: the lines
// "<UXXXX> /xHH ..." between CHARMAP and END CHARMAP of the file name.gz in
// the folder CSVMERGE_CHARMAP_DIR (the build's). Throws std::runtime_error
// when the file cannot be read or defines no byte.
std::map<unsigned char, char32_t> charmap_bytes(std::string_view name);

}  // namespace test_support
