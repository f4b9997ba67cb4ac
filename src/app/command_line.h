// The command line: `csvmerge [OPTIONS] FOLDER` or `csvmerge [OPTIONS]
// FILE...` runs one merge attempt with no prompts, for scripts, scheduled
// tasks and a folder dropped onto the executable. Without arguments the
// program holds the dialogue instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/front_end.h"
#include "merge/csv_reader.h"
#include "merge/merge_folder.h"

namespace app {

// What the arguments ask for.
struct command {
  enum class kind { dialogue, merge, help, version, usage_error };
  kind what = kind::dialogue;
  std::vector<std::string> paths;  // merge: FOLDER, or the FILEs in order, as given
  merge::merge_options options;    // merge: output_path from -o/--output (empty: the default
                                   // name), encoding (auto unless given), fallback_encoding,
                                   // delimiter, keep_text, header, split_rows, dates, sort
  bool quiet = false;              // merge: no progress line
  bool check = false;              // merge: --check, read and convert everything, save nothing
  std::string problem;             // usage_error: what is wrong, in one line
};

#ifdef _WIN32
inline constexpr bool windows_conventions = true;
#else
inline constexpr bool windows_conventions = false;
#endif

// Reads the arguments after the program's name, in the manner of getopt_long:
// options may come before or after the paths, "-qo FILE", "-oFILE" and
// "--output=FILE" are understood, and "--" ends the options. With
// `windows`, "/?" asks for the help as well. The options are the rows of
// one table, which also gives their help entries; "--encoding NAME" and
// "--delimiter CHAR" take the names of merge/input_names.h.
command parse_command_line(const std::vector<std::string>& arguments,
                           bool windows = windows_conventions);

// The text of -h/--help: the usage, each option and the exit statuses.
std::string_view help_text();

// An entry of the help's options begins its text in this column, and its
// lines end by help_line_end.
inline constexpr std::size_t help_column = 24;
inline constexpr std::size_t help_line_end = 71;

// One entry of the help's options: "  " and `names` ("-o, --output FILE"),
// then `text` (not empty) wrapped at its spaces into lines that start in
// help_column and end by help_line_end, each with a line break. Names too
// wide for the first column stand on a line of their own.
std::string help_entry(std::string_view names, std::string_view text);
// "csvmerge VERSION\n".
std::string version_text();
// "csvmerge: ", `message` and a line break: every line that the command line
// writes on standard error, a failure in the form that compilers use, so
// that editors, logs and `grep -n` find the place. The message is made
// printable(): no control character inside reaches the terminal.
std::string command_error_line(std::string_view message);

// What a usage error writes after its problem line.
inline constexpr std::string_view usage_hint =
    "Usage: csvmerge [OPTIONS] FOLDER|FILE...\n"
    "Try 'csvmerge --help' for more information.\n";

inline constexpr int exit_success = 0;
inline constexpr int exit_merge_failed = 1;
inline constexpr int exit_usage = 2;

// A check lists this many failures, then only counts the rest.
inline constexpr std::size_t max_listed_failures = 100;

// Carries out a command that is not the dialogue. One path that is a folder
// merges the folder; otherwise every path is a file to merge. A path where
// nothing exists fails the run before any merge (status 1); a folder among
// several paths is a usage error (status 2). A merge writes the
// workbook's path alone on `out`; a failure writes one command_error_line
// on `err`, a position in the command line's form ("csvmerge:
// data/a.csv:41: field 3: [1, 2]: a list cannot be stored in a cell").
// Each warning of the merge is one line on `err` ("csvmerge: warning: " and
// the warning), and so is each notice ("csvmerge: " and the notice). Help and version go to `out`, a usage error with its hint to `err`. `out` returns false when it
// could not write: then the run fails (status 1, one line on `err`), also
// after a saved merge, whose path nobody saw. With keep_text, a line on
// `err` counts the fields kept as text in each file ("csvmerge: PATH: 2
// fields kept as text (no cell can hold their value)"). With a fallback
// encoding, a line on `err` names each file read in it ("csvmerge: PATH:
// not UTF-8, read as windows-1252"), before the outcome of the run, a
// failure's included. A failure at bytes that are not UTF-8 names the
// options that read a code page. A check writes
// nothing on `out`; on `err`, one line for each of the first
// max_listed_failures failures, a line that counts the rest, the
// kept-as-text lines and a summary ("csvmerge: checked 3 files: 2
// failures"), and it returns 1 when it found any failure. Returns the exit
// status.
int run_command(const command& cmd, const merge_actions& actions,
                const std::function<bool(std::string_view)>& out,
                const std::function<void(std::string_view)>& err);

}  // namespace app
