// The message of the run_error that a call throws, for tests that compare
// whole messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "run_error.h"

namespace test_support {

// Calls `call` and returns the message of the run_error it throws. A call
// that returns normally fails the test, and the result is then empty.
template <typename Call>
std::string error_text(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const run_error& e) {
    return e.what();
  }
  ADD_FAILURE() << "no run_error was thrown";
  return "";
}

}  // namespace test_support
