#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "link/port_provider.h"

namespace tavrenk {

class EmulatedBoard;

// The ports a run can use, chosen by --board in both programs:
//   parport               the parallel port at the configured address (default)
//   parport:/dev/parportN that device, whatever the address
//   ioport                the port at the address, by the processor's I/O
//                         instructions (root or CAP_SYS_RAWIO)
//   emulator[:OPTIONS]    the emulated board; OPTIONS comma-separated:
//                         256k, absent, miscount, badecho
struct BoardChoice {
  std::unique_ptr<PortProvider> provider;
  bool emulated = false;
  std::string error;  // set, with provider null, when the text is not understood
};

inline constexpr std::string_view kDefaultBoardSpec = "parport";

BoardChoice ChooseBoard(std::string_view boardText);

// The emulated board behind a provider made by ChooseBoard, after a
// download; null for other providers or before any download opened it.
std::shared_ptr<EmulatedBoard> LastEmulatedBoard(PortProvider& provider);

}  // namespace tavrenk
