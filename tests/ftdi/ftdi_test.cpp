// The FTDI backend through its libftdi seam: discovery and device strings,
// the bytes the adapter puts out and the read-back rule, and what a lost
// transfer does to a download.
#include <gtest/gtest.h>

#include <sstream>

#include "board/emulated_board.h"
#include "board_choice/board_choice.h"
#include "engine/download.h"
#include "ftdi/ftdi_provider.h"
#include "ftdi_fake.h"
#include "settings/settings_file.h"
#include "support/board_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

const std::string kExamples = TAVRENK_EXAMPLES_DIR;
// The calls a successful opening leaves in FakeFtdi::calls after its "open" line, in this order.
// 002f is the mask of output pins and 0004 is libftdi's synchronous bit-bang mode, both as four
// hex digits. The baud rate is that of the default options: 1000000 / 16 = 62500.
const std::vector<std::string> kSetUp = {"latency 1", "bitmode 002f 0004", "baudrate 62500", "flush"};
// A search asks once for each product. The call lists are compared as whole vectors, so the order
// of these four counts too.
const std::vector<std::string> kFindAll = {"find 0403:6001", "find 0403:6010", "find 0403:6014", "find 0403:6015"};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The limits show in neighbouring cases: 1000 is taken and 999 refused, while 1001k, that is
// 1001000, is over the top. Device and rate may come in either order, but a second device, a
// trailing comma or an id without its "i:" is refused.
TEST(FtdiOptions, DeviceAndRate) {
  const struct {
    const char* text;
    std::string device;
    std::uint32_t rate;  // 0: refused
  } cases[] = {
      {"", "", 1000000},
      {"d:001/005", "d:001/005", 1000000},
      {"s:0x0403:0x6001:A1B2C3D4,rate=250k", "s:0x0403:0x6001:A1B2C3D4", 250000},
      {"rate=1000,i:0x0403:0x6014:1", "i:0x0403:0x6014:1", 1000},
      {"rate=999", "", 0},
      {"rate=1001k", "", 0},
      {"rate=", "", 0},
      {"rate=12x", "", 0},
      {"0403:6001", "", 0},
      {"d:1/5,d:1/6", "", 0},
      {"d:1/5,", "", 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::optional<FtdiOptions> options = ParseFtdiOptions(c.text, error);
    // For a refused text only the prefix of the message is checked; the device column has no
    // meaning there.
    if (c.rate == 0) {
      EXPECT_FALSE(options) << c.text;
      EXPECT_EQ(error.rfind("ftdi: ", 0), 0u) << c.text << ": " << error;
      continue;
    }
    ASSERT_TRUE(options) << c.text << ": " << error;
    EXPECT_EQ(options->device, c.device) << c.text;
    EXPECT_EQ(options->rate, c.rate) << c.text;
  }
  // The chip puts out 16 bytes per baud of libftdi's bit-bang rate.
  EXPECT_EQ(FtdiBaudrateFor(1000000), 62500);
  // Together with the line above this pins the division by 16: 250000 / 16 = 15625, with no
  // remainder to round.
  EXPECT_EQ(FtdiBaudrateFor(250000), 15625);
}

// An ssh choice may carry a whole board choice after the host, colons included:
// "ssh:pc:ftdi:d:001/002" is host pc with board "ftdi:d:001/002". Whether an I/O address is needed
// follows that inner choice, so plain "ssh:pc" still needs one.
TEST(FtdiOptions, BoardChoiceNamesItAndNeedsNoAddress) {
  const BoardChoice ftdi = ChooseBoard("ftdi:rate=500k");
  ASSERT_TRUE(ftdi.board) << ftdi.error;
  EXPECT_FALSE(ftdi.board->UsesIoAddress());
  const BoardChoice remote = ChooseBoard("ssh:pc:ftdi:d:001/002");
  ASSERT_TRUE(remote.board) << remote.error;
  EXPECT_FALSE(remote.board->UsesIoAddress());
  EXPECT_EQ(remote.board->Caption(), "board on pc");
  EXPECT_TRUE(ChooseBoard("ssh:pc").board->UsesIoAddress());
  const BoardChoice wrong = ChooseBoard("ftdi:usb0");
  EXPECT_FALSE(wrong.Chosen());
  EXPECT_NE(wrong.error.find("d:BUS/DEV, i:VID:PID, i:VID:PID:INDEX or s:VID:PID:SERIAL"), std::string::npos);
}

// Each case fixes the full message, whether a port comes back, and the exact calls made on the
// way. The calls show where an opening stops: a named device is opened without any search, and an
// unnamed one is searched for first and then opened by its bus and address, even when its serial
// is known.
TEST(FtdiDiscovery, DeviceStringsAndWhatIsFound) {
  const struct Case {
    const char* name;
    std::function<void(FakeFtdi&)> plug;
    const char* device;  // after "ftdi:"
    std::string error;   // empty: the port opens
    std::vector<std::string> calls;
  } cases[] = {
      {"none", [](FakeFtdi&) {}, "",
       "No FTDI adapter found: looked for FT232R (0403:6001), FT2232 (0403:6010), FT232H (0403:6014) and FT231X "
       "(0403:6015) on USB.\nPlug the adapter in (lsusb lists it), or name it with --board ftdi:DEVICE.",
       kFindAll},
      {"one", [](FakeFtdi& bus) { bus.Plug(0x6001, 1, 5, "A1B2C3D4"); }, "", "",
       Joined(Joined(kFindAll, {"open d:001/005"}), kSetUp)},
      {"two",
       [](FakeFtdi& bus) {
         // One adapter with a serial and one without, so the message has to use both forms of
         // name: s: with the serial for the first, d:003/012 for the second. Neither is opened, as
         // the expected calls end with the search.
         bus.Plug(0x6001, 1, 5, "A1B2C3D4");
         bus.Plug(0x6014, 3, 12, "");
       },
       "",
       "More than one FTDI adapter: FT232R A1B2C3D4 at USB bus 1, device 5 (ftdi:s:0x0403:0x6001:A1B2C3D4), FT232H "
       "at USB bus 3, device 12 (ftdi:d:003/012).\nName the one the board hangs on, for example "
       "--board ftdi:s:0x0403:0x6001:A1B2C3D4.",
       kFindAll},
      {"a named serial",
       [](FakeFtdi& bus) {
         // Two adapters would be ambiguous without a name; the serial picks the second, and no
         // find call is expected.
         bus.Plug(0x6001, 1, 5, "A1B2C3D4");
         bus.Plug(0x6010, 1, 6, "FT2232X");
       },
       "s:0x0403:0x6010:FT2232X", "", Joined({"open s:0x0403:0x6010:FT2232X"}, kSetUp)},
      {"a wrong id",
       [](FakeFtdi& bus) { bus.Plug(0x6001, 1, 5, "A1B2C3D4"); },
       "i:0x0403:0x6666",
       "No FTDI adapter ftdi:i:0x0403:0x6666: libftdi finds no such device (unplugged, or another id).\n"
       "ftdi:i:0x0403:0x6666: libftdi: device not found (-3)",
       {"open i:0x0403:0x6666"}},
      {"a malformed string",
       [](FakeFtdi&) {},
       "i:six",
       "ftdi:i:six is not a device string libftdi takes: give d:BUS/DEV, i:VID:PID, i:VID:PID:INDEX or "
       "s:VID:PID:SERIAL (ids as 0x0403).\nftdi:i:six: libftdi: illegal description format (-11)",
       {"open i:six"}},
      {"no permission", [](FakeFtdi& bus) { bus.Plug(0x6014, 2, 9, "", false); }, "",
       "Cannot open the FTDI adapter FT232H at USB bus 2, device 9: most likely this user may not use it, else it "
       "was unplugged. To give access, " +
           AccessStep() + ".\nFT232H at USB bus 2, device 9: libftdi: usb_open() failed (-4)",
       Joined(kFindAll, {"open d:002/009"})},
      {"no bit-bang mode",
       [](FakeFtdi& bus) {
         // The failure comes after the session exists, so the expected calls end in "close", with
         // neither the baud rate nor the flush attempted.
         bus.Plug(0x6015, 1, 2, "X");
         bus.bitmodeError = FtdiError{-1, "unable to configure bitbang mode. Perhaps not a BM/2232C type chip?"};
       },
       "d:001/002",
       "The FTDI adapter ftdi:d:001/002 does not take synchronous bit-bang mode at 1000000 accesses per second; "
       "plug it in anew.\nftdi:d:001/002: libftdi: unable to configure bitbang mode. Perhaps not a BM/2232C type "
       "chip? (-1)",
       {"open d:001/002", "latency 1", "bitmode 002f 0004", "close"}},
      {"the bus cannot be searched",
       [](FakeFtdi& bus) {
         // The fake reports this error on each find, yet only the first is expected: the search
         // gives up at once instead of asking for the other three products.
         bus.searchError = {-5, "libusb_get_device_list() failed"};
       },
       "",
       "No FTDI adapter found: looked for FT232R (0403:6001), FT2232 (0403:6010), FT232H (0403:6014) and FT231X "
       "(0403:6015) on USB, but the bus cannot be searched.\nUSB: libftdi: libusb_get_device_list() failed (-5)",
       {"find 0403:6001"}},
  };
  for (const Case& c : cases) {
    auto bus = std::make_shared<FakeFtdi>();
    c.plug(*bus);
    std::string error;
    // The options are dereferenced unchecked, so each device text in the table must get through
    // ParseFtdiOptions. Even "i:six" does, and it is libftdi's answer to the open that refuses it.
    FtdiProvider provider(*ParseFtdiOptions(c.device, error), bus);
    EXPECT_FALSE(provider.UsesIoAddress());
    PortOpening opening = provider.Open(std::nullopt);
    EXPECT_EQ(opening.error, c.error) << c.name;
    EXPECT_EQ(opening.port != nullptr, c.error.empty()) << c.name;
    // The opening still holds its port here, which is why successful cases list no "close".
    // Comparing after the port is gone would add one.
    EXPECT_EQ(bus->calls, c.calls) << c.name;
  }
}

// Answers with its clock line: the read-back shows which write it follows.
class ClockEcho final : public PortIo {
 public:
  void Out(std::uint16_t, std::uint8_t value) override { last_ = value; }
  // The fake asks this while working out the pins, before it latches the next byte, so the answer
  // belongs to the write before.
  std::uint8_t In(std::uint16_t) override { return (last_ & lines::kClock) != 0 ? lines::kReturnLine : 0; }
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}

 private:
  std::uint8_t last_ = 0;
};

