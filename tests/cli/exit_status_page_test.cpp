// tavrenk-cli's manual page tells every exit status and message of the
// status table, as its --help does.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "link/download_result.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

// The EXIT STATUS section of the manual page.
std::string ExitStatusSection() {
  const std::string page = testing::ReadWholeFile(std::string(TAVRENK_EXAMPLES_DIR) + "/../packaging/tavrenk-cli.1");
  const std::size_t start = page.find(".SH EXIT STATUS");
  if (start == std::string::npos) return {};
  return page.substr(start, page.find("\n.SH ", start + 1) - start);
}

// The exit statuses the page's items begin with: ".TP" then ".B 20" or
// ".BR 130 \", \" 143 ...".
std::set<int> PageStatuses(const std::string& section) {
  std::set<int> statuses;
  const std::regex item(R"(\.TP\n\.BR? ([^\n]*))");
  for (std::sregex_iterator it(section.begin(), section.end(), item), end; it != end; ++it) {
    // "151 \" (code 301)\"": the code after the status is no exit status.
    const std::string tag = (*it)[1];
    const std::string statusPart = tag.substr(0, tag.find("(code"));
    const std::regex number(R"(\b\d+\b)");
    for (std::sregex_iterator n(statusPart.begin(), statusPart.end(), number); n != end; ++n) {
      statuses.insert(std::stoi(n->str()));
    }
  }
  return statuses;
}

// The statuses --help names: "0", "101-112, 201-206", ... ("301-305" are
// codes, not exit statuses).
std::set<int> HelpStatuses() {
  std::string help = ExitStatusHelp();
  help = std::regex_replace(help, std::regex("result code 301-305"), "");
  std::set<int> statuses;
  const std::regex number(R"((\d+)(-(\d+))?)");
  for (std::sregex_iterator it(help.begin(), help.end(), number), end; it != end; ++it) {
    const int first = std::stoi((*it)[1]);
    const int last = (*it)[3].matched ? std::stoi((*it)[3]) : first;
    for (int status = first; status <= last; ++status) statuses.insert(status);
  }
  return statuses;
}

// Whether the page quotes the message up to its first ";" (the page may
// word the rest its own way), a minus as roff writes it or as it is.
bool Quotes(const std::string& section, std::string message) {
  message = std::string(1, '"').append(message, 0, message.find(';'));
  while (message.back() == ' ') message.pop_back();
  return section.find(message) != std::string::npos ||
         section.find(std::regex_replace(message, std::regex("-"), "\\-")) != std::string::npos;
}

TEST(ExitStatusPage, TellsEveryStatusAndMessageOfTheTable) {
  const std::string section = ExitStatusSection();
  ASSERT_FALSE(section.empty());
  const std::set<int> documented = PageStatuses(section);
  for (const int status : HelpStatuses()) EXPECT_TRUE(documented.contains(status)) << status;
  for (int code = 1; code < 400; ++code) {
    const std::string message = DownloadMessage(static_cast<DownloadResult>(code));
    if (message.starts_with("Download failed with error code")) continue;
    EXPECT_TRUE(Quotes(section, message)) << code << " " << message;
  }
}

}  // namespace
}  // namespace tavrenk
