/*
 * Writes a probe's verdict as JSON and rebuilds a verdict from such text. Reading back takes the
 * outcome, the board and, for each status word, only what was sent and the received bits;
 * diagnosis, memory and echoes are worked out again from those. Input of the wrong shape gives an
 * empty optional.
 */
#include <nlohmann/json.hpp>

#include "common/text.h"
#include "engine/probe.h"

namespace tavrenk {

namespace {

using Json = nlohmann::ordered_json;

// Empty text becomes null, and TextOf turns null back into empty text, so the round trip loses
// nothing.
Json TextOrNull(std::string_view text) { return text.empty() ? Json() : Json(std::string(text)); }

std::string TextOf(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

Json ReadingJson(const ProbeReading& reading) {
  const SimulatorStatus status = reading.Status();
  // The decoded fields serve other readers of the JSON; ReadingOf uses only "sent" and "bits".
  return {{"sent", {{"memoryType", reading.sent.memoryIndex}, {"reset", reading.sent.resetIndex}}},
          {"bits", StatusBitsText(reading.bits)},
          {"memoryType", status.memoryTypeEcho},
          {"reset", status.resetEcho},
          {"byteCount", status.byteCount},
          {"flags", status.boardFlags},
          {"echoes", reading.Echoes()}};
}

// The received bits back from their text, first bit first.
std::optional<std::uint32_t> BitsOf(const Json& value) {
  const std::string text = TextOf(value);
  // The exact length keeps the shift below within the word. Character i sets bit i, so "101"
  // followed by zeros gives 5.
  if (text.size() != static_cast<std::size_t>(kStatusBits)) return std::nullopt;
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '0' && text[i] != '1') return std::nullopt;
    if (text[i] == '1') bits |= 1u << i;
  }
  return bits;
}

std::optional<std::uint8_t> SmallNumber(const Json& value, std::uint8_t highest) {
  // Refuses negatives, fractions and strings. The range is compared at 64 bits before narrowing,
  // or 257 would pass as 1.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > highest) return std::nullopt;
  return static_cast<std::uint8_t>(value.get<std::uint64_t>());
}

std::optional<ProbeReading> ReadingOf(const Json& value) {
  if (!value.is_object() || !value.contains("sent") || !value["sent"].is_object()) return std::nullopt;
  const Json& sent = value["sent"];
  // A missing key yields null, which SmallNumber refuses. value() throws on anything but an
  // object, hence the checks above.
  const std::optional<std::uint8_t> memory = SmallNumber(sent.value("memoryType", Json()), 7);
  const std::optional<std::uint8_t> reset = SmallNumber(sent.value("reset", Json()), 1);
  const std::optional<std::uint32_t> bits = BitsOf(value.value("bits", Json()));
  if (!memory || !reset || !bits) return std::nullopt;
  return ProbeReading{{*memory, *reset}, *bits};
}

}  // namespace

std::string ProbeJson(const ProbeVerdict& verdict) {
  Json words = Json::array();
  for (const ProbeReading& reading : verdict.readings) words.push_back(ReadingJson(reading));
  const std::optional<ProbeDiagnosis> diagnosis = verdict.Diagnosis();
  const std::optional<std::uint32_t> memory = verdict.MemoryBytes();
  const Json value{
      {"answers", verdict.Answers()},
      {"diagnosis", diagnosis ? Json(std::string(DiagnosisKeyword(*diagnosis))) : Json()},
      {"status", verdict.outcome.status},
      {"message", TextOrNull(verdict.outcome.message)},
      {"hint", TextOrNull(verdict.outcome.hint)},
      {"board", TextOrNull(verdict.board)},
      {"memory", memory ? Json(MemoryText(*memory)) : Json()},
      {"memoryBytes", memory ? Json(*memory) : Json()},
      {"statusWords", words},
      {"targetHeld", !verdict.readings.empty()},
  };
  // Board names are the system's bytes: what is not UTF-8 becomes U+FFFD.
  return JsonWithControlsEscaped(value.dump(2, ' ', false, Json::error_handler_t::replace)) + '\n';
}

std::optional<ProbeVerdict> ProbeFromJson(std::string_view text) {
  // With exceptions off, malformed text gives a discarded value, which fails the object test
  // below.
  const Json value = Json::parse(text, nullptr, false);
  // Only the status is required; a missing message, hint or board reads as empty text.
  if (!value.is_object() || !value.contains("status") || !value["status"].is_number_integer()) return std::nullopt;
  ProbeVerdict verdict;
  verdict.outcome = {value["status"].get<int>(), TextOf(value.value("message", Json())),
                     TextOf(value.value("hint", Json()))};
  verdict.board = TextOf(value.value("board", Json()));
  // A missing list counts as a probe that stopped early, while an explicit null is refused.
  const Json words = value.value("statusWords", Json::array());
  if (!words.is_array()) return std::nullopt;
  for (const Json& word : words) {
    const std::optional<ProbeReading> reading = ReadingOf(word);
    if (!reading) return std::nullopt;
    verdict.readings.push_back(*reading);
  }
  // Keeps the rule that a verdict has both readings or none.
  if (!verdict.readings.empty() && verdict.readings.size() != kProbeConfigurations.size()) return std::nullopt;
  return verdict;
}

}  // namespace tavrenk
