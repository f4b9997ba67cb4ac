// deflate_levels: compresses files the way the workbook writer compresses a
// part (independent pieces of a fixed size, each ended on a byte boundary
// without a final block), through the package module's own codecs, with
// every level of zlib and, where the build has it, of libdeflate, and prints
// the compressed size and the CPU time of one thread for each. The CPU time
// of this thread alone is taken, the lowest of several runs, so that other
// work on the machine disturbs the comparison less than it disturbs wall
// times. The levels that the writer gives each kind of piece are marked.
//
//   deflate_levels [--piece KIB] [--runs N] [--codec NAME]... FILE...
//
// Pieces of 1024 KiB (the writer's) and 3 runs by default; several FILEs
// count as one input, each cut on its own. --codec (zlib-1 ... zlib-9,
// libdeflate-1 ... libdeflate-12) runs those alone, for instance under
// callgrind to count their instructions (see compress_all).
//
// The pieces are also sorted by the share of their bytes that is text inline
// in cells (between "<is><t>" and "</t>", escapes counted as written, so a
// little more than the writer counts): under a quarter, from a quarter, from
// a half; each codec's output is given for each class, so that the levels of
// worksheet pieces and of text-rich ones can be chosen from one run.
//
// Each codec's output is inflated again and compared with the input, so a
// codec that does not make a valid stream of joinable pieces is reported.

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "zip/deflate_codec.h"
#include "zip/deflate_policy.h"
#include "zip/deflate_stream.h"

namespace {

double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "deflate_levels: %s\n", what.c_str());
  std::exit(1);
}

std::string read_all(const char* path) {
  std::string input;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) die(std::string("cannot open ") + path);
  char block[1 << 16];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) input.append(block, n);
  std::fclose(f);
  return input;
}

// Inflates the joined pieces plus a final empty block and compares.
bool round_trips(const std::string& compressed, const std::string& input) {
  std::string stream = compressed;
  // An empty block with fixed codes, marked final.
  stream += '\x03';
  stream += '\x00';
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, -15) != Z_OK) return false;
  std::string out(input.size() + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return rc == Z_STREAM_END && z.total_out == input.size() &&
         std::memcmp(out.data(), input.data(), input.size()) == 0;
}

// The bytes of text inline in cells in a piece of worksheet XML.
std::size_t inline_text_bytes(std::string_view xml) {
  std::size_t bytes = 0;
  for (std::size_t at = 0; (at = xml.find("<is><t", at)) != std::string_view::npos;) {
    at = xml.find('>', at + 6);
    if (at == std::string_view::npos) break;
    ++at;
    const std::size_t end = xml.find("</t>", at);
    bytes += (end == std::string_view::npos ? xml.size() : end) - at;
    if (end == std::string_view::npos) break;
    at = end;
  }
  return bytes;
}

// The share classes of inline text: 0 under a quarter, 1 from a quarter, 2
// from a half.
constexpr int class_count = 3;
constexpr const char* class_names[class_count] = {"< 1/4", ">= 1/4", ">= 1/2"};
int share_class(std::string_view piece) {
  const std::size_t text = inline_text_bytes(piece);
  return text * 2 >= piece.size() ? 2 : text * 4 >= piece.size() ? 1 : 0;
}

// Compresses every file piece by piece into `out`. A function of its own,
// so that callgrind can count it alone:
//   valgrind --tool=callgrind --toggle-collect='*compress_all*' deflate_levels ...
// The output of each piece's class is counted in `class_bytes`.
__attribute__((noinline)) void compress_all(package::deflater& d,
                                            const std::vector<std::string>& inputs,
                                            const std::vector<std::vector<int>>& classes,
                                            std::size_t piece, std::string& out,
                                            std::size_t* class_bytes) {
  out.clear();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    for (std::size_t at = 0, n = 0; at < input.size(); at += piece, ++n) {
      const std::string_view compressed =
          d.compress(std::string_view(input).substr(at, std::min(piece, input.size() - at)), false);
      class_bytes[classes[i][n]] += compressed.size();
      out += compressed;
    }
  }
}

struct result {
  std::size_t bytes = 0;
  std::size_t class_bytes[class_count] = {};
  double seconds = 0;
  bool valid = false;
};

result measure(package::deflate_codec codec, const std::vector<std::string>& inputs,
               const std::vector<std::vector<int>>& classes, std::size_t piece, int runs) {
  const auto d = package::make_deflater(codec);
  result r;
  std::string out;
  r.seconds = 1e30;
  for (int run = 0; run < runs; ++run) {
    std::size_t class_bytes[class_count] = {};
    const double t0 = thread_seconds();
    compress_all(*d, inputs, classes, piece, out, class_bytes);
    r.seconds = std::min(r.seconds, thread_seconds() - t0);
    std::copy(class_bytes, class_bytes + class_count, r.class_bytes);
  }
  r.bytes = out.size();
  std::string whole;
  for (const std::string& input : inputs) whole += input;
  r.valid = round_trips(out, whole);  // outside compress_all, so not counted
  return r;
}

