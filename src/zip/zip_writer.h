// The zip container of the package: stored entries whose data arrives
// already raw-deflated, so every size and CRC is known before an entry is
// written and no data descriptors are needed. An entry's data may lie partly
// in a spill file, from which it is copied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zip/spill_file.h"

namespace package {

// Where the archive's bytes go. Both calls throw run_error on failure.
class byte_sink {
 public:
  virtual void write(std::string_view data) = 0;
  // Writes `size` bytes of `file` from `offset` on. By default through
  // write(), a bounded buffer at a time; a sink may copy faster.
  virtual void write_from(const spill_file& file, std::uint64_t offset, std::uint64_t size);

 protected:
  ~byte_sink() = default;
};

// A run of bytes in a spill file.
struct file_range {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// One entry's data: a complete raw deflate stream, possibly in pieces: the
// ranges `spilled` of `spill` first, then `pieces`.
struct zip_entry_data {
  std::uint32_t crc32 = 0;            // of the uncompressed bytes
  std::uint64_t size = 0;             // uncompressed
  std::uint64_t compressed_size = 0;  // the sum of the ranges' and pieces' sizes
  const spill_file* spill = nullptr;  // required when `spilled` is not empty
  std::vector<file_range> spilled;
  std::vector<std::string_view> pieces;
};

// The points at which the writer turns to zip64 records. The defaults are
// the format's; tests lower them to exercise the zip64 records on small
// archives (a value at or above a limit is written in a zip64 field).
struct zip_limits {
  std::uint64_t field32 = 0xFFFFFFFF;  // sizes and offsets
  std::uint64_t field16 = 0xFFFF;      // entry counts
};

class zip_writer {
 public:
  explicit zip_writer(byte_sink& out, zip_limits limits = {});

  // Writes the local header and data of one entry (method deflate, dated
  // 1980-01-01 00:00 so that equal input gives an equal archive).
  void add_entry(std::string_view name, const zip_entry_data& data);

  // Writes the central directory and the end records.
  void finish();

 private:
  struct central_entry {
    std::string name;
    std::uint32_t crc32;
    std::uint64_t size;
    std::uint64_t compressed_size;
    std::uint64_t offset;
  };

  void put(const std::string& bytes);

  byte_sink& out_;
  zip_limits limits_;
  std::uint64_t offset_ = 0;
  std::vector<central_entry> entries_;
};

}  // namespace package
