// The seam between the dialogue and the console: lines in, text out, UTF-8.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct console_io {
  // The next line without its terminator ("\n", and a "\r" just before it);
  // a last line without a terminator counts. nullopt at the end of input.
  std::function<std::optional<std::string>()> read_line;
  // Writes UTF-8 text as it stands and makes it visible at once.
  std::function<void(std::string_view)> write;
};

// Standard input and output of this process.
console_io standard_console();

// Removes one line terminator: "\n", "\r\n", or a lone "\r" at the end.
std::string strip_line_end(std::string line);

}  // namespace app
