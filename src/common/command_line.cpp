#include "common/command_line.h"

#include <algorithm>
#include <iterator>

namespace tavrenk {

std::string CommandLineParts::LastOptionName() const {
  if (lastFirst.empty()) return {};
  const std::string& last = lastFirst.front();
  return last.substr(0, last.find('='));
}

CommandLineParts SplitAtOptionsEnd(const std::vector<std::string>& args) {
  const auto optionsEnd = std::find(args.begin(), args.end(), "--");
  CommandLineParts parts;
  parts.lastFirst.assign(std::make_reverse_iterator(optionsEnd), args.rend());
  if (optionsEnd != args.end()) parts.names.assign(optionsEnd + 1, args.end());
  return parts;
}

}  // namespace tavrenk
