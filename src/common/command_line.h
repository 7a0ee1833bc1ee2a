#pragma once

#include <string>
#include <vector>

namespace tavrenk {

// A program's arguments as both programs hand them to CLI11 2.1, which
// takes the names after "--" for a subcommand only when no name came before
// the "--": those are kept apart here, and the rest is given to CLI11 in
// the order its parse(std::vector&) reads, last first.
struct CommandLineParts {
  std::vector<std::string> lastFirst;  // the arguments before "--", last first
  std::vector<std::string> names;      // the arguments after "--"

  // The option the arguments before "--" end with, without its "=": when
  // CLI11 finds an option without its value (CLI::ArgumentMismatch), it is
  // this one, as an option takes the next argument whatever it is.
  std::string LastOptionName() const;
};

CommandLineParts SplitAtOptionsEnd(const std::vector<std::string>& args);

}  // namespace tavrenk
