// The command line: `csvmerge [OPTIONS] FOLDER` runs one merge attempt with
// no prompts, for scripts, scheduled tasks and a folder dropped onto the
// executable. Without arguments the program holds the dialogue instead.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "merge/csv_reader.h"

namespace app {

// What the arguments ask for.
struct command {
  enum class kind { dialogue, merge, help, version, usage_error };
  kind what = kind::dialogue;
  std::string folder;   // merge: the folder, as given
  std::string output;   // merge: the file of -o/--output; empty for the default name
  bool quiet = false;   // merge: no progress line
  merge::input_encoding encoding = merge::input_encoding::ascii;  // merge: --encoding
  std::optional<char> delimiter;  // merge: --delimiter; none: commas, with hints
  std::string problem;  // usage_error: what is wrong, in one line
};

#ifdef _WIN32
inline constexpr bool windows_conventions = true;
#else
inline constexpr bool windows_conventions = false;
#endif

// Reads the arguments after the program's name, in the manner of getopt_long:
// options may come before or after FOLDER, "-qo FILE", "-oFILE" and
// "--output=FILE" are understood, and "--" ends the options. With
// `windows`, "/?" asks for the help as well. "--encoding NAME" takes the
// names of merge::encoding_named; "--delimiter CHAR" takes one ASCII
// character but the double quote, CR and LF, or the word "tab".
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

// What a command-line run needs of the rest of the program.
struct command_actions {
  // Whether any entry exists at a path given as UTF-8.
  std::function<bool(const std::string&)> exists;
  // One merge attempt as a merge command asks: its folder, saving to its
  // output (empty: the default name), with or without a progress line, in
  // its encoding and with its delimiter; each warning told, without a line
  // end, to `warn`. The saved workbook's path, or a thrown run_error.
  std::function<std::string(const command& cmd, const std::function<void(std::string_view)>& warn)>
      merge;
};

// Carries out a command that is not the dialogue. A merge writes the
// workbook's path alone on `out`, and each warning as one line on `err`
// ("csvmerge: warning: " and the warning); a failure writes the dialogue's
// one-line error ("ERROR：", a space, the message) on `err`. Help and version go to
// `out`, a usage error with its hint to `err`. Returns the exit status.
int run_command(const command& cmd, const command_actions& actions,
                const std::function<void(std::string_view)>& out,
                const std::function<void(std::string_view)>& err);

}  // namespace app
