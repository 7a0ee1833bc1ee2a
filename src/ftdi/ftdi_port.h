#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ftdi/ftdi_system.h"
#include "link/register_port.h"
#include "link/simulator_link.h"

namespace tavrenk {

// The fixed wiring: adapter bit n drives the line of data bit n for the
// five lines the link drives (DB-25 pins 2, 3, 4, 5, 7); adapter bit 7
// reads the board's answer (pin 12); bits 4 and 6 stay inputs.
namespace ftdi_wiring {
inline constexpr std::uint8_t kOutputs = lines::kReset | lines::kData | lines::kFrame | lines::kClocks;
inline constexpr std::uint8_t kAnswer = 0x80;
}  // namespace ftdi_wiring

// libftdi's synchronous bit-bang mode (BITMODE_SYNCBB).
inline constexpr std::uint8_t kSynchronousBitbang = 0x04;

// Writes are sent in transfers of this size at least, unless a status read
// needs them out first or the run ends.
inline constexpr std::size_t kFtdiTransferBytes = 16384;

// A board on an FTDI chip in synchronous bit-bang mode: each data-register
// write is one byte the chip puts on its pins, one per period of its clock,
// and each byte it puts out gives one byte back, the pins as they were just
// before it. Writes are queued; a status read sends them with the last one
// repeated (which changes no line), so that the last byte read back shows
// the answer line after every earlier write reached the pins. The first
// failed transfer stops all further sending: the reads then answer
// kSilentStatus, and Flush names the adapter and libftdi's reason.
class FtdiPort final : public RegisterPort {
 public:
  FtdiPort(std::unique_ptr<FtdiSession> session, std::string adapter);
  ~FtdiPort() override;
  FtdiPort(const FtdiPort&) = delete;
  FtdiPort& operator=(const FtdiPort&) = delete;

 private:
  bool WriteData(std::uint8_t value, std::string& failure) override;
  bool ReadStatus(std::uint8_t& status, std::string& failure) override;
  bool SendQueued(std::string& failure) override;

  std::unique_ptr<FtdiSession> session_;
  std::string adapter_;
  std::vector<std::uint8_t> queued_;
  std::vector<std::uint8_t> readBack_;
  std::uint8_t lastWritten_ = 0;
  bool broken_ = false;
};

}  // namespace tavrenk
