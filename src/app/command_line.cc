#include "app/command_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <string>

#include "merge/input_names.h"
#include "run_error.h"

#ifndef CSVMERGE_VERSION
#error "the build defines CSVMERGE_VERSION from the project's version"
#endif

namespace app {

namespace {

// One option of the command line: how it is spelled, what it takes, its
// entry in the help and what it does. Adding an option is one row below.
struct option {
  std::string_view name;           // the long name, after "--"
  char short_name = 0;             // the letter after "-"; 0: none
  std::string_view argument = {};  // what its value is called in the help ("FILE"); empty: none
  std::string_view help;           // what it does, in one sentence that the help wraps
  // Applies the option to `c`, with its value (empty when it takes none; an
  // option that takes one never gets it empty). Returns nullopt, or why the
  // value is refused, as it follows "option '--NAME' " in the usage error.
  std::optional<std::string> (*apply)(command& c, const std::string& value);
};

// Sets `field` to the value that `value` names (`named`, from a reader of
// names), or refuses `value`: "takes CHOICES, not 'VALUE'".
template <class Field, class Value>
std::optional<std::string> set_named(Field& field, const std::optional<Value>& named,
                                     std::string_view choices, const std::string& value) {
  if (!named) return "takes " + std::string(choices) + ", not '" + printable(value) + "'";
  field = *named;
  return std::nullopt;
}

// Sets the style of numbers, of which one run has one.
std::optional<std::string> set_number_style(command& c, merge::number_style style) {
  const merge::number_style set = c.options.typing.numbers;
  if (set != merge::number_style::field_language && set != style) {
    return std::string("cannot be combined with '") +
           (set == merge::number_style::decimal_comma ? "--decimal-comma" : "--thousands-comma") +
           "': 1,234 is a number in either, but not the same one";
  }
  c.options.typing.numbers = style;
  return std::nullopt;
}

// What an option without a value does: turns `flag` on.
std::optional<std::string> turn_on(bool& flag) {
  flag = true;
  return std::nullopt;
}

// In the order of the help. The manual page (csvmerge.1) holds the same
// entries, word for word; a test compares them.
constexpr option options[] = {
    {.name = "output",
     .short_name = 'o',
     .argument = "FILE",
     .help = "save the workbook as FILE instead of \"YYYY-MM-DD HHMM.xlsx\" in FOLDER or in the "
             "first FILE's folder; a relative FILE starts from the current folder, not from FOLDER",
     .apply = [](command& c, const std::string& value) -> std::optional<std::string> {
       c.options.output_path = value;
       return std::nullopt;
     }},
    {.name = "encoding",
     .argument = "NAME",
     .help = "read the files as NAME: auto (the default: UTF-8, or UTF-16 where a byte-order "
             "mark says so), ascii, utf-8, utf-16 (by its mark), utf-16le, utf-16be, or a code "
             "page: windows-1250 to windows-1258, iso-8859-1, iso-8859-2, iso-8859-15, koi8-r, "
             "koi8-u, mac-roman or ibm850; in either case, and by aliases such as cp1252, latin1 "
             "and mac",
     .apply = [](command& c, const std::string& value) {
       return set_named(c.options.encoding, merge::encoding_named(value), merge::encoding_choices(),
                        value);
     }},
    {.name = "fallback-encoding",
     .argument = "NAME",
     .help = "read each file that is not UTF-8 in the code page NAME instead, and say so in one "
             "line on standard error; a pipe, which can be read only once, is read as UTF-8",
     .apply = [](command& c, const std::string& value) {
       const std::optional<merge::input_encoding> named = merge::encoding_named(value);
       return set_named(c.options.fallback_encoding,
                        named && merge::code_page_of(*named) ? named : std::nullopt,
                        "a code page, " + merge::code_page_choices(), value);
     }},
    {.name = "delimiter",
     .argument = "CHAR",
     .help = "separate fields by CHAR instead of commas: ';', '|', tab, or another ASCII "
             "character but the double quote, CR and LF; or auto: each file's own, chosen among "
             "comma, semicolon, tab and bar by the fields of its first 20 records, told on "
             "standard error, and a file where none is clearly best refused; without the option, "
             "a first line sep=X names a file's delimiter and is no row",
     .apply = [](command& c, const std::string& value) {
       if (value == "auto") {
         c.options.delimiter.reset();
         c.options.find_delimiter = merge::delimiter_search::automatic;
         return std::optional<std::string>();
       }
       c.options.find_delimiter = merge::delimiter_search::sep_line;
       return set_named(c.options.delimiter, merge::delimiter_named(value),
                        merge::delimiter_choices, value);
     }},
    {.name = "quiet",
     .short_name = 'q',
     .help = "show no progress line",
     .apply = [](command& c, const std::string&) { return turn_on(c.quiet); }},
    {.name = "check",
     .help = "read and convert every file as a merge would, save nothing, and report every "
             "failure, one line each (the first 100, then how many more), and a summary",
     .apply = [](command& c, const std::string&) { return turn_on(c.check); }},
    {.name = "keep-text",
     .help = "store a field whose value no cell can hold (a tuple, list, dict or set, a complex "
             "number, the ellipsis) as its own text instead of failing, and count such fields in "
             "one line per file on standard error",
     .apply = [](command& c, const std::string&) { return turn_on(c.options.keep_text); }},
    {.name = "decimal-comma",
     .help = "read a field such as 3,50, -11,00 or 1.234,56 as a number: a decimal comma, and "
             "points or spaces (no-break ones too) between groups of three digits; a point then "
             "groups thousands, so 1,234 is 1.234 and 1.234 is 1234, while 1.5 and every other "
             "field are typed as without the option",
     .apply = [](command& c, const std::string&) {
       return set_number_style(c, merge::number_style::decimal_comma);
     }},
    {.name = "thousands-comma",
     .help = "read a field such as 1,234.50 or 1,234,567 as a number, not a tuple: commas between "
             "groups of three digits; 1,23,4 and every other field are typed as without the option",
     .apply = [](command& c, const std::string&) {
       return set_number_style(c, merge::number_style::thousands_comma);
     }},
    {.name = "plain",
     .help = "type a field as a number only when it is a plain decimal number (-12, 3.5, 1e3; no "
             "leading zeros, underscores, prefixes or comments), True and False as booleans, and "
             "every other field as its own text, None and '007' included, so that no field fails "
             "for its value; --decimal-comma and --thousands-comma add their numbers",
     .apply = [](command& c, const std::string&) { return turn_on(c.options.typing.plain); }},
    {.name = "trim",
     .help = "drop the spaces and tabs around each field before it is typed and stored",
     .apply = [](command& c, const std::string&) { return turn_on(c.options.typing.trim); }},
    {.name = "header",
     .help = "make the first row of every sheet a header: bold, frozen in place while the rows "
             "below it scroll, with filter buttons over the columns",
     .apply = [](command& c, const std::string&) { return turn_on(c.options.header); }},
    {.name = "split-rows",
     .help = "go on with a file of more rows than a sheet holds (1048576) in further sheets, "
             "titled as the numbering of titles in use goes (big, big (2), ...); with --header, "
             "each starts with the file's first row again",
     .apply = [](command& c, const std::string&) { return turn_on(c.options.split_rows); }},
    {.name = "dates",
     .help = "store a field that is an ISO date (2024-03-01) or date and time (2024-03-01 14:05, "
             "2024-03-01T14:05:09.25) from 1900-03-01 on as a date, and count such cells in one "
             "line per file on standard error",
     .apply = [](command& c, const std::string&) { return turn_on(c.options.dates); }},
    {.name = "sort",
     .help = "order the sheets by the natural order of the files' names (day2 before day10) "
             "instead of the folder's order or the order given",
     .apply = [](command& c, const std::string&) { return turn_on(c.options.sort); }},
    {.name = "help",
     .short_name = 'h',
     .help = "show this help and exit",
     .apply = [](command& c, const std::string&) -> std::optional<std::string> {
       c.what = command::kind::help;
       return std::nullopt;
     }},
    {.name = "version",
     .help = "show the version and exit",
     .apply = [](command& c, const std::string&) -> std::optional<std::string> {
       c.what = command::kind::version;
       return std::nullopt;
     }},
};

// What a file that is not UTF-8 fails with, after its bytes: the ways to
// read it.
std::string_view code_page_hint() {
  static const std::string hint =
      "for a code page, use --encoding NAME or, for only the files that are not UTF-8, "
      "--fallback-encoding NAME (NAME: " + merge::code_page_choices() + ")";
  return hint;
}

// What "--" does, in the help after the options.
constexpr std::string_view end_of_options_help =
    "end the options: the arguments after it are FOLDER or FILEs, even when they start with '-'";

// "-o, --output FILE" or "    --encoding NAME".
std::string names_of(const option& o) {
  std::string names = o.short_name != 0 ? std::string{'-', o.short_name, ',', ' '} : "    ";
  names += "--";
  names += o.name;
  if (!o.argument.empty()) {
    names += ' ';
    names += o.argument;
  }
  return names;
}

// The help's first paragraph and the entries of the options; the rest of
// the help follows it.
constexpr std::string_view help_start =
    "Usage: csvmerge [OPTIONS] FOLDER|FILE...\n"
    "Merge the .csv files of FOLDER, or the FILEs given in their order, into\n"
    "one Excel workbook, one worksheet per file, and print the path of the\n"
    "workbook. Without arguments, csvmerge asks for the folder instead and\n"
    "waits for Enter at the end. Of FOLDER, only names that end in \".csv\",\n"
    "in lower case, are read, in the order in which the folder lists them.\n"
    "\n"
    "Options:\n";

// The manual page holds the same exit status and example entries.
constexpr std::string_view help_end =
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
    "  csvmerge --encoding cp1251 ru  read files in windows-1251 (Cyrillic)\n"
    "  csvmerge --fallback-encoding cp1252 mixed\n"
    "                                 read each file that is not UTF-8 as\n"
    "                                 windows-1252\n"
    "  csvmerge --delimiter ';' eu    read files with semicolons between the\n"
    "                                 fields\n"
    "  csvmerge --check exports       list every failure in exports, save\n"
    "                                 nothing\n"
    "  csvmerge --keep-text exports   merge, keeping \"1,234.50\" (a tuple)\n"
    "                                 and 2j as texts\n"
    "  csvmerge --decimal-comma eu    read -11,00 and 1.234,56 as numbers\n"
    "  csvmerge --delimiter auto eu   find and tell each file's delimiter\n"
    "  csvmerge --plain --trim data   type plain numbers alone, blanks\n"
    "                                 trimmed, and keep every other field\n"
    "                                 as written\n"
    "  csvmerge -o - - <in >out.xlsx  merge standard input into a workbook\n"
    "                                 on standard output\n"
    "  csvmerge --header exports      merge, the first row of each sheet a\n"
    "                                 bold header with filter buttons\n"
    "  csvmerge --split-rows logs     merge logs of more than 1048576 rows\n"
    "  csvmerge --dates exports       merge, 2024-03-01 stored as a date\n"
    "  csvmerge --sort daily          merge day1.csv to day31.csv in order\n"
    "  csvmerge -- -exports           merge the folder named -exports\n";

std::string make_help() {
  std::string text(help_start);
  for (const option& o : options) text += help_entry(names_of(o), o.help);
  text += help_entry("--", end_of_options_help);
  text += help_end;
  return text;
}

// The problem is later written as it stands, without one_line, so it must already be a single
// line; the parser passes what the user typed through printable before quoting it here.
command usage_error(std::string problem) {
  command c;
  c.what = command::kind::usage_error;
  c.problem = std::move(problem);
  return c;
}

// Starts from a fresh command, so paths and options gathered before --help or --version are
// dropped.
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

}  // namespace

std::string help_entry(std::string_view names, std::string_view text) {
  std::string entry = "  " + std::string(names);
  std::size_t column = entry.size();
  if (column + 2 > help_column) {
    entry += '\n';
    column = 0;
  }
  while (!text.empty()) {
    const std::size_t room = help_line_end - help_column;
    std::size_t cut = text.size();
    if (cut > room) {
      cut = text.rfind(' ', room);
      if (cut == std::string_view::npos) cut = text.find(' ');  // a word longer than a line
      if (cut == std::string_view::npos) cut = text.size();
    }
    entry.append(help_column - column, ' ');
    entry.append(text.substr(0, cut));
    entry += '\n';
    column = 0;
    text.remove_prefix(std::min(text.size(), cut + 1));
  }
  return entry;
}

std::string_view help_text() {
  static const std::string help = make_help();
  return help;
}

std::string command_error_line(std::string_view message) {
  return "csvmerge: " + printable(message) + "\n";
}

namespace {

// --check: the failures, at most max_listed_failures of them, the lines
// that the check fills in as it goes (files read in the fallback, fields
// kept as text), and a summary.
int check(const merge::merge_request& request, bool quiet, const merge_actions& actions,
          const std::string& read_as_lines, const std::string& kept_lines,
          const std::function<void(std::string_view)>& err) {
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
    err(listed + read_as_lines + command_error_line(current_failure_message(message_form::command_line)));
    return exit_merge_failed;
  }
  if (failures > max_listed_failures) {
    listed +=
        command_error_line("... and " + counted(failures - max_listed_failures, "more failure"));
  }
  const std::string found = failures == 0 ? "no failures" : counted(failures, "failure");
  err(listed + read_as_lines + kept_lines +
      command_error_line("checked " + counted(files, "file") + ": " + found));
  return failures == 0 ? exit_success : exit_merge_failed;
}

}  // namespace

