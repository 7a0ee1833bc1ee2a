#include "board_choice/board_choice.h"

#include <array>

#include "board/emulated_board.h"
#include "common/text.h"
#include "ftdi/ftdi_provider.h"
#include "gpio/gpio_provider.h"
#include "ioport/ioport_provider.h"
#include "parport/parport_provider.h"

namespace tavrenk {

namespace {

constexpr std::string_view kEmulator = "emulator";
constexpr std::string_view kParport = "parport";
constexpr std::string_view kIoport = "ioport";
constexpr std::string_view kFtdi = "ftdi";

struct OptionName {
  std::string_view name;
  bool BoardOptions::*flag;
};
constexpr std::array<OptionName, 5> kOptionNames{{
    {"256k", &BoardOptions::is256k},
    {"absent", &BoardOptions::absent},
    {"stuck-low", &BoardOptions::stuckLow},
    {"miscount", &BoardOptions::miscount},
    {"badecho", &BoardOptions::badEcho},
}};

std::string KnownOptionList() { return Join(kOptionNames, ", ", &OptionName::name); }

// "name" or "name:rest"; the rest after the first colon, if any.
std::optional<std::string_view> ArgumentOf(std::string_view boardText, std::string_view name) {
  if (boardText == name) return std::string_view{};
  if (boardText.size() > name.size() && boardText.substr(0, name.size()) == name && boardText[name.size()] == ':') {
    return boardText.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<BoardOptions> ParseBoardOptions(std::string_view list, std::string& error) {
  BoardOptions options;
  if (list.empty()) return options;
  for (const std::string_view name : Split(list, ',')) {
    bool known = false;
    for (const OptionName& option : kOptionNames) {
      if (option.name == name) {
        options.*option.flag = true;
        known = true;
      }
    }
    if (!known) {
      error = "unknown board option \"" + std::string(name) + "\" (known: " + KnownOptionList() + ")";
      return std::nullopt;
    }
  }
  return options;
}

BoardChoice ChooseBoard(std::string_view boardText) {
  BoardChoice choice;
  if (const auto options = ArgumentOf(boardText, kEmulator)) {
    const std::optional<BoardOptions> parsed = ParseBoardOptions(*options, choice.error);
    if (!parsed) return choice;
    auto emulator = std::make_unique<EmulatorProvider>(*parsed);
    const EmulatorProvider* boards = emulator.get();
    choice.board = MakeLocalBoard(std::move(emulator), [boards] { return boards->StoredBytes(); });
    choice.emulated = true;
    return choice;
  }
  if (const auto device = ArgumentOf(boardText, kParport)) {
    choice.board = MakeLocalBoard(MakeParportProvider(std::string(*device)));
    return choice;
  }
  if (boardText == kIoport) {
    choice.board = MakeLocalBoard(MakeIoportProvider());
    return choice;
  }
  if (NamesGpioBoard(boardText)) {
    if (std::optional<GpioWiring> wiring = ParseGpioBoard(boardText, choice.error)) {
      choice.board = MakeLocalBoard(MakeGpioProvider(std::move(*wiring)));
    }
    return choice;
  }
  if (const auto options = ArgumentOf(boardText, kFtdi)) {
    std::optional<FtdiOptions> parsed = ParseFtdiOptions(*options, choice.error);
    if (parsed) choice.board = MakeLocalBoard(MakeFtdiProvider(std::move(*parsed)));
    return choice;
  }
  if (boardText.starts_with(kSshBoardPrefix)) {
    if (std::optional<SshTarget> target = ParseSshTarget(boardText.substr(kSshBoardPrefix.size()), choice.error)) {
      const bool usesIoAddress = BoardTextUsesIoAddress(target->board);
      choice.board = MakeSshBoard(std::move(*target), usesIoAddress);
    }
    return choice;
  }
  choice.error = "unknown board \"" + std::string(boardText) +
                 "\" (use parport, parport:/dev/parportN, ioport, gpio[:CHIP][:LINES], ftdi[:DEVICE][,rate=N], "
                 "emulator[:256k,absent,stuck-low,miscount,badecho] or ssh:[USER@]HOST[:SPEC])";
  return choice;
}

// A board on another computer checks the address there as its own board
// text says: the backend it names decides, as it would here. A text this
// computer does not know is left to the far side to judge.
bool BoardTextUsesIoAddress(std::string_view boardText) {
  const BoardChoice choice = ChooseBoard(boardText);
  return !choice.board || choice.board->UsesIoAddress();
}

}  // namespace tavrenk
