// The whole exchange with the user.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/console.h"
#include "app/front_end.h"

namespace app {

inline constexpr std::string_view folder_prompt =
    "Select the path of the folder (with .csv excel files):";
inline constexpr std::string_view missing_message = "The path of the folder is not existent!\n";
inline constexpr std::string_view error_prefix = "ERROR\xEF\xBC\x9A ";  // ends in U+FF1A
inline constexpr std::string_view output_message = "The path of the output files: ";
inline constexpr std::string_view closing_prompt = "******Click \"Enter\" to close window******";

// What a failure at a byte beyond ASCII adds, by what the bytes are: the
// ways through, for a file in UTF-8 or UTF-16, which the command line (and a
// folder dropped on the executable) reads, and for one in a code page.
#ifdef _WIN32
inline constexpr std::string_view unicode_hint =
    "drop the folder on csvmerge.exe, or run csvmerge FOLDER, to read it";
#else
inline constexpr std::string_view unicode_hint = "run csvmerge FOLDER to read it";
#endif
// "if the file is in a code page, run csvmerge --encoding NAME FOLDER (NAME:
// windows-1250 to windows-1258, ...)".
std::string_view code_page_hint();

// "ERROR： ", `message` and a line break: the one line that reports a failed
// attempt. The message is made printable(), so that it stays one line and
// no control character inside reaches the terminal.
std::string error_line(std::string_view message);

// Asks for a folder until one merge succeeds, reports it and waits for a
// line. Returns the exit status: 0 after the closing wait, 1 when input
// ends early (a diagnostic goes to `diagnostic`).
int run_dialogue(const console_io& io, const merge_actions& actions,
                 const std::function<void(std::string_view)>& diagnostic);

}  // namespace app
