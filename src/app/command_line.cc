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
    "Usage: csvmerge [OPTIONS] FOLDER|FILE...\n"
    "Merge the .csv files of FOLDER, or the FILEs given in their order, into\n"
    "one Excel workbook, one worksheet per file, and print the path of the\n"
    "workbook. Without arguments, csvmerge asks for the folder instead and\n"
    "waits for Enter at the end. Of FOLDER, only names that end in \".csv\",\n"
    "in lower case, are read, in the order in which the folder lists them.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE     save the workbook as FILE instead of\n"
    "                        \"YYYY-MM-DD HHMM.xlsx\" in FOLDER or in the\n"
    "                        first FILE's folder; a relative FILE starts\n"
    "                        from the current folder, not from FOLDER\n"
    "      --encoding NAME   read the files as NAME: ascii (the default),\n"
    "                        utf-8, windows-1252 or latin-1 (iso-8859-1)\n"
    "      --delimiter CHAR  separate fields by CHAR instead of commas: ';',\n"
    "                        '|', tab, or another ASCII character but the\n"
    "                        double quote, CR and LF\n"
    "  -q, --quiet           show no progress line\n"
    "      --check           read and convert every file as a merge would,\n"
    "                        save nothing, and report every failure, one\n"
    "                        line each (the first 100, then how many more),\n"
    "                        and a summary\n"
    "      --keep-text       store a field whose value no cell can hold (a\n"
    "                        tuple, list, dict or set, a complex number, the\n"
    "                        ellipsis) as its own text instead of failing,\n"
    "                        and count such fields in one line per file on\n"
    "                        standard error\n"
    "      --header          make the first row of every sheet a header:\n"
    "                        bold, frozen in place while the rows below it\n"
    "                        scroll, with filter buttons over the columns\n"
    "      --split-rows      go on with a file of more rows than a sheet\n"
    "                        holds (1048576) in further sheets, titled as\n"
    "                        the numbering of titles in use goes (big, big\n"
    "                        (2), ...); with --header, each starts with the\n"
    "                        file's first row again\n"
    "      --dates           store a field that is an ISO date (2024-03-01)\n"
    "                        or date and time (2024-03-01 14:05,\n"
    "                        2024-03-01T14:05:09.25) from 1900-03-01 on as a\n"
    "                        date, and count such cells in one line per file\n"
    "                        on standard error\n"
    "      --sort            order the sheets by the natural order of the\n"
    "                        files' names (day2 before day10) instead of the\n"
    "                        folder's order or the order given\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "  --                    end the options: the arguments after it are\n"
    "                        FOLDER or FILEs, even when they start with '-'\n"
    "\n"
    "Exit status:\n"
    "  0  the workbook was saved; with --check, no failure was found\n"
    "  1  the merge failed, and nothing was saved; or the path of the saved\n"
    "        workbook could not be written; with --check, a failure was found\n"
    "  2  the command line was wrong\n"
    "\n"
    "Examples:\n"
    "  csvmerge -q exports            merge exports without a progress line\n"
    "  csvmerge -o week.xlsx exports  save the workbook as week.xlsx in the\n"
    "                                 current folder, not in exports\n"
    "  csvmerge a.csv b.csv           merge two files, in this order, into a\n"
    "                                 workbook beside a.csv\n"
    "  csvmerge --encoding utf-8 eu   read files saved as \"CSV UTF-8\"\n"
    "  csvmerge --delimiter ';' eu    read files with semicolons between the\n"
    "                                 fields\n"
    "  csvmerge --check exports       list every failure in exports, save\n"
    "                                 nothing\n"
    "  csvmerge --keep-text exports   merge, keeping \"1,234.50\" (a tuple)\n"
    "                                 and 2j as texts\n"
    "  csvmerge --header exports      merge, the first row of each sheet a\n"
    "                                 bold header with filter buttons\n"
    "  csvmerge --split-rows logs     merge logs of more than 1048576 rows\n"
    "  csvmerge --dates exports       merge, 2024-03-01 stored as a date\n"
    "  csvmerge --sort daily          merge day1.csv to day31.csv in order\n"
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

// The byte that --delimiter names: "tab" or one ASCII character that cannot
// be mistaken for a quote or a line end.
std::optional<char> delimiter_named(const std::string& value) {
  if (value == "tab") return '\t';
  if (value.size() != 1) return std::nullopt;
  const auto c = static_cast<unsigned char>(value[0]);
  if (c >= 0x80 || c == '"' || c == '\r' || c == '\n' || c == '\0') return std::nullopt;
  return value[0];
}

// "1 failure", "2 files": a count and its noun, plural but for one.
std::string counted(std::uint64_t n, std::string_view noun) {
  std::string text = std::to_string(n);
  text += ' ';
  text += noun;
  if (n != 1) text += 's';
  return text;
}

}  // namespace

std::string_view help_text() { return help; }

std::string command_error_line(std::string_view message) {
  return "csvmerge: " + one_line(message) + "\n";
}

