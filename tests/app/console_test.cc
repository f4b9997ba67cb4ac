// The console seam (src/app/console.cc): when its window waits for Enter before closing.
#include "app/console.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A console shared by `count` processes, as GetConsoleProcessList reports
// it (0: no console, or the call failed).
app::console_process_list console_of(std::uint32_t count, std::uint32_t* capacity_seen) {
  return [=](std::uint32_t* ids, std::uint32_t capacity) {
    *capacity_seen = capacity;
    for (std::uint32_t i = 0; i < std::min(count, capacity); ++i) ids[i] = 100 + i;
    return count;
  };
}

// Explorer starts a program dropped on with a console of its own, which
// closes with it; a command prompt shares its console with the program.
TEST(Console, WaitBeforeClosingOnlyWhenAloneInTheConsole) {
  const struct {
    bool input_is_console;
    std::uint32_t processes;
    bool wait;
  } cases[] = {
      {true, 1, true},     // dropped on the executable in Explorer
      {true, 2, false},    // started from cmd.exe or PowerShell
      {true, 3, false},    // from a shell started by another program
      {true, 40, false},   // more than any capacity
      {true, 0, false},    // no console at all
      {false, 1, false},   // input redirected: nobody can press Enter there
      {false, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input_is_console << " " << c.processes);
    std::uint32_t capacity = 0;
    EXPECT_EQ(app::wait_before_closing(c.input_is_console, console_of(c.processes, &capacity)), c.wait);
    if (c.input_is_console) {
      EXPECT_GT(capacity, 0u);
    }
  }
}

}  // namespace
