// Checks LibreOffice's own reading of a merged workbook: its flat XML export
// (.fods) and the words of its PDF export with their boxes (pdftotext -bbox).
//
//   picture_check BOOK.fods WORDS.html WHOLE_INTEGERS ROUNDED_INTEGERS WRAPPED
//                 [--header] [--dates DATES] [--texts FILE]
//
// - Widths: every column that holds a cell is at least as wide as its
//   longest shown line, counted in digits as wide as LibreOffice printed
//   the numbers. A digit is as wide as most letters and wider than many, so
//   a column that passes shows its content whole.
// - Long integers: each number cell of 12 to 15 digits has a number format
//   of whole digits without exponent, shows every digit, and stands with
//   every digit in the PDF; there are WHOLE_INTEGERS of them. Beyond 15
//   digits, more than a spreadsheet keeps on screen, a number is printed
//   rounded to the digits it shows, and no printed word is a near miss of
//   it (such as 4111111111111110 for 4111111111111111); there are
//   ROUNDED_INTEGERS of them.
// - Line breaks: each cell of several lines wraps, and every word of every
//   line is printed (a row too low for its lines shows only the last);
//   there are WRAPPED of them.
// - --header: the first row of every sheet is bold, a filter with its
//   buttons covers the sheet from A1 to its last row and column with a
//   cell, and each column is as wide as its header's printed text and the
//   filter's button.
// - --dates: DATES cells are dates, shown and printed as yyyy-mm-dd or
//   yyyy-mm-dd hh:mm:ss.
// - --texts: each line of FILE is the text of a text cell, shown as it is
//   and printed without an apostrophe in front.
//
// Prints what it checked and exits 1 on any failure.
#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

int failures = 0;

void fail(const std::string& what) {
  std::printf("FAIL: %s\n", what.c_str());
  ++failures;
}

std::string column_name(std::size_t column) {  // from 1
  std::string name;
  for (; column != 0; column = (column - 1) / 26) {
    name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
  }
  return name;
}

// A length such as "0.9445in" or "2.4cm" in points; -1 when unreadable.
double points(const std::string& length) {
  static const std::map<std::string, double> per_unit = {
      {"in", 72.0}, {"cm", 72.0 / 2.54}, {"mm", 72.0 / 25.4}, {"pt", 1.0}};
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(length, &used);
  } catch (const std::exception&) {
    return -1;
  }
  const auto unit = per_unit.find(length.substr(used));
  return unit == per_unit.end() ? -1 : value * unit->second;
}

// Whether `text` is a run of at least `least` ASCII digits and nothing else.
bool digits_only(const std::string& text, std::size_t least) {
  if (text.size() < least) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// How a printed word shows the integer `value`.
enum class showing { other, rounded, near_miss };

// A printed number (digits with an optional point, then an optional
// exponent such as E+15) shows `value` rounded when it is off by at most half
// a unit of its last digit. One of 12 significant digits and more that is
// off by more, but by ten units at most, is a near miss: a wrong digit at
// its end. Any other word is another number or none.
showing shown_as(const std::string& word, long double value) {
  std::size_t at = 0;
  if (at < word.size() && word[at] == '-') ++at;
  std::size_t significant = 0;
  bool digits = false, point = false, leading = true;
  for (; at < word.size(); ++at) {
    const char c = word[at];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      leading = leading && c == '0';
      if (!leading) ++significant;
    } else {
      break;
    }
  }
  if (!digits || significant == 0) return showing::other;
  if (at < word.size()) {
    if (word[at] != 'E' && word[at] != 'e') return showing::other;
    std::size_t e = at + 1;
    if (e < word.size() && (word[e] == '+' || word[e] == '-')) ++e;
    if (e == word.size()) return showing::other;
    for (; e < word.size(); ++e) {
      if (word[e] < '0' || word[e] > '9') return showing::other;
    }
  }
  const long double shown = std::strtold(word.c_str(), nullptr);
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const long double unit = std::pow(10.0L, magnitude - static_cast<int>(significant) + 1);
  const long double off = std::fabs(shown - value);
  if (off <= unit / 2) return showing::rounded;
  return significant >= 12 && off <= 10 * unit ? showing::near_miss : showing::other;
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::size_t characters(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// The text of a paragraph: its text nodes, spans and <text:s/> spaces.
std::string paragraph_text(pugi::xml_node node) {
  std::string text;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata) {
      text += child.value();
    } else if (std::string(child.name()) == "text:s") {
      text.append(child.attribute("text:c").as_uint(1), ' ');
    } else if (std::string(child.name()) == "text:tab") {
      text += '\t';
    } else {
      text += paragraph_text(child);
    }
  }
  return text;
}

