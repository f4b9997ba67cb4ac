// complexity_gen: writes one hostile input shape, of about a given size,
// into an empty folder, for bench/complexity.sh. A shape is the kind of input
// that makes a careless reader quadratic: a run of prefix operators, deep
// brackets, a long display, string or number, many texts for the shared
// string table, many files whose titles collide, a record of many big fields.
//
//   complexity_gen SHAPE FOLDER BYTES
//   complexity_gen --list            prints the shapes, one a line
//
// The bytes come from one splitmix64 stream with a fixed seed, so a shape and
// size give the same files on every machine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::uint64_t random_state = 1;

std::uint64_t next_random() {
  std::uint64_t z = (random_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string random_letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + next_random() % 26);
  return s;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// One CSV field holding `text` exactly: quoted when it holds a comma, a
// quote or a line end, so that the CSV reader hands the text on whole.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// `piece` repeated between `head` and `tail`, for a text of about `bytes`.
std::string repeat(std::string_view head, std::string_view piece, std::string_view tail,
                   std::size_t bytes) {
  std::string s(head);
  while (s.size() + piece.size() + tail.size() <= bytes) s += piece;
  s += tail;
  return s;
}

// Lines made by `line` until the file is about `bytes` long.
std::string lines(std::size_t bytes, const std::function<std::string()>& line) {
  std::string s;
  while (s.size() < bytes) s += line() + "\n";
  return s;
}

struct shape {
  const char* name;
  const char* what;
  // Writes the shape of about `bytes` bytes into `folder`.
  std::function<void(const std::string& folder, std::size_t bytes)> write;
};

// A shape of one file holding one field.
shape one_field(const char* name, const char* what, std::string_view head, std::string_view piece,
                std::string_view tail) {
  return {name, what, [=](const std::string& folder, std::size_t bytes) {
            // The quotes that csv_field may add stay within the reader's 1 MiB.
            const std::size_t budget = bytes - bytes / 16;
            write_file(folder + "/x.csv", csv_field(repeat(head, piece, tail, budget)) + "\n");
          }};
}

// A shape of one file whose every line is `field`.
shape field_lines(const char* name, const char* what, std::string field) {
  return {name, what, [=](const std::string& folder, std::size_t bytes) {
            write_file(folder + "/x.csv", lines(bytes, [&] { return csv_field(field); }));
          }};
}

std::string nested(int depth, std::string_view open, std::string_view inner, std::string_view close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

const std::vector<shape>& shapes() {
  static const std::vector<shape> all = {
      one_field("minus_run", "one field of minus signs (a dashed line)", "", "-", ""),
      field_lines("minus_lines", "lines of 'Total ' and 300 minus signs",
                  "Total " + std::string(300, '-')),
      one_field("plus_minus_run", "one field '+-+-...1'", "", "+-", "1"),
      one_field("not_chain", "one field 'not not ... 1'", "", "not ", "1"),
      one_field("power_chain", "one field '2**2**...**2'", "2", "**2", ""),
      one_field("lambda_chain", "one field 'lambda: lambda: ... 1'", "", "lambda: ", "1"),
      one_field("conditional_chain", "one field '1 if 1 else 1 if 1 else ... 1'", "",
                "1 if 1 else ", "1"),
      {"deep_parens", "one field '((((...1...))))', half of it open brackets",
       [](const std::string& folder, std::size_t bytes) {
         const int depth = static_cast<int>((bytes - bytes / 16) / 2);
         write_file(folder + "/x.csv", nested(depth, "(", "1", ")") + "\n");
       }},
      one_field("deep_lists", "one field of '[' only", "", "[", ""),
      field_lines("nested_150", "lines of one field nested 150 levels: ((...[1]...))",
                  nested(75, "(", nested(75, "[", "1", "]"), ")")),
      one_field("long_list", "one field '[1, 2, 3, ...]'", "[", "1234, ", "0]"),
      one_field("long_tuple", "one field '(1, 2, 3, ...)'", "(", "1234, ", "0)"),
      {"long_set", "one field '{0, 1, 2, ...}' of distinct elements",
       [](const std::string& folder, std::size_t bytes) {
         std::string s = "{";
         for (int i = 0; s.size() + 16 < bytes - bytes / 16; ++i) s += std::to_string(i) + ", ";
         write_file(folder + "/x.csv", csv_field(s + "-1}") + "\n");
       }},
      {"long_dict", "one field '{0: 0, 1: 1, ...}' of distinct keys",
       [](const std::string& folder, std::size_t bytes) {
         std::string s = "{";
         for (int i = 0; s.size() + 32 < bytes - bytes / 16; ++i) {
           s += std::to_string(i) + ": " + std::to_string(i) + ", ";
         }
         write_file(folder + "/x.csv", csv_field(s + "-1: 0}") + "\n");
       }},
      one_field("long_string", "one field 'aaaa...'", "'", "a", "'"),
      one_field("long_triple_string", "one field '''a<LF>a<LF>...'''", "'''", "a\n", "'''"),
      one_field("hex_escapes", "one field '\\x41\\x41...'", "'", "\\x41", "'"),
      one_field("unicode_escapes", "one field '\\u00e9\\U0001F600...'", "'", "\\u00e9\\U0001F600", "'"),
      one_field("named_escapes", "one field '\\N{LATIN SMALL LETTER A}...'", "'",
                "\\N{LATIN SMALL LETTER A}", "'"),
      one_field("bytes_escapes", "one field b'\\xff\\xff...'", "b'", "\\xff", "'"),
      one_field("string_concat", "one field \"'a' 'a' 'a' ...\"", "", "'a' ", "'a'"),
      one_field("hex_literal", "one field 0xfff...", "0x", "f", ""),
      one_field("octal_literal", "one field 0o777...", "0o", "7", ""),
      one_field("binary_literal", "one field 0b111...", "0b", "1", ""),
      one_field("decimal_literal", "one field 999...", "", "9", ""),
      one_field("float_literal", "one field 999....5", "", "9", ".5"),
      one_field("float_exponent", "one field 1e000...1", "1e", "0", "1"),
      one_field("long_comment", "one field '1 #xxx...'", "1 #", "x", ""),
      one_field("long_blanks", "one field '1' and spaces", "1", " ", ""),
      one_field("blank_lines", "one field '1' and line ends", "1", "\n", ""),
      one_field("doubled_quotes", "one quoted field of doubled quotes", "", "\"", ""),
      field_lines("commas", "lines of 1000 commas", std::string(1000, ',')),
      {"distinct_texts", "lines of one distinct 16-byte text",
       [](const std::string& folder, std::size_t bytes) {
         write_file(folder + "/x.csv", lines(bytes, [] { return random_letters(16); }));
       }},
      {"repeated_text", "lines of one 16-byte text, the same on every line",
       [](const std::string& folder, std::size_t bytes) {
         const std::string text = random_letters(16);
         write_file(folder + "/x.csv", lines(bytes, [&] { return text; }));
       }},
      {"repeated_texts", "lines of 16-byte texts, 1024 distinct ones in turn",
       [](const std::string& folder, std::size_t bytes) {
         std::vector<std::string> texts;
         for (int i = 0; i < 1024; ++i) texts.push_back(random_letters(16));
         std::size_t i = 0;
         write_file(folder + "/x.csv", lines(bytes, [&] { return texts[i++ % texts.size()]; }));
       }},
      {"wide_record", "one line of 1 KiB fields",
       [](const std::string& folder, std::size_t bytes) {
         std::string line;
         while (line.size() + 1025 < bytes) line += random_letters(1024) + ",";
         write_file(folder + "/x.csv", line + "x\n");
       }},
      {"titles_shared", "one file per 256 bytes, the names sharing 31 characters",
       [](const std::string& folder, std::size_t bytes) {
         const std::string common(31, 't');
         for (std::size_t i = 0; i < bytes / 256; ++i) {
           write_file(folder + "/" + common + std::to_string(i) + ".csv", "1\n");
         }
       }},
      {"titles_distinct", "one file per 256 bytes, the names distinct",
       [](const std::string& folder, std::size_t bytes) {
         for (std::size_t i = 0; i < bytes / 256; ++i) {
           write_file(folder + "/" + std::to_string(i) + std::string(24, 't') + ".csv", "1\n");
         }
       }},
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const shape& s : shapes()) std::printf("%s\t%s\n", s.name, s.what);
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: complexity_gen SHAPE FOLDER BYTES | complexity_gen --list\n");
    return 2;
  }
  const std::size_t bytes = std::strtoull(argv[3], nullptr, 10);
  for (const shape& s : shapes()) {
    if (s.name == std::string_view(argv[1])) {
      s.write(argv[2], bytes);
      return 0;
    }
  }
  std::fprintf(stderr, "complexity_gen: no shape %s\n", argv[1]);
  return 2;
}
