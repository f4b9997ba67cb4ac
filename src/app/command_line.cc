#include "app/command_line.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "app/dialogue.h"
#include "run_error.h"

#ifndef CSVMERGE_VERSION
#error "the build defines CSVMERGE_VERSION from the project's version"
#endif

namespace app {

namespace {

// The manual page (csvmerge.1) holds the same first paragraph, option,
// exit status and example entries, word for word; a test compares them.
constexpr std::string_view help =
    "Usage: csvmerge [OPTIONS] FOLDER\n"
    "Merge the .csv files of FOLDER into one Excel workbook, one worksheet\n"
    "per file, and print the path of the workbook. Without arguments,\n"
    "csvmerge asks for the folder instead and waits for Enter at the end.\n"
    "Only names that end in \".csv\", in lower case, are read, in the order\n"
    "in which the folder lists them.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  save the workbook as FILE instead of\n"
    "                     \"YYYY-MM-DD HHMM.xlsx\" in FOLDER; a relative FILE\n"
    "                     starts from the current folder, not from FOLDER\n"
    "  -q, --quiet        show no progress line\n"
    "      --check        read and convert every file as a merge would, save\n"
    "                     nothing, and report every failure, one line each\n"
    "                     (the first 100, then how many more), and a summary\n"
    "      --keep-text    store a field whose value no cell can hold (a tuple,\n"
    "                     list, dict or set, a complex number, the ellipsis)\n"
    "                     as its own text instead of failing, and count such\n"
    "                     fields in one line per file on standard error\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "  --                 end the options: the next argument is FOLDER,\n"
    "                     even when it starts with '-'\n"
    "\n"
    "Exit status:\n"
    "  0  the workbook was saved; with --check, no failure was found\n"
    "  1  the merge failed, and nothing was saved; with --check, a failure\n"
    "        was found\n"
    "  2  the command line was wrong\n"
    "\n"
    "Examples:\n"
    "  csvmerge -q exports            merge exports without a progress line\n"
    "  csvmerge -o week.xlsx exports  save the workbook as week.xlsx in the\n"
    "                                 current folder, not in exports\n"
    "  csvmerge --check exports       list every failure in exports, save\n"
    "                                 nothing\n"
    "  csvmerge --keep-text exports   merge, keeping \"1,234.50\" (a tuple)\n"
    "                                 and 2j as texts\n"
    "  csvmerge -- -exports           merge the folder named -exports\n";

command usage_error(std::string problem) {
  command c;
  c.what = command::kind::usage_error;
  c.problem = std::move(problem);
  return c;
}

command just(command::kind what) {
  command c;
  c.what = what;
  return c;
}

// "1 failure", "2 files": a count and its noun, plural but for one.
std::string counted(std::uint64_t n, std::string_view noun) {
  std::string text = std::to_string(n);
  text += ' ';
  text += noun;
  if (n != 1) text += 's';
  return text;
}

// --check: the failures, at most max_listed_failures of them, and a summary.
int run_check(const command& cmd, const command_actions& actions, const kept_report& kept,
              const std::string& kept_lines, const std::function<void(std::string_view)>& err) {
  std::uint64_t failures = 0;
  // Kept until the check is over, when no progress line is drawn any more;
  // the cap bounds it.
  std::string listed;
  const failure_report failure = [&](const std::string& message) {
    if (++failures <= max_listed_failures) listed += error_line(message);
  };
  std::size_t files = 0;
  try {
    files = actions.check(cmd, kept, failure);
  } catch (...) {
    err(listed + error_line(current_failure_message()));
    return exit_merge_failed;
  }
  if (failures > max_listed_failures) {
    listed += "csvmerge: ... and " + counted(failures - max_listed_failures, "more failure") + "\n";
  }
  err(listed + kept_lines + "csvmerge: checked " + counted(files, "file") + ": " +
      (failures == 0 ? std::string("no failures") : counted(failures, "failure")) + "\n");
  return failures == 0 ? exit_success : exit_merge_failed;
}

}  // namespace

std::string_view help_text() { return help; }

std::string version_text() { return std::string("csvmerge ") + CSVMERGE_VERSION + "\n"; }

command parse_command_line(const std::vector<std::string>& arguments, bool windows) {
  if (arguments.empty()) return {};
  command result;
  result.what = command::kind::merge;
  std::optional<std::string> folder;
  bool options_ended = false;

  auto take_folder = [&](const std::string& argument) -> std::optional<command> {
    if (folder) return usage_error("more than one FOLDER: '" + *folder + "' and '" + argument + "'");
    folder = argument;
    return std::nullopt;
  };

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended || argument == "-" || !argument.starts_with('-')) {
      if (windows && !options_ended && argument == "/?") return just(command::kind::help);
      if (auto problem = take_folder(argument)) return *problem;
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      const std::string name = argument.substr(0, equals);
      const bool has_value = equals != std::string::npos;
      if (name == "--output") {
        std::string value;
        if (has_value) {
          value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
          value = arguments[++i];
        }
        if (value.empty()) return usage_error("option '--output' needs a FILE");
        result.output = value;
        continue;
      }
      if (name != "--quiet" && name != "--help" && name != "--version" && name != "--check" &&
          name != "--keep-text") {
        return usage_error("unknown option '" + name + "'");
      }
      if (has_value) return usage_error("option '" + name + "' takes no value");
      if (name == "--help") return just(command::kind::help);
      if (name == "--version") return just(command::kind::version);
      if (name == "--check") {
        result.check = true;
      } else if (name == "--keep-text") {
        result.keep_text = true;
      } else {
        result.quiet = true;
      }
      continue;
    }
    // A cluster of short options: "-q", "-qh", "-qo FILE", "-oFILE".
    for (std::size_t j = 1; j < argument.size(); ++j) {
      const char option = argument[j];
      if (option == 'q') {
        result.quiet = true;
      } else if (option == 'h') {
        return just(command::kind::help);
      } else if (option == 'o') {
        std::string value = argument.substr(j + 1);
        if (value.empty() && i + 1 < arguments.size()) value = arguments[++i];
        if (value.empty()) return usage_error("option '-o' needs a FILE");
        result.output = value;
        break;
      } else {
        return usage_error("unknown option '-" + std::string(1, option) + "'");
      }
    }
  }
  if (!folder) return usage_error("no FOLDER given");
  result.folder = *folder;
  return result;
}

