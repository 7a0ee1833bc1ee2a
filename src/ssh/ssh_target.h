#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrenk {

// A board on another computer, reached through OpenSSH: [USER@]HOST[:BOARD].
struct SshTarget {
  std::string user;  // empty: ssh's own choice
  std::string host;
  std::string board;  // the --board of the tavrenk-cli there

  std::string Destination() const { return user.empty() ? host : user + "@" + host; }
};

inline constexpr std::string_view kSshBoardPrefix = "ssh:";

// The text after "ssh:". Nothing of it may become an ssh option or a word
// of the remote shell: a part that begins with "-" or holds blanks, quotes
// or shell characters is refused, with the reason in error.
std::optional<SshTarget> ParseSshTarget(std::string_view text, std::string& error);

// The command line for the remote shell: each word quoted.
std::string ShellCommand(const std::vector<std::string>& words);

}  // namespace tavrenk
