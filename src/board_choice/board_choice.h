#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board/emulated_board.h"
#include "engine/board.h"
#include "ssh/ssh_target.h"

namespace tavrenk {

// The ports a run can use, chosen by --board in both programs:
//   parport               the parallel port at the configured address (default)
//   parport:/dev/parportN that device, whatever the address
//   ioport                the port at the address, by the processor's I/O
//                         instructions (root or CAP_SYS_RAWIO)
//   gpio[:CHIP][:LINES]   lines of a GPIO chip (default: the Raspberry Pi
//                         header's, lines 17,27,22,23,24,25); no I/O address
//   ftdi[:DEVICE][,rate=N] the board on an FTDI USB adapter in bit-bang
//                         mode: libftdi's device string, N accesses a second
//   emulator[:OPTIONS]    the emulated board; OPTIONS comma-separated:
//                         256k, absent, stuck-low, miscount, badecho
//   ssh:[USER@]HOST[:SPEC] the board SPEC (default parport) on HOST, through
//                         OpenSSH and the tavrenk-cli there
// A new backend is a PortProvider of its own and one branch here, made with
// MakeLocalBoard; ssh then reaches it on another computer with no more.
struct BoardChoice {
  std::unique_ptr<Board> board;  // null when the text is not understood
  bool emulated = false;
  std::string error;  // set, without a board, when the text is not understood

  bool Chosen() const { return board != nullptr; }
};

// The OPTIONS of "emulator:OPTIONS": "256k,absent,..." (possibly empty). On
// an unknown option returns nullopt and sets error.
std::optional<BoardOptions> ParseBoardOptions(std::string_view list, std::string& error);

BoardChoice ChooseBoard(std::string_view boardText);

// Whether the board a text names is reached through an I/O address (an
// unknown text counts as one: it is refused later, where it is used).
bool BoardTextUsesIoAddress(std::string_view boardText);

}  // namespace tavrenk
