// What the tool says to its user, typed once for every test that checks it,
// and on purpose not taken from the code under test: a text changed there
// must fail these tests. A test takes them all with
// `using namespace test_support::dialogue_texts;`.
#pragma once

#include <string>

namespace test_support::dialogue_texts {

// The question, asked before every attempt.
inline const std::string prompt = "Select the path of the folder (with .csv excel files):";
// The answer to a typed path at which nothing exists.
inline const std::string missing = "The path of the folder is not existent!\n";
// The start of the one line that reports a failed attempt; the colon is
// U+FF1A, FULLWIDTH COLON.
inline const std::string error_prefix = "ERROR\xEF\xBC\x9A ";
// The start of the line that names the saved workbook.
inline const std::string output_message = "The path of the output files: ";
// The last words, waiting for Enter.
inline const std::string closing = "******Click \"Enter\" to close window******";
// What a failure at a byte beyond ASCII adds: for UTF-8 (or a file with a
// UTF-8 or UTF-16 byte-order mark), and for a code page.
inline const std::string unicode_hint = "; run csvmerge FOLDER to read it";
inline const std::string windows_unicode_hint =
    "; drop the folder on csvmerge.exe, or run csvmerge FOLDER, to read it";
inline const std::string code_page_hint =
    "; if the file is in a code page, run csvmerge --encoding NAME FOLDER (NAME: windows-1250 to "
    "windows-1258, iso-8859-1, iso-8859-2, iso-8859-15, koi8-r, koi8-u, mac-roman or ibm850)";
// What the command line adds to a failure at bytes that are not UTF-8.
inline const std::string not_utf8_hint =
    "; for a code page, use --encoding NAME or, for only the files that are not UTF-8, "
    "--fallback-encoding NAME (NAME: windows-1250 to windows-1258, iso-8859-1, iso-8859-2, "
    "iso-8859-15, koi8-r, koi8-u, mac-roman or ibm850)";

}  // namespace test_support::dialogue_texts
