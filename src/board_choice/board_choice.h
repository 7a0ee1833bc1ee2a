#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "link/port_provider.h"
#include "ssh/ssh_target.h"

namespace tavrenk {

class EmulatedBoard;

// The ports a run can use, chosen by --board in both programs:
//   parport               the parallel port at the configured address (default)
//   parport:/dev/parportN that device, whatever the address
//   ioport                the port at the address, by the processor's I/O
//                         instructions (root or CAP_SYS_RAWIO)
//   gpio[:CHIP][:LINES]   lines of a GPIO chip (default: the Raspberry Pi
//                         header's, lines 17,27,22,23,24,25); no I/O address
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
  // Whether the board is reached through an I/O address, which must then
  // pass its check; for an ssh board, whether the board there is.
  bool UsesIoAddress() const;
};

inline constexpr std::string_view kDefaultBoardText = "parport";

BoardChoice ChooseBoard(std::string_view boardText);

// Whether the board a text names is reached through an I/O address (an
// unknown text counts as one: it is refused later, where it is used).
bool BoardTextUsesIoAddress(std::string_view boardText);

// The emulated board behind a provider made by ChooseBoard, after a
// download; null for other providers or before any download opened it.
std::shared_ptr<EmulatedBoard> LastEmulatedBoard(PortProvider& provider);

}  // namespace tavrenk
