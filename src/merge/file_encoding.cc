#include "merge/file_encoding.h"

#include <string_view>

#include "unicode/utf8_validator.h"

namespace merge {

namespace {

// Why a pipe failed at a byte that is no UTF-8 although a fallback was given.
constexpr std::string_view read_once_hint =
    "a pipe is read only once, so --fallback-encoding cannot apply to it: give its code page with "
    "--encoding NAME";

// Whether the input is UTF-8, or starts with a byte-order mark that
// `encoding` reads it by; reads up to the first byte that says otherwise.
// The pass over a file that is UTF-8 throughout cost 0.35% more
// instructions on a merge of the bench's "mixed" corpus, 1.2% where every
// 'a' of it was an 'ä' (valgrind --tool=callgrind).
bool reads_as_unicode(input_file& file, input_encoding encoding, std::vector<char>& block) {
  unicode::utf8_validator validator;
  std::string start;  // the first bytes, until they can tell a mark
  for (;;) {
    const std::size_t n = file.read(block.data(), block.size());
    if (n == 0) break;
    const std::string_view piece(block.data(), n);
    if (start.size() < 3) {
      start += piece.substr(0, 3 - start.size());
      if (start.starts_with("\xEF\xBB\xBF")) return true;
      if (encoding == input_encoding::automatic &&
          (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF"))) {
        return true;
      }
    }
    if (!validator.feed(piece)) return false;
  }
  return validator.finish();
}

}  // namespace

file_encoding encoding_for(input_file& file, const merge_options& options, std::vector<char>& block) {
  file_encoding chosen{options.encoding, options.hints};
  const bool utf8 = options.encoding == input_encoding::automatic || options.encoding == input_encoding::utf_8;
  if (!options.fallback_encoding || !utf8) return chosen;
  if (!file.remember_start()) {
    chosen.hints.code_page = read_once_hint;
    return chosen;
  }
  const bool unicode = reads_as_unicode(file, options.encoding, block);
  file.rewind();
  if (!unicode) {
    chosen.encoding = *options.fallback_encoding;
    chosen.fell_back = true;
  }
  return chosen;
}

}  // namespace merge
