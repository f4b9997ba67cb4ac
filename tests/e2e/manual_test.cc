// The manual page and --help cannot drift apart: the synopsis, the first
// paragraph, every option, exit status and example read the same in both, and
// the page names the version that --version prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "tool_runner.h"

namespace {

// An option or exit status and what it does, on one line.
using entries = std::vector<std::pair<std::string, std::string>>;

struct document {
  std::string synopsis;     // the first line of the usage, without "Usage: "
  std::string summary;      // the first paragraph of the description
  entries options, statuses, examples;
  std::string version;      // "csvmerge X.Y.Z"
};

void add_words(std::string& text, const std::string& more) {
  if (more.empty()) return;
  if (!text.empty()) text += ' ';
  text += more;
}

// --help: "Usage: ..." line, a paragraph, then "Options:", "Exit status:"
// and "Examples:" with entries "  TAG  text" continued on deeper-indented lines.
document read_help(const std::string& help) {
  document d;
  std::istringstream in(help);
  std::string line, section;
  std::getline(in, line);
  d.synopsis = line.substr(line.find(':') + 2);
  bool in_summary = true;
  while (std::getline(in, line)) {
    if (line.empty()) {
      in_summary = false;
      continue;
    }
    if (in_summary) {
      add_words(d.summary, line);
      continue;
    }
    if (line.back() == ':' && line[0] != ' ') {
      section = line;
      continue;
    }
    entries& list = section == "Options:"      ? d.options
                    : section == "Exit status:" ? d.statuses
                                                : d.examples;
    EXPECT_TRUE(section == "Options:" || section == "Exit status:" || section == "Examples:")
        << section;
    const std::size_t indent = line.find_first_not_of(' ');
    const std::string rest = line.substr(indent);
    if (indent >= 8) {
      EXPECT_FALSE(list.empty()) << line;
      if (!list.empty()) add_words(list.back().second, rest);
      continue;
    }
    // Names too wide for their column stand alone, and their text follows.
    const std::size_t gap = rest.find("  ");
    const bool alone = gap == std::string::npos;
    list.emplace_back(rest.substr(0, gap),
                      alone ? "" : rest.substr(rest.find_first_not_of(' ', gap)));
  }
  for (const entries* list : {&d.options, &d.statuses, &d.examples}) {
    for (const auto& [tag, text] : *list) EXPECT_NE(text, "") << tag;
  }
  return d;
}

// The text of a roff line with its fonts removed and its escapes resolved.
std::string plain(const std::string& roff) {
  std::string text;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\') {
      text += roff[i];
      continue;
    }
    const char e = roff[++i];
    if (e == 'f') {
      ++i;  // \fB, \fI, \fR, \fP
    } else if (e == '-') {
      text += '-';
    } else if (e == '&' || e == '%') {
    } else if (e == 'e') {
      text += '\\';
    } else if (e == '[' && roff.compare(i + 1, 1, "u") == 0) {
      // \[uXXXX]: the character of that code point, as UTF-8.
      const std::size_t end = roff.find(']', i);
      const unsigned long code = std::stoul(roff.substr(i + 2, end - i - 2), nullptr, 16);
      EXPECT_TRUE(code >= 0x800 && code <= 0xFFFF) << roff.substr(i, end - i + 1);
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
      i = end;
    } else if (e == '(') {
      const std::string name = roff.substr(i + 1, 2);
      i += 2;
      static const std::map<std::string, std::string> named = {
          {"aq", "'"}, {"lq", "\xE2\x80\x9C"}, {"rq", "\xE2\x80\x9D"}};
      EXPECT_EQ(named.count(name), 1u) << "\\(" << name;
      if (named.count(name)) text += named.at(name);
    } else {
      ADD_FAILURE() << "an escape this reader does not know: \\" << e;
    }
  }
  return text;
}

// Splits a request's arguments, minding double quotes.
std::vector<std::string> arguments_of(const std::string& rest) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == ' ') {
      ++i;
    } else if (rest[i] == '"') {
      std::size_t end = rest.find('"', i + 1);
      args.push_back(rest.substr(i + 1, end - i - 1));
      i = end == std::string::npos ? rest.size() : end + 1;
    } else {
      std::size_t end = rest.find(' ', i);
      if (end == std::string::npos) end = rest.size();
      args.push_back(rest.substr(i, end - i));
      i = end;
    }
  }
  return args;
}

