// Record layouts follow the zip application note (APPNOTE 6.3): local file
// header, central directory header, zip64 extended information extra field
// (id 0x0001), zip64 end of central directory record and locator, end of
// central directory record. All numbers are little-endian.
#include "zip/zip_writer.h"

#include <algorithm>
#include <memory>

namespace package {

void byte_sink::write_from(const spill_file& file, std::uint64_t offset, std::uint64_t size) {
  constexpr std::size_t chunk = 256 * 1024;
  const auto buffer = std::make_unique_for_overwrite<char[]>(chunk);
  while (size != 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, chunk));
    file.read(offset, buffer.get(), n);
    write(std::string_view(buffer.get(), n));
    offset += n;
    size -= n;
  }
}

namespace {

constexpr std::uint32_t local_header_signature = 0x04034b50;
constexpr std::uint32_t central_header_signature = 0x02014b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t end_signature = 0x06054b50;

constexpr std::uint16_t version_plain = 20;  // deflate
constexpr std::uint16_t version_zip64 = 45;
constexpr std::uint16_t method_deflate = 8;
constexpr std::uint16_t zip64_extra_id = 0x0001;
// MS-DOS date and time fields: 1980-01-01 (day 1, month 1, year 0), 00:00:00.
constexpr std::uint16_t dos_time = 0;
constexpr std::uint16_t dos_date = (1 << 5) | 1;

void put16(std::string& s, std::uint64_t v) {
  for (int i = 0; i < 2; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put32(std::string& s, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put64(std::string& s, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The fields that the local and the central header share, from the version
// needed to extract to the uncompressed size. With `sizes64` both sizes
// stand in the zip64 extra field instead.
void put_shared_fields(std::string& h, std::uint16_t version, std::uint32_t crc32,
                       std::uint64_t compressed_size, std::uint64_t size, bool sizes64) {
  put16(h, version);
  put16(h, 0);  // flags: normal compression, sizes in the headers
  put16(h, method_deflate);
  put16(h, dos_time);
  put16(h, dos_date);
  put32(h, crc32);
  put32(h, sizes64 ? 0xFFFFFFFF : compressed_size);
  put32(h, sizes64 ? 0xFFFFFFFF : size);
}

}  // namespace

zip_writer::zip_writer(byte_sink& out, zip_limits limits) : out_(out), limits_(limits) {}

void zip_writer::put(const std::string& bytes) {
  out_.write(bytes);
  offset_ += bytes.size();
}

void zip_writer::add_entry(std::string_view name, const zip_entry_data& data) {
  const std::uint64_t offset = offset_;
  // The local header must carry both sizes in its zip64 field when either
  // one overflows; the central header follows the same choice.
  const bool sizes64 = data.size >= limits_.field32 || data.compressed_size >= limits_.field32;
  const bool offset64 = offset >= limits_.field32;

  std::string h;
  put32(h, local_header_signature);
  put_shared_fields(h, sizes64 || offset64 ? version_zip64 : version_plain, data.crc32,
                    data.compressed_size, data.size, sizes64);
  put16(h, name.size());
  put16(h, sizes64 ? 20 : 0);
  h += name;
  if (sizes64) {
    put16(h, zip64_extra_id);
    put16(h, 16);
    put64(h, data.size);
    put64(h, data.compressed_size);
  }
  put(h);
  for (const file_range& r : data.spilled) {
    out_.write_from(*data.spill, r.offset, r.size);
    offset_ += r.size;
  }
  for (std::string_view piece : data.pieces) {
    out_.write(piece);
    offset_ += piece.size();
  }
  entries_.push_back({std::string(name), data.crc32, data.size, data.compressed_size, offset});
}

void zip_writer::finish() {
  const std::uint64_t directory_offset = offset_;
  std::string h;
  for (const central_entry& e : entries_) {
    const bool sizes64 = e.size >= limits_.field32 || e.compressed_size >= limits_.field32;
    const bool offset64 = e.offset >= limits_.field32;
    const std::uint16_t version = sizes64 || offset64 ? version_zip64 : version_plain;
    const std::size_t extra_size = (sizes64 ? 16 : 0) + (offset64 ? 8 : 0);
    h.clear();
    put32(h, central_header_signature);
    put16(h, version);  // made by: MS-DOS host, same version as needed
    put_shared_fields(h, version, e.crc32, e.compressed_size, e.size, sizes64);
    put16(h, e.name.size());
    put16(h, extra_size == 0 ? 0 : extra_size + 4);
    put16(h, 0);  // comment length
    put16(h, 0);  // disk number start
    put16(h, 0);  // internal attributes
    put32(h, 0);  // external attributes
    put32(h, offset64 ? 0xFFFFFFFF : e.offset);
    h += e.name;
    if (extra_size != 0) {
      put16(h, zip64_extra_id);
      put16(h, extra_size);
      if (sizes64) {
        put64(h, e.size);
        put64(h, e.compressed_size);
      }
      if (offset64) put64(h, e.offset);
    }
    put(h);
  }
  const std::uint64_t directory_size = offset_ - directory_offset;
  const std::uint64_t count = entries_.size();
  const bool count64 = count >= limits_.field16;
  const bool size64 = directory_size >= limits_.field32;
  const bool offset64 = directory_offset >= limits_.field32;

  h.clear();
  if (count64 || size64 || offset64) {
    const std::uint64_t zip64_end_offset = offset_;
    put32(h, zip64_end_signature);
    put64(h, 44);  // size of the rest of this record
    put16(h, version_zip64);
    put16(h, version_zip64);
    put32(h, 0);  // this disk
    put32(h, 0);  // disk of the central directory
    put64(h, count);
    put64(h, count);
    put64(h, directory_size);
    put64(h, directory_offset);
    put32(h, zip64_locator_signature);
    put32(h, 0);  // disk of the zip64 end record
    put64(h, zip64_end_offset);
    put32(h, 1);  // total number of disks
  }
  put32(h, end_signature);
  put16(h, 0);
  put16(h, 0);
  put16(h, count64 ? 0xFFFF : count);
  put16(h, count64 ? 0xFFFF : count);
  put32(h, size64 ? 0xFFFFFFFF : directory_size);
  put32(h, offset64 ? 0xFFFFFFFF : directory_offset);
  put16(h, 0);  // comment length
  put(h);
}

}  // namespace package
