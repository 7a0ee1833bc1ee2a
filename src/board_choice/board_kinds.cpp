// The table of board kinds: one row per backend. This file is the one place
// above the backends that includes their headers.

#include <algorithm>
#include <array>
#include <memory>

#include "board_choice/board_choice.h"
#include "common/text.h"
#include "ftdi/ftdi_adapters.h"
#include "ftdi/ftdi_provider.h"
#include "gpio/gpio_provider.h"
#include "gpio/gpio_survey.h"
#include "gpio/gpio_wiring.h"
#include "ioport/ioport_provider.h"
#include "parport/parport_provider.h"
#include "parport/parport_survey.h"
#include "ssh/ssh_target.h"

namespace tavrenk {

namespace {

// For kinds whose text cannot be refused at this point: the error stays empty, which together with
// a board marks success. The provider moves into the board, so the caller keeps nothing.
BoardChoice Local(std::unique_ptr<PortProvider> ports) { return {MakeLocalBoard(std::move(ports)), {}}; }

// What a kind that parses its text gives: the board, or the parse's reason.
template <typename Text, typename Make>
BoardChoice Parsed(std::optional<Text> parsed, std::string error, Make make) {
  // A null board with the reason is the refused case. make is called only below this line, so no
  // provider is built for text that did not parse.
  if (!parsed) return {nullptr, std::move(error)};
  return {make(std::move(*parsed)), {}};
}

// --- parport: the parallel port at the address, or the named ppdev node.

BoardSurvey SurveyParallelPorts(const BoardSeams& seams) {
  const PortSurvey found = SurveyParports(*seams.parport, seams.parportLocations);
  // The fields are filled by position: kind, report, anyUsable, offers, portLine. kind stays empty
  // here, and a change to the order of BoardSurvey's fields must be followed in each of the survey
  // functions.
  BoardSurvey survey{{}, PortSurveyText(found, seams.parportLocations), found.AnyUsable(), {}, {}};
  for (const PortReport& port : found.ports) {
    const std::string address = AddressText(port.entry.base);
    survey.offers.push_back(
        {"parport:" + port.device, port.device + " at " + address, address, port.usable, port.problem, port.fix});
    // The separator goes in front of a port, and only once the line holds something. Ports at 378
    // and 278 give the pieces "378", its name, ", ", "278", its name; only the two address pieces
    // are marked true, so only they can fill the dialog's address field.
    if (!survey.portLine.empty()) survey.portLine.push_back({", ", false});
    survey.portLine.push_back({address, true});
    survey.portLine.push_back({" (" + ParportName(port.entry.number) + ")", false});
  }
  // A port whose base address is unknown is still offered, as not usable, with an empty address
  // and no fix. Its piece of the port line is marked false, since there is no address to pick.
  // Testing portLine again keeps the separator right when the first loop added nothing.
  for (const int number : found.unreadable) {
    const std::string device = DevicePath(seams.parportLocations, number);
    survey.offers.push_back(
        {"parport:" + device, device + ", address unknown", "", false, "its base address cannot be read", ""});
    if (!survey.portLine.empty()) survey.portLine.push_back({", ", false});
    survey.portLine.push_back({ParportName(number) + " (address unknown)", false});
  }
  // Reached only when both loops added nothing. Parallel ports thus have a part in the port line
  // even when none is found, unlike GPIO chips and FTDI adapters, whose part is then left out.
  if (survey.portLine.empty()) survey.portLine.push_back({"no parallel port", false});
  return survey;
}

BoardKind ParportKind() {
  return {
      .name = "parport",
      .forms = {{"parport", "", ""}, {"parport:/dev/parportN", "", ""}},
      .choose =
          [](const BoardText& text, const BoardSeams& seams, BoardTable) {
            // The argument goes to the provider as it stands, without a parse here, so this row
            // has no refusal of its own to report.
            return Local(
                std::make_unique<ParportProvider>(std::string(text.argument), seams.parportLocations, seams.parport));
          },
      .usesIoAddress = [](const BoardText&, BoardTable) { return true; },
      .surveyed = "parallel ports",
      .survey = SurveyParallelPorts,
  };
}

// --- ioport: the port at the address, by the processor's I/O instructions.

BoardKind IoportKind() {
  // The row has no surveyed and no survey entry: there is nothing to list for this kind, only the
  // port address it is given.
  return {
      .name = "ioport",
      .argument = BoardArgument::kNone,
      .forms = {{"ioport", "root", "root"}},
      .choose = [](const BoardText&, const BoardSeams& seams,
                   BoardTable) { return Local(std::make_unique<IoportProvider>(seams.ioport)); },
      .usesIoAddress = [](const BoardText&, BoardTable) { return true; },
  };
}

// --- gpio: six lines of a GPIO chip.

BoardSurvey SurveyGpio(const BoardSeams& seams) {
  const std::vector<GpioChipReport> chips = SurveyGpioChips(*seams.gpio, seams.gpioRoot);
  BoardSurvey survey{{}, GpioSurveyText(chips, seams.gpioRoot), AnyGpioUsable(chips), {}, {}};
  for (const GpioChipReport& report : chips) {
    const GpioChip& chip = report.chip;
    // The label is put in brackets only if the chip has one: "gpiochip0 (pinctrl-bcm2711)", else
    // just "gpiochip0". The address is empty because a GPIO board is reached without one.
    survey.offers.push_back({"gpio:" + chip.name, chip.name + (chip.label.empty() ? "" : " (" + chip.label + ")"), "",
                             report.linesFree, report.problem, report.fix});
  }
  // An empty line adds no piece, so portLine stays empty and the kind has no part in the dialog's
  // port line.
  if (std::string line = GpioChipsLine(chips); !line.empty()) survey.portLine.push_back({std::move(line), false});
  return survey;
}

BoardKind GpioKind() {
  return {
      .name = "gpio",
      .forms = {{"gpio[:CHIP][:LINES]",
                 "GPIO lines; CHIP a path, name or label, LINES six offsets: reset,data,frame,clock,clock2,return, "
                 "default " +
                     OffsetsText(DefaultGpioOffsets()),
                 ""}},
      .choose =
          [](const BoardText& text, const BoardSeams& seams, BoardTable) {
            std::string error;
            // The parse is a statement of its own because C++ does not fix the order in which
            // arguments are evaluated: inside the call to Parsed, error could be moved away before
            // the parse had filled it. The other parsing kinds do the same.
            std::optional<GpioWiring> wiring = ParseGpioBoard(text.text, error);
            // Capturing seams by reference is sound because Parsed calls the lambda before it
            // returns; the lambda is not kept.
            return Parsed(std::move(wiring), std::move(error), [&seams](GpioWiring parsed) {
              return MakeLocalBoard(std::make_unique<GpioProvider>(std::move(parsed), seams.gpioRoot, seams.gpio));
            });
          },
      .usesIoAddress =
          [](const BoardText& text, BoardTable) {
            // Only wiring that parses does without a port address; text that is refused answers
            // true. The reason is dropped here, as choose reports it.
            std::string error;
            return !ParseGpioBoard(text.text, error);
          },
      .surveyed = "GPIO chips",
      .survey = SurveyGpio,
  };
}

// --- ftdi: an FTDI USB adapter in bit-bang mode.

BoardSurvey SurveyFtdiAdapters(const BoardSeams& seams) {
  const FtdiSurvey found = SurveyFtdi(*seams.ftdi);
  BoardSurvey survey{{}, FtdiSurveyText(found), found.AnyUsable(), {}, {}};
  for (const FtdiFoundDevice& device : found.adapters) {
    // An adapter counts as usable when its strings could be read. Otherwise it is still offered,
    // with the problem and the step that gives access; both stay empty for a usable one.
    const bool usable = !device.stringsError.Failed();
    survey.offers.push_back({"ftdi:" + DeviceStringOf(device), ProductAndSerial(device), "", usable,
                             usable ? "" : "this user may not open it", usable ? "" : AccessStep()});
  }
  // All adapters share one piece, "USB: " and the items with commas between them. It is marked
  // false because an adapter has no port address to pick.
  if (const std::vector<std::string> items = FtdiSurveyItems(found); !items.empty()) {
    survey.portLine.push_back({"USB: " + Join(items, ", "), false});
  }
  return survey;
}

BoardKind FtdiKind() {
  return {
      .name = "ftdi",
      .forms = {{"ftdi[:DEVICE][,rate=N]",
                 "an FTDI USB adapter; DEVICE as libftdi names it: d:BUS/DEV, i:VID:PID[:INDEX], s:VID:PID:SERIAL; "
                 "N port accesses a second, " +
                     std::to_string(kFtdiSlowestRate) + " to " + std::to_string(kFtdiDefaultRate) + ", default " +
                     std::to_string(kFtdiDefaultRate) + "; no port address needed",
                 "a USB adapter"}},
      .group = BoardGroup::kAdapter,
      .choose =
          [](const BoardText& text, const BoardSeams& seams, BoardTable) {
            std::string error;
            // Only the part after the kind's name is parsed, whereas the gpio row hands its parser
            // the whole text.
            std::optional<FtdiOptions> options = ParseFtdiOptions(text.argument, error);
            return Parsed(std::move(options), std::move(error), [&seams](FtdiOptions parsed) {
              return MakeLocalBoard(std::make_unique<FtdiProvider>(std::move(parsed), seams.ftdi));
            });
          },
      .usesIoAddress =
          [](const BoardText& text, BoardTable) {
            std::string error;
            return !ParseFtdiOptions(text.argument, error);
          },
      .surveyed = "FTDI USB adapters",
      .survey = SurveyFtdiAdapters,
  };
}

// --- emulator: the emulated board, with its fault options.

struct OptionName {
  // A name as typed, with the BoardOptions field it switches on. The pointer to member lets one
  // loop serve all the options.
  std::string_view name;
  bool BoardOptions::*flag;
};
// The parser, the usage form and the message for an unknown name all read this table, so a new
// option needs a row here, its field in BoardOptions and a larger array size. The order of the
// rows is the order shown to the user.
constexpr std::array<OptionName, 5> kOptionNames{{
    {"256k", &BoardOptions::is256k},
    {"absent", &BoardOptions::absent},
    {"stuck-low", &BoardOptions::stuckLow},
    {"miscount", &BoardOptions::miscount},
    {"badecho", &BoardOptions::badEcho},
}};

BoardKind EmulatorKind() {
  return {
      .name = "emulator",
      .forms = {{"emulator[:" + Join(kOptionNames, ",", &OptionName::name) + "]", "", ""}},
      .group = BoardGroup::kElsewhere,
      .choose =
          [](const BoardText& text, const BoardSeams&, BoardTable) {
            std::string error;
            std::optional<BoardOptions> options = ParseBoardOptions(text.argument, error);
            // The seams are not used: the emulator does not reach for the computer's ports, so it
            // needs nothing from them.
            return Parsed(std::move(options), std::move(error), [](BoardOptions parsed) {
              return MakeEmulatedBoard(std::make_unique<EmulatorProvider>(parsed));
            });
          },
      .usesIoAddress = [](const BoardText&, BoardTable) { return true; },
  };
}

// --- ssh: a board on another computer, through its tavrenk-cli.

BoardKind SshKind() {
  return {
      .name = "ssh",
      .argument = BoardArgument::kRequired,
      .forms = {{"ssh:[USER@]HOST[:SPEC]", "SPEC on HOST, through ssh; TAVRENK_SSH: another ssh",
                 "a board on another computer"}},
      .group = BoardGroup::kElsewhere,
      .choose =
          [](const BoardText& text, const BoardSeams&, BoardTable table) {
            std::string error;
            std::optional<SshTarget> target = ParseSshTarget(text.argument, error);
            return Parsed(std::move(target), std::move(error), [table](SshTarget parsed) {
              // Must be worked out before the next line moves parsed away. The board named for the
              // other computer is looked up in the same table, so an ssh board needs a port
              // address just when the board behind it does.
              const bool usesIoAddress = BoardTextUsesIoAddress(parsed.board, table);
              return MakeSshBoard(std::move(parsed), usesIoAddress);
            });
          },
      .usesIoAddress =
          [](const BoardText& text, BoardTable table) {
            std::string error;
            const std::optional<SshTarget> target = ParseSshTarget(text.argument, error);
            // A target that does not parse answers true, as in the gpio and ftdi rows; the test of
            // target also guards the access to its board.
            return !target || BoardTextUsesIoAddress(target->board, table);
          },
  };
}

}  // namespace

BoardTable BoardKinds() {
  // Built at the first call and kept until the program ends. Being local, it can also be used
  // while the globals of another source file are still being set up, when a global table might not
  // exist yet.
  static const std::vector<BoardKind> kinds{ParportKind(), IoportKind(),   GpioKind(),
                                            FtdiKind(),    EmulatorKind(), SshKind()};
  return kinds;
}

std::unique_ptr<Board> MakeEmulatedBoard(std::unique_ptr<EmulatorProvider> provider) {
  // Taken before the move, which leaves provider null. The board owns the emulator from then on,
  // and the lambda may use this pointer only as long as that provider lives.
  const EmulatorProvider* boards = provider.get();
  return MakeLocalBoard(
      std::move(provider), [boards] { return boards->StoredBytes(); }, "emulated board");
}

std::optional<BoardOptions> ParseBoardOptions(std::string_view list, std::string& error) {
  BoardOptions options;
  // An empty list is valid and gives the options with their defaults, before any name is looked
  // up.
  if (list.empty()) return options;
  for (const std::string_view name : Split(list, ',')) {
    const auto option = std::find_if(kOptionNames.begin(), kOptionNames.end(),
                                     [name](const OptionName& known) { return known.name == name; });
    // The first unknown name ends the parse, and flags already set are dropped with the local
    // options: "256k,foo" gives no options, only the message about "foo" with the known names. On
    // success error is left untouched.
    if (option == kOptionNames.end()) {
      error = "unknown board option \"" + std::string(name) +
              "\" (known: " + Join(kOptionNames, ", ", &OptionName::name) + ")";
      return std::nullopt;
    }
    // The arrow binds tighter than the .* operator, so this sets the field that the row found
    // points to. A name given twice sets the same flag again and does no harm.
    options.*option->flag = true;
  }
  return options;
}

}  // namespace tavrenk