// The man macros that the page uses: .TH .SH .TP .PP .B .br .RS .RE .nf .fi.
document read_manual(const std::string& page) {
  document d;
  std::istringstream in(page);
  std::string line, section, paragraph;
  bool tag_next = false, in_entry = false, summary_done = false;
  entries* list = nullptr;
  auto end_paragraph = [&] {
    if (section == "DESCRIPTION" && !summary_done && !paragraph.empty()) {
      d.summary = paragraph;
      summary_done = true;
    }
    paragraph.clear();
    in_entry = false;
  };
  while (std::getline(in, line)) {
    if (line.starts_with(".\\\"")) continue;
    std::string text;
    if (line.starts_with('.')) {
      const std::size_t space = line.find(' ');
      const std::string request = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
      const std::vector<std::string> args =
          arguments_of(space == std::string::npos ? "" : line.substr(space + 1));
      if (request == "TH") {
        d.version = args.at(3);  // .TH NAME SECTION DATE SOURCE
        continue;
      }
      if (request == "SH") {
        end_paragraph();
        section = args.at(0) + (args.size() > 1 ? " " + args[1] : "");
        list = section == "OPTIONS"       ? &d.options
               : section == "EXIT STATUS" ? &d.statuses
               : section == "EXAMPLES"    ? &d.examples
                                          : nullptr;
        continue;
      }
      if (request == "TP") {
        end_paragraph();
        tag_next = true;
        continue;
      }
      if (request == "PP" || request == "br" || request == "RS" || request == "RE") {
        end_paragraph();
        continue;
      }
      if (request == "nf" || request == "fi") continue;
      EXPECT_EQ(request, "B") << "a request this reader does not know: " << line;
      for (const auto& a : args) add_words(text, plain(a));
    } else {
      text = plain(line);
    }
    if (tag_next) {
      EXPECT_NE(list, nullptr) << ".TP outside OPTIONS, EXIT STATUS and EXAMPLES: " << line;
      if (list) list->emplace_back(text, "");
      tag_next = false;
      in_entry = list != nullptr;
      continue;
    }
    if (in_entry) {
      add_words(list->back().second, text);
      continue;
    }
    if (section == "SYNOPSIS" && d.synopsis.empty()) {
      add_words(paragraph, text);
      if (line.starts_with('[')) d.synopsis = paragraph;  // ".B csvmerge" then its arguments
      continue;
    }
    add_words(paragraph, text);
  }
  end_paragraph();
  return d;
}

std::string read_file(const char* path) {
  std::ifstream f(path, std::ios::binary);
  EXPECT_TRUE(f.good()) << path;
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(Manual, SaysWhatHelpSays) {
  e2e::scratch_folder dir("manual");
  auto help = e2e::run_tool(dir.path(), "", {"--help"});
  auto version = e2e::run_tool(dir.path(), "", {"--version"});
  ASSERT_EQ(help.exit_status, 0);
  const document from_help = read_help(help.out);
  const document from_page = read_manual(read_file(MANUAL_PAGE));

  EXPECT_EQ(from_page.synopsis, from_help.synopsis);
  EXPECT_EQ(from_page.summary, from_help.summary);
  EXPECT_EQ(from_page.options, from_help.options);
  EXPECT_EQ(from_page.statuses, from_help.statuses);
  EXPECT_EQ(from_page.examples, from_help.examples);
  EXPECT_EQ(from_page.version + "\n", version.out);
  // Nothing to compare would let everything pass.
  EXPECT_EQ(from_help.options.size(), 18u);
  EXPECT_EQ(from_help.statuses.size(), 3u);
  EXPECT_EQ(from_help.examples.size(), 17u);
  EXPECT_FALSE(from_help.summary.empty());
}

// groff, which man uses to show the page, finds nothing to warn about.
TEST(Manual, FormatsWithoutWarnings) {
  if (std::string_view(GROFF_PROGRAM).empty()) {
    GTEST_SKIP() << "groff was not found when the build was configured";
  }
  const std::string command =
      std::string("'") + GROFF_PROGRAM + "' -man -ww -z '" + MANUAL_PAGE + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string warnings;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) warnings.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << warnings;
  EXPECT_EQ(warnings, "");
}

}  // namespace
