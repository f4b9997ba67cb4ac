// The zip layer read back by libzip (with its consistency checks), with the
// zip64 limits at their real values and lowered so that small archives need
// zip64 sizes, offsets and end records.
#include "zip/zip_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_reader.h"
#include "zip/deflate_stream.h"

namespace {

struct memory_sink final : package::byte_sink {
  std::string bytes;
  void write(std::string_view data) override { bytes += data; }
};

struct sample_entry {
  std::string name;
  std::string content;
};

std::vector<sample_entry> samples() {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "<row r=\"" + std::to_string(i) + "\"/>";
  return {{"small.txt", "hello"},
          {"empty.txt", ""},
          {"dir/big.xml", big},
          {"four", "4444"},
          {"five", std::string(300, 'x')}};
}

// An archive of the samples; "dir/big.xml" goes through a deflate_stream
// suspended twice on the way, the others through deflate_whole.
std::string build(package::zip_limits limits) {
  memory_sink sink;
  package::zip_writer zip(sink, limits);
  for (const auto& s : samples()) {
    std::string storage;
    if (s.name == "dir/big.xml") {
      package::spill_file spill(std::filesystem::temp_directory_path(), "spill");
      package::deflate_worker worker;
      package::deflate_stream stream(worker, spill, package::piece_kind::sheet);
      const std::string_view all = s.content;
      const std::size_t third = all.size() / 3;
      stream.buffer() += all.substr(0, third);
      stream.written();
      stream.suspend();
      stream.buffer() += all.substr(third, third);
      stream.written();
      stream.suspend();
      stream.suspend();  // nothing new: changes nothing
      const std::size_t rest = all.size() - 2 * third - 10;
      stream.buffer() += all.substr(2 * third, rest);
      stream.written();
      stream.suspend();
      worker.wait_idle();
      zip.add_entry(s.name, stream.finished_with(all.substr(all.size() - 10), storage));
    } else {
      zip.add_entry(s.name, package::deflate_whole(s.content, storage));
    }
  }
  zip.finish();
  return sink.bytes;
}

void expect_samples(const std::string& archive) {
  const auto entries = xlsx_test::read_zip(archive);
  const auto expected = samples();
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].first, expected[i].name);
    EXPECT_EQ(entries[i].second, expected[i].content) << expected[i].name;
  }
}

bool contains(const std::string& bytes, std::string_view signature) {
  return bytes.find(signature) != std::string::npos;
}

const std::string_view zip64_end("PK\x06\x06", 4);
const std::string_view zip64_locator("PK\x06\x07", 4);

// The "version needed" field of the local header at `offset`.
int version_needed(const std::string& bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes[offset + 4]) |
         static_cast<unsigned char>(bytes[offset + 5]) << 8;
}

TEST(ZipWriter, PlainArchive) {
  const std::string archive = build({});
  expect_samples(archive);
  EXPECT_FALSE(contains(archive, zip64_end));
  EXPECT_EQ(version_needed(archive, 0), 20);
  // Dated 1980-01-01 00:00: time 0x0000, date 0x0021.
  EXPECT_EQ(archive.substr(10, 4), std::string("\x00\x00\x21\x00", 4));
}

TEST(ZipWriter, EverythingZip64) {
  const std::string archive = build({0, 0});
  expect_samples(archive);
  EXPECT_TRUE(contains(archive, zip64_end));
  EXPECT_TRUE(contains(archive, zip64_locator));
  EXPECT_EQ(version_needed(archive, 0), 45);
  // The first local header holds 0xFFFFFFFF for both sizes and the real
  // ones in its zip64 extra field.
  EXPECT_EQ(archive.substr(18, 8), std::string(8, '\xFF'));
}

TEST(ZipWriter, SomeEntriesZip64) {
  // The first entries are small and near the start; later offsets and the
  // big entry pass the lowered limit, and five entries exceed three.
  const std::string archive = build({200, 3});
  expect_samples(archive);
  EXPECT_TRUE(contains(archive, zip64_end));
  EXPECT_EQ(version_needed(archive, 0), 20);
  EXPECT_EQ(archive.substr(18, 8).find('\xFF'), std::string::npos);
}

TEST(ZipWriter, OnlyTheEntryCountNeedsZip64) {
  const std::string archive = build({0xFFFFFFFF, 5});
  expect_samples(archive);
  EXPECT_TRUE(contains(archive, zip64_end));
  EXPECT_EQ(version_needed(archive, 0), 20);
  // The end record says "see the zip64 record" for both counts.
  const std::size_t end = archive.size() - 22;
  EXPECT_EQ(archive.substr(end + 8, 4), std::string("\xFF\xFF\xFF\xFF", 4));
}

}  // namespace
