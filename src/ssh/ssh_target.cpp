#include "ssh/ssh_target.h"

#include <algorithm>

#include "common/settings.h"
#include "common/text.h"

namespace tavrenk {

namespace {

// Host names, user names and board names are made of these alone.
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

bool IsBoardCharacter(char c) { return IsNameCharacter(c) || c == ':' || c == ',' || c == '/' || c == '='; }

std::string CheckPart(std::string_view part, std::string_view what, bool (*allowed)(char)) {
  // Built by appending: GCC 12's -Wrestrict misreads "\"" + std::string
  // (its bug 105329) in an optimised build.
  const std::string quoted = std::string(1, '"').append(part).append(1, '"');
  if (part.empty()) return "ssh: board needs a " + std::string(what);
  if (part.front() == '-') return "the " + std::string(what) + " " + quoted + " must not begin with \"-\"";
  if (!std::all_of(part.begin(), part.end(), allowed)) {
    return "the " + std::string(what) + " " + quoted + " holds a blank, a quote or a shell character";
  }
  return "";
}

}  // namespace

std::optional<SshTarget> ParseSshTarget(std::string_view text, std::string& error) {
  SshTarget target;
  std::string_view destination = text;
  if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    destination = text.substr(0, colon);
    target.board = std::string(text.substr(colon + 1));
    if (error = CheckPart(target.board, "board name", IsBoardCharacter); !error.empty()) return std::nullopt;
  } else {
    target.board = std::string(kDefaultBoardText);
  }
  if (const auto at = destination.find('@'); at != std::string_view::npos) {
    target.user = std::string(destination.substr(0, at));
    destination = destination.substr(at + 1);
    if (error = CheckPart(target.user, "user name", IsNameCharacter); !error.empty()) return std::nullopt;
  }
  target.host = std::string(destination);
  if (error = CheckPart(target.host, "host", IsNameCharacter); !error.empty()) return std::nullopt;
  return target;
}

std::string ShellCommand(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += ShellQuoted(word);
  }
  return line;
}

}  // namespace tavrenk
