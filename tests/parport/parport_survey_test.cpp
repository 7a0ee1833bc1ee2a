#include "parport/parport_survey.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "parport/parport_fakes.h"
#include "parport/parport_provider.h"

namespace tavrenk {
namespace {

using testing::FakeKernel;
using testing::Port;
using testing::ProcEntry;
using testing::ScratchDir;
using testing::WriteProcTree;

// A fixture kernel: its proc tree, the ppdev nodes that exist, and what
// the permission check answers.
struct SurveyCase {
  const char* label;
  std::vector<ProcEntry> entries;
  std::vector<std::string> nodes;  // under dev/
  std::optional<int> accessError = std::nullopt;
  std::optional<FileGroup> group = FileGroup{7, "lp"};
  bool anyUsable = false;
  std::string text;  // what tavrenk-cli ports prints, with ROOT for the tree
};

void PrintTo(const SurveyCase& c, std::ostream* out) { *out << c.label; }

const SurveyCase kSurveyCases[] = {
    {.label = "NoPort",
     .entries = {},
     .nodes = {},
     .text = "This computer has no parallel port: the system lists none. If the computer has one, enable it in "
             "the firmware setup and load its driver with \"sudo modprobe parport_pc\".\n"},
    {.label = "OneUsablePort",
     .entries = {Port("parport0", "888\t1912\n")},
     .nodes = {"parport0"},
     .anyUsable = true,
     .text = "parport0 at 378 (ROOT/dev/parport0), held by no other driver: usable.\n"
             "Usable: 1 of 1; give its address as the port address (--port, Address=, the settings dialog).\n"},
    {.label = "PciCardAtD010BesideABoardPort",
     .entries = {Port("parport0", "888\t1912\n", {"lp"}), Port("parport1", "53264\t53248\n")},
     .nodes = {"parport0", "parport1"},
     .anyUsable = true,
     .text = "parport0 at 378 (ROOT/dev/parport0), held by lp: not usable, another driver or program has the "
             "port; unload the printer driver with \"sudo rmmod lp\".\n"
             "parport1 at D010 (ROOT/dev/parport1), held by no other driver: usable.\n"
             "Usable: 1 of 2; give its address as the port address (--port, Address=, the settings dialog).\n"},
    {.label = "WithoutPermission",
     .entries = {Port("parport0", "632\t0\n")},
     .nodes = {"parport0"},
     .accessError = EACCES,
     .text = "parport0 at 278 (ROOT/dev/parport0), held by no other driver: not usable, no permission to open "
             "ROOT/dev/parport0 (group lp); join its group lp with \"sudo usermod -aG lp $USER\", then log out "
             "and in again.\n"
             "None of the 1 listed can be used yet.\n"},
    {.label = "WithoutPermissionRootsGroup",
     .entries = {Port("parport0", "632\t0\n")},
     .nodes = {"parport0"},
     .accessError = EPERM,
     .group = FileGroup{0, "root"},
     .text = "parport0 at 278 (ROOT/dev/parport0), held by no other driver: not usable, no permission to open "
             "ROOT/dev/parport0 (group root); have its group set to lp (by a udev rule), then join that group "
             "with \"sudo usermod -aG lp $USER\".\n"
             "None of the 1 listed can be used yet.\n"},
    {.label = "HeldByAnotherProgram",
     .entries = {Port("parport0", "956\t0\n", {"ppdev0"})},
     .nodes = {"parport0"},
     .text = "parport0 at 3BC (ROOT/dev/parport0), held by ppdev0: not usable, another driver or program has the "
             "port; stop the program that has ROOT/dev/parport0 open (\"fuser -v ROOT/dev/parport0\" names it).\n"
             "None of the 1 listed can be used yet.\n"},
    {.label = "HeldByOtherDrivers",
     .entries = {Port("parport0", "888\t0\n", {"plip0", "lp0"})},
     .nodes = {"parport0"},
     .text = "parport0 at 378 (ROOT/dev/parport0), held by lp0, plip0: not usable, another driver or program has "
             "the port; unload its driver with \"sudo rmmod lp plip\".\n"
             "None of the 1 listed can be used yet.\n"},
    {.label = "PpdevNotLoaded",
     .entries = {Port("parport0", "888\t0\n", {"lp0"})},
     .nodes = {},
     .text = "parport0 at 378 (ROOT/dev/parport0), held by lp0: not usable, ROOT/dev/parport0 is missing: the "
             "ppdev module is not loaded; load it with \"sudo modprobe ppdev\".\n"
             "None of the 1 listed can be used yet.\n"},
    {.label = "BaseAddressUnreadable",
     .entries = {{ProcEntry::kNoFile, "parport0", {}}, Port("parport1", "53264\t0\n")},
     .nodes = {"parport0", "parport1"},
     .anyUsable = true,
     .text = "parport1 at D010 (ROOT/dev/parport1), held by no other driver: usable.\n"
             "parport0, ROOT/dev/parport0: its base address cannot be read; use it with --board "
             "parport:ROOT/dev/parport0\n"
             "Usable: 1 of 2; give its address as the port address (--port, Address=, the settings dialog).\n"},
};

std::string WithRoot(std::string text, const std::string& root) {
  for (std::size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at + root.size())) {
    text.replace(at, 4, root);
  }
  return text;
}

class ParportSurveyTest : public ::testing::TestWithParam<SurveyCase> {};

TEST_P(ParportSurveyTest, ListsEachPortWithWhatStandsInItsWay) {
  const SurveyCase& c = GetParam();
  ScratchDir tree;
  ASSERT_TRUE(tree.Made());
  tree.Folder("dev");
  for (const std::string& node : c.nodes) tree.Write("dev/" + node, "");
  FakeKernel kernel;
  kernel.accessError = c.accessError;
  kernel.group = c.group;
  const ParportLocations locations{WriteProcTree(tree, c.entries), tree.PathOf("dev")};

  const PortSurvey survey = SurveyParports(kernel, locations);

  EXPECT_EQ(survey.AnyUsable(), c.anyUsable);
  EXPECT_EQ(PortSurveyText(survey, locations), WithRoot(c.text, tree.Path().string()));
  EXPECT_TRUE(kernel.calls.empty()) << "listing opens no port";
}

INSTANTIATE_TEST_SUITE_P(Trees, ParportSurveyTest, ::testing::ValuesIn(kSurveyCases),
                         [](const ::testing::TestParamInfo<SurveyCase>& info) { return info.param.label; });

TEST(ParportSurveyReal, NodeWithoutPermissionIsNotUsable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may open every file";
  ScratchDir tree;
  tree.Write("dev/parport0", "");
  std::filesystem::permissions(tree.PathOf("dev/parport0"), std::filesystem::perms::owner_read);
  const ParportLocations locations{WriteProcTree(tree, {Port("parport0", "888\t0\n")}), tree.PathOf("dev")};

  const PortSurvey survey = SurveyParports(*SystemParport(), locations);

  ASSERT_EQ(survey.ports.size(), 1u);
  EXPECT_FALSE(survey.ports[0].usable);
  EXPECT_NE(survey.ports[0].problem.find("no permission to open"), std::string::npos) << survey.ports[0].problem;
  EXPECT_NE(survey.ports[0].fix.find("sudo usermod -aG"), std::string::npos) << survey.ports[0].fix;
}

TEST(ParportSurveyReal, WritableNodeWithoutHoldersIsUsable) {
  ScratchDir tree;
  tree.Write("dev/parport0", "");
  const ParportLocations locations{WriteProcTree(tree, {Port("parport0", "53264\t0\n")}), tree.PathOf("dev")};

  const PortSurvey survey = SurveyParports(*SystemParport(), locations);

  ASSERT_EQ(survey.ports.size(), 1u);
  EXPECT_TRUE(survey.ports[0].usable);
  EXPECT_EQ(survey.ports[0].entry.base, 0xD010u);
  EXPECT_EQ(survey.ports[0].device, tree.PathOf("dev/parport0"));
}

}  // namespace
}  // namespace tavrenk
