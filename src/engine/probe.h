#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"
#include "engine/download.h"
#include "link/port_provider.h"
#include "link/simulator_link.h"

namespace tavrenk {

// What the two status words of a probe tell.
enum class ProbeDiagnosis {
  kAnswers,   // both echoes are what was sent
  kNoAnswer,  // both words zero: the return line reads high all the time
  kStuckLow,  // both words all ones: the return line reads low all the time
  kNoEcho,    // anything else: the board answers, but not with what it was told
};

// "answers", "no-answer", "stuck-low", "no-echo": the words of --format json.
std::string_view DiagnosisKeyword(ProbeDiagnosis diagnosis);
std::optional<ProbeDiagnosis> DiagnosisOfKeyword(std::string_view keyword);

struct ProbeConfiguration {
  std::uint8_t memoryIndex;
  std::uint8_t resetIndex;
};

// The two configurations a probe tells the board. Every bit of the echo
// differs between them (1 0 1 1, then 0 1 0 0), so that no return line
// stuck at one level and no data line stuck or crossed passes both.
inline constexpr std::array<ProbeConfiguration, 2> kProbeConfigurations{{{5, 1}, {2, 0}}};

// One configuration told and the status word read after it.
struct ProbeReading {
  ProbeConfiguration sent{};
  std::uint32_t bits = 0;  // as received: bit i is the i-th bit

  SimulatorStatus Status() const { return SimulatorLink::DecodeStatus(bits); }
  bool Echoes() const;
};

// The verdict of a probe, as both programs show it.
struct ProbeVerdict {
  // Success when the board answers; 110 with the diagnosis as its hint;
  // or what stopped the probe before it read both words (the address, the
  // port, ssh, a cancel).
  DownloadOutcome outcome;
  std::vector<ProbeReading> readings;  // both, once the board's port was reached
  std::string board;                   // where the board is: port, device, adapter, chip

  bool Answers() const { return outcome.Succeeded(); }
  std::optional<ProbeDiagnosis> Diagnosis() const;
  // The board's memory in bytes, by flag bit 0, when it answers.
  std::optional<std::uint32_t> MemoryBytes() const;
};

ProbeDiagnosis Diagnose(const std::vector<ProbeReading>& readings);

// The probe on an open port, after the checks: the board reset and its
// image loaded as a download does, then each configuration told and its
// status word read; no control code and no data follow, so the board's
// reset holds the target until the next download. A cancel ends it with
// kCancelled; an access that did not reach the hardware fails it with 110
// and the reason on a line of its own.
ProbeVerdict ProbeOnPort(PortIo& io, std::uint16_t port, const DownloadOptions& options, bool usesIoAddress);

// The checks a probe makes before the port (the address, for a board that
// uses one, as a download checks it), then the port opened and probed.
ProbeVerdict ProbeBoard(const Settings& settings, PortProvider& ports, const DownloadOptions& options);

// The 24 bits of a status word as received, first bit first.
std::string StatusBitsText(std::uint32_t bits);
// "1 Mbit" or "256 kbit", for the memory a board reports.
std::string MemoryText(std::uint32_t bytes);

// The verdict's first line: that the board answers, its memory and where
// it is; or the message, then the hint on a line of its own.
std::string ProbeHeadline(const ProbeVerdict& verdict);
// What was sent and what came back, and what the board's reset now does;
// empty when the board was not reached.
std::vector<std::string> ProbeDetailLines(const ProbeVerdict& verdict);

// The verdict as one JSON value (tavrenk-cli probe --format json), and
// the verdict read back from one (the ssh board reads the far side's).
std::string ProbeJson(const ProbeVerdict& verdict);
std::optional<ProbeVerdict> ProbeFromJson(std::string_view text);

}  // namespace tavrenk
