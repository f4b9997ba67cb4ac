// The command line: `csvmerge [OPTIONS] FOLDER` runs one merge attempt with
// no prompts, for scripts, scheduled tasks and a folder dropped onto the
// executable. Without arguments the program holds the dialogue instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// What the arguments ask for.
struct command {
  enum class kind { dialogue, merge, help, version, usage_error };
  kind what = kind::dialogue;
  std::string folder;      // merge: the folder, as given
  std::string output;      // merge: the file of -o/--output; empty for the default name
  bool quiet = false;      // merge: no progress line
  bool check = false;      // merge: --check, read and convert everything, save nothing
  bool keep_text = false;  // merge: --keep-text, a value no cell holds stays its text
  std::string problem;     // usage_error: what is wrong, in one line
};

#ifdef _WIN32
inline constexpr bool windows_conventions = true;
#else
inline constexpr bool windows_conventions = false;
#endif

// Reads the arguments after the program's name, in the manner of getopt_long:
// options may come before or after FOLDER, "-qo FILE", "-oFILE" and
// "--output=FILE" are understood, and "--" ends the options. With
// `windows`, "/?" asks for the help as well.
command parse_command_line(const std::vector<std::string>& arguments,
                           bool windows = windows_conventions);

// The text of -h/--help: the usage, each option and the exit statuses.
std::string_view help_text();
// "csvmerge VERSION\n".
std::string version_text();
// What a usage error writes after its problem line.
inline constexpr std::string_view usage_hint =
    "Usage: csvmerge [OPTIONS] FOLDER\n"
    "Try 'csvmerge --help' for more information.\n";

inline constexpr int exit_success = 0;
inline constexpr int exit_merge_failed = 1;
inline constexpr int exit_usage = 2;

// A check lists this many failures, then only counts the rest.
inline constexpr std::size_t max_listed_failures = 100;

// Told of a file with fields kept as text (--keep-text), and how many.
using kept_report = std::function<void(std::string_view file, std::uint64_t fields)>;
// Told the message of each failure that a check finds.
using failure_report = std::function<void(const std::string& message)>;

// What a command-line run needs of the rest of the program.
struct command_actions {
  // Whether any entry exists at a path given as UTF-8.
  std::function<bool(const std::string&)> exists;
  // One merge attempt as `cmd` asks (its folder, output, quiet and
  // keep_text): the saved workbook's path, or a thrown run_error.
  std::function<std::string(const command& cmd, const kept_report& kept)> merge;
  // The check of `cmd`'s folder (cmd.check): tells `failure` of each
  // failure and returns the number of CSV files read, or throws run_error
  // when the folder cannot be read at all.
  std::function<std::size_t(const command& cmd, const kept_report& kept,
                            const failure_report& failure)>
      check;
};

// Carries out a command that is not the dialogue. A merge writes the
// workbook's path alone on `out`; a failure writes the dialogue's one-line
// error ("ERROR：", a space, the message) on `err`. With keep_text, a line
// on `err` counts the fields kept as text in each file, after a merge that
// succeeded. A check writes nothing on `out`; on `err`, one error line for
// each of the first max_listed_failures failures, a line that counts the
// rest, the files' kept-as-text lines and a summary ("csvmerge: checked 3
// files: 2 failures"); it returns 1 when it found any failure. Help and
// version go to `out`, a usage error with its hint to `err`. Returns the
// exit status.
int run_command(const command& cmd, const command_actions& actions,
                const std::function<void(std::string_view)>& out,
                const std::function<void(std::string_view)>& err);

}  // namespace app
