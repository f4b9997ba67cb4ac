// The status line of a long merge on a terminal: which file is being read,
// which of how many, the share of all input bytes done and the speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "merge/merge_folder.h"

namespace app {

// Shown once a merge has run this long, so a quick one shows nothing.
inline constexpr std::chrono::milliseconds progress_delay{500};
// The shortest time between two drawings of the line.
inline constexpr std::chrono::milliseconds progress_interval{100};

// "0 B", "999 B", "1.5 kB", "12 kB", "611 MB", "1.2 GB": decimal units,
// one decimal below ten.
std::string format_size(std::uint64_t bytes);

// Columns that a UTF-8 text takes on a terminal: two for a wide (East
// Asian) character, none for a combining mark, one for any other; a
// control character or a byte that is no UTF-8 shows as its escape
// (printable(): \x1B, \u202E, \xFF), one column a character.
std::size_t display_width(std::string_view utf8);

// The line's text for `progress` after `seconds` of merging, at most
// `columns` - 1 columns wide (a line that fills the last column makes some
// terminals wrap it): a long file name loses its middle first.
std::string progress_text(const merge::merge_progress& progress, double seconds, int columns);

// Async-signal-safe: the columns that a progress line takes on the terminal
// now (0 when none is shown), so that an interrupt handler knows whether
// there is a line to erase, and how wide, writing directly to standard error.
std::size_t progress_columns_on_screen() noexcept;

// Draws the line on a terminal, through `write`, as a merge tells how far it
// has come, and erases it before anything else is written: in erase(), which
// the owner calls before writing, and in the destructor, which runs when the
// merge returns or throws.
class progress_line {
 public:
  using clock = std::chrono::steady_clock;

  // The merge starts now. `columns` gives the terminal's width (0: unknown,
  // taken as 80); `now` is the clock.
  progress_line(std::function<void(std::string_view)> write, std::function<int()> columns,
                std::function<clock::time_point()> now = clock::now);
  ~progress_line();
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  // Draws the line for `progress` when the merge has run for progress_delay
  // and the last drawing is progress_interval old; otherwise nothing.
  void update(const merge::merge_progress& progress);

  // Blanks the line and puts the cursor at its start; nothing when it is not shown.
  void erase();

 private:
  std::function<void(std::string_view)> write_;
  std::function<int()> columns_;
  std::function<clock::time_point()> now_;
  clock::time_point start_;
  clock::time_point last_drawn_;
  bool drawn_once_ = false;
  std::size_t shown_width_ = 0;  // columns of the line on the terminal now
};

}  // namespace app