std::string version_text() { return std::string("csvmerge ") + CSVMERGE_VERSION + "\n"; }

namespace {

// The option that `name` spells after "--", or nullptr.
const option* long_option(std::string_view name) {
  for (const option& o : options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// The option that `letter` spells after "-", or nullptr.
const option* short_option(char letter) {
  for (const option& o : options) {
    if (o.short_name != 0 && o.short_name == letter) return &o;
  }
  return nullptr;
}

// No two rows share a name, or the later one could never be given.
constexpr bool names_are_distinct() {
  for (std::size_t i = 0; i < std::size(options); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (options[i].name == options[j].name) return false;
      const char letter = options[i].short_name;
      if (letter != 0 && letter == options[j].short_name) return false;
    }
  }
  return true;
}
static_assert(names_are_distinct(), "two options of the table share a name");
static_assert(std::ranges::all_of(options, [](const option& o) {
                return !o.name.empty() && !o.help.empty() && o.apply != nullptr;
              }),
              "every option has a name, a help entry and an effect");

}  // namespace

command parse_command_line(const std::vector<std::string>& arguments, bool windows) {
  if (arguments.empty()) return {};
  command result;
  result.what = command::kind::merge;
  // A file may name its delimiter in a first line "sep=X"; the dialogue
  // reads commas alone.
  result.options.find_delimiter = merge::delimiter_search::sep_line;
  // The dialogue reads ASCII; a command line, UTF-8 unless told otherwise.
  result.options.encoding = merge::input_encoding::automatic;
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
    // The value of an option that takes one and found none in its own
    // argument: the next argument, whole, whatever it starts with.
    auto next_argument = [&]() {
      return i + 1 < arguments.size() ? arguments[++i] : std::string();
    };
    // Applies `o`, spelled `spelled`: nullopt to go on with the arguments,
    // or the command, when the option ends the parse (help, version, a
    // usage error).
    auto take = [&result](const option& o, std::string_view spelled,
                          const std::string& value) -> std::optional<command> {
      if (!o.argument.empty() && value.empty()) {
        return usage_error("option '" + std::string(spelled) + "' needs a " +
                           std::string(o.argument));
      }
      if (auto problem = o.apply(result, value)) {
        return usage_error("option '" + std::string(spelled) + "' " + *problem);
      }
      if (result.what == command::kind::help || result.what == command::kind::version) {
        return just(result.what);
      }
      return std::nullopt;
    };
    if (argument.starts_with("--")) {
      // "--name", "--name=value" or "--name value".
      const std::size_t equals = argument.find('=');
      const std::string spelled = argument.substr(0, equals);
      const option* o = long_option(std::string_view(spelled).substr(2));
      if (o == nullptr) return usage_error("unknown option '" + printable(spelled) + "'");
      std::string value;
      if (equals != std::string::npos) {
        if (o->argument.empty()) return usage_error("option '" + spelled + "' takes no value");
        value = argument.substr(equals + 1);
      } else if (!o->argument.empty()) {
        value = next_argument();
      }
      if (auto ended = take(*o, spelled, value)) return *ended;
      continue;
    }
    // A cluster of short options: "-q", "-qh", "-qo FILE", "-oFILE". An
    // option that takes a value takes the rest of the cluster.
    for (std::size_t j = 1; j < argument.size(); ++j) {
      const std::string spelled{'-', argument[j]};
      const option* o = short_option(argument[j]);
      if (o == nullptr) return usage_error("unknown option '" + printable(spelled) + "'");
      std::string value;
      if (!o->argument.empty()) {
        value = argument.substr(j + 1);
        if (value.empty()) value = next_argument();
        j = argument.size();
      }
      if (auto ended = take(*o, spelled, value)) return *ended;
    }
  }
  if (result.paths.empty()) return usage_error("no FOLDER or FILE given");
  if (std::ranges::count(result.paths, merge::standard_input_name) > 1) {
    return usage_error("'-' (standard input) can be given once only: a second read finds it empty");
  }
  const merge::input_encoding encoding = result.options.encoding;
  if (result.options.fallback_encoding && encoding != merge::input_encoding::automatic &&
      encoding != merge::input_encoding::utf_8) {
    return usage_error("option '--fallback-encoding' reads the files that are not UTF-8, so it goes "
                       "with --encoding auto or utf-8, not " +
                       std::string(merge::encoding_label(encoding)));
  }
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
      return written(help_text());
    case command::kind::version:
      return written(version_text());
    case command::kind::usage_error:
      err(command_error_line(cmd.problem) + std::string(usage_hint));
      return exit_usage;
    case command::kind::dialogue:
    case command::kind::merge:
      break;
  }
  // "-" is standard input, whatever the current folder holds.
  const auto on_disk = [](const std::string& path) { return path != merge::standard_input_name; };
  for (const std::string& path : cmd.paths) {
    // An empty argument is quoted, or the line would hardly show it.
    if (on_disk(path) && !actions.exists(path)) {
      return fail((path.empty() ? "''" : path) + ": no such file or folder");
    }
  }
  const bool to_standard_output = cmd.options.output_path == merge::standard_output_name;
  if (to_standard_output && !cmd.check && actions.output_is_terminal && actions.output_is_terminal()) {
    return fail("standard output is a terminal, where a workbook cannot be shown: send it to a file "
                "or a program (csvmerge -o - ... > week.xlsx), or give -o FILE");
  }
  merge::merge_request request;
  request.options = cmd.options;
  if (cmd.paths.size() == 1 && on_disk(cmd.paths[0]) && actions.is_folder(cmd.paths[0])) {
    request.folder = cmd.paths[0];
  } else {
    for (const std::string& path : cmd.paths) {
      if (on_disk(path) && actions.is_folder(path)) {
        err(command_error_line("'" + path + "' is a folder: give one FOLDER alone, or FILEs") +
            std::string(usage_hint));
        return exit_usage;
      }
    }
    request.files = cmd.paths;
  }
  // Written once the run is over, when no progress line is drawn any more.
  std::string kept_lines;
  request.options.kept_as_text = [&](std::string_view file, std::uint64_t fields) {
    kept_lines += command_error_line(
        std::string(file) +
        (fields == 1 ? ": 1 field kept as text (no cell can hold its value)"
                     : ": " + std::to_string(fields) +
                           " fields kept as text (no cell can hold their value)"));
  };
  request.options.date_cells = [&](std::string_view file, std::uint64_t cells) {
    kept_lines += "csvmerge: ";
    kept_lines += file;
    kept_lines += cells == 1 ? ": 1 cell stored as a date\n"
                             : ": " + std::to_string(cells) + " cells stored as dates\n";
  };
  request.options.warning = [&err](std::string_view warning) {
    err(command_error_line("warning: " + std::string(warning)));
  };
  request.options.notice = [&err](std::string_view notice) { err(command_error_line(notice)); };
  // Written once the run is over too, before its outcome: how files were
  // read explains a failure as well as a workbook.
  std::string read_as_lines;
  request.options.read_as = [&](std::string_view file, std::string_view encoding) {
    read_as_lines += command_error_line(std::string(file) + ": not UTF-8, read as " + std::string(encoding));
  };
  request.options.hints.code_page = code_page_hint();
  // A field that the field language takes for a tuple but that reads as a
  // number written another way names the option that reads it, unless an
  // option already chose how numbers are read.
  if (request.options.typing.numbers == merge::number_style::field_language) {
    request.options.hints_for_numbers = {
        .decimal_comma = "if it is a number with a decimal comma, use --decimal-comma",
        .thousands_comma = "if it is a number with thousands commas, use --thousands-comma"};
  }
  if (cmd.check) return check(request, cmd.quiet, actions, read_as_lines, kept_lines, err);
  std::string outpath;
  try {
    outpath = actions.merge(request, cmd.quiet);
  } catch (...) {
    // Memory running out, say: this attempt failed like any other.
    err(read_as_lines);
    return fail(current_failure_message(message_form::command_line));
  }
  err(read_as_lines + kept_lines);
  // Standard output holds the workbook, and nothing else.
  if (to_standard_output) return exit_success;
  if (!out(outpath + "\n")) {
    // A script that reads the path would go on without it.
    return fail("cannot write the workbook's path to standard output; the workbook was saved as " +
                outpath);
  }
  return exit_success;
}

}  // namespace app
