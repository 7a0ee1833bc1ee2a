#include "parport/parport_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "parport/parport_fakes.h"

namespace tavrenk {
namespace {

using testing::Port;
using testing::ProcEntry;
using testing::ScratchDir;
using testing::WriteProcTree;

struct LookupCase {
  const char* label;
  std::vector<ProcEntry> entries;
  std::uint64_t address;
  std::optional<int> found;  // N of the parportN the address leads to
  std::vector<ParportEntry> ports;
  std::vector<int> unreadable;
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.label; }

const LookupCase kLookupCases[] = {
    {"OnePortAt378", {Port("parport0", "888\t1912\n")}, 0x378, 0, {{0, 0x378}}, {}},
    {"OnePortOtherAddress", {Port("parport0", "888\t1912\n")}, 0x278, std::nullopt, {{0, 0x378}}, {}},
    {"TwoPortsFirst",
     {Port("parport0", "956\t0\n"), Port("parport1", "888\t1912\n")},
     0x3BC,
     0,
     {{0, 0x3BC}, {1, 0x378}},
     {}},
    {"TwoPortsSecond",
     {Port("parport1", "888\t1912\n"), Port("parport0", "956\t0\n")},
     0x378,
     1,
     {{0, 0x3BC}, {1, 0x378}},
     {}},
    {"HighBaseIsNoMatch", {Port("parport0", "888\t1912\n")}, 1912, std::nullopt, {{0, 0x378}}, {}},
    {"NumberedBeyondNine",
     {Port("parport10", "632\t0\n"), Port("parport2", "888\t0\n")},
     0x278,
     10,
     {{2, 0x378}, {10, 0x278}},
     {}},
    {"PciCardAtD010", {Port("parport0", "53264\t53248\n")}, 0xD010, 0, {{0, 0xD010}}, {}},
    {"PciCardOnlyNo378", {Port("parport0", "53264\t53248\n")}, 0x378, std::nullopt, {{0, 0xD010}}, {}},
    {"NoPorts", {}, 0x378, std::nullopt, {}, {}},
    {"NotPortNames",
     {Port("parport", "888\t0\n"), Port("parportx", "888\t0\n"), Port("lp0", "888\t0\n")},
     0x378,
     std::nullopt,
     {},
     {}},
    {"UnreadableEntriesSkipped",
     {{ProcEntry::kNoFile, "parport0", {}},
      {ProcEntry::kFolderInstead, "parport1", {}},
      Port("parport2", "0x378\t0\n"),
      Port("parport3", ""),
      Port("parport4", "888junk\t0\n"),
      Port("parport5", "888\t1912\n")},
     0x378,
     5,
     {{5, 0x378}},
     {0, 1, 2, 3, 4}},
    {"OnlyUnreadable", {{ProcEntry::kNoFile, "parport0", {}}}, 0x378, std::nullopt, {}, {0}},
};

class ParportLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ParportLookup, AddressLeadsToTheListedPort) {
  const LookupCase& c = GetParam();
  ScratchDir tree;
  ASSERT_TRUE(tree.Made());
  const std::string root = WriteProcTree(tree, c.entries);

  const ParportListing listing = ListParports(*SystemParport(), root);
  EXPECT_EQ(listing.ports, c.ports);
  EXPECT_EQ(listing.unreadable, c.unreadable);
  const ParportEntry* entry = FindParport(listing, c.address);
  EXPECT_EQ(entry ? std::optional<int>(entry->number) : std::nullopt, c.found);
}

INSTANTIATE_TEST_SUITE_P(Trees, ParportLookup, ::testing::ValuesIn(kLookupCases),
                         [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.label; });

TEST(ParportLookupRoot, MissingRootListsNothing) {
  ScratchDir tree;
  const ParportListing listing = ListParports(*SystemParport(), tree.PathOf("no-such-folder"));
  EXPECT_TRUE(listing.ports.empty());
  EXPECT_TRUE(listing.unreadable.empty());
}

TEST(ParportLookupRoot, FileWithoutReadPermissionIsUnreadable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchDir tree;
  const std::string root =
      WriteProcTree(tree, {{ProcEntry::kNoReadPermission, "parport0", "888\t0\n"}, Port("parport1", "632\t0\n")});
  const ParportListing listing = ListParports(*SystemParport(), root);
  EXPECT_EQ(listing.ports, (std::vector<ParportEntry>{{1, 0x278}}));
  EXPECT_EQ(listing.unreadable, std::vector<int>{0});
}

}  // namespace
}  // namespace tavrenk
