// The line is redrawn in place with a carriage return, and blanked with
// spaces rather than an escape sequence, so that every Windows console shows
// it the same as a terminal does.
#include "app/progress_line.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "run_error.h"
#include "unicode/char_width.h"
#include "unicode/utf8.h"

namespace app {

namespace {

// What progress_columns_on_screen() reads. While a frame is being written it
// holds the larger of the old and new widths, so that an interrupt in the
// middle of the write still blanks all of it. Lock-free, and so safe to
// read in a signal handler (and on the thread of Windows' console handler).
std::atomic<std::size_t> columns_on_screen{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// One character of a text on the line: what is shown for it and its columns.
struct shown_char {
  std::string bytes;
  std::size_t columns;
};

// Splits a text into characters. A control character (a file name may hold
// a line feed, an escape or a bidirectional override) or a byte that is no
// UTF-8 would move the cursor or garble the line, so it shows as its
// printable() escape, which is never cut.
std::vector<shown_char> shown_chars(std::string_view text) {
  std::vector<shown_char> chars;
  for (std::size_t i = 0; i < text.size();) {
    const unicode::utf8_sequence seq = unicode::decode_utf8(text, i);
    // The pieces that printable() takes one at a time: a sequence, or a
    // byte that is no UTF-8.
    const bool character = seq.valid && !unicode::is_surrogate(seq.code);
    const std::string_view piece = text.substr(i, character ? seq.length : 1);
    std::string shown = printable(piece);
    const std::size_t columns = shown != piece ? shown.size() : unicode::char_width(seq.code);
    chars.push_back({std::move(shown), columns});
    i += piece.size();
  }
  return chars;
}

std::string join(const std::vector<shown_char>& chars, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += chars[i].bytes;
  return text;
}

// The first characters of `chars` that fit in `columns`: how many.
std::size_t fitting_prefix(const std::vector<shown_char>& chars, std::size_t columns) {
  std::size_t n = 0, used = 0;
  while (n < chars.size() && used + chars[n].columns <= columns) used += chars[n++].columns;
  return n;
}

// `text` made printable and at most `columns` wide; when it must be cut,
// its middle gives way to "...", since both the start and the extension of
// a file name tell which file it is.
std::string fit_middle(std::string_view text, std::size_t columns) {
  std::vector<shown_char> chars = shown_chars(text);
  std::size_t width = 0;
  for (const auto& c : chars) width += c.columns;
  if (width <= columns) return join(chars, 0, chars.size());
  if (columns < 5) return join(chars, 0, fitting_prefix(chars, columns));
  const std::size_t room = columns - 3;
  const std::size_t front = fitting_prefix(chars, (room + 1) / 2);
  std::size_t used = 0;
  for (std::size_t i = 0; i < front; ++i) used += chars[i].columns;
  std::size_t back = chars.size();
  while (back > front && used + chars[back - 1].columns <= room) used += chars[--back].columns;
  // A combining mark whose base was cut off would sit on the last dot.
  while (back < chars.size() && chars[back].columns == 0) ++back;
  return join(chars, 0, front) + "..." + join(chars, back, chars.size());
}

std::string count_of(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string format_size(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  static constexpr const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // 999.95 kB would print as "1000 kB": the next unit takes it.
  while (value >= 999.5 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  if (value < 9.95) {
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  } else {
    std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
  }
  return text;
}

std::size_t display_width(std::string_view utf8) {
  std::size_t width = 0;
  for (const auto& c : shown_chars(utf8)) width += c.columns;
  return width;
}

std::string progress_text(const merge::merge_progress& progress, double seconds, int columns) {
  const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns) - 1 : 79;
  std::string speed;
  if (seconds > 0) {
    speed = ", " + format_size(static_cast<std::uint64_t>(progress.bytes_read / seconds)) + "/s";
  }
  std::string head, name, tail;
  if (progress.now == merge::merge_progress::stage::saving) {
    head = "saving the workbook: " + format_size(progress.bytes_read) + " read from " +
           count_of(progress.file_number, "file", "files") + speed;
  } else {
    head = "reading ";
    name = progress.file;
    tail = " (" + std::to_string(progress.file_number) + " of " +
           std::to_string(progress.file_count) + "), ";
    if (progress.bytes_total > 0) {
      const std::uint64_t percent =
          std::min<std::uint64_t>(100, progress.bytes_read * 100 / progress.bytes_total);
      tail += std::to_string(percent) + "% of " + format_size(progress.bytes_total);
    } else {
      tail += format_size(progress.bytes_read);  // the sizes could not be had
    }
    tail += speed;
  }
  const std::size_t fixed = display_width(head) + display_width(tail);
  if (!name.empty()) name = fit_middle(name, room > fixed ? room - fixed : 0);
  return fit_middle(head + name + tail, room);
}

progress_line::progress_line(std::function<void(std::string_view)> write,
                             std::function<int()> columns,
                             std::function<clock::time_point()> now)
    : write_(std::move(write)), columns_(std::move(columns)), now_(std::move(now)), start_(now_()) {}

progress_line::~progress_line() { erase(); }

void progress_line::update(const merge::merge_progress& progress) {
  const clock::time_point now = now_();
  if (now - start_ < progress_delay) return;
  if (drawn_once_ && now - last_drawn_ < progress_interval) return;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const std::string text = progress_text(progress, seconds, columns_());
  const std::size_t width = display_width(text);
  std::string frame = "\r" + text;
  // Blanks what a longer line before left standing.
  if (width < shown_width_) frame.append(shown_width_ - width, ' ');
  columns_on_screen = std::max(width, shown_width_);
  write_(frame);
  shown_width_ = width;
  columns_on_screen = width;
  last_drawn_ = now;
  drawn_once_ = true;
}

void progress_line::erase() {
  if (shown_width_ == 0) return;
  std::string blank = "\r";
  blank.append(shown_width_, ' ');
  blank += '\r';
  write_(blank);
  shown_width_ = 0;
  columns_on_screen = 0;
}

std::size_t progress_columns_on_screen() noexcept { return columns_on_screen; }

}  // namespace app