// An opened port on a fake bus with one adapter. The provider lives only in the constructor, so
// the port has to work without it. The fake's session keeps a plain reference to the bus and notes
// "close" there when destroyed; port is declared after bus so that it is released first. The model
// is a raw pointer and must outlive its use through the port.
struct OpenAdapter {
  std::shared_ptr<FakeFtdi> bus = std::make_shared<FakeFtdi>();
  std::shared_ptr<PortIo> port;

  explicit OpenAdapter(PortIo* model = nullptr) {
    bus->model = model;
    bus->Plug(0x6001, 1, 5, "A1B2C3D4");
    FtdiProvider provider(FtdiOptions{}, bus);
    port = provider.Open(std::nullopt).port;
  }
};

TEST(FtdiPort, PutsOutExactlyTheWritesAndReadsThePinsAfterTheLastOne) {
  ClockEcho echo;
  OpenAdapter adapter(&echo);
  ASSERT_TRUE(adapter.port);
  PortIo& port = *adapter.port;
  const std::uint16_t base = 0x378;
  // A strobe: nothing goes out until the status read, which repeats the
  // last write; the byte read back for the repeat is the pins after 05,
  // clock low, so the answer line (wired to the clock here) reads low.
  for (std::uint8_t v : {0x05, 0x2D, 0x05}) port.Out(base, v);
  EXPECT_TRUE(adapter.bus->sent.empty());
  EXPECT_EQ(port.In(base + 1), 0x00);
  EXPECT_EQ(adapter.bus->sent, (std::vector<std::uint8_t>{0x05, 0x2D, 0x05, 0x05}));
  // Read right after the clock write, the answer follows it: high.
  port.Out(base, 0x2D);
  // The exchange is 2D and its repeat 2D. The first byte read back still shows the pins after the
  // earlier 05, clock low; only the second shows them after 2D. Taking the first would give the
  // answer one write too early.
  EXPECT_EQ(port.In(base + 1), lines::kReturnLine);
  EXPECT_EQ(adapter.bus->exchanges, (std::vector<std::size_t>{4, 2}));

  // A control frame goes out as the link writes it, nothing added.
  adapter.bus->sent.clear();
  SimulatorLink link(port);
  link.LinkSendControl(base, 1);
  // Writes only queue up, so the frame has to be flushed before it can be compared. With no status
  // read there is no repeated byte: ten strobes of three writes make exactly 30 bytes. An empty
  // text means no error.
  EXPECT_EQ(port.Flush(), "");
  const std::vector<std::uint8_t> code1{0x05, 0x2D, 0x05, 0x05, 0x2D, 0x05, 0x07, 0x2F, 0x07, 0x07,
                                        0x2F, 0x07, 0x07, 0x2F, 0x07, 0x07, 0x2F, 0x07, 0x07, 0x2F,
                                        0x07, 0x07, 0x2F, 0x07, 0x05, 0x2D, 0x05, 0x03, 0x2B, 0x03};
  EXPECT_EQ(adapter.bus->sent, code1);
  // Only the data and status registers are the board's.
  port.Out(base + 2, 0x04);
  // Out returns nothing, so a write to another register shows up as the error text of the next
  // flush.
  EXPECT_NE(port.Flush().find("refused"), std::string::npos);
}

