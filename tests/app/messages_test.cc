// Every message escapes every control character: each builder of a line that
// reaches the terminal (src/run_error.h, src/app/) against texts that hold
// each kind of control, and bytes that are no UTF-8.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/dialogue.h"
#include "app/progress_line.h"
#include "dialogue_texts.h"
#include "run_error.h"

namespace {

using namespace test_support::dialogue_texts;

// Each kind of text that must not reach a terminal as it is, and the form
// that every message shows it in.
const struct {
  std::string raw, shown;
} controls[] = {
    {"\n", "\\n"},
    {"\r", "\\r"},
    {"\t", "\\t"},
    {std::string(1, '\0'), "\\x00"},
    {"\x1B", "\\x1B"},
    {"\x7F", "\\x7F"},                    // DEL
    {"\xC2\x80", "\\u0080"},              // the first C1 control
    {"\xC2\x85", "\\u0085"},              // NEXT LINE
    {"\xC2\x9B", "\\u009B"},              // CONTROL SEQUENCE INTRODUCER, ESC [
    {"\xC2\x9F", "\\u009F"},              // the last C1 control
    {"\xE2\x80\xAA", "\\u202A"},          // LEFT-TO-RIGHT EMBEDDING
    {"\xE2\x80\xAE", "\\u202E"},          // RIGHT-TO-LEFT OVERRIDE
    {"\xE2\x81\xA6", "\\u2066"},          // LEFT-TO-RIGHT ISOLATE
    {"\xE2\x81\xA9", "\\u2069"},          // POP DIRECTIONAL ISOLATE
    {"\xFF", "\\xFF"},                    // no UTF-8
    {"\xC2", "\\xC2"},                    // a sequence cut short
    {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // an encoded surrogate
};

// What the command line writes on standard error for `arguments`, with a
// merge that `merge` does and a check that `check` does; `out_works` false
// when standard output cannot be written.
std::string command_err(
    const std::vector<std::string>& arguments,
    std::function<std::string(const merge::merge_request&)> merge = nullptr,
    std::function<void(const std::function<void(const run_error&)>&)> check = nullptr,
    std::function<bool(const std::string&)> is_folder = nullptr, bool out_works = true) {
  app::merge_actions actions{
      [](const std::string& path) { return path.find("missing") == std::string::npos; },
      [&](const merge::merge_request& request, bool) { return merge(request); },
      is_folder ? is_folder : [](const std::string& path) { return path == "dir"; },
      [&](const merge::merge_request&, bool,
          const std::function<void(const run_error&)>& failure) -> std::size_t {
        check(failure);
        return 1;
      }};
  std::string err;
  app::run_command(app::parse_command_line(arguments, false), actions,
                   [&](std::string_view) { return out_works; },
                   [&](std::string_view text) { err += text; });
  return err;
}

// What the dialogue writes when an attempt fails with `message`.
std::string dialogue_out(const std::string& message) {
  std::vector<std::string> answers = {"dir", "dir", ""};
  std::string transcript;
  int calls = 0;
  app::console_io io{[&]() -> std::optional<std::string> {
                       if (answers.empty()) return std::nullopt;
                       std::string answer = answers.front();
                       answers.erase(answers.begin());
                       return answer;
                     },
                     [&](std::string_view text) {
                       transcript += text;
                       return true;
                     }};
  app::merge_actions actions{[](const std::string&) { return true; },
                             [&](const merge::merge_request&, bool) -> std::string {
                               if (++calls == 1) throw run_error(message);
                               return "dir/out.xlsx";
                             }};
  app::run_dialogue(io, actions, [](std::string_view) {});
  return transcript;
}

// A builder of a message: the text that reaches the terminal when `text`
// is part of what it tells.
struct builder {
  std::string what;
  std::function<std::string(const std::string& text)> build;
  // The text travels as an exception's what(), a C string that ends at a
  // NUL: nothing after it is shown, so there is nothing to escape.
  bool ends_at_nul = false;
};

const builder builders[] = {
    {"printable", [](const std::string& t) { return printable(t); }},
    {"a field's text in a place",
     [](const std::string& t) {
       return place_message({.file = "a.csv", .line = 2, .field = 3, .text = t}, "refused");
     }},
    {"the dialogue's ERROR line", [](const std::string& t) { return app::error_line(t); }},
    {"a failed attempt in the dialogue", [](const std::string& t) { return dialogue_out(t); },
     true},
    {"the command line's line", [](const std::string& t) { return app::command_error_line(t); }},
    {"a failure in a file, on the command line",
     [](const std::string& t) {
       return command_err({"dir"}, [&](const merge::merge_request&) -> std::string {
         throw run_error(
             file_position{.name = t, .path = "in/" + t, .line = 4, .field = 2, .text = t}, t);
       });
     }},
    {"a failure that ends a merge",
     [](const std::string& t) {
       return command_err({"dir"}, [&](const merge::merge_request&) -> std::string {
         throw std::runtime_error(t);
       });
     },
     true},
    {"a check's failure line",
     [](const std::string& t) {
       return command_err({"--check", "dir"}, nullptr,
                          [&](const std::function<void(const run_error&)>& failure) {
                            failure(run_error(t));
                          });
     },
     true},
    {"a warning",
     [](const std::string& t) {
       return command_err({"dir"}, [&](const merge::merge_request& request) {
         request.options.warning(t);
         return std::string("dir/out.xlsx");
       });
     }},
    {"a kept-as-text line",
     [](const std::string& t) {
       return command_err({"--keep-text", "dir"}, [&](const merge::merge_request& request) {
         request.options.kept_as_text(t, 2);
         return std::string("dir/out.xlsx");
       });
     }},
    {"an unknown option", [](const std::string& t) { return command_err({"--" + t, "dir"}); }},
    {"an encoding that is not one",
     [](const std::string& t) { return command_err({"--encoding", t, "dir"}); }},
    {"a delimiter that is not one",
     [](const std::string& t) { return command_err({"--delimiter", t, "dir"}); }},
    {"a path where nothing is", [](const std::string& t) { return command_err({"missing" + t}); }},
    {"a folder among files",
     [](const std::string& t) {
       return command_err({"a.csv", t}, nullptr, nullptr,
                          [&](const std::string& path) { return path == t; });
     }},
    {"the saved workbook's path that could not be written",
     [](const std::string& t) {
       return command_err(
           {"dir"}, [&](const merge::merge_request&) { return "dir/" + t + ".xlsx"; }, nullptr,
           nullptr, false);
     }},
    {"the progress line's file name",
     [](const std::string& t) {
       merge::merge_progress progress;
       progress.file = t;
       progress.file_number = progress.file_count = 1;
       return app::progress_text(progress, 1.0, 200);
     }},
};

TEST(Messages, EveryBuilderEscapesEveryControl) {
  for (const auto& b : builders) {
    SCOPED_TRACE(b.what);
    for (const auto& c : controls) {
      SCOPED_TRACE(c.shown);
      if (b.ends_at_nul && c.raw == std::string(1, '\0')) continue;
      const std::string message = b.build("a" + c.raw + "b");
      // The text appears in its escaped form...
      EXPECT_NE(message.find("a" + c.shown + "b"), std::string::npos) << message;
      // ...and nothing in any line of the message is left to escape.
      std::size_t start = 0;
      while (start < message.size()) {
        const std::size_t end = std::min(message.find('\n', start), message.size());
        const std::string line = message.substr(start, end - start);
        EXPECT_EQ(printable(line), line);
        start = end + 1;
      }
    }
  }
}

// Line ends in a message, whatever its source, keep a report on one line.
TEST(Messages, LineEndsKeepAReportOnOneLine) {
  EXPECT_EQ(app::error_line("two\nlines\r\nand\rmore"),
            error_prefix + "two\\nlines\\r\\nand\\rmore\n");
  EXPECT_EQ(app::command_error_line("two\nlines\r\nand\rmore"),
            "csvmerge: two\\nlines\\r\\nand\\rmore\n");
  EXPECT_EQ(app::error_line(""), error_prefix + "\n");
}

}  // namespace
