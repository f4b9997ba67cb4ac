// Inputs for the deflate tests: worksheet-like XML, which compresses well,
// and noise, which no deflate can shrink; both the same on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace deflate_test_data {

// `size` bytes of noise; another `seed` gives other bytes.
inline std::string noise(std::size_t size, std::uint64_t seed = 0) {
  std::string s(size, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ull + seed * 0x2545F4914F6CDD1Dull;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 56);
  }
  return s;
}

// `size` bytes of rows of two cells, a number and a shared text.
inline std::string rows(std::size_t size) {
  std::string s;
  for (int r = 1; s.size() < size; ++r) {
    const std::string n = std::to_string(r);
    s += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + std::to_string(r * 7919 % 1000) +
         "</v></c><c t=\"s\" r=\"B" + n + "\"><v>" + std::to_string(r % 37) + "</v></c></row>";
  }
  s.resize(size);
  return s;
}

}  // namespace deflate_test_data
