// The dialogue loop (src/app/dialogue.cc): prompts, retries and error lines.
#include "app/dialogue.h"

#include <deque>
#include <new>
#include <stdexcept>
#include <system_error>
#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "run_error.h"

namespace {

// A console that answers from a script and records everything written.
struct scripted_console {
  // Lines still to be typed, taken from the front. An empty string is a bare Enter, while an empty
  // queue is the end of input.
  std::deque<std::string> answers;
  std::string transcript;
  // Kept apart from the transcript, so a test can tell which of the two channels a message went
  // to.
  std::string diagnostics;

  // The callbacks hold this object's address, so the console must outlive the returned value and
  // stay where it is. The same goes for diagnostic().
  app::console_io io() {
    return {[this]() -> std::optional<std::string> {
              if (answers.empty()) return std::nullopt;
              std::string a = answers.front();
              answers.pop_front();
              return a;
            },
            [this](std::string_view text) {
              transcript += text;
              return true;
            }};
  }
  std::function<void(std::string_view)> diagnostic() {
    return [this](std::string_view text) { diagnostics += text; };
  }
};

using namespace test_support::dialogue_texts;

// Walks one session through every outcome: "" and "nowhere" fail the folder check and give the
// missing text, "bad" passes it but throws in the merge, "good" succeeds, and the fifth answer is
// consumed by the closing prompt whatever it says.
TEST(Dialogue, RetriesUntilOneMergeSucceeds) {
  scripted_console console;
  console.answers = {"", "nowhere", "bad", "good", "anything at all"};
  std::vector<std::string> merged;
  app::merge_actions actions{
      [](const std::string& p) { return p == "bad" || p == "good"; },
      [&](const merge::merge_request& request, bool quiet) -> std::string {
        // The typed line is the folder; the dialogue always shows progress.
        const std::string& p = request.folder;
        EXPECT_TRUE(request.files.empty());
        EXPECT_FALSE(quiet);
        // Recorded before the throw, so failed attempts are counted too and the list shows exactly
        // which answers got past the check.
        merged.push_back(p);
        if (p == "bad") throw run_error("x.csv: line 2, field 1: byte 0xC3 is not ASCII");
        return "good/2026-12-15 0555.xlsx";
      }};
  EXPECT_EQ(app::run_dialogue(console.io(), actions, console.diagnostic()), 0);
  EXPECT_EQ(console.transcript,
            prompt + missing + prompt + missing + prompt +
                error_prefix + "x.csv: line 2, field 1: byte 0xC3 is not ASCII\n" + prompt +
                output_message + "good/2026-12-15 0555.xlsx\n" + closing);
  EXPECT_EQ(merged, (std::vector<std::string>{"bad", "good"}));
  EXPECT_TRUE(console.answers.empty());
  // A failed attempt is part of the conversation: its error line goes to the transcript and
  // nothing goes to the diagnostic channel.
  EXPECT_EQ(console.diagnostics, "");
}

TEST(Dialogue, EmptyErrorMessageKeepsPrefixAndSpace) {
  scripted_console console;
  console.answers = {"a", "a", ""};
  int calls = 0;
  app::merge_actions actions{[](const std::string&) { return true; },
                                [&](const merge::merge_request&, bool) -> std::string {
                                  // The first attempt fails with no text at all, and the second
                                  // one succeeds, so a blank message must still give a complete
                                  // error line and a new prompt.
                                  if (++calls == 1) throw run_error("");
                                  return "a/out.xlsx";
                                }};
  EXPECT_EQ(app::run_dialogue(console.io(), actions, console.diagnostic()), 0);
  EXPECT_EQ(console.transcript, prompt + error_prefix + "\n" + prompt +
                                    output_message + "a/out.xlsx\n" + closing);
}

// Whatever a merge attempt throws, the attempt ends as any failed one: one
// ERROR line, then the question again, and the next attempt may succeed.
TEST(Dialogue, EveryFailureOfAnAttemptIsReported) {
  scripted_console console;
  // Six folders for six attempts, five that throw and one that succeeds; the final empty line
  // answers the closing prompt.
  console.answers = {"a", "a", "a", "a", "a", "a", ""};
  int calls = 0;
  app::merge_actions actions{
      [](const std::string&) { return true; },
      [&](const merge::merge_request&, bool) -> std::string {
        switch (++calls) {
          case 1: throw std::bad_alloc();
          // The wording for this code comes from the standard library, so the expected transcript
          // asks the same code for its message instead of spelling it out.
          case 2: throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
          case 3: throw std::length_error("basic_string::_M_create");
          // An int carries no message, so the expected line is the general text with nothing after
          // it.
          case 4: throw 42;
          // A run_error is shown without the "unexpected failure" prefix, and its line ends are
          // escaped so that the report stays on one line.
          case 5: throw run_error("two\nlines\r");
          default: return "a/out.xlsx";
        }
      }};
  EXPECT_EQ(app::run_dialogue(console.io(), actions, console.diagnostic()), 0);
  EXPECT_EQ(console.transcript,
            prompt + error_prefix + "out of memory\n" +
            prompt + error_prefix + "unexpected failure: " +
                std::make_error_code(std::errc::resource_unavailable_try_again).message() + "\n" +
            prompt + error_prefix + "unexpected failure: basic_string::_M_create\n" +
            prompt + error_prefix + "unexpected failure\n" +
            prompt + error_prefix + "two\\nlines\\r\n" +
            prompt + output_message + "a/out.xlsx\n" + closing);
  EXPECT_EQ(console.diagnostics, "");
}

// Both actions succeed here, so the nonzero result can come only from input running out, either at
// the first prompt or at the closing one.
TEST(Dialogue, EndOfInputIsNotANormalEnd) {
  app::merge_actions actions{[](const std::string&) { return true; },
                                [](const merge::merge_request&, bool) -> std::string { return "out.xlsx"; }};
  {
    scripted_console console;  // nothing typed at all
    EXPECT_NE(app::run_dialogue(console.io(), actions, console.diagnostic()), 0);
    EXPECT_EQ(console.transcript, prompt);
    EXPECT_NE(console.diagnostics, "");
  }
  {
    scripted_console console;  // input ends at the closing prompt
    // The merge completes and its output is announced, yet the result is still nonzero because no
    // line answers the closing prompt.
    console.answers = {"folder"};
    EXPECT_NE(app::run_dialogue(console.io(), actions, console.diagnostic()), 0);
    EXPECT_EQ(console.transcript,
              prompt + output_message + "out.xlsx\n" + closing);
    EXPECT_NE(console.diagnostics, "");
  }
}

// At most one "\n" or "\r\n" is removed from the end. Spaces and quotes stay, and "abc\n\n" keeps
// its first line end.
TEST(Console, StripsOneLineTerminatorOnly) {
  EXPECT_EQ(app::strip_line_end("abc\n"), "abc");
  EXPECT_EQ(app::strip_line_end("abc\r\n"), "abc");
  EXPECT_EQ(app::strip_line_end(" \"abc\" \n"), " \"abc\" ");
  EXPECT_EQ(app::strip_line_end("abc"), "abc");
  EXPECT_EQ(app::strip_line_end("abc\n\n"), "abc\n");
  EXPECT_EQ(app::strip_line_end(""), "");
}

}  // namespace