// The port sends by itself whenever a full transfer has gathered and holds the rest until a flush.
// The expected sizes work only while kFtdiTransferBytes is more than a third and less than half of
// 40000: two full transfers, then a remainder that is not empty.
TEST(FtdiPort, QueuesWritesIntoLargeTransfers) {
  OpenAdapter adapter;
  for (int i = 0; i < 40000; ++i) adapter.port->Out(FakeFtdi::kModelBase, static_cast<std::uint8_t>(i & 0x2F));
  EXPECT_EQ(adapter.bus->exchanges, (std::vector<std::size_t>{kFtdiTransferBytes, kFtdiTransferBytes}));
  EXPECT_EQ(adapter.port->Flush(), "");
  EXPECT_EQ(adapter.bus->exchanges.back(), 40000 - 2 * kFtdiTransferBytes);
  EXPECT_EQ(adapter.bus->sent.size(), 40000u);
}

// A download of an example through the adapter onto the emulated board.
struct AdapterRun {
  DownloadOutcome outcome;
  // The fake passes its bytes to the model at kModelBase whatever the settings say, so the board
  // must answer there. It is declared before the bus, which points to it without owning it, and so
  // outlives it.
  std::shared_ptr<EmulatedBoard> board = std::make_shared<EmulatedBoard>(FakeFtdi::kModelBase);
  std::shared_ptr<FakeFtdi> bus = std::make_shared<FakeFtdi>();

