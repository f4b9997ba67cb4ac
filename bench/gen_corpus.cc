// gen_corpus: writes one benchmark corpus of CSV files into a folder.
// Every byte comes from one splitmix64 stream seeded on the command line, and
// no library distribution is used, so a seed gives the same bytes on every
// machine and compiler.
//
// The fields are chosen so that a whole merge succeeds: nothing here denotes a
// container, a complex number, the ellipsis or bytes, and no string literal
// resolves to a control character other than tab, line feed or carriage
// return. Text with commas always holds a name, so it never reads as a tuple.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

class rng {
 public:
  explicit rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // A number in [0, n); the modulo bias is irrelevant at these sizes.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo + 1)));
  }
  bool chance(unsigned percent) { return below(100) < percent; }

  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

// Buffers one CSV file and flushes it in large blocks.
class csv_file {
 public:
  explicit csv_file(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) {
      std::perror(path.c_str());
      std::exit(1);
    }
    buffer_.reserve(block_size + 4096);
  }
  ~csv_file() {
    flush();
    if (std::fclose(file_) != 0) {
      std::perror("close");
      std::exit(1);
    }
  }
  csv_file(const csv_file&) = delete;
  csv_file& operator=(const csv_file&) = delete;

  // Appends a field, quoting it when it holds a comma, a quote or a line end.
  void field(std::string_view text) {
    if (!at_line_start_) buffer_ += ',';
    at_line_start_ = false;
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
      buffer_ += text;
    } else {
      buffer_ += '"';
      for (char c : text) {
        if (c == '"') buffer_ += '"';
        buffer_ += c;
      }
      buffer_ += '"';
    }
  }

  void end_record() {
    buffer_ += '\n';
    at_line_start_ = true;
    if (buffer_.size() >= block_size) flush();
  }

  std::uint64_t bytes_written() const { return flushed_ + buffer_.size(); }

 private:
  static constexpr std::size_t block_size = 1 << 20;

  void flush() {
    for (char c : buffer_) {
      // A stray byte above 0x7F would fail the merge instead of timing it.
      if (static_cast<unsigned char>(c) > 0x7F) {
        std::fprintf(stderr, "gen_corpus: produced a byte that is not ASCII\n");
        std::exit(1);
      }
    }
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      std::perror("write");
      std::exit(1);
    }
    flushed_ += buffer_.size();
    buffer_.clear();
  }

  std::FILE* file_;
  std::string buffer_;
  std::uint64_t flushed_ = 0;
  bool at_line_start_ = true;
};

