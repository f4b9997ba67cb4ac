/*
 * Streams a gzip-compressed table through zlib line by line and turns its character-to-byte lines
 * into a map keyed by byte, so an undefined byte has no entry.
 */
#include "charmap.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#ifndef CSVMERGE_CHARMAP_DIR
#error "the build defines CSVMERGE_CHARMAP_DIR, the folder of the charmaps"
#endif

namespace test_support {

std::map<unsigned char, char32_t> charmap_bytes(std::string_view name) {
  const std::string path = std::string(CSVMERGE_CHARMAP_DIR) + "/" + std::string(name) + ".gz";
  // The deleter also closes the file when a later throw leaves the function; it is not run for a
  // null handle.
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
  if (!file) throw std::runtime_error(path + ": cannot open");
  std::map<unsigned char, char32_t> bytes;
  bool in_map = false;
  char line[512];
  while (gzgets(file.get(), line, sizeof line) != nullptr) {
    if (std::strncmp(line, "END CHARMAP", 11) == 0) break;
    if (std::strncmp(line, "CHARMAP", 7) == 0) in_map = true;
    unsigned character = 0;
    unsigned byte = 0;
    // Both numbers must convert, so other lines are skipped: "<U20AC> /x80" stores 0x20AC under
    // 0x80, and a later line for the same byte wins.
    if (in_map && std::sscanf(line, "<U%X> /x%2X", &character, &byte) == 2) {
      bytes[static_cast<unsigned char>(byte)] = character;
    }
  }
  if (bytes.empty()) throw std::runtime_error(path + ": no byte defined");
  return bytes;
}

}  // namespace test_support
