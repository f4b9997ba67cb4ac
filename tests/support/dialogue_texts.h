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

}  // namespace test_support::dialogue_texts
