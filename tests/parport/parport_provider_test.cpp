#include "parport/parport_provider.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/run.h"
#include "link/download_result.h"
#include "link/simulator_link.h"
#include "parport/parport_fakes.h"
#include "parport/parport_port.h"

namespace tavrenk {
namespace {

using testing::Closed;
using testing::FakeKernel;
using testing::Ioctl;
using testing::Port;
using testing::ProcEntry;
using testing::ScratchDir;
using testing::WriteProcTree;
using Call = FakeKernel::Call;

const std::vector<ProcEntry> kPortAt378 = {Port("parport0", "888\t1912\n")};

// What the kernel does wrong, and what the user must be told.
struct OpenFailure {
  const char* label;
  std::vector<ProcEntry> entries = kPortAt378;
  std::string devicePath = {};  // --board parport:DEVICE
  int openError = 0;
  int exclusiveError = 0;
  int claimError = 0;
  std::optional<FileGroup> group = FileGroup{7, "lp"};
  DeviceNode node = FakeKernel::kPpdevNode;   // what the path is before the open
  std::optional<DeviceNode> openedNode = {};  // and what was opened, when another
  std::vector<std::string> says = {};
  std::vector<std::string> saysNot = {};
};

void PrintTo(const OpenFailure& c, std::ostream* out) { *out << c.label; }

const DeviceNode kRegularFile{DeviceNode::Kind::kRegularFile};
const DeviceNode kDirectory{DeviceNode::Kind::kDirectory};
const DeviceNode kDevNull{DeviceNode::Kind::kCharacterDevice, 0, 1, 3, "mem"};

const OpenFailure kOpenFailures[] = {
    {.label = "NoPortThereOthersListed",
     .entries = {Port("parport0", "956\t0\n"),
                 Port("parport1", "53264\t53248\n"),
                 {ProcEntry::kNoFile, "parport2", {}}},
     .says = {"No parallel port at 0x378", "0x3BC (/dev/parport0)", "0xD010 (/dev/parport1)",
              "/dev/parport2 (address unknown)", "one of these port addresses", "--board parport:/dev/parportN"}},
    {.label = "NoPortThereOneListed",
     .entries = {Port("parport0", "632\t0\n")},
     .says = {"No parallel port at 0x378", "0x278 (/dev/parport0)", "Set that port address",
              "--board parport:/dev/parport0 "}},
    {.label = "NoPortsAtAll",
     .entries = {},
     .says = {"No parallel port at 0x378", "lists none", "sudo modprobe parport_pc"}},
    {.label = "DeviceNodeMissing",
     .openError = ENOENT,
     .says = {"/dev/parport0 is missing", "ppdev module is not loaded", "\"sudo modprobe ppdev\""}},
    {.label = "NodeWithoutDriver", .openError = ENXIO, .says = {"/dev/parport0 is missing", "\"sudo modprobe ppdev\""}},
    {.label = "NamedDeviceMissing",
     .entries = {},
     .devicePath = "/dev/parport5",
     .openError = ENOENT,
     .says = {"/dev/parport5 does not exist", "--board parport:", "\"sudo modprobe ppdev\""}},
    {.label = "NoPermissionGroupLp",
     .openError = EACCES,
     .says = {"No permission to use /dev/parport0", "group lp", "\"sudo usermod -aG lp $USER\"",
              "log out and in again"}},
    {.label = "NoPermissionOtherGroup",
     .openError = EPERM,
     .group = FileGroup{20, "dialout"},
     .says = {"group dialout", "\"sudo usermod -aG dialout $USER\""}},
    {.label = "NoPermissionGroupWithoutName",
     .openError = EACCES,
     .group = FileGroup{1234, ""},
     .says = {"group 1234", "\"sudo usermod -aG 1234 $USER\""}},
    {.label = "NoPermissionGroupRoot",
     .openError = EACCES,
     .group = FileGroup{0, "root"},
     .says = {"belongs to group root", "udev", "\"sudo usermod -aG lp $USER\""},
     .saysNot = {"-aG root"}},
    {.label = "NoPermissionGroupUnknown",
     .openError = EACCES,
     .group = std::nullopt,
     .says = {"No permission to use /dev/parport0", "usually lp", "\"sudo usermod -aG lp $USER\""}},
    {.label = "BusyAtOpen",
     .openError = EBUSY,
     .says = {"/dev/parport0 is in use by another program or driver", "\"sudo rmmod lp\""}},
    {.label = "HeldByAnotherDriver",
     .claimError = ENXIO,
     .says = {"/dev/parport0 is in use by another program or driver", "\"sudo rmmod lp\""}},
    {.label = "BusyAtClaim", .claimError = EBUSY, .says = {"/dev/parport0 is in use by another program or driver"}},
    {.label = "OtherOpenError", .openError = EIO, .says = {"Cannot open /dev/parport0: Input/output error."}},
    {.label = "ExclusiveRefused", .exclusiveError = EINVAL, .says = {"Cannot claim /dev/parport0: Invalid argument."}},
    {.label = "NamedRegularFile",
     .devicePath = "/tmp/port",
     .node = kRegularFile,
     .says = {"/tmp/port is a regular file, not a parallel port. Name the port's ppdev device, /dev/parportN, after "
              "--board parport:."}},
    {.label = "NamedOtherCharacterDevice",
     .devicePath = "/dev/null",
     .node = kDevNull,
     .says = {"/dev/null is a character device that is no parallel port (its major number is 1, ppdev's is 99)."}},
    {.label = "ListedNodeIsADirectory",
     .node = kDirectory,
     .says = {"/dev/parport0 is a directory, not a parallel port, though the system lists the port there. Load the "
              "ppdev module with \"sudo modprobe ppdev\", which makes /dev/parportN."}},
    {.label = "SwappedBetweenLookAndOpen",
     .openedNode = kDevNull,
     .says = {"/dev/parport0 is a character device that is no parallel port"}},
    {.label = "AnotherPpdevDeviceOnceOpen",
     .openedNode = DeviceNode{DeviceNode::Kind::kCharacterDevice, 0, 99, 1, "ppdev"},
     .says = {"/dev/parport0 is a character device that is no parallel port"}},
};

class ParportOpenFailure : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(ParportOpenFailure, TellsWhatToDoAndWritesNothing) {
  const OpenFailure& c = GetParam();
  ScratchDir tree;
  ASSERT_TRUE(tree.Made());
  auto kernel = std::make_shared<FakeKernel>();
  kernel->openError = c.openError;
  kernel->exclusiveError = c.exclusiveError;
  kernel->claimError = c.claimError;
  kernel->group = c.group;
  kernel->node = c.node;
  kernel->openedNode = c.openedNode;
  ParportProvider provider(c.devicePath, {WriteProcTree(tree, c.entries), "/dev"}, kernel);

