// The CSV reader fed one input in several chunkings: whole, one byte at a
// time, and in blocks of sizes drawn from the input itself, empty blocks
// included. Every chunking must yield the same records and the same failure,
// and those must be what the plain second reading of csv_model.h finds,
// down to the line of a quote that is never closed. In every encoding the
// same holds of chunkings; the input written in UTF-16, where it is UTF-8,
// reads as it does in UTF-8; and ASCII with hints fails where ASCII does.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv_model.h"
#include "merge/csv_reader.h"
#include "run_error.h"
#include "unicode/code_pages.h"
#include "unicode/utf16.h"
#include "unicode/utf8.h"
#include "unicode/utf8_validator.h"

namespace {

struct reading {
  std::vector<fuzz::record> records;
  std::optional<std::string> failure;  // the run_error's message
  std::uint64_t unclosed_quote_line = 0;
  bool operator==(const reading&) const = default;
};

void take_record(const merge::csv_reader& reader, reading& out) {
  fuzz::record r;
  for (std::size_t i = 0; i < reader.field_count(); ++i) r.emplace_back(reader.field(i));
  out.records.push_back(std::move(r));
}

// Reads `input` handing the reader blocks of the sizes `next_size` gives.
template <typename Sizes>
reading read_in_blocks(std::string_view input, Sizes next_size,
                       merge::input_encoding encoding = merge::input_encoding::ascii,
                       merge::decoding_hints hints = {}) {
  reading out;
  merge::csv_reader reader("fuzz.csv", encoding, ',', {}, hints);
  try {
    while (!input.empty()) {
      const std::size_t size = std::min(next_size(), input.size());
      std::string_view block = input.substr(0, size);
      // A copy of its own, so that a read past the block's end is caught.
      const std::string copy(block);
      std::string_view rest(copy);
      while (reader.read(rest)) take_record(reader, out);
      if (!rest.empty()) {
        std::fprintf(stderr, "read() returned false with %zu bytes left\n", rest.size());
        std::abort();
      }
      input.remove_prefix(size);
    }
    if (reader.finish()) take_record(reader, out);
    out.unclosed_quote_line = reader.unclosed_quote_line();
  } catch (const run_error& e) {
    out.failure = e.what();
  }
  return out;
}

std::string show(const reading& r) {
  std::string s;
  for (const fuzz::record& rec : r.records) {
    s += "[";
    for (const std::string& f : rec) s += "<" + fuzz::show_bytes(f) + ">";
    s += "]\n";
  }
  s += r.failure ? "failure: " + *r.failure + "\n" : "no failure\n";
  if (r.unclosed_quote_line != 0) s += "unclosed quote on line " + std::to_string(r.unclosed_quote_line) + "\n";
  return s;
}

[[noreturn]] void disagree(const char* what, const reading& a, const reading& b) {
  std::fprintf(stderr, "%s\n--- first:\n%s--- second:\n%s", what, show(a).c_str(),
               show(b).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const reading whole = read_in_blocks(input, [&] { return input.size() + 1; });
  const reading bytes = read_in_blocks(input, [] { return std::size_t{1}; });
  if (!(bytes == whole)) disagree("one byte at a time differs from the whole input", bytes, whole);

  // Blocks of 0 to 16 bytes, their sizes drawn from a hash of the input so
  // that a finding reproduces from its file alone.
  std::uint64_t state = 14695981039346656037u;  // FNV-1a
  for (char c : input) state = (state ^ static_cast<unsigned char>(c)) * 1099511628211u;
  auto next = [&state] {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  };
  for (std::size_t largest : {3, 16, 16}) {
    const reading blocks = read_in_blocks(input, [&] { return next() % (largest + 1); });
    if (!(blocks == whole)) disagree("random blocks differ from the whole input", blocks, whole);
  }

  // The decoding encodings: every chunking gives the same records and the
  // same failure (a UTF-8 character, a UTF-16 unit or pair, a byte-order
  // mark cut anywhere by a block), every field text is UTF-8, a code page
  // that defines every byte reads every byte, and ASCII text reads as in
  // ASCII. One code page a run, drawn from the input.
  const merge::input_encoding page =
      merge::code_page_encoding(static_cast<unicode::code_page>(state % unicode::code_page_count));
  const bool ascii_input = std::all_of(input.begin(), input.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  for (const merge::input_encoding encoding :
       {merge::input_encoding::automatic, merge::input_encoding::utf_8, merge::input_encoding::utf_16le,
        merge::input_encoding::utf_16be, merge::code_page_encoding(unicode::code_page::iso_8859_1), page}) {
    const reading decoded = read_in_blocks(input, [&] { return input.size() + 1; }, encoding);
    const reading decoded_bytes = read_in_blocks(input, [] { return std::size_t{1}; }, encoding);
    if (!(decoded_bytes == decoded)) {
      disagree("decoding one byte at a time differs from the whole input", decoded_bytes, decoded);
    }
    const reading decoded_blocks = read_in_blocks(input, [&] { return next() % 4; }, encoding);
    if (!(decoded_blocks == decoded)) {
      disagree("decoding random blocks differs from the whole input", decoded_blocks, decoded);
    }
    for (const fuzz::record& rec : decoded.records) {
      for (const std::string& field : rec) {
        for (std::size_t i = 0; i < field.size();) {
          const unicode::utf8_sequence seq = unicode::decode_utf8(field, i);
          if (!seq.valid || unicode::is_surrogate(seq.code)) disagree("a field text is not UTF-8", decoded, decoded);
          i += seq.length;
        }
      }
    }
    const auto code_page = merge::code_page_of(encoding);
    if (code_page && decoded.failure && input.size() < merge::max_field_length / 3) {
      const auto upper = unicode::code_page_upper_half(*code_page);
      if (std::find(upper.begin(), upper.end(), U'\0') == upper.end()) {
        disagree("a code page of 256 characters failed below the limits", decoded, decoded);
      }
    }
    const bool utf16 = encoding == merge::input_encoding::utf_16le || encoding == merge::input_encoding::utf_16be;
    if (ascii_input && !utf16 && !(decoded == whole)) disagree("ASCII text decodes otherwise", decoded, whole);
  }

  // UTF-8 written in UTF-16 reads as it does in UTF-8, by a mark or by the
  // encoding's own byte order, records and failures alike. The message of a
  // failure names the bytes of the file, which differ, so only whether
  // there is one is compared.
  unicode::utf8_validator validator;
  if (validator.feed(input) && validator.finish() && !input.starts_with("\xEF\xBB\xBF")) {
    const reading as_utf8 = read_in_blocks(input, [&] { return input.size() + 1; }, merge::input_encoding::utf_8);
    for (const bool big_endian : {false, true}) {
      std::string units = big_endian ? "\xFE\xFF" : "\xFF\xFE";
      for (const char16_t unit : unicode::utf16_from_utf8(input)) {
        units += static_cast<char>(big_endian ? unit >> 8 : unit & 0xFF);
        units += static_cast<char>(big_endian ? unit & 0xFF : unit >> 8);
      }
      for (const auto& [encoding, text] :
           {std::pair{merge::input_encoding::automatic, std::string_view(units)},
            std::pair{big_endian ? merge::input_encoding::utf_16be : merge::input_encoding::utf_16le,
                      std::string_view(units).substr(2)}}) {
        // A little-endian mark and a NUL make UTF-32LE's mark, refused.
        if (encoding == merge::input_encoding::automatic && !big_endian && input.starts_with('\0')) continue;
        reading as_utf16 = read_in_blocks(text, [&] { return next() % 8; }, encoding);
        if (as_utf16.records != as_utf8.records || as_utf16.failure.has_value() != as_utf8.failure.has_value()) {
          disagree("UTF-16 reads otherwise than its UTF-8", as_utf16, as_utf8);
        }
      }
    }
  }

  // ASCII with hints looks further before it fails, but fails where ASCII
  // does, after the same records.
  const reading hinted = read_in_blocks(input, [] { return std::size_t{1}; }, merge::input_encoding::ascii,
                                        {"UNICODE", "CODE PAGE"});
  if (hinted.records != whole.records || hinted.failure.has_value() != whole.failure.has_value()) {
    disagree("ASCII with hints reads otherwise", hinted, whole);
  }

  // The plain reading. A byte beyond ASCII fails the read where it stands;
  // nothing else can fail an input this far below the reader's limits of
  // field length and field count. Past them, the reader may fail earlier,
  // but only after records that the plain reading has as well.
  const fuzz::csv_reading model = fuzz::read_csv_model(input);
  reading expected{model.records, std::nullopt, model.unclosed_quote_line};
  if (model.not_ascii) expected.failure = "(a byte beyond ASCII)";
  // A field longer than max_field_length needs more bytes than that, and a
  // record of more than max_record_fields fields as many commas.
  const bool within_limits =
      input.size() < std::min(merge::max_field_length, merge::max_record_fields);
  if (!whole.failure || within_limits) {
    if (whole.records != model.records || whole.failure.has_value() != model.not_ascii) {
      disagree("the reader differs from the plain reading", whole, expected);
    }
    if (!whole.failure && whole.unclosed_quote_line != model.unclosed_quote_line) {
      disagree("the reader finds another unclosed quote than the plain reading", whole, expected);
    }
  } else if (whole.records.size() > model.records.size() ||
             !std::equal(whole.records.begin(), whole.records.end(), model.records.begin())) {
    disagree("the records before the failure differ from the plain reading", whole, expected);
  }
  if (whole.failure && (whole.failure->find('\n') != std::string::npos ||
                        whole.failure->find("fuzz.csv") == std::string::npos)) {
    std::fprintf(stderr, "a message that does not name the file in one line: %s\n",
                 whole.failure->c_str());
    std::abort();
  }
  return 0;
}