// The kinds whose codec `codec` is in this build, as "sheet, shared strings".
std::string policy_kinds(package::deflate_codec codec) {
  static constexpr struct {
    package::piece_kind kind;
    const char* name;
  } kinds[] = {{package::piece_kind::sheet, "sheet"},
               {package::piece_kind::text_rich_sheet, "text-rich sheet"},
               {package::piece_kind::shared_strings, "shared strings"},
               {package::piece_kind::small_part, "small parts"}};
  std::string names;
  for (const auto& k : kinds) {
    if (package::codec_for(k.kind) != codec) continue;
    if (!names.empty()) names += ", ";
    names += k.name;
  }
  return names;
}

std::string variant_name(package::deflate_codec codec) {
  std::string name = package::codec_name(codec);
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: deflate_levels [--piece KIB] [--runs N] [--codec NAME]... FILE...\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t piece = package::deflate_stream::threshold;
  int runs = 3;
  std::vector<std::string> only;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--piece" || arg == "--runs" || arg == "--codec") && i + 1 < argc) {
      const char* value = argv[++i];
      if (arg == "--piece") piece = std::strtoul(value, nullptr, 10) * 1024;
      if (arg == "--runs") runs = std::atoi(value);
      if (arg == "--codec") only.emplace_back(value);
    } else if (arg.size() > 1 && arg[0] == '-') {
      usage();
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) usage();
  if (piece == 0 || runs <= 0) die("the piece size and the number of runs must be positive");

  std::vector<std::string> inputs;
  std::vector<std::vector<int>> classes;
  std::size_t total = 0;
  std::size_t class_pieces[class_count] = {};
  std::size_t class_input[class_count] = {};
  for (const char* file : files) {
    const std::string& input = inputs.emplace_back(read_all(file));
    std::vector<int>& of_file = classes.emplace_back();
    for (std::size_t at = 0; at < input.size(); at += piece) {
      const std::string_view p = std::string_view(input).substr(at, std::min(piece, input.size() - at));
      of_file.push_back(share_class(p));
      ++class_pieces[of_file.back()];
      class_input[of_file.back()] += p.size();
    }
    total += input.size();
  }

  std::vector<package::deflate_codec> codecs;
  for (int level = 1; level <= 9; ++level) codecs.push_back({package::deflate_library::zlib, level});
  for (int level = 1; level <= 12; ++level) {
    codecs.push_back({package::deflate_library::libdeflate, level});
  }
  std::erase_if(codecs, [&](package::deflate_codec c) {
    if (!package::codec_available(c)) return true;
    return !only.empty() && std::find(only.begin(), only.end(), variant_name(c)) == only.end();
  });
  if (codecs.empty()) die("no such codec in this build (zlib-1 ... zlib-9, libdeflate-1 ... libdeflate-12)");

  std::printf("%s%s: %.2f MB in pieces of %zu KiB; CPU time of one thread, best of %d runs\n",
              files[0], files.size() > 1 ? " and the others" : "", total / 1e6, piece / 1024, runs);
  std::printf("pieces by their share of inline text:");
  for (int c = 0; c < class_count; ++c) {
    std::printf("%s %s: %zu (%.2f MB)", c ? "," : "", class_names[c], class_pieces[c], class_input[c] / 1e6);
  }
  std::printf("\n\n| %-13s | %8s | %6s | %7s | %7s |", "deflate", "out MB", "ratio", "MB/s", "cpu s");
  for (int c = 0; c < class_count; ++c) std::printf(" %-6s MB |", class_names[c]);
  std::printf(" the writer's codec of\n");
  std::printf("|---------------|----------|--------|---------|---------|");
  for (int c = 0; c < class_count; ++c) std::printf("-----------|");
  std::printf("\n");
  for (package::deflate_codec codec : codecs) {
    const result r = measure(codec, inputs, classes, piece, runs);
    std::printf("| %-13s | %8.3f | %6.4f | %7.1f | %7.3f |", variant_name(codec).c_str(),
                r.bytes / 1e6, static_cast<double>(r.bytes) / total, total / 1e6 / r.seconds,
                r.seconds);
    for (int c = 0; c < class_count; ++c) std::printf(" %9.3f |", r.class_bytes[c] / 1e6);
    std::printf(" %s%s\n", policy_kinds(codec).c_str(), r.valid ? "" : " INVALID");
  }
  return 0;
}