  explicit AdapterRun(const std::function<void(FakeFtdi&)>& fault = {}) {
    bus->model = board.get();
    bus->Plug(0x6001, 1, 5, "A1B2C3D4");
    // The fault is set before the download starts, so its exchange numbers count from the first
    // exchange of the run.
    if (fault) fault(*bus);
    Settings settings;
    SetDefaultSettings(settings);  // the address never set
    settings.dataFileName = kExamples + "/blinky.mcs";
    FtdiProvider provider(FtdiOptions{}, bus);
    outcome = Download(settings, provider);
  }
};

// The reference for what a download should store: the same file loaded through LoadOnBoard, with
// no FTDI port in between.
std::vector<std::uint8_t> FileBytes(const std::string& mcs) {
  const BoardRun run = LoadOnBoard(Format::kMcs, ReadWholeFile(mcs));
  return run.Stored();
}

TEST(FtdiDownload, LoadsWithTheAddressUnsetAndFailsOnEveryLostTransfer) {
  const AdapterRun good;
  ASSERT_TRUE(good.outcome.Succeeded()) << good.outcome.message;
  const std::vector<std::uint8_t> expected = FileBytes(kExamples + "/blinky.mcs");
  const std::vector<std::uint8_t> stored(good.board->Memory().begin(),
                                         good.board->Memory().begin() + good.board->StoredByteCount());
  EXPECT_EQ(stored, expected);
  EXPECT_TRUE(good.board->TargetReleased());
  // The fault-free run gives the scale for the faults below: its exchange count places them in the
  // middle or at the end, and its sizes give the byte counts in the messages. This relies on a
  // second run making the same exchanges up to the fault.
  const int exchanges = static_cast<int>(good.bus->exchanges.size());

  const std::string adapterLine = "FT232R A1B2C3D4 at USB bus 1, device 5: libftdi: ";
  const struct {
    const char* name;
    std::function<void(FakeFtdi&)> fault;
    std::string reason;
  } cases[] = {
      {"unplugged during the start-up", [](FakeFtdi& bus) { bus.unplugAt = 2; },
       "ftdi_read_data_submit() failed: the adapter takes no transfer (-1)"},
      {"unplugged before the last transfer", [&](FakeFtdi& bus) { bus.unplugAt = exchanges - 1; },
       "ftdi_read_data_submit() failed: the adapter takes no transfer (-1)"},
      {"a short write in the middle", [&](FakeFtdi& bus) { bus.shortAt = exchanges / 2; },
       "a short write: " + std::to_string(good.bus->exchanges[exchanges / 2] / 2) + " bytes (-1)"},
      {"a short last write", [&](FakeFtdi& bus) { bus.shortAt = exchanges - 1; },
       "a short write: " + std::to_string(good.bus->exchanges.back() / 2) + " bytes (-1)"},
  };
  // A short write spoils one exchange only, and the fake would take later ones as usual. The run
  // must still end in status 110, so an error once seen may not be forgotten. The general message
  // stays the same, and the hint carries the adapter and libftdi's reason.
  for (const auto& c : cases) {
    const AdapterRun run(c.fault);
    EXPECT_EQ(run.outcome.status, 110) << c.name;
    EXPECT_EQ(run.outcome.message, "Error in communication with Simulator") << c.name;
    EXPECT_EQ(run.outcome.hint, adapterLine + c.reason) << c.name;
    // Holds even when only the last exchange is lost or cut in half: the release has not reached
    // the board by then.
    EXPECT_FALSE(run.board->TargetReleased()) << c.name;
  }
}