struct column {
  double width = -1;  // points
  std::string default_style;
};

// What the options after the counts ask to check.
struct layout_checks {
  bool header = false;
  int dates = -1;  // the date cells expected; -1: not checked
  std::vector<std::string> texts;
};

// A filter's button takes 16 pixels at 96 dots per inch: 12 points.
constexpr double filter_button_points = 12;

// A range address as the flat XML writes it, without its quotes and $.
std::string bare_address(std::string address) {
  std::string out;
  for (char c : address) {
    if (c != '\'' && c != '$') out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  layout_checks layout;
  for (int i = 6; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--header") {
      layout.header = true;
    } else if (option == "--dates" && i + 1 < argc) {
      layout.dates = std::atoi(argv[++i]);
    } else if (option == "--texts" && i + 1 < argc) {
      std::ifstream in(argv[++i]);
      for (std::string line; std::getline(in, line);) layout.texts.push_back(line);
    } else {
      argc = 0;  // a usage error
    }
  }
  if (argc < 6) {
    std::fprintf(stderr, "usage: picture_check BOOK.fods WORDS.html WHOLE_INTEGERS "
                         "ROUNDED_INTEGERS WRAPPED [--header] [--dates DATES] [--texts FILE]\n");
    return 2;
  }
  pugi::xml_document book;
  pugi::xml_document words;
  if (!book.load_file(argv[1], pugi::parse_default | pugi::parse_ws_pcdata)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  if (!words.load_file(argv[2])) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  const unsigned expected_whole = static_cast<unsigned>(std::atoi(argv[3]));
  const unsigned expected_rounded = static_cast<unsigned>(std::atoi(argv[4]));
  const unsigned expected_wrapped = static_cast<unsigned>(std::atoi(argv[5]));

  std::map<std::string, pugi::xml_node> styles;
  for (const auto& x : book.select_nodes("//style:style | //number:number-style")) {
    styles[x.node().attribute("style:name").value()] = x.node();
  }

  // The printed words, and the width of a digit: the widest of the words
  // of digits alone (the order numbers, the long integers).
  std::map<std::string, int> printed;
  std::map<std::string, double> first_printed_width;  // of a word's first print, in points
  double digit = 0;
  for (const auto& x : words.select_nodes("//word")) {
    const pugi::xml_node w = x.node();
    const std::string text = w.text().get();
    ++printed[text];
    first_printed_width.try_emplace(
        text, w.attribute("xMax").as_double() - w.attribute("xMin").as_double());
    if (digits_only(text, 3)) {
      const double width = w.attribute("xMax").as_double() - w.attribute("xMin").as_double();
      digit = std::max(digit, width / static_cast<double>(text.size()));
    }
  }
  if (digit <= 0) {
    std::fprintf(stderr, "no word of digits alone in %s\n", argv[2]);
    return 2;
  }
  std::printf("a digit is printed %.2f pt wide\n", digit);

  // Every word that the cells show, as often as they show it: a line of a
  // wrapped cell is printed when its words are printed as often.
  std::map<std::string, int> shown_words;
  for (const auto& x : book.select_nodes("//table:table-cell/text:p")) {
    for (const std::string& word : words_of(paragraph_text(x.node()))) ++shown_words[word];
  }

  unsigned whole_integers = 0;
  unsigned rounded_integers = 0;
  unsigned wrapped = 0;
  int dates = 0;
  std::map<std::string, int> texts_found;
  const std::regex date_shown("[0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{2}:[0-9]{2}:[0-9]{2})?");
  std::map<std::string, std::string> filters;  // sheet -> the range of its filter with buttons
  for (const auto& x : book.select_nodes("//table:database-range")) {
    const pugi::xml_node range = x.node();
    if (std::string(range.attribute("table:display-filter-buttons").value()) != "true") continue;
    const std::string address = bare_address(range.attribute("table:target-range-address").value());
    filters[address.substr(0, address.find('.'))] = address;
  }
  for (const auto& t : book.select_nodes("//table:table")) {
    const pugi::xml_node table = t.node();
    const std::string sheet = table.attribute("table:name").value();
    std::vector<column> columns;
    for (const auto& x : table.select_nodes(".//table:table-column")) {
      const pugi::xml_node c = x.node();
      column info;
      const pugi::xml_node style = styles[c.attribute("table:style-name").value()];
      info.width = points(style.child("style:table-column-properties")
                              .attribute("style:column-width").value());
      info.default_style = c.attribute("table:default-cell-style-name").value();
      const unsigned repeated = c.attribute("table:number-columns-repeated").as_uint(1);
      for (unsigned i = 0; i < repeated && columns.size() < 16384; ++i) columns.push_back(info);
    }
    std::map<std::size_t, std::size_t> longest;  // column from 0 -> characters
    std::map<std::size_t, std::string> header;    // column from 0 -> the first row's text
    std::size_t row_number = 0;
    std::size_t last_row = 0, last_column = 0;  // from 1, of the cells with content
    for (const auto& r : table.select_nodes(".//table:table-row")) {
      ++row_number;
      std::size_t at = 0;
      for (pugi::xml_node cell : r.node().children()) {
        const std::string name = cell.name();
        if (name != "table:table-cell" && name != "table:covered-table-cell") continue;
        const unsigned repeated = cell.attribute("table:number-columns-repeated").as_uint(1);
        std::vector<std::string> lines;
        for (pugi::xml_node p : cell.children("text:p")) lines.push_back(paragraph_text(p));
        if (!lines.empty()) {
          const std::string place = sheet + "!" + column_name(at + 1) + std::to_string(row_number);
          std::string style_name = cell.attribute("table:style-name").value();
          if (style_name.empty() && at < columns.size()) style_name = columns[at].default_style;
          const pugi::xml_node style = styles[style_name];
          const std::string value = cell.attribute("office:value").value();
          const std::string type = cell.attribute("office:value-type").value();
          const bool number = type == "float";
          last_row = std::max(last_row, row_number);
          last_column = std::max(last_column, at + repeated);
          if (layout.header && row_number == 1) {
            header[at] = lines[0];
            const std::string weight = style.child("style:text-properties").attribute("fo:font-weight").value();
            if (weight != "bold") fail(place + ": the header's " + lines[0] + " is not bold");
          }
          if (type == "date") {
            ++dates;
            if (lines.size() != 1 || !std::regex_match(lines[0], date_shown)) {
              fail(place + ": a date shows as " + lines[0]);
            } else if (printed[lines[0].substr(0, 10)] == 0) {
              fail(place + ": " + lines[0] + " is not printed");
            }
          }
          if (type == "string") {
            std::string text;
            for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
            for (const std::string& expected : layout.texts) {
              if (text != expected) continue;
              ++texts_found[expected];
              for (const std::string& word : words_of(text)) {
                if (printed[word] == 0) fail(place + ": " + word + " is not printed");
                if (printed["'" + word] != 0) fail(place + ": " + word + " is printed as '" + word);
              }
            }
          }
          // The flat XML holds General's text for the widest column; the
          // page shows what fits the column, so such a number sets no width.
          std::size_t& widest = longest[at];
          if (!(number && digits_only(value, 16))) {
            for (const std::string& line : lines) widest = std::max(widest, characters(line));
          }
          if (number && digits_only(value, 16)) {
            ++rounded_integers;
            const long double exact = std::strtold(value.c_str(), nullptr);
            unsigned rounded = 0;
            for (const auto& [word, count] : printed) {
              const showing how = shown_as(word, exact);
              if (how == showing::near_miss) fail(place + ": " + value + " is printed as " + word);
              rounded += how == showing::rounded;
            }
            if (rounded == 0) fail(place + ": " + value + " is not printed");
          } else if (number && digits_only(value, 12)) {
            ++whole_integers;
            const pugi::xml_node format =
                styles[style.attribute("style:data-style-name").value()];
            const pugi::xml_node number = format.child("number:number");
            if (!number || number.attribute("number:decimal-places").as_int(-1) != 0 ||
                format.child("number:scientific-number")) {
              fail(place + ": " + value + " has no format of whole digits");
            }
            if (lines.size() != 1 || lines[0] != value) {
              fail(place + ": " + value + " shows as " + (lines.empty() ? "" : lines[0]));
            }
            if (printed[value] == 0) fail(place + ": " + value + " is not printed whole");
          }
          if (lines.size() > 1) {
            ++wrapped;
            const std::string wrap = style.child("style:table-cell-properties")
                                         .attribute("fo:wrap-option").value();
            if (wrap != "wrap") fail(place + ": a cell of " + std::to_string(lines.size()) +
                                     " lines does not wrap");
            for (std::size_t i = 0; i < lines.size(); ++i) {
              for (const std::string& word : words_of(lines[i])) {
                if (printed[word] < shown_words[word]) {
                  fail(place + ": line " + std::to_string(i + 1) + " of " +
                       std::to_string(lines.size()) + " is not printed (" + word + ")");
                  break;
                }
              }
            }
          }
        }
        at += repeated;
      }
    }
    for (const auto& [at, chars] : longest) {
      const double width = at < columns.size() ? columns[at].width : -1;
      const double needed = static_cast<double>(chars) * digit;
      std::printf("%s!%s: %.1f pt for %zu characters (%.1f pt)\n", sheet.c_str(),
                  column_name(at + 1).c_str(), width, chars, needed);
      if (width < needed) fail(sheet + "!" + column_name(at + 1) + " is too narrow");
    }
    if (!layout.header) continue;
    // A header of one word, as printed in bold, beside the button.
    for (const auto& [at, text] : header) {
      const double width = at < columns.size() ? columns[at].width : -1;
      if (text.find(' ') != std::string::npos || !first_printed_width.count(text)) continue;
      const double needed = first_printed_width[text] + filter_button_points;
      std::printf("%s!%s: %.1f pt for the header %s and its button (%.1f pt)\n", sheet.c_str(),
                  column_name(at + 1).c_str(), width, text.c_str(), needed);
      if (width < needed) fail(sheet + "!" + column_name(at + 1) + " is too narrow for its header");
    }
    const std::string range = sheet + ".A1:" + sheet + "." + column_name(last_column) +
                              std::to_string(last_row);
    std::printf("%s: filter over %s\n", sheet.c_str(), filters[sheet].c_str());
    if (filters[sheet] != range) fail(sheet + ": no filter with buttons over " + range);
  }
  std::printf("%u integers of 12 to 15 digits, %u longer ones, %u cells of several lines\n",
              whole_integers, rounded_integers, wrapped);
  if (whole_integers != expected_whole) {
    fail("expected " + std::to_string(expected_whole) + " integers of 12 to 15 digits");
  }
  if (rounded_integers != expected_rounded) {
    fail("expected " + std::to_string(expected_rounded) + " integers of 16 digits and more");
  }
  if (wrapped != expected_wrapped) {
    fail("expected " + std::to_string(expected_wrapped) + " cells of several lines");
  }
  if (layout.dates >= 0) {
    std::printf("%d date cells\n", dates);
    if (dates != layout.dates) fail("expected " + std::to_string(layout.dates) + " date cells");
  }
  for (const std::string& text : layout.texts) {
    std::printf("the text %s in %d cells\n", text.c_str(), texts_found[text]);
    if (texts_found[text] == 0) fail("no text cell shows " + text);
  }
  return failures == 0 ? 0 : 1;
}
