// The natural order of names, in which --sort puts the sheets: day2 before
// day10, as a person reads them.
//
// Names are compared ignoring case first, each character as its full case
// folding (as titles in use are compared, xlsx::title_key). A run of ASCII
// digits there compares with a run of digits at the same place in the
// other name as the number it writes, whatever zeros lead it, and as a
// digit with anything else. Other characters compare by their code points:
// spaces and most punctuation before digits, digits before letters, and
// every character beyond ASCII after those of ASCII, in no language's
// alphabetical order. Names that agree so are put in the order of their
// exact code points: "Day2" before "day2", "day02" before "day2".
#pragma once

#include <string_view>

namespace merge {

// Negative when `a` comes before `b`, zero when they are the same text,
// positive when `a` comes after `b`. Bytes that are no UTF-8 compare as
// the replacement character, then by their bytes.
int natural_compare(std::string_view a, std::string_view b);

}  // namespace merge
