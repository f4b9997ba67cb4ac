// The one failure type of a merge attempt, shared by every module.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The failure of one merge attempt. Carries one line of message text that
// names what failed and where ("sales.csv: line 4: byte 0xC3 is not ASCII").
// Thrown where the failure happens; caught only by the dialogue loop.
class run_error : public std::runtime_error {
 public:
  explicit run_error(const std::string& message) : std::runtime_error(message) {}
};

// Where a field stands, for messages about it. Built cheaply for every field;
// turned into text only when a message is actually thrown.
struct field_place {
  std::string_view file;     // the CSV file's name, as listed
  std::uint64_t row = 0;     // worksheet row, from 1
  std::uint64_t column = 0;  // worksheet column, from 1
};

// "sales.csv: row 3, column 2: " followed by `what`.
inline std::string place_message(const field_place& place, std::string_view what) {
  std::string m(place.file);
  m += ": row ";
  m += std::to_string(place.row);
  m += ", column ";
  m += std::to_string(place.column);
  m += ": ";
  m += what;
  return m;
}