// A sole usable adapter is also offered as plain "--board ftdi"; with two plugged in that would be
// ambiguous, so the text leaves it out. One usable adapter is enough for AnyUsable, whatever the
// others are.
TEST(FtdiSurvey, ListsEachAdapterWithTheTextThatNamesIt) {
  const struct {
    const char* name;
    std::function<void(FakeFtdi&)> plug;
    std::string text;
    bool usable;
  } cases[] = {
      {"none", [](FakeFtdi&) {},
       "No FTDI USB adapter is plugged in (looked for FT232R (0403:6001), FT2232 (0403:6010), FT232H (0403:6014) and "
       "FT231X (0403:6015)).\n",
       false},
      {"one", [](FakeFtdi& bus) { bus.Plug(0x6001, 1, 5, "A1B2C3D4"); },
       "FTDI FT232R A1B2C3D4 at USB bus 1, device 5 (--board ftdi:s:0x0403:0x6001:A1B2C3D4): usable, as --board "
       "ftdi.\n",
       true},
      {"one usable, one not",
       [](FakeFtdi& bus) {
         bus.Plug(0x6010, 2, 4, "FT2232X");
         // With mayOpen false the fake also hides the strings, as libftdi cannot read them from a
         // device it may not open. The adapter is therefore named by bus and address.
         bus.Plug(0x6014, 3, 12, "", false);
       },
       "FTDI FT2232 FT2232X at USB bus 2, device 4 (--board ftdi:s:0x0403:0x6010:FT2232X): usable.\n"
       "FTDI FT232H at USB bus 3, device 12 (--board ftdi:d:003/012): not usable, this user may not open it; " +
           AccessStep() + ".\n",
       true},
      {"the bus cannot be searched",
       [](FakeFtdi& bus) {
         bus.searchError = {-5, "libusb_get_device_list() failed"};
       },
       "FTDI USB adapters cannot be listed: libftdi: libusb_get_device_list() failed.\n", false},
  };
  for (const auto& c : cases) {
    FakeFtdi bus;
    c.plug(bus);
    const FtdiSurvey survey = SurveyFtdi(bus);
    EXPECT_EQ(FtdiSurveyText(survey), c.text) << c.name;
    EXPECT_EQ(survey.AnyUsable(), c.usable) << c.name;
  }
}

// The package's udev rule opens exactly the products --board ftdi looks
// for, to plugdev and the seat's user, and nothing else.
TEST(FtdiUdevRule, GivesAccessToExactlyTheProductsLookedFor) {
  std::istringstream rule(ReadWholeFile(std::string(TAVRENK_PACKAGING_DIR) + "/60-tavrenk-ftdi.rules"));
  std::vector<std::string> products;
  for (std::string line; std::getline(rule, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::string prefix = R"(SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="0403", )"
                               R"(ATTR{idProduct}==")";
    const std::string suffix = R"(", MODE="0660", GROUP="plugdev", TAG+="uaccess")";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // Stops the test before the substr calls below: a line shorter than prefix plus four digits
    // would make the first of them throw. The exact length also rules out anything added after the
    // suffix.
    ASSERT_EQ(line.size(), prefix.size() + 4 + suffix.size()) << line;
    EXPECT_EQ(line.substr(prefix.size() + 4), suffix) << line;
    products.push_back(line.substr(prefix.size(), 4));
  }
  std::vector<std::string> lookedFor;
  for (const FtdiProduct& product : kFtdiProducts) {
    char id[8];
    // Four lower-case digits, as the rule file must spell them; the comparison is by text.
    std::snprintf(id, sizeof id, "%04x", product.id);
    lookedFor.push_back(id);
  }
  // Compares order and count as well, so a missing, extra or repeated product fails, and so does a
  // rule file in another order than kFtdiProducts.
  EXPECT_EQ(products, lookedFor);
}

}  // namespace
}  // namespace tavrenk
