// The backend's real system calls against an emulated chip: this test
// program puts its own ioctl and close before the C library's, and they
// answer the GPIO requests on a path the test names (a plain file, opened
// by the real open) from the emulated chip, with the kernel's structures.
// Every other call goes on to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board_choice/board_choice.h"
#include "common/settings.h"
#include "engine/board.h"
#include "engine/download.h"
#include "gpio/gpio_fakes.h"
#include "gpio/gpio_provider.h"
#include "gpio/gpio_wiring.h"
#include "support/cli_run.h"
#include "support/data_files.h"

namespace tavrenk::testing {
namespace {

constexpr unsigned kGpioIoctlType = 0xB4;

using IoctlCall = int (*)(int, unsigned long, ...);
using CloseCall = int (*)(int);

IoctlCall RealIoctl() {
  static const auto call = reinterpret_cast<IoctlCall>(::dlsym(RTLD_NEXT, "ioctl"));
  return call;
}
CloseCall RealClose() {
  static const auto call = reinterpret_cast<CloseCall>(::dlsym(RTLD_NEXT, "close"));
  return call;
}

// The chip at a path, and the descriptors of the line requests it granted.
struct StandInChip {
  std::string path;  // canonical
  EmulatedChip* chip = nullptr;
  std::set<int> requestFds;
  int chipCalls = 0;
};

StandInChip& StandIn() {
  static StandInChip standIn;
  return standIn;
}

std::string PathOf(int fd) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  return error ? std::string() : path.string();
}

// -1 and errno for an error, as the system call gives it.
int Answer(int error) {
  if (error == 0) return 0;
  errno = error;
  return -1;
}

bool Divert(int fd, unsigned long request, void* argument, int& result) {
  StandInChip& standIn = StandIn();
  if (standIn.chip == nullptr || _IOC_TYPE(request) != kGpioIoctlType) return false;
  if (standIn.requestFds.count(fd) != 0) {
    result = Answer(standIn.chip->RequestIoctl(request, argument));
    return true;
  }
  if (PathOf(fd) != standIn.path) return false;
  ++standIn.chipCalls;
  const bool lineRequest = request == GPIO_V2_GET_LINE_IOCTL;
  const int requestFd = lineRequest ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  const int error = standIn.chip->ChipIoctl(request, argument, requestFd);
  if (lineRequest && error == 0) standIn.requestFds.insert(requestFd);
  if (lineRequest && error != 0) RealClose()(requestFd);
  result = Answer(error);
  return true;
}

}  // namespace
}  // namespace tavrenk::testing

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  std::va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  int result = 0;
  if (tavrenk::testing::Divert(fd, request, argument, result)) return result;
  return tavrenk::testing::RealIoctl()(fd, request, argument);
}

extern "C" int close(int fd) {
  tavrenk::testing::StandInChip& standIn = tavrenk::testing::StandIn();
  if (standIn.requestFds.erase(fd) != 0) standIn.chip->Release();
  return tavrenk::testing::RealClose()(fd);
}

namespace tavrenk::testing {
namespace {

// The emulated board, every write to its data register and every read.
class RecordedBoardProvider final : public PortProvider {
 public:
  class Recorder final : public PortIo {
   public:
    explicit Recorder(std::shared_ptr<EmulatedBoard> board) : board_(std::move(board)) {}
    void Out(std::uint16_t address, std::uint8_t value) override {
      writes.push_back(value);
      board_->Out(address, value);
    }
    std::uint8_t In(std::uint16_t address) override {
      ++reads;
      return board_->In(address);
    }
    void DisableInterrupts() override {}
    void EnableInterrupts() override {}
    std::vector<std::uint8_t> writes;
    int reads = 0;

   private:
    std::shared_ptr<EmulatedBoard> board_;
  };