template <typename T>
void append_number(std::string& out, T value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

void append_fixed(std::string& out, double value, int decimals) {
  char buf[48];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  out.append(buf, end);
}

void append_padded(std::string& out, int value, int width) {
  std::string digits;
  append_number(digits, value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

constexpr std::array<std::string_view, 24> first_names = {
    "Alice", "Bruno", "Chen", "Dana", "Emeka", "Farah", "Goran", "Hana",
    "Ivan",  "Jules", "Kofi", "Lena", "Mateo", "Nadia", "Oscar", "Priya",
    "Quinn", "Rosa",  "Sven", "Tariq", "Uma",  "Viktor", "Wen", "Yusuf"};
constexpr std::array<std::string_view, 16> last_names = {
    "Moreau", "Okafor", "Lindqvist", "Haddad", "Novak", "Tanaka", "Silva", "Kowalski",
    "Brennan", "Ahmadi", "Costa", "Varga", "Osei", "Petrov", "Laurent", "Ibarra"};
constexpr std::array<std::string_view, 8> regions = {
    "North", "South", "East", "West", "North-East", "South-West", "Midlands", "Coast"};
constexpr std::array<std::string_view, 20> note_words = {
    "late", "refund", "requested", "ok", "urgent", "shipped", "held", "at depot",
    "call back", "paid", "partial", "damaged", "returned", "new", "Smith", "pending",
    "review", "closed", "open", "north"};
constexpr std::array<std::string_view, 3> flags = {"True", "False", "None"};

// A note of two or three words joined by ", ": always holds a name first, so
// the field is text, never a tuple.
void append_note(rng& r, std::string& out) {
  out += r.pick(note_words);
  const int more = static_cast<int>(r.between(1, 2));
  for (int i = 0; i < more; ++i) {
    out += ", ";
    out += r.pick(note_words);
  }
}

void append_code(rng& r, std::string& out) {
  switch (r.below(4)) {
    case 0:  // leading zeros: stays text
      append_padded(out, static_cast<int>(r.between(1, 999)), 3);
      break;
    case 1: {  // hexadecimal integer
      static constexpr char hex[] = "0123456789ABCDEF";
      out += "0x";
      out += hex[r.below(16)];
      out += hex[r.below(16)];
      break;
    }
    case 2:
      out += "A-";
      append_number(out, r.between(100, 999));
      break;
    default:
      append_number(out, r.between(0, 99));
      break;
  }
}

// A date from 2019 to 2026 as YYYY-MM-DD: text to the field language.
void append_date(rng& r, std::string& out) {
  append_number(out, r.between(2019, 2026));
  out += '-';
  append_padded(out, static_cast<int>(r.between(1, 12)), 2);
  out += '-';
  append_padded(out, static_cast<int>(r.between(1, 28)), 2);
}

// id,name,region,integer,price,ratio,flag,note,date,code
void write_mixed_record(rng& r, csv_file& csv, std::uint64_t id, std::string& scratch) {
  auto put = [&](auto fill) {
    scratch.clear();
    fill();
    csv.field(scratch);
  };
  put([&] { append_number(scratch, id); });
  put([&] {
    scratch += r.pick(first_names);
    if (r.chance(40)) {
      scratch += ' ';
      scratch += r.pick(last_names);
    }
  });
  put([&] { scratch += r.pick(regions); });
  put([&] { append_number(scratch, r.between(-9999, 99999)); });
  put([&] { append_fixed(scratch, static_cast<double>(r.between(1, 99999)) / 100.0, 2); });
  put([&] { append_fixed(scratch, static_cast<double>(r.below(10000)) / 10000.0, 4); });
  put([&] { scratch += r.pick(flags); });
  put([&] { append_note(r, scratch); });
  put([&] { append_date(r, scratch); });
  put([&] { append_code(r, scratch); });
  csv.end_record();
}

// A worksheet holds at most 1,048,576 rows, about 70 MB of these records: a
// larger corpus is cut into files of 40 MB, mixed_0001.csv and on.
void write_mixed(rng& r, const std::string& folder, std::uint64_t target_bytes) {
  constexpr std::uint64_t file_bytes = 40000000;
  std::string scratch;
  std::uint64_t id = 1;
  std::uint64_t written = 0;
  for (int f = 1; written < target_bytes; ++f) {
    std::string name = folder + "/mixed";
    if (target_bytes > file_bytes) {
      name += '_';
      append_padded(name, f, 4);
    }
    name += ".csv";
    csv_file csv(name);
    const std::uint64_t goal = std::min(file_bytes, target_bytes - written);
    while (csv.bytes_written() < goal) write_mixed_record(r, csv, id++, scratch);
    written += csv.bytes_written();
  }
}

// 30 columns of floats in fixed and exponent notation.
void write_numeric(rng& r, const std::string& folder, std::uint64_t target_bytes) {
  csv_file csv(folder + "/numeric.csv");
  std::string scratch;
  while (csv.bytes_written() < target_bytes) {
    for (int col = 0; col < 30; ++col) {
      scratch.clear();
      const double mantissa = static_cast<double>(r.between(-9999999, 9999999)) / 1000.0;
      if (r.chance(15)) {
        char buf[48];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, mantissa * 1e-6,
                                       std::chars_format::scientific, 4);
        scratch.append(buf, end);
      } else {
        append_fixed(scratch, mantissa, static_cast<int>(r.between(1, 4)));
      }
      csv.field(scratch);
    }
    csv.end_record();
  }
}

// Words of lower-case letters and digits, the first starting with a letter:
// never a literal, and nearly never the same twice.
void append_unique_text(rng& r, std::string& out) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz";
  static constexpr char alnum[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const int words = static_cast<int>(r.between(2, 4));
  for (int w = 0; w < words; ++w) {
    if (w > 0) out += r.chance(80) ? ' ' : '-';
    const int length = static_cast<int>(r.between(3, 8));
    out += letters[r.below(26)];
    for (int i = 1; i < length; ++i) out += alnum[r.below(36)];
  }
}

void write_unique_text(rng& r, const std::string& folder, std::uint64_t target_bytes) {
  csv_file csv(folder + "/unique_text.csv");
  // A few texts recur, as they would in real data; the rest are distinct.
  std::array<std::string, 64> common;
  for (auto& text : common) append_unique_text(r, text);
  std::string scratch;
  while (csv.bytes_written() < target_bytes) {
    for (int col = 0; col < 8; ++col) {
      scratch.clear();
      if (r.chance(10)) {
        scratch = r.pick(common);
      } else {
        append_unique_text(r, scratch);
      }
      csv.field(scratch);
    }
    csv.end_record();
  }
}

// Prose: sentences drawn from a small English vocabulary with some numbers in
// them, as in descriptions, comments and addresses. Nearly every text is
// unique, but its words recur, which is what a compressor finds in such
// data. Every sentence holds a word, so none reads as a literal.
constexpr std::array<std::string_view, 32> prose_nouns = {
    "order", "customer", "parcel", "invoice", "driver", "warehouse", "account", "delivery",
    "payment", "supplier", "meeting", "report", "shipment", "contract", "request", "team",
    "box", "address", "phone", "manager", "price", "engineer", "machine", "pallet",
    "office", "visit", "ticket", "sample", "store", "route", "window", "batch"};
constexpr std::array<std::string_view, 24> prose_verbs = {
    "arrived", "was delayed", "was moved", "needs", "asked for", "confirmed", "missed",
    "reached", "left", "returned to", "was sent to", "waits for", "checked", "replaced",
    "cancelled", "updated", "passed", "signed", "opened", "closed", "found", "lost",
    "repaired", "followed"};
constexpr std::array<std::string_view, 24> prose_adjectives = {
    "new", "old", "large", "small", "damaged", "urgent", "second", "last", "local", "main",
    "wrong", "empty", "heavy", "early", "late", "blue", "spare", "final", "open", "broken",
    "usual", "other", "same", "north"};
constexpr std::array<std::string_view, 12> prose_links = {
    "before", "after", "near", "with", "without", "for", "from", "behind",
    "during", "under", "beside", "against"};
constexpr std::array<std::string_view, 10> prose_units = {
    "days", "hours", "kg", "boxes", "km", "minutes", "items", "euros", "pages", "units"};
constexpr std::array<std::string_view, 8> prose_joins = {
    ", and", ", but", "; then", ", so", " while", ", because", " until", ", although"};

void append_prose_phrase(rng& r, std::string& out) {
  out += r.chance(50) ? "the " : "a ";
  if (r.chance(60)) {
    out += r.pick(prose_adjectives);
    out += ' ';
  }
  out += r.pick(prose_nouns);
}

// One sentence of 6 to 30 or so words, capitalised, with a number in about
// half of them.
void append_prose_sentence(rng& r, std::string& out) {
  const std::size_t start = out.size();
  const int clauses = static_cast<int>(r.between(1, 3));
  for (int c = 0; c < clauses; ++c) {
    if (c > 0) {
      out += r.pick(prose_joins);
      out += ' ';
    }
    append_prose_phrase(r, out);
    out += ' ';
    out += r.pick(prose_verbs);
    out += ' ';
    append_prose_phrase(r, out);
    if (r.chance(45)) {
      out += ' ';
      out += r.pick(prose_links);
      out += ' ';
      if (r.chance(60)) {
        append_number(out, r.between(2, 480));
        if (r.chance(20)) {
          out += '.';
          append_padded(out, static_cast<int>(r.below(100)), 2);
        }
        out += ' ';
        out += r.pick(prose_units);
      } else {
        append_prose_phrase(r, out);
      }
    }
  }
  if (out[start] >= 'a' && out[start] <= 'z') out[start] = static_cast<char>(out[start] - 'a' + 'A');
  out += '.';
}

void append_prose(rng& r, std::string& out, int min_sentences, int max_sentences) {
  const int sentences = static_cast<int>(r.between(min_sentences, max_sentences));
  for (int s = 0; s < sentences; ++s) {
    if (s > 0) out += ' ';
    append_prose_sentence(r, out);
  }
}

// id,title,description,comment,quantity,amount,reference
void write_text_heavy(rng& r, const std::string& folder, std::uint64_t target_bytes) {
  csv_file csv(folder + "/text_heavy.csv");
  std::string scratch;
  for (std::uint64_t id = 1; csv.bytes_written() < target_bytes; ++id) {
    scratch.clear();
    append_number(scratch, id);
    csv.field(scratch);
    scratch.clear();
    append_prose_phrase(r, scratch);
    if (r.chance(50)) {
      scratch += ' ';
      scratch += r.pick(prose_links);
      scratch += ' ';
      append_prose_phrase(r, scratch);
    }
    csv.field(scratch);
    scratch.clear();
    append_prose(r, scratch, 1, 4);
    csv.field(scratch);
    scratch.clear();
    // A comment is empty in a third of the records.
    if (!r.chance(33)) append_prose(r, scratch, 1, 2);
    csv.field(scratch);
    scratch.clear();
    append_number(scratch, r.between(1, 500));
    csv.field(scratch);
    scratch.clear();
    append_fixed(scratch, static_cast<double>(r.between(1, 2500000)) / 100.0, 2);
    csv.field(scratch);
    scratch.clear();
    scratch += "REF-";
    append_padded(scratch, static_cast<int>(r.below(1000000)), 6);
    csv.field(scratch);
    csv.end_record();
  }
}

// Records of the same kind as "mixed" but mostly random numbers, as in an
// export of orders: id,customer,region,quantity,price,ratio,discount,flag,
// date,code, the ids, quantities and prices random and the two ratios of
// six decimals, so that few digits repeat.
void write_random_numbers(rng& r, const std::string& folder, std::uint64_t target_bytes) {
  csv_file csv(folder + "/random_numbers.csv");
  std::string scratch;
  auto put = [&](auto fill) {
    scratch.clear();
    fill();
    csv.field(scratch);
  };
  for (std::uint64_t id = 1; csv.bytes_written() < target_bytes; ++id) {
    put([&] { append_number(scratch, id); });
    put([&] { append_number(scratch, r.between(1, 999999)); });
    put([&] { scratch += r.pick(regions); });
    put([&] { append_number(scratch, r.between(1, 9999)); });
    put([&] { append_fixed(scratch, static_cast<double>(r.between(1, 9999999)) / 100.0, 2); });
    put([&] { append_fixed(scratch, static_cast<double>(r.below(1000000)) / 1000000.0, 6); });
    put([&] { append_fixed(scratch, static_cast<double>(r.below(500000)) / 1000000.0, 6); });
    put([&] { scratch += r.pick(flags); });
    put([&] { append_date(r, scratch); });
    put([&] { append_code(r, scratch); });
    csv.end_record();
  }
}

// The widest sheet a workbook holds: records of 16,384 fields, small
// integers, prices and now and then a word.
void write_wide(rng& r, const std::string& folder, std::uint64_t target_bytes) {
  constexpr int columns = 16384;
  csv_file csv(folder + "/wide.csv");
  std::string scratch;
  while (csv.bytes_written() < target_bytes) {
    for (int col = 0; col < columns; ++col) {
      scratch.clear();
      const std::uint64_t kind = r.below(10);
      if (kind < 6) {
        append_number(scratch, r.between(0, 9999));
      } else if (kind < 9) {
        append_fixed(scratch, static_cast<double>(r.between(1, 99999)) / 100.0, 2);
      } else {
        scratch += r.pick(note_words);
      }
      csv.field(scratch);
    }
    csv.end_record();
  }
}

void write_many_files(rng& r, const std::string& folder, int files, int rows) {
  std::string scratch;
  std::uint64_t id = 1;
  for (int f = 1; f <= files; ++f) {
    std::string name = folder + "/part_";
    append_padded(name, f, 4);
    name += ".csv";
    csv_file csv(name);
    for (int row = 0; row < rows; ++row) write_mixed_record(r, csv, id++, scratch);
  }
}

// String literals; X and Y in a template are replaced by words so that the
// texts vary. No escape here yields a control character other than tab or line
// feed, and there is no bytes literal: the writer may refuse either.
constexpr std::array<std::string_view, 14> common_string_templates = {
    R"('\x41b\n')",
    R"('X\tY')",
    R"("X said \"hi\"")",
    R"('it\'s X')",
    R"(r'\d+\s*X')",
    R"('caf\u00e9 X')",
    R"('\U0001F600 X')",
    R"('X' 'Y')",
    R"(u'X')",
    R"('\101\102\103 X')",
    R"('X\\Y')",
    R"("X\x2dY\x7e")",
    R"(f'{X}')",
    R"('X')"};
// Forms that cost more (a name lookup, a line end inside the CSV field).
constexpr std::array<std::string_view, 3> rare_string_templates = {
    R"('\N{BULLET} X')",
    R"('''X
second line''')",
    R"('X\
Y')"};
// Forms that look like literals but are none: they stay text.
constexpr std::array<std::string_view, 22> rejected_texts = {
    "[a, b]", "(a, b)", "{a: b}", "[1, a]", "{a, b}", "set()", "f(x)", "1+2",
    "10/20", "5%", "007", "0b102", "0o8", "--7", "inf", "nan", "true", "NULL",
    "$x", "1__000", "x if y else z", "a.b[c]"};
constexpr std::array<std::string_view, 16> number_texts = {
    "0x1F", "0XfF", "0o17", "0b1011", "0x_dead_beef", "1_000_000", "1e3", ".5",
    "1.", "007.5", "-(5)", "(-7)", "+ 5", "((1))", "42 # items", "-0.0"};
constexpr std::array<std::string_view, 12> words = {
    "alpha", "beta", "gamma", "delta", "omega", "kappa",
    "sigma", "theta", "lambda_", "zeta", "iota", "rho"};

void append_from_template(rng& r, std::string_view pattern, std::string& out) {
  for (char c : pattern) {
    if (c == 'X' || c == 'Y') {
      out += r.pick(words);
      append_number(out, r.below(1000));
    } else {
      out += c;
    }
  }
}

// string,number,rejected,flag,string,hex,rejected,quoted text
void write_literals(rng& r, const std::string& folder, std::uint64_t target_bytes) {
  csv_file csv(folder + "/literals.csv");
  std::string scratch;
  auto put_string = [&] {
    scratch.clear();
    const bool rare = r.chance(5);
    append_from_template(r, rare ? r.pick(rare_string_templates) : r.pick(common_string_templates),
                         scratch);
    csv.field(scratch);
  };
  while (csv.bytes_written() < target_bytes) {
    put_string();
    csv.field(r.pick(number_texts));
    csv.field(r.pick(rejected_texts));
    csv.field(r.pick(flags));
    put_string();
    scratch.clear();
    scratch += "0x";
    static constexpr char hex[] = "0123456789abcdefABCDEF";
    const int digits = static_cast<int>(r.between(1, 8));
    for (int i = 0; i < digits; ++i) scratch += hex[r.below(22)];
    csv.field(scratch);
    csv.field(r.pick(rejected_texts));
    scratch.clear();
    scratch += "say \"";
    scratch += r.pick(words);
    scratch += "\", then [a, b]";
    csv.field(scratch);
    csv.end_record();
  }
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: gen_corpus CORPUS FOLDER [SEED] [MEGABYTES]\n"
               "  CORPUS: mixed (40 MB), numeric (40 MB), unique_text (40 MB),\n"
               "          many_files (2000 files of 50 rows), literals (20 MB),\n"
               "          text_heavy (40 MB), random_numbers (40 MB),\n"
               "          wide (40 MB in records of 16384 fields)\n"
               "  SEED defaults to 1; MEGABYTES (10^6 bytes) overrides the size of a\n"
               "  corpus other than many_files (mixed above 40 MB: files of 40 MB).\n"
               "  FOLDER must exist.\n");
  std::exit(2);
}

std::uint64_t parse_unsigned(const char* text) {
  std::uint64_t value = 0;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || ptr != end) usage();
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) usage();
  const std::string corpus = argv[1];
  const std::string folder = argv[2];
  const std::uint64_t seed = argc > 3 ? parse_unsigned(argv[3]) : 1;
  const std::uint64_t megabytes = argc > 4 ? parse_unsigned(argv[4]) : 0;
  auto size = [&](std::uint64_t default_megabytes) {
    return (megabytes ? megabytes : default_megabytes) * 1000000;
  };

  rng r(seed);
  if (corpus == "mixed") {
    write_mixed(r, folder, size(40));
  } else if (corpus == "numeric") {
    write_numeric(r, folder, size(40));
  } else if (corpus == "unique_text") {
    write_unique_text(r, folder, size(40));
  } else if (corpus == "text_heavy") {
    write_text_heavy(r, folder, size(40));
  } else if (corpus == "many_files") {
    write_many_files(r, folder, 2000, 50);
  } else if (corpus == "literals") {
    write_literals(r, folder, size(20));
  } else if (corpus == "random_numbers") {
    write_random_numbers(r, folder, size(40));
  } else if (corpus == "wide") {
    write_wide(r, folder, size(40));
  } else {
    usage();
  }
  return 0;
}