int run_command(const command& cmd, const command_actions& actions,
                const std::function<void(std::string_view)>& out,
                const std::function<void(std::string_view)>& err) {
  switch (cmd.what) {
    case command::kind::help:
      out(help);
      return exit_success;
    case command::kind::version:
      out(version_text());
      return exit_success;
    case command::kind::usage_error:
      err("csvmerge: " + cmd.problem + "\n" + std::string(usage_hint));
      return exit_usage;
    case command::kind::dialogue:
    case command::kind::merge:
      break;
  }
  auto fail = [&](std::string_view message) {
    err(error_line(message));
    return exit_merge_failed;
  };
  if (!actions.exists(cmd.folder)) {
    // The dialogue's own words, without their line break.
    return fail(missing_message.substr(0, missing_message.size() - 1));
  }
  // Written once the run is over, when no progress line is drawn any more.
  std::string kept_lines;
  const kept_report kept = [&](std::string_view file, std::uint64_t fields) {
    kept_lines += "csvmerge: ";
    kept_lines += file;
    kept_lines += fields == 1 ? ": 1 field kept as text (no cell can hold its value)\n"
                              : ": " + std::to_string(fields) +
                                    " fields kept as text (no cell can hold their value)\n";
  };
  if (cmd.check) return run_check(cmd, actions, kept, kept_lines, err);
  std::string outpath;
  try {
    outpath = actions.merge(cmd, kept);
  } catch (...) {
    // Memory running out, say: this attempt failed like any other.
    return fail(current_failure_message());
  }
  err(kept_lines);
  out(outpath + "\n");
  return exit_success;
}

}  // namespace app
