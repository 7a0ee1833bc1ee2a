#pragma once

#include <string>
#include <string_view>

namespace tavrenk {

// What a data file's header says of the design it holds; a field the file
// does not give stays empty.
struct DesignFacts {
  std::string designName;
  std::string part;
  std::string date;
  std::string time;
};

// Takes what one RBT header line names: "Design name:", "Part:" and
// "Date:" lines as the Xilinx tools write them (the date as written, time
// included), and the design and part of an older "Xilinx LCA DESIGN PART"
// first line.
void TakeRbtHeaderLine(std::string_view line, DesignFacts& facts);

}  // namespace tavrenk
