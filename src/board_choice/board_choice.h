#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/board.h"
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
// A new backend is a PortProvider of its own and one branch here, made with
// MakeLocalBoard; ssh then reaches it on another computer with no more.
struct BoardChoice {
  std::unique_ptr<Board> board;  // null when the text is not understood
  bool emulated = false;
  std::string error;  // set, without a board, when the text is not understood

  bool Chosen() const { return board != nullptr; }
};

inline constexpr std::string_view kDefaultBoardText = "parport";

BoardChoice ChooseBoard(std::string_view boardText);

}  // namespace tavrenk
