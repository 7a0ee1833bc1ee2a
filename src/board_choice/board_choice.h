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
//   ftdi[:DEVICE][,rate=N] the board on an FTDI USB adapter in bit-bang
//                         mode: libftdi's device string, N accesses a second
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
  // Whether the run checks the port address (a board on a USB adapter has none).
  bool UsesIoAddress() const { return provider ? provider->UsesIoAddress() : !remote || remote->usesIoAddress; }
};

inline constexpr std::string_view kDefaultBoardText = "parport";

BoardChoice ChooseBoard(std::string_view boardText);

// The emulated board behind a provider made by ChooseBoard, after a
// download; null for other providers or before any download opened it.
std::shared_ptr<EmulatedBoard> LastEmulatedBoard(PortProvider& provider);

}  // namespace tavrenk
