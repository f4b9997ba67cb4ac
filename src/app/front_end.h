// What the two front ends, the dialogue and the command line, share: the
// actions they take on the rest of the program, the tests of the file
// system behind them, and the message of any failure.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "merge/merge_folder.h"
#include "run_error.h"

namespace app {

// What the dialogue and the command line need of the rest of the program.
struct merge_actions {
  // Whether any entry exists at a path given as UTF-8; false when the test
  // cannot be made.
  std::function<bool(const std::string&)> exists;
  // One merge attempt as `request` describes it, with a progress line on a
  // terminal unless `quiet`: the saved workbook's path, or a thrown
  // run_error (or any other exception, which fails the attempt just the same).
  std::function<std::string(const merge::merge_request& request, bool quiet)> merge;
  // Whether a path given as UTF-8 leads to a folder. Only the command line
  // asks, to tell FOLDER from FILE.
  std::function<bool(const std::string&)> is_folder = {};
  // The check of `request` (--check): tells `failure` of each failure and
  // returns the number of files read, or throws run_error when the folder
  // cannot be read at all. Only the command line asks.
  std::function<std::size_t(const merge::merge_request& request, bool quiet,
                            const std::function<void(const run_error&)>& failure)>
      check = {};
  // Whether standard output is a terminal, where a workbook written there
  // (-o -) would be garbage on the screen; empty: it is not. Only the
  // command line asks.
  std::function<bool()> output_is_terminal = {};
};

// Whether anything (a folder, a file, any other entry, a dangling link
// included) exists at a path given as UTF-8.
bool entry_exists(const std::string& path_utf8);

// Whether a folder (or a link to one) is at a path given as UTF-8.
bool folder_exists(const std::string& path_utf8);

// The message for the exception being handled, in `form`: a run_error's own,
// "out of memory" for std::bad_alloc, "unexpected failure: WHAT" for any
// other std::exception and "unexpected failure" for anything else. Only
// for use inside a catch block.
std::string current_failure_message(message_form form = message_form::dialogue);

}  // namespace app
