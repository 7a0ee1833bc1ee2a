#include "board_choice/board_choice.h"

#include "board/emulated_board.h"
#include "gpio/gpio_provider.h"
#include "ioport/ioport_provider.h"
#include "parport/parport_provider.h"

namespace tavrenk {

namespace {

constexpr std::string_view kEmulator = "emulator";
constexpr std::string_view kParport = "parport";
constexpr std::string_view kIoport = "ioport";

// Makes a fresh board for every download, as plugging it in anew would,
// and keeps the last one for whoever wants to look at it afterwards.
class EmulatorProvider final : public PortProvider {
 public:
  explicit EmulatorProvider(BoardOptions options) : options_(options) {}
  PortOpening Open(std::uint16_t address) override {
    lastBoard_ = std::make_shared<EmulatedBoard>(address, options_);
    return {lastBoard_, {}};
  }
  std::shared_ptr<EmulatedBoard> LastBoard() const { return lastBoard_; }

 private:
  BoardOptions options_;
  std::shared_ptr<EmulatedBoard> lastBoard_;
};

// "name" or "name:rest"; the rest after the first colon, if any.
std::optional<std::string_view> ArgumentOf(std::string_view boardText, std::string_view name) {
  if (boardText == name) return std::string_view{};
  if (boardText.size() > name.size() && boardText.substr(0, name.size()) == name && boardText[name.size()] == ':') {
    return boardText.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace

BoardChoice ChooseBoard(std::string_view boardText) {
  BoardChoice choice;
  if (const auto options = ArgumentOf(boardText, kEmulator)) {
    const std::optional<BoardOptions> parsed = ParseBoardOptions(*options, choice.error);
    if (!parsed) return choice;
    choice.provider = std::make_unique<EmulatorProvider>(*parsed);
    choice.emulated = true;
    return choice;
  }
  if (const auto device = ArgumentOf(boardText, kParport)) {
    choice.provider = MakeParportProvider(std::string(*device));
    return choice;
  }
  if (boardText == kIoport) {
    choice.provider = MakeIoportProvider();
    return choice;
  }
  if (NamesGpioBoard(boardText)) {
    if (std::optional<GpioSpec> spec = ParseGpioBoard(boardText, choice.error)) {
      choice.provider = MakeGpioProvider(std::move(*spec));
    }
    return choice;
  }
  if (boardText.starts_with(kSshBoardPrefix)) {
    choice.remote = ParseSshTarget(boardText.substr(kSshBoardPrefix.size()), choice.error);
    if (choice.remote) choice.remote->usesIoAddress = BoardTextUsesIoAddress(choice.remote->board);
    return choice;
  }
  choice.error = "unknown board \"" + std::string(boardText) +
                 "\" (use parport, parport:/dev/parportN, ioport, gpio[:CHIP][:LINES], "
                 "emulator[:256k,absent,miscount,badecho] or ssh:[USER@]HOST[:SPEC])";
  return choice;
}

bool BoardTextUsesIoAddress(std::string_view boardText) {
  const BoardChoice choice = ChooseBoard(boardText);
  return choice.UsesIoAddress();
}

bool BoardChoice::UsesIoAddress() const {
  if (remote) return remote->usesIoAddress;
  return !provider || provider->UsesIoAddress();
}

std::shared_ptr<EmulatedBoard> LastEmulatedBoard(PortProvider& provider) {
  const auto* emulator = dynamic_cast<const EmulatorProvider*>(&provider);
  return emulator ? emulator->LastBoard() : nullptr;
}

}  // namespace tavrenk