namespace {

// --check: the failures, at most max_listed_failures of them, and a summary.
int check(const merge::merge_request& request, bool quiet, const merge_actions& actions,
          const std::string& kept_lines, const std::function<void(std::string_view)>& err) {
  std::uint64_t failures = 0;
  // Kept until the check is over, when no progress line is drawn any more;
  // the cap bounds it.
  std::string listed;
  const auto failure = [&](const run_error& e) {
    if (++failures <= max_listed_failures) {
      listed += command_error_line(e.message(message_form::command_line));
    }
  };
  std::size_t files = 0;
  try {
    files = actions.check(request, quiet, failure);
  } catch (...) {
    err(listed + command_error_line(current_failure_message(message_form::command_line)));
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

std::string version_text() { return std::string("csvmerge ") + CSVMERGE_VERSION + "\n"; }

command parse_command_line(const std::vector<std::string>& arguments, bool windows) {
  if (arguments.empty()) return {};
  command result;
  result.what = command::kind::merge;
  bool options_ended = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_ended || argument == "-" || !argument.starts_with('-')) {
      if (windows && !options_ended && argument == "/?") return just(command::kind::help);
      result.paths.push_back(argument);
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
      if (name == "--output" || name == "--encoding" || name == "--delimiter") {
        std::string value;
        if (has_value) {
          value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
          value = arguments[++i];
        }
        if (name == "--output") {
          if (value.empty()) return usage_error("option '--output' needs a FILE");
          result.options.output_path = value;
        } else if (value.empty()) {
          return usage_error("option '" + name + "' needs " +
                             (name == "--encoding" ? "a NAME" : "a CHAR"));
        } else if (name == "--encoding") {
          const auto encoding = merge::encoding_named(value);
          if (!encoding) {
            return usage_error("option '--encoding' takes ascii, utf-8, windows-1252, latin-1 or "
                               "iso-8859-1, not '" + printable(value) + "'");
          }
          result.options.encoding = *encoding;
        } else {
          const auto delimiter = delimiter_named(value);
          if (!delimiter) {
            return usage_error("option '--delimiter' takes 'tab' or one ASCII character but the "
                               "double quote, CR and LF, not '" + printable(value) + "'");
          }
          result.options.delimiter = *delimiter;
        }
        continue;
      }
      if (name != "--quiet" && name != "--help" && name != "--version" && name != "--check" &&
          name != "--keep-text" && name != "--header" && name != "--split-rows" &&
          name != "--dates" && name != "--sort") {
        return usage_error("unknown option '" + printable(name) + "'");
      }
      if (has_value) return usage_error("option '" + printable(name) + "' takes no value");
      if (name == "--help") return just(command::kind::help);
      if (name == "--version") return just(command::kind::version);
      if (name == "--check") {
        result.check = true;
      } else if (name == "--keep-text") {
        result.options.keep_text = true;
      } else if (name == "--header") {
        result.options.header = true;
      } else if (name == "--split-rows") {
        result.options.split_rows = true;
      } else if (name == "--dates") {
        result.options.dates = true;
      } else if (name == "--sort") {
        result.options.sort = true;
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
        result.options.output_path = value;
        break;
      } else {
        return usage_error("unknown option '-" + printable(std::string_view(&option, 1)) + "'");
      }
    }
  }
  if (result.paths.empty()) return usage_error("no FOLDER or FILE given");
  return result;
}

int run_command(const command& cmd, const merge_actions& actions,
                const std::function<bool(std::string_view)>& out,
                const std::function<void(std::string_view)>& err) {
  auto fail = [&](std::string_view message) {
    err(command_error_line(message));
    return exit_merge_failed;
  };
  auto written = [&](std::string_view text) {
    return out(text) ? exit_success : fail("cannot write to standard output");
  };
  switch (cmd.what) {
    case command::kind::help:
      return written(help);
    case command::kind::version:
      return written(version_text());
    case command::kind::usage_error:
      err("csvmerge: " + cmd.problem + "\n" + std::string(usage_hint));
      return exit_usage;
    case command::kind::dialogue:
    case command::kind::merge:
      break;
  }
  for (const std::string& path : cmd.paths) {
    // An empty argument is quoted, or the line would hardly show it.
    if (!actions.exists(path)) return fail((path.empty() ? "''" : printable(path)) + ": no such file or folder");
  }
  merge::merge_request request;
  request.options = cmd.options;
  if (cmd.paths.size() == 1 && actions.is_folder(cmd.paths[0])) {
    request.folder = cmd.paths[0];
  } else {
    for (const std::string& path : cmd.paths) {
      if (actions.is_folder(path)) {
        err("csvmerge: '" + printable(path) + "' is a folder: give one FOLDER alone, or FILEs\n" +
            std::string(usage_hint));
        return exit_usage;
      }
    }
    request.files = cmd.paths;
  }
  // Written once the run is over, when no progress line is drawn any more.
  std::string kept_lines;
  request.options.kept_as_text = [&](std::string_view file, std::uint64_t fields) {
    kept_lines += "csvmerge: ";
    kept_lines += file;
    kept_lines += fields == 1 ? ": 1 field kept as text (no cell can hold its value)\n"
                              : ": " + std::to_string(fields) +
                                    " fields kept as text (no cell can hold their value)\n";
  };
  request.options.date_cells = [&](std::string_view file, std::uint64_t cells) {
    kept_lines += "csvmerge: ";
    kept_lines += file;
    kept_lines += cells == 1 ? ": 1 cell stored as a date\n"
                             : ": " + std::to_string(cells) + " cells stored as dates\n";
  };
  request.options.warning = [&err](std::string_view warning) {
    err("csvmerge: warning: " + std::string(warning) + "\n");
  };
  if (cmd.check) return check(request, cmd.quiet, actions, kept_lines, err);
  std::string outpath;
  try {
    outpath = actions.merge(request, cmd.quiet);
  } catch (...) {
    // Memory running out, say: this attempt failed like any other.
    return fail(current_failure_message(message_form::command_line));
  }
  err(kept_lines);
  if (!out(outpath + "\n")) {
    // A script that reads the path would go on without it.
    return fail("cannot write the workbook's path to standard output; the workbook was saved as " +
                printable(outpath));
  }
  return exit_success;
}

}  // namespace app