  PortOpening Open(std::optional<std::uint16_t> address) override {
    board = std::make_shared<EmulatedBoard>(*address);
    recorder = std::make_shared<Recorder>(board);
    return {recorder, {}};
  }
  std::shared_ptr<EmulatedBoard> board;
  std::shared_ptr<Recorder> recorder;
};

std::vector<std::uint8_t> StoredBytes(const EmulatedBoard& board) {
  const auto memory = board.Memory();
  return {memory.begin(), memory.begin() + std::min<std::size_t>(board.ByteCounter(), memory.size())};
}

// The real system calls, except that the stand-in chip's file passes for a
// GPIO chip's node when it is looked at.
class RealCallsOnTheStandIn final : public GpioSystem {
 public:
  DeviceNode NodeAt(const std::string& path) override {
    std::error_code error;
    const bool standIn =
        StandIn().chip != nullptr && std::filesystem::canonical(path, error).string() == StandIn().path;
    return standIn ? kChipNode : real_->NodeAt(path);
  }
  DeviceNode NodeOf(int fd) override {
    return StandIn().chip != nullptr && PathOf(fd) == StandIn().path ? kChipNode : real_->NodeOf(fd);
  }
  int Open(const std::string& path, int& fd) override { return real_->Open(path, fd); }
  int Ioctl(int fd, unsigned long request, void* argument) override { return real_->Ioctl(fd, request, argument); }
  void Close(int fd) override { real_->Close(fd); }
  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override {
    return real_->ListFolder(path);
  }
  std::optional<FileGroup> GroupOf(const std::string& path) override { return real_->GroupOf(path); }

 private:
  static inline const DeviceNode kChipNode{DeviceNode::Kind::kCharacterDevice, 0, 254, 0, "gpio"};
  std::shared_ptr<GpioSystem> real_ = SystemGpio();
};

// The board a gpio board text names, on the stand-in's system.
std::unique_ptr<Board> StandInBoard(const std::string& boardText) {
  std::string error;
  const std::optional<GpioWiring> wiring = ParseGpioBoard(boardText, error);
  EXPECT_TRUE(wiring) << error;
  return MakeLocalBoard(
      std::make_unique<GpioProvider>(*wiring, std::string(kGpioDeviceRoot), std::make_shared<RealCallsOnTheStandIn>()));
}

class GpioRealSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    chipPath = dir.Write("gpiochip0", "");
    StandIn() = StandInChip{std::filesystem::canonical(chipPath).string(), &chip, {}, 0};
  }
  void TearDown() override { StandIn() = StandInChip{}; }

  ScratchDir dir;
  EmulatedChip chip{"gpiochip0", "pinctrl-bcm2711", 58};
  std::string chipPath;
};

TEST_F(GpioRealSystem, EveryExampleSetsTheLinesOfTheEmulatedBoardsTrace) {
  std::vector<std::filesystem::path> examples;
  for (const auto& entry : std::filesystem::directory_iterator(TAVRENK_EXAMPLES_DIR)) examples.push_back(entry.path());
  ASSERT_GE(examples.size(), 2u);
  for (const std::filesystem::path& example : examples) {
    SCOPED_TRACE(example.filename().string());
    Settings settings;
    SetDefaultSettings(settings);
    settings.dataFileName = example.string();
    settings.portAddress = "378";

    RecordedBoardProvider reference;
    ASSERT_EQ(Download(settings, reference).status, 0);

    chip = EmulatedChip("gpiochip0", "pinctrl-bcm2711", 58);
    auto board = std::make_shared<EmulatedBoard>(kChipPort);
    chip.Wire(board);
    const DownloadOutcome outcome = StandInBoard("gpio:" + chipPath)->Run(settings, {}, nullptr);
    ASSERT_EQ(outcome.status, 0) << outcome.message;

    EXPECT_TRUE(chip.boardWrites == reference.recorder->writes) << "the lines differ from the trace";
    EXPECT_EQ(chip.boardWrites.size(), reference.recorder->writes.size());
    EXPECT_EQ(chip.gets, reference.recorder->reads);
    EXPECT_EQ(StoredBytes(*board), StoredBytes(*reference.board));
    EXPECT_TRUE(board->TargetReleased());
    ASSERT_EQ(chip.requests.size(), 1u);
    EXPECT_STREQ(chip.requests.front().consumer, "tavrenk");
    EXPECT_EQ(chip.releases, 1);
    EXPECT_TRUE(StandIn().requestFds.empty());
  }
}