  const PortOpening opening = provider.Open(0x378);

  EXPECT_FALSE(opening.port);
  for (const std::string& text : c.says) EXPECT_NE(opening.error.find(text), std::string::npos) << opening.error;
  for (const std::string& text : c.saysNot) EXPECT_EQ(opening.error.find(text), std::string::npos) << opening.error;
  EXPECT_FALSE(kernel->TouchedRegisters());
  EXPECT_EQ(kernel->Count(Call::kIoctl, PPRELEASE), 0) << "never claimed, so never released";
  // A device that was opened is closed again; one that was not is left alone.
  const int opened = c.openError == 0 ? kernel->Count(Call::kOpen) : 0;
  EXPECT_EQ(kernel->Count(Call::kClose), opened);
  // A node that is no ppdev device is asked nothing, and opened only when it
  // looked like one.
  if (!IsPpdevNode(c.node) || c.openedNode) {
    EXPECT_EQ(kernel->Count(Call::kIoctl, PPEXCL), 0);
  }
  if (!IsPpdevNode(c.node)) {
    EXPECT_EQ(kernel->Count(Call::kOpen), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ParportOpenFailure, ::testing::ValuesIn(kOpenFailures),
                         [](const ::testing::TestParamInfo<OpenFailure>& info) { return info.param.label; });

// The port on the motherboard and a PCI Express card, each found by its
// address among others and opened through its own node.
TEST(ParportProviderTest, OpensTheDeviceListedAtTheAddress) {
  const struct {
    const char* name;
    std::vector<ProcEntry> ports;
    std::uint16_t address;
  } cases[] = {
      {"0x378 after 0x3BC", {Port("parport0", "956\t0\n"), Port("parport1", "888\t0\n")}, 0x378},
      {"a card at 0xD010", {Port("parport0", "888\t1912\n"), Port("parport1", "53264\t53248\n")}, 0xD010},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir tree;
    auto kernel = std::make_shared<FakeKernel>();
    ParportProvider provider({}, {WriteProcTree(tree, c.ports), "/dev"}, kernel);

    const PortOpening opening = provider.Open(c.address);
    ASSERT_TRUE(opening.port) << opening.error;
    EXPECT_EQ(opening.error, "");
    EXPECT_EQ(kernel->openedPaths, std::vector<std::string>{"/dev/parport1"});
    EXPECT_EQ(kernel->calls, (std::vector<Call>{{Call::kOpen}, Ioctl(PPEXCL), Ioctl(PPCLAIM)}));
    opening.port->Out(c.address, 0x5A);
    opening.port->In(static_cast<std::uint16_t>(c.address + 1));
    EXPECT_EQ(kernel->Count(Call::kIoctl, PPWDATA), 1);
    EXPECT_EQ(kernel->Count(Call::kIoctl, PPRSTATUS), 1);
  }
}

TEST(ParportProviderTest, NamedDeviceServesTheConfiguredAddressWithoutLookup) {
  ScratchDir tree;
  auto kernel = std::make_shared<FakeKernel>();
  ParportProvider provider("/dev/parport3", {tree.PathOf("no-proc"), "/dev"}, kernel);

  const PortOpening opening = provider.Open(0x278);
  ASSERT_TRUE(opening.port) << opening.error;
  opening.port->Out(0x278, 0x42);

  EXPECT_EQ(kernel->openedPaths, std::vector<std::string>{"/dev/parport3"});
  EXPECT_EQ(kernel->Count(Call::kIoctl, PPWDATA), 1);
}

TEST(ParportProviderTest, ReleasedAndClosedAfterADownloadThatFailsHalfWay) {
  ScratchDir tree;
  auto kernel = std::make_shared<FakeKernel>();  // its status line never answers
  ParportProvider provider({}, {WriteProcTree(tree, kPortAt378), "/dev"}, kernel);
  PortOpening opening = provider.Open(0x378);
  ASSERT_TRUE(opening.port) << opening.error;

  SimulatorLink link(*opening.port);
  link.LinkStartBoard(0x378);
  EXPECT_EQ(link.LinkConfigure(0x378, 2, 1), DownloadResult::kCommunication);
  EXPECT_GT(kernel->Count(Call::kIoctl, PPWDATA), static_cast<int>(kResetPulseWrites));
  EXPECT_EQ(kernel->Count(Call::kIoctl, PPRSTATUS), kStatusBits);
  EXPECT_EQ(kernel->Count(Call::kIoctl, PPRELEASE), 0);
  EXPECT_EQ(kernel->Count(Call::kClose), 0);

  opening.port.reset();

  ASSERT_GE(kernel->calls.size(), 2u);
  EXPECT_EQ(kernel->calls[kernel->calls.size() - 2], Ioctl(PPRELEASE));
  EXPECT_EQ(kernel->calls.back(), Closed());
  EXPECT_EQ(kernel->Count(Call::kIoctl, PPRELEASE), 1);
  EXPECT_EQ(kernel->Count(Call::kClose), 1);
}

// The real system calls on a regular file, a FIFO and a character device
// of another kind: each is told for what it is, before it is opened.
TEST(ParportRealSystem, ANodeThatIsNoPpdevDeviceIsRefusedForWhatItIs) {
  ScratchDir tree;
  const std::string file = tree.Write("port-file", "");
  const std::string fifo = tree.PathOf("port-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string is;
  } cases[] = {
      {file, " is a regular file, not a parallel port. "},
      {fifo, " is a FIFO, not a parallel port. "},
      {"/dev/null", " is a character device that is no parallel port (its major number is 1, ppdev's is 99). "},
      {tree.Path().string(), " is a directory, not a parallel port. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ParportProvider provider(c.path, {tree.PathOf("no-proc"), "/dev"}, SystemParport());
    const PortOpening opening = provider.Open(0x378);
    EXPECT_FALSE(opening.port);
    EXPECT_EQ(opening.error, c.path + c.is + "Name the port's ppdev device, /dev/parportN, after --board parport:.");
  }
}

// Past the look (the seam says the node is a ppdev device), the real
// open and ioctl on a regular file: the kernel refuses the claim.
TEST(ParportRealSystem, AClaimTheKernelRefusesIsToldWithItsReason) {
  ScratchDir tree;
  tree.Write("dev/parport0", "");
  ParportProvider provider({}, {WriteProcTree(tree, kPortAt378), tree.PathOf("dev")},
                           std::make_shared<testing::RealCallsOnPpdevNodes>());

  const PortOpening opening = provider.Open(0x378);

  EXPECT_FALSE(opening.port);
  EXPECT_EQ(opening.error, "Cannot claim " + tree.PathOf("dev/parport0") + ": " + SystemReason(ENOTTY) + ".");
}

TEST(ParportRealSystem, MissingDeviceNodeAsksForPpdev) {
  ScratchDir tree;
  tree.Folder("dev");
  ParportProvider provider({}, {WriteProcTree(tree, kPortAt378), tree.PathOf("dev")}, SystemParport());

  const PortOpening opening = provider.Open(0x378);

  EXPECT_FALSE(opening.port);
  EXPECT_NE(opening.error.find("sudo modprobe ppdev"), std::string::npos) << opening.error;
}

TEST(ParportRealSystem, DeviceWithoutWritePermissionNamesItsGroup) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every file";
  ScratchDir tree;
  tree.Write("dev/parport0", "");
  std::filesystem::permissions(tree.PathOf("dev/parport0"), std::filesystem::perms::owner_read);
  ParportProvider provider({}, {WriteProcTree(tree, kPortAt378), tree.PathOf("dev")},
                           std::make_shared<testing::RealCallsOnPpdevNodes>());

  const PortOpening opening = provider.Open(0x378);

  EXPECT_FALSE(opening.port);
  const struct group* own = ::getgrgid(::getegid());
  const std::string group = own ? own->gr_name : std::to_string(::getegid());
  EXPECT_NE(opening.error.find("No permission to use " + tree.PathOf("dev/parport0")), std::string::npos)
      << opening.error;
  EXPECT_NE(opening.error.find("group " + group), std::string::npos) << opening.error;
}

TEST(ParportRealSystem, GroupOfAFileIsNamed) {
  ScratchDir tree;
  tree.Write("file", "");
  const std::optional<FileGroup> group = SystemParport()->GroupOf(tree.PathOf("file"));
  ASSERT_TRUE(group);
  EXPECT_EQ(group->id, static_cast<unsigned>(::getegid()));
  const struct group* expected = ::getgrgid(::getegid());
  EXPECT_EQ(group->name, expected ? expected->gr_name : "");
  EXPECT_FALSE(SystemParport()->GroupOf(tree.PathOf("missing")));
}

TEST(ParportRealSystem, FactoryLooksUpTheKernelsPorts) {
  if (std::filesystem::exists(kParportProcRoot)) GTEST_SKIP() << "this machine has parallel ports; none is opened";
  const std::unique_ptr<PortProvider> provider = MakeParportProvider();
  const PortOpening opening = provider->Open(0x378);
  EXPECT_FALSE(opening.port);
  EXPECT_NE(opening.error.find("No parallel port at 0x378"), std::string::npos) << opening.error;
}

// An unplugged adapter: the kernel refuses every PPWDATA after the claim.
// The download's message gets the reason on a second line.
TEST(ParportProviderTest, AFailedWriteMidRunIsToldAfterTheCommunicationMessage) {
  ScratchDir tree;
  auto kernel = std::make_shared<FakeKernel>();
  kernel->writeError = ENODEV;
  std::unique_ptr<Board> board = MakeLocalBoard(
      std::make_unique<ParportProvider>("/dev/parport3", ParportLocations{tree.PathOf("no-proc"), "/dev"}, kernel));
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = tree.PathOf("d.mcs");
  { std::ofstream(settings.dataFileName) << ":020000020000FC\n:00000001FF\n"; }
  settings.portAddress = "378";
  const DownloadOutcome outcome = RunOnBoard(*board, settings, {}, {});
  EXPECT_EQ(outcome.status, 110);
  EXPECT_EQ(outcome.message, "Error in communication with Simulator");
  EXPECT_EQ(DownloadHint(settings, outcome), "PPWDATA on /dev/parport3 failed: No such device");
}

}  // namespace
}  // namespace tavrenk
