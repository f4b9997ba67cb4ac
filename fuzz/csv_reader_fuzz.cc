// The CSV reader fed one input in several chunkings: whole, one byte at a
// time, and in blocks of sizes drawn from the input itself, empty blocks
// included. Every chunking must yield the same records and the same failure,
// and those must be what the plain second reading of csv_model.h finds,
// down to the line of a quote that is never closed.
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
#include "unicode/utf8.h"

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
                       merge::input_encoding encoding = merge::input_encoding::ascii) {
  reading out;
  merge::csv_reader reader("fuzz.csv", encoding);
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
  // same failure (a UTF-8 character cut anywhere by a block), every field
  // text is UTF-8, latin-1 reads every byte, and ASCII text reads as in
  // ASCII.
  for (const merge::input_encoding encoding :
       {merge::input_encoding::utf_8, merge::input_encoding::windows_1252,
        merge::input_encoding::latin_1}) {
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
    if (encoding == merge::input_encoding::latin_1 && decoded.failure &&
        input.size() < merge::max_field_length / 2) {
      disagree("latin-1 failed below the limits", decoded, decoded);
    }
    const bool ascii = std::all_of(input.begin(), input.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && !(decoded == whole)) disagree("ASCII text decodes otherwise", decoded, whole);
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
