// The one table of data formats: the names, extensions and filters it gives.
#include "engine/data_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrenk {
namespace {

TEST(DataFormatTable, NamesExtensionsAndFiltersOfEveryFormat) {
  struct Case {
    DataFormat format;
    const char* name;
    const char* fileName;
    const char* pattern;
    bool closingByte;
  };
  const Case cases[] = {{DataFormat::kMcs, "mcs", "design.mcs", "*.MCS", false},
                        {DataFormat::kRbt, "rbt", "DESIGN.RBT", "*.RBT", true},
                        {DataFormat::kBit, "bit", "top.Bit", "*.BIT", true}};
  // Stops here on a different size, since the loop indexes the table by case number. The cases
  // must therefore stand in the table's own order.
  ASSERT_EQ(DataFormats().size(), std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const DataFormatRow& row = DataFormats()[k];
    EXPECT_EQ(row.format, c.format) << c.name;
    // Compares addresses: the lookup has to return the table's own row, not a copy of it.
    EXPECT_EQ(FindFormat(c.format), &row) << c.name;
    EXPECT_EQ(FormatNamed(c.name), c.format);
    EXPECT_EQ(FormatName(c.format), c.name);
    // File names match in either letter case, whereas FormatNamed takes the lower-case name
    // exactly, as the refusal of "MCS" below shows.
    EXPECT_EQ(FormatOf(c.fileName), c.format);
    EXPECT_EQ(DialogPattern(row), c.pattern);
    EXPECT_EQ(HasClosingByte(c.format), c.closingByte) << c.name;
  }
  // The names are listed in table order.
  EXPECT_EQ(FormatNameList(), "mcs|rbt|bit");
  EXPECT_EQ(FindFormat(DataFormat::kUnknown), nullptr);
  EXPECT_EQ(FormatOf("design.hex"), DataFormat::kUnknown);
  EXPECT_FALSE(FormatNamed("MCS"));
  EXPECT_FALSE(HasClosingByte(DataFormat::kUnknown));
}

}  // namespace
}  // namespace tavrenk
