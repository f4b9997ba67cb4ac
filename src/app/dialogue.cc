#include "app/dialogue.h"

#include <optional>
#include <string>

#include "merge/input_names.h"
#include "run_error.h"

namespace app {

std::string_view code_page_hint() {
  static const std::string hint = "if the file is in a code page, run csvmerge --encoding NAME FOLDER (NAME: " +
                                   merge::code_page_choices() + ")";
  return hint;
}

std::string error_line(std::string_view message) {
  return std::string(error_prefix) + printable(message) + '\n';
}

int run_dialogue(const console_io& io, const merge_actions& actions,
                 const std::function<void(std::string_view)>& diagnostic) {
  std::string outpath;
  for (;;) {
    io.write(folder_prompt);
    std::optional<std::string> csv_files_path = io.read_line();
    if (!csv_files_path) {
      diagnostic("csvmerge: input ended before a folder was given; nothing was saved\n");
      return 1;
    }
    if (!actions.exists(*csv_files_path)) {
      io.write(missing_message);
      continue;
    }
    // Any failure ends the attempt alike, also one that no run_error
    // describes: memory running out, a thread that cannot start. The
    // attempt's workbook is gone by the time the handler runs, and with it
    // the memory it held.
    try {
      merge::merge_request request;
      request.folder = *csv_files_path;
      // ASCII, as ever, but a failure names the way through.
      request.options.hints = {unicode_hint, code_page_hint()};
      outpath = actions.merge(request, false);
      break;
    } catch (...) {
      io.write(error_line(current_failure_message()));
    }
  }
  io.write(std::string(output_message) + outpath + "\n");
  io.write(closing_prompt);
  if (!io.read_line()) {
    diagnostic("\ncsvmerge: input ended at the closing prompt; the workbook was saved\n");
    return 1;
  }
  return 0;
}

}  // namespace app
