#include "board_choice/board_choice.h"

#include "board/emulated_board.h"
#include "ftdi/ftdi_provider.h"
#include "ioport/ioport_provider.h"
#include "parport/parport_provider.h"

namespace tavrenk {

namespace {

constexpr std::string_view kEmulator = "emulator";
constexpr std::string_view kParport = "parport";
constexpr std::string_view kIoport = "ioport";
constexpr std::string_view kFtdi = "ftdi";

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
  if (const auto options = ArgumentOf(boardText, kFtdi)) {
    std::optional<FtdiOptions> parsed = ParseFtdiOptions(*options, choice.error);
    if (parsed) choice.provider = MakeFtdiProvider(std::move(*parsed));
    return choice;
  }
  if (boardText.starts_with(kSshBoardPrefix)) {
    choice.remote = ParseSshTarget(boardText.substr(kSshBoardPrefix.size()), choice.error);
    // The far side judges the board; here it only tells whether an address is needed.
    if (choice.remote) choice.remote->usesIoAddress = ChooseBoard(choice.remote->board).UsesIoAddress();
    return choice;
  }
  choice.error = "unknown board \"" + std::string(boardText) +
                 "\" (use parport, parport:/dev/parportN, ioport, ftdi[:DEVICE][,rate=N], "
                 "emulator[:256k,absent,miscount,badecho] or ssh:[USER@]HOST[:SPEC])";
  return choice;
}

std::shared_ptr<EmulatedBoard> LastEmulatedBoard(PortProvider& provider) {
  const auto* emulator = dynamic_cast<const EmulatorProvider*>(&provider);
  return emulator ? emulator->LastBoard() : nullptr;
}

}  // namespace tavrenk
