#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board/emulated_board.h"
#include "link/port_provider.h"
#include "ssh/ssh_target.h"

namespace tavrenk {

// The ports a run can use, chosen by --board in both programs:
//   parport               the parallel port at the configured address (default)
//   parport:/dev/parportN that device, whatever the address
//   ioport                the port at the address, by the processor's I/O
//                         instructions (root or CAP_SYS_RAWIO)
//   emulator[:OPTIONS]    the emulated board; OPTIONS comma-separated:
//                         256k, absent, miscount, badecho
//   ssh:[USER@]HOST[:SPEC] the board SPEC (default parport) on HOST, through
//                         OpenSSH and the tavrenk-cli there
struct BoardChoice {
  std::unique_ptr<PortProvider> provider;  // null for a remote board
  bool emulated = false;
  std::string error;  // set, with neither provider nor remote, when the text is not understood
  std::optional<SshTarget> remote = std::nullopt;

  bool Chosen() const { return provider != nullptr || remote.has_value(); }
};

inline constexpr std::string_view kDefaultBoardText = "parport";

// The OPTIONS of "emulator:OPTIONS": "256k,absent,..." (possibly empty). On
// an unknown option returns nullopt and sets error.
std::optional<BoardOptions> ParseBoardOptions(std::string_view list, std::string& error);

BoardChoice ChooseBoard(std::string_view boardText);

// The emulated board behind a provider made by ChooseBoard, after a
// download; null for other providers or before any download opened it.
std::shared_ptr<EmulatedBoard> LastEmulatedBoard(PortProvider& provider);

}  // namespace tavrenk
