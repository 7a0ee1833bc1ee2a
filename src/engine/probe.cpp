/*
 * Tells a simulator board two configurations, reads one status word after each, and turns the pair
 * into a diagnosis, a download outcome and text for the user. ProbeBoard checks the address and
 * opens the port, ProbeOnPort drives the link, Diagnose judges the words, and OutcomeOf adds the
 * message and hint. The board has to be started before the first configuration is sent. A verdict
 * made here holds either both readings or none, and the functions that word it rely on that.
 */
#include "engine/probe.h"

#include <algorithm>

#include "common/memory_type.h"

namespace tavrenk {

namespace {

// The low kStatusBits bits set, which for a 24-bit word is 0xFFFFFF. The shift needs kStatusBits
// to stay below 32.
constexpr std::uint32_t kAllOnes = (1u << kStatusBits) - 1;

struct DiagnosisText {
  ProbeDiagnosis diagnosis;
  std::string_view keyword;
};

// Read in both directions, by DiagnosisKeyword and DiagnosisOfKeyword. A new diagnosis needs a row
// here, or its keyword comes out empty.
constexpr std::array kDiagnoses{
    DiagnosisText{ProbeDiagnosis::kAnswers, "answers"},
    DiagnosisText{ProbeDiagnosis::kNoAnswer, "no-answer"},
    DiagnosisText{ProbeDiagnosis::kStuckLow, "stuck-low"},
    DiagnosisText{ProbeDiagnosis::kNoEcho, "no-echo"},
};

// "1 MBit", or "type 7" for an echo no PROM type has.
std::string TypeText(std::uint8_t index) {
  return index < kMemoryTypeCount ? std::string(MemoryTypeName(index)) : "type " + std::to_string(index);
}

std::string ResetText(std::uint8_t index) {
  return index < kResetPolarityCount ? std::string(kResetPolarityLabels[index]) : std::to_string(index);
}

std::string ConfigurationText(std::uint8_t memoryIndex, std::uint8_t resetIndex) {
  return TypeText(memoryIndex) + ", RESET " + ResetText(resetIndex);
}

std::string SentText(const ProbeReading& reading) {
  return ConfigurationText(reading.sent.memoryIndex, reading.sent.resetIndex);
}

std::string EchoText(const ProbeReading& reading) {
  const SimulatorStatus status = reading.Status();
  return ConfigurationText(status.memoryTypeEcho, status.resetEcho);
}

// The line after the message: what the words mean, and what to look at.
std::string DiagnosisHint(ProbeDiagnosis diagnosis, const std::vector<ProbeReading>& readings, bool usesIoAddress) {
  // Pin and status bit numbers mean something only for a port with an I/O address; other boards
  // get a general wording.
  const std::string returnLine =
      usesIoAddress ? "the return line (status bit 5, DB-25 pin 12)" : "the board's return line";
  switch (diagnosis) {
    case ProbeDiagnosis::kAnswers: return {};
    case ProbeDiagnosis::kNoAnswer:
      return "No board answers: " + returnLine + " reads high all the time; the board is off or not connected, " +
             (usesIoAddress ? "pin 12 or ground is open, or the address is another port's"
                            : "or the return line or ground is open");
    case ProbeDiagnosis::kStuckLow:
      return "The board's answers are lost: " + returnLine +
             " reads low all the time; it is shorted, or the port's status input is broken";
    case ProbeDiagnosis::kNoEcho: {
      std::string told;
      for (const ProbeReading& reading : readings) {
        // The separator goes before every reading but the first, giving "sent A, came back B; sent
        // C, came back D".
        if (!told.empty()) told += "; ";
        told += "sent " + SentText(reading) + ", came back " + EchoText(reading);
      }
      return "The board answers but does not echo what it was told (" + told +
             "): a data, clock or frame line is miswired, or the board's image did not load";
    }
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

// A board that answers gets the default outcome, which counts as success. Every other diagnosis
// shares the communication code and message, so only the hint tells them apart.
DownloadOutcome OutcomeOf(ProbeDiagnosis diagnosis, const std::vector<ProbeReading>& readings, bool usesIoAddress) {
  if (diagnosis == ProbeDiagnosis::kAnswers) return {};
  return {CodeOf(DownloadResult::kCommunication), DownloadMessage(DownloadResult::kCommunication),
          DiagnosisHint(diagnosis, readings, usesIoAddress)};
}

// The verdict of a probe that ended early. With no readings, Diagnosis() and MemoryBytes() are
// empty and ProbeDetailLines() gives no lines.
ProbeVerdict Stopped(DownloadOutcome outcome) { return {std::move(outcome), {}, {}}; }

}  // namespace

std::string StatusBitsText(std::uint32_t bits) {
  std::string text;
  // Lowest bit first, the reverse of the usual binary notation: the value 5 gives "101" followed
  // by zeros. BitsOf in the JSON reader counts on this order.
  for (int i = 0; i < kStatusBits; ++i) text += (bits >> i & 1) != 0 ? '1' : '0';
  return text;
}

std::string MemoryText(std::uint32_t bytes) { return bytes > k256kBoardCapacity ? "1 Mbit" : "256 kbit"; }

std::string_view DiagnosisKeyword(ProbeDiagnosis diagnosis) {
  for (const DiagnosisText& entry : kDiagnoses) {
    if (entry.diagnosis == diagnosis) return entry.keyword;
  }
  return {};
}

std::optional<ProbeDiagnosis> DiagnosisOfKeyword(std::string_view keyword) {
  for (const DiagnosisText& entry : kDiagnoses) {
    if (entry.keyword == keyword) return entry.diagnosis;
  }
  return std::nullopt;
}

// Compares only the two echoed settings; the byte count and board flags have no part in it.
bool ProbeReading::Echoes() const {
  const SimulatorStatus status = Status();
  return status.memoryTypeEcho == sent.memoryIndex && status.resetEcho == sent.resetIndex;
}

// The two constant patterns are tested before the echoes, since otherwise a dead line would be
// reported as kNoEcho. One zero word beside a nonzero one is no constant pattern and goes on to
// the echo test. An empty list would satisfy the first test and give kNoAnswer, so callers pass
// both readings.
ProbeDiagnosis Diagnose(const std::vector<ProbeReading>& readings) {
  const auto all = [&readings](std::uint32_t bits) {
    return std::all_of(readings.begin(), readings.end(), [bits](const ProbeReading& r) { return r.bits == bits; });
  };
  if (all(0)) return ProbeDiagnosis::kNoAnswer;
  if (all(kAllOnes)) return ProbeDiagnosis::kStuckLow;
  const bool echoes = std::all_of(readings.begin(), readings.end(), [](const ProbeReading& r) { return r.Echoes(); });
  return echoes ? ProbeDiagnosis::kAnswers : ProbeDiagnosis::kNoEcho;
}

// Worked out from the readings on each call, not stored, so a verdict read back from JSON yields
// the same diagnosis as the one written.
std::optional<ProbeDiagnosis> ProbeVerdict::Diagnosis() const {
  if (readings.size() != kProbeConfigurations.size()) return std::nullopt;
  return Diagnose(readings);
}

std::optional<std::uint32_t> ProbeVerdict::MemoryBytes() const {
  // An empty optional differs from kAnswers too, so a stopped probe also leaves here, and front()
  // below has a reading to return.
  if (Diagnosis() != ProbeDiagnosis::kAnswers) return std::nullopt;
  return readings.front().Status().Is256kBoard() ? k256kBoardCapacity : kMemoryTypes.back().capacity;
}

ProbeVerdict ProbeOnPort(PortIo& io, std::uint16_t port, const DownloadOptions& options, bool usesIoAddress) {
  SimulatorLink link(io, options.cancel);
  // The progress callback is optional. A probe transfers no file data, so it reports zero bytes
  // and no total.
  const auto report = [&options](DownloadStage stage) {
    if (options.progress) options.progress(DownloadProgress{stage, 0, std::nullopt});
  };
  ProbeVerdict verdict;
  report(DownloadStage::kStartingBoard);
  if (link.LinkStartBoard(port) != DownloadResult::kSuccess) return Stopped(CancelledOutcome());
  report(DownloadStage::kConfiguring);
  for (const ProbeConfiguration& sent : kProbeConfigurations) {
    link.LinkSendConfiguration(port, sent.memoryIndex, sent.resetIndex);
    const std::uint32_t bits = link.LinkReadStatusBits(port);
    // Checked after the read and before the reading is stored, so a word from an interrupted
    // exchange never enters a verdict. Readings already taken are dropped as well.
    if (link.Cancelled()) return Stopped(CancelledOutcome());
    verdict.readings.push_back({sent, bits});
  }
  verdict.outcome = OutcomeOf(Diagnose(verdict.readings), verdict.readings, usesIoAddress);
  // Comes last because a port access that failed outweighs whatever the words seemed to say, even
  // matching echoes.
  verdict.outcome = WithPortFault(std::move(verdict.outcome), io);
  return verdict;
}

ProbeVerdict ProbeBoard(const Settings& settings, PortProvider& ports, const DownloadOptions& options) {
  const bool usesIoAddress = ports.UsesIoAddress();
  // A bad address ends the probe before any port is opened.
  if (DownloadOutcome checked = CheckAddressOf(settings, usesIoAddress); !checked.Succeeded()) return Stopped(checked);
  const std::uint16_t port = LinkAddress(settings);
  const PortOpening opening = OpenPort(settings, ports);
  if (!opening.port) return Stopped({kStatusPortUnavailable, opening.error});
  // The link inside ProbeOnPort borrows the port, which stays owned by opening until this function
  // returns.
  ProbeVerdict verdict = ProbeOnPort(*opening.port, port, options, usesIoAddress);
  // Set for a cancelled probe too, as its verdict comes back through the same path.
  verdict.board = opening.place;
  return verdict;
}

std::string ProbeHeadline(const ProbeVerdict& verdict) {
  // Asks the outcome, not the diagnosis: a port fault can make the probe fail although both echoes
  // matched.
  if (!verdict.Answers()) return MessageWithHint(verdict.outcome.message, verdict.outcome.hint);
  std::string line = "The board answers";
  if (const std::optional<std::uint32_t> bytes = verdict.MemoryBytes()) {
    line += ": " + MemoryText(*bytes) + " of memory";
  }
  if (!verdict.board.empty()) line += ", on " + verdict.board;
  return line + ".";
}

std::vector<std::string> ProbeDetailLines(const ProbeVerdict& verdict) {
  // Without readings even the closing line about the reset is left out, since the configurations
  // were not completed.
  if (verdict.readings.empty()) return {};
  std::vector<std::string> lines;
  // For a board that answers, the headline already names the place.
  if (!verdict.Answers() && !verdict.board.empty()) lines.push_back("Probed " + verdict.board + ".");
  for (const ProbeReading& reading : verdict.readings) {
    const SimulatorStatus status = reading.Status();
    lines.push_back("Sent " + SentText(reading) + "; came back " + EchoText(reading) + ", byte count " +
                    std::to_string(status.byteCount) + ", flags " + std::to_string(status.boardFlags) +
                    " (status word " + StatusBitsText(reading.bits) + ")");
  }
  lines.emplace_back("The board's reset holds the target now, until the next download.");
  return lines;
}

}  // namespace tavrenk
