#include "app/command_line.h"

#include <exception>
#include <optional>

#include "app/dialogue.h"
#include "run_error.h"

#ifndef CSVMERGE_VERSION
#error "the build defines CSVMERGE_VERSION from the project's version"
#endif

namespace app {

namespace {

// The manual page (csvmerge.1) holds the same option and exit status
// entries, word for word; a test compares them.
constexpr std::string_view help =
    "Usage: csvmerge [OPTIONS] FOLDER\n"
    "Merge the .csv files of FOLDER into one Excel workbook, one worksheet\n"
    "per file, and print the path of the workbook. Without arguments,\n"
    "csvmerge asks for the folder instead and waits for Enter at the end.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE     save the workbook as FILE instead of\n"
    "                        \"YYYY-MM-DD HHMM.xlsx\" in FOLDER\n"
    "      --encoding NAME   read the files as NAME: ascii (the default),\n"
    "                        utf-8, windows-1252 or latin-1 (iso-8859-1)\n"
    "      --delimiter CHAR  separate fields by CHAR instead of commas: ';',\n"
    "                        '|', tab, or another ASCII character but the\n"
    "                        double quote, CR and LF\n"
    "  -q, --quiet           show no progress line\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "  --                    end the options: the next argument is FOLDER,\n"
    "                        even when it starts with '-'\n"
    "\n"
    "Exit status:\n"
    "  0  the workbook was saved\n"
    "  1  the merge failed, and nothing was saved\n"
    "  2  the command line was wrong\n";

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
      if (name == "--output" || name == "--encoding" || name == "--delimiter") {
        std::string value;
        if (has_value) {
          value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
          value = arguments[++i];
        }
        if (name == "--output") {
          if (value.empty()) return usage_error("option '--output' needs a FILE");
          result.output = value;
        } else if (value.empty()) {
          return usage_error("option '" + name + "' needs " +
                             (name == "--encoding" ? "a NAME" : "a CHAR"));
        } else if (name == "--encoding") {
          const auto encoding = merge::encoding_named(value);
          if (!encoding) {
            return usage_error("option '--encoding' takes ascii, utf-8, windows-1252, latin-1 or "
                               "iso-8859-1, not '" + printable(value) + "'");
          }
          result.encoding = *encoding;
        } else {
          const auto delimiter = delimiter_named(value);
          if (!delimiter) {
            return usage_error("option '--delimiter' takes 'tab' or one ASCII character but the "
                               "double quote, CR and LF, not '" + printable(value) + "'");
          }
          result.delimiter = *delimiter;
        }
        continue;
      }
      if (name != "--quiet" && name != "--help" && name != "--version") {
        return usage_error("unknown option '" + name + "'");
      }
      if (has_value) return usage_error("option '" + name + "' takes no value");
      if (name == "--help") return just(command::kind::help);
      if (name == "--version") return just(command::kind::version);
      result.quiet = true;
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
  std::string outpath;
  const auto warn = [&err](std::string_view warning) {
    err("csvmerge: warning: " + std::string(warning) + "\n");
  };
  try {
    outpath = actions.merge(cmd, warn);
  } catch (...) {
    // Memory running out, say: this attempt failed like any other.
    return fail(current_failure_message());
  }
  out(outpath + "\n");
  return exit_success;
}

}  // namespace app