TEST_F(GpioRealSystem, ABusyLineAndAFailingSetThroughTheRealCalls) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = std::string(TAVRENK_EXAMPLES_DIR) + "/blinky.mcs";
  const std::unique_ptr<Board> gpio = StandInBoard("gpio:" + chipPath);

  chip.HoldLine(25, "gpio-keys");
  DownloadOutcome outcome = gpio->Run(settings, {}, nullptr);
  EXPECT_EQ(outcome.status, 30);
  EXPECT_EQ(outcome.message.rfind("Line 25 (GPIO25) of gpiochip0 is in use by \"gpio-keys\".", 0), 0u)
      << outcome.message;
  EXPECT_TRUE(chip.sets.empty());

  chip = EmulatedChip("gpiochip0", "pinctrl-bcm2711", 58);
  chip.Wire(std::make_shared<EmulatedBoard>(kChipPort));
  chip.failSetsFrom = 150000;
  outcome = gpio->Run(settings, {}, nullptr);
  EXPECT_EQ(outcome.status, 110);
  EXPECT_EQ(MessageWithHint(outcome.message, outcome.hint),
            "Error in communication with Simulator\nSetting lines 17,27,22,23,24 of gpiochip0 failed: No such device");
  EXPECT_EQ(chip.releases, 1);
  EXPECT_TRUE(StandIn().requestFds.empty());
}

// What a board says when it cannot be opened (status 30).
std::string OpeningError(Board& board) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = std::string(TAVRENK_EXAMPLES_DIR) + "/blinky.mcs";
  const DownloadOutcome outcome = board.Run(settings, {}, nullptr);
  EXPECT_EQ(outcome.status, 30);
  return outcome.message;
}

// Without the stand-in, the real system calls on a regular file, a FIFO, a
// character device of another kind and a folder: each is told for what it
// is, before it is opened or asked anything.
TEST_F(GpioRealSystem, ANodeThatIsNoChipIsToldForWhatItIs) {
  StandIn() = StandInChip{};
  const std::string fifo = dir.PathOf("gpiochip-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string is;
  } cases[] = {
      {chipPath, " is a regular file, not a GPIO chip. "},
      {fifo, " is a FIFO, not a GPIO chip. "},
      {"/dev/null", " is a character device that is no GPIO chip. "},
      {dir.Path().string(), " is a directory, not a GPIO chip. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    BoardChoice gpio = ChooseBoard("gpio:" + c.path);
    ASSERT_TRUE(gpio.board) << gpio.error;
    EXPECT_EQ(OpeningError(*gpio.board),
              c.path + c.is + "Name the chip with --board gpio:CHIP (its path, name or label).");
  }

  dir.Write("gpiochip3", "");
  GpioProvider listed(GpioWiring{}, dir.Path().string(), SystemGpio());
  const std::string message = listed.Open(0x378).error;
  EXPECT_NE(message.find("this computer has gpiochip0 (a regular file, not a GPIO chip), gpiochip3 (a regular file, "
                         "not a GPIO chip). "),
            std::string::npos)
      << message;
}

TEST_F(GpioRealSystem, AChipWithoutPermissionNamesItsGroup) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens every file";
  std::filesystem::permissions(chipPath, std::filesystem::perms::none);
  const std::optional<FileGroup> group = FileGroupOf(chipPath);
  ASSERT_TRUE(group);
  const std::string name = GroupName(*group);
  EXPECT_EQ(OpeningError(*StandInBoard("gpio:" + chipPath)), "No permission to use " + chipPath + " (group " + name +
                                                                 "). " + Sentence(PermissionStep(group, "gpio")) + ".");
  EXPECT_TRUE(chip.requests.empty());
}

TEST(GpioCli, WithoutAChipTheDownloadIs30AndSaysSo) {
  if (!ListGpioChips(*SystemGpio(), "/dev").empty()) GTEST_SKIP() << "this machine has GPIO chips";
  ScratchDir dir;
  const CliRun run =
      RunCli({"write", std::string(TAVRENK_EXAMPLES_DIR) + "/blinky.mcs", "--board", "gpio"}, dir.Path());
  EXPECT_EQ(run.status, 30);
  EXPECT_EQ(run.err,
            "No GPIO chip on this computer: /dev has no gpiochipN. Run the download on a computer with GPIO lines, "
            "such as a Raspberry Pi (from here: --board ssh:HOST:gpio).\n");
  const CliRun ports = RunCli({"ports"}, dir.Path());
  EXPECT_NE(ports.out.find("No GPIO chip: /dev has no gpiochipN.\n"), std::string::npos) << ports.out;
}

}  // namespace
}  // namespace tavrenk::testing
