// The progress line (src/app/progress_line.cc): its text, width, drawing and erasing.
#include "app/progress_line.h"

#include <gtest/gtest.h>

namespace {

using stage = merge::merge_progress::stage;
using namespace std::chrono_literals;

merge::merge_progress reading(std::string_view file, std::size_t number, std::size_t count,
                              std::uint64_t read, std::uint64_t total) {
  merge::merge_progress p;
  p.file = file;
  p.file_number = number;
  p.file_count = count;
  p.bytes_read = read;
  p.bytes_total = total;
  return p;
}

TEST(ProgressLine, FormatSize) {
  const struct {
    std::uint64_t bytes;
    std::string_view text;
  } cases[] = {
      {0, "0 B"},           {999, "999 B"},          {1000, "1.0 kB"},       {9949, "9.9 kB"},
      {9950, "10 kB"},      {999499, "999 kB"},      {999500, "1.0 MB"},     {611000000, "611 MB"},
      {1260000000, "1.3 GB"}, {18446744073709551615u, "18 EB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(app::format_size(c.bytes), c.text);
  }
}

TEST(ProgressLine, DisplayWidth) {
  const struct {
    std::string_view text;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"abc.csv", 7},
      {"caf\xC3\xA9", 4},                        // é: one column
      {"\xE6\x95\xB0\xE6\x8D\xAE.csv", 8},       // two CJK characters: two columns each
      {"\xEF\xBC\xA1\xEF\xBD\xB1", 3},            // fullwidth A two, halfwidth katakana one
      {"\xF0\x9F\x9A\x80.csv", 6},                // U+1F680 ROCKET: two, as in a column width
      {"e\xCC\x81t\xC3\xA9.csv", 7},              // a combining accent takes no column
      {"a\xE2\x80\x8B" "b", 2},                    // nor does a zero width space
      {"a\nb\x1B", 8},                           // controls show as escapes: \n, \x1B
      {"\xC2\x9B\xE2\x80\xAE", 12},               // \u009B, \u202E
      {"\xFF\xC3", 8},                           // bytes that are no UTF-8: \xFF each
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(app::display_width(c.text), c.width);
  }
}

TEST(ProgressLine, Text) {
  merge::merge_progress saving = reading("", 5, 5, 611000000, 611000000);
  saving.now = stage::saving;
  const struct {
    merge::merge_progress progress;
    double seconds;
    int columns;
    std::string_view text;
  } cases[] = {
      {reading("big.csv", 2, 5, 262800000, 611000000), 2.0, 80,
       "reading big.csv (2 of 5), 43% of 611 MB, 131 MB/s"},
      {reading("big.csv", 1, 1, 0, 0), 0.0, 80, "reading big.csv (1 of 1), 0 B"},
      // A file that grew while it was read never shows more than all of it.
      {reading("grew.csv", 1, 1, 2000, 1000), 1.0, 80, "reading grew.csv (1 of 1), 100% of 1.0 kB, 2.0 kB/s"},
      {saving, 10.0, 80, "saving the workbook: 611 MB read from 5 files, 61 MB/s"},
      {reading("line\nfeed\x1B[2J.csv", 1, 1, 0, 10), 1.0, 80,
       "reading line\\nfeed\\x1B[2J.csv (1 of 1), 0% of 10 B, 0 B/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = app::progress_text(c.progress, c.seconds, c.columns);
    EXPECT_EQ(text, c.text);
  }
}

TEST(ProgressLine, LongNameLosesItsMiddle) {
  const std::string name = "quarterly-sales-report-for-every-region-and-every-product-2026.csv";
  std::string text = app::progress_text(reading(name, 12, 140, 5000000, 10000000), 1.0, 60);
  EXPECT_EQ(text, "reading quarte...26.csv (12 of 140), 50% of 10 MB, 5.0 MB/s");
  EXPECT_EQ(app::display_width(text), 59u);
  // Wide characters count two columns each: the cut respects that.
  const std::string wide = "\xE6\x95\xB0\xE6\x8D\xAE\xE6\x95\xB0\xE6\x8D\xAE\xE6\x95\xB0\xE6\x8D\xAE"
                           "\xE6\x95\xB0\xE6\x8D\xAE\xE6\x95\xB0\xE6\x8D\xAE.csv";  // 10 wide + 4
  text = app::progress_text(reading(wide, 1, 1, 1, 2), 0.0, 40);
  EXPECT_LE(app::display_width(text), 39u) << text;
  EXPECT_NE(text.find("..."), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(".csv (1 of 1), 50% of 2 B")) << text;
  // A combining accent is never left after the dots without its letter.
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "e\xCC\x81";  // e and U+0301
  text = app::progress_text(reading(accents + ".csv", 1, 1, 1, 2), 0.0, 50);
  EXPECT_LE(app::display_width(text), 49u) << text;
  EXPECT_NE(text.find("...e\xCC\x81"), std::string::npos) << text;
  EXPECT_EQ(text.find("...\xCC\x81"), std::string::npos) << text;
    // A terminal too narrow for the rest cuts the line itself.
  text = app::progress_text(reading("a.csv", 1, 1, 1, 2), 0.0, 12);
  EXPECT_EQ(app::display_width(text), 11u);
  // An escape is shown whole or not at all, on either side of the dots.
  text = app::progress_text(reading(std::string(30, '\x1B') + ".csv", 1, 1, 1, 2), 0.0, 50);
  EXPECT_LE(app::display_width(text), 49u) << text;
  const std::size_t dots = text.find("...");
  ASSERT_NE(dots, std::string::npos) << text;
  const std::string front = text.substr(8, dots - 8);  // after "reading "
  const std::string back = text.substr(dots + 3, text.find(".csv (") - dots - 3);
  for (const std::string& side : {front, back}) {
    SCOPED_TRACE(side);
    EXPECT_FALSE(side.empty());
    std::string escapes;
    for (std::size_t i = 0; i < side.size() / 4; ++i) escapes += "\\x1B";
    EXPECT_EQ(side, escapes);
  }
}

// "\r", `width` spaces, "\r": what erases a line of that width.
std::string blank_line(std::size_t width) {
  std::string blank(width + 2, ' ');
  blank.front() = blank.back() = '\r';
  return blank;
}

// What a terminal line shows after the written bytes: '\r' returns to the
// start, other bytes overwrite; the line must never wrap.
struct terminal_line {
  std::string cells;
  std::size_t cursor = 0;
  std::size_t columns;
  void put(std::string_view bytes) {
    for (char c : bytes) {
      ASSERT_NE(c, '\n');
      if (c == '\r') {
        cursor = 0;
        continue;
      }
      ASSERT_LT(cursor, columns - 1) << "the line reached the last column";
      if (cursor == cells.size()) cells += c;
      else cells[cursor] = c;
      ++cursor;
    }
  }
  std::string visible() const { return cells.substr(0, cells.find_last_not_of(' ') + 1); }
};

TEST(ProgressLine, DrawsAfterHalfASecondAtMostTenTimesASecondAndErases) {
  auto now = app::progress_line::clock::time_point{} + 1h;
  std::vector<std::string> writes;
  terminal_line screen{"", 0, 50};
  {
    app::progress_line line([&](std::string_view t) { writes.emplace_back(t); screen.put(t); },
                            [] { return 50; }, [&] { return now; });
    const auto start = now;
    const struct {
      std::chrono::milliseconds at;
      std::string_view file;
      bool drawn;
    } steps[] = {
        {0ms, "a.csv", false},          {499ms, "a.csv", false},
        {500ms, "a.csv", true},         {599ms, "bb.csv", false},  // within 100 ms of the last
        {600ms, "a-much-longer-name.csv", true}, {650ms, "c.csv", false},
        {700ms, "c.csv", true},
    };
    std::string last;
    for (const auto& s : steps) {
      SCOPED_TRACE(s.at.count());
      now = start + s.at;
      std::size_t before = writes.size();
      line.update(reading(s.file, 1, 3, 10, 100));
      EXPECT_EQ(writes.size(), before + (s.drawn ? 1 : 0));
      if (s.drawn) {
        last = app::progress_text(reading(s.file, 1, 3, 10, 100),
                                  std::chrono::duration<double>(s.at).count(), 50);
        EXPECT_EQ(screen.visible(), last);  // a shorter line covers the longer one before
      }
    }
    EXPECT_EQ(screen.visible(), last);
  }  // gone with the attempt
  EXPECT_EQ(screen.visible(), "");
  EXPECT_EQ(screen.cursor, 0u);
  EXPECT_EQ(writes.back(), blank_line(app::display_width(app::progress_text(
                               reading("c.csv", 1, 3, 10, 100), 0.7, 50))));
}

TEST(ProgressLine, QuickMergeShowsAndErasesNothing) {
  auto now = app::progress_line::clock::time_point{};
  std::string written;
  {
    app::progress_line line([&](std::string_view t) { written += t; }, [] { return 80; },
                            [&] { return now; });
    for (int i = 0; i < 400; ++i) {
      now += 1ms;
      line.update(reading("a.csv", 1, 1, i, 400));
    }
    line.erase();
  }
  EXPECT_EQ(written, "");
}

TEST(ProgressLine, EraseBeforeOtherOutputThenNothingMore) {
  auto now = app::progress_line::clock::time_point{};
  std::vector<std::string> writes;
  app::progress_line line([&](std::string_view t) { writes.emplace_back(t); }, [] { return 0; },
                          [&] { return now; });
  now += 2s;
  line.update(reading("a.csv", 1, 1, 5, 10));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_LE(app::display_width(writes[0]) - 1, 79u);  // unknown width: taken as 80
  line.erase();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1], blank_line(writes[0].size() - 1));
  line.erase();
  EXPECT_EQ(writes.size(), 2u);
}

}  // namespace
