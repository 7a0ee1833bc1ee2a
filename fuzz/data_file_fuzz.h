#pragma once

// Downloads arbitrary bytes as a data file into the emulated board, through
// the real link and loader, and checks what must hold for any file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "board/emulated_board.h"
#include "common/memory_type.h"
#include "fuzz_support.h"
#include "link/simulator_link.h"
#include "loaders/mcs_loader.h"
#include "reference_decoders.h"
#include "support/board_run.h"

namespace tavrenk::fuzz {

using testing::Format;
using testing::kTestPort;

// The first byte of an input chooses the run, the rest is the file:
//   bits 0-2  the PROM type (taken modulo 6)   bit 3  the RESET polarity
//   bit 4     a 256-kbit board                 bit 5  a board that miscounts
//   bits 6-7  1: no board on the port, 2: a board with a bad echo
struct RunChoice {
  std::uint8_t memoryIndex = 0;
  std::uint8_t resetIndex = 0;
  BoardOptions board;

  bool HealthyBoard() const { return !board.absent && !board.miscount && !board.badEcho; }
};

inline RunChoice ChoiceOf(std::uint8_t byte) {
  RunChoice choice;
  choice.memoryIndex = static_cast<std::uint8_t>((byte & 7) % kMemoryTypeCount);
  choice.resetIndex = (byte >> 3) & 1;
  choice.board.is256k = (byte & 0x10) != 0;
  choice.board.miscount = (byte & 0x20) != 0;
  choice.board.absent = (byte >> 6) == 1;
  choice.board.badEcho = (byte >> 6) == 2;
  return choice;
}

// Boards already started, one per set of options, made on first use: the
// start-up's 145501 writes cost forty times as much as a copy of the board.
inline const EmulatedBoard& StartedBoard(const BoardOptions& options) {
  static std::array<std::optional<EmulatedBoard>, 16> boards;
  const unsigned key = (options.is256k ? 1u : 0u) | (options.absent ? 2u : 0u) | (options.miscount ? 4u : 0u) |
                       (options.badEcho ? 8u : 0u);
  if (!boards[key]) {
    boards[key].emplace(kTestPort, options);
    SimulatorLink(*boards[key]).LinkStartBoard(kTestPort);
  }
  return *boards[key];
}

struct Outcome {
  DownloadResult result;
  EmulatedBoard board;
  TransferReport report;
};

// The download command's steps after the start-up: configuration, then the
// loader, which runs only when the board echoed its configuration.
inline Outcome Download(Format format, const RunChoice& choice, ByteSource& source) {
  Outcome outcome{DownloadResult::kSuccess, StartedBoard(choice.board), {}};
  SimulatorLink link(outcome.board);
  outcome.result = link.LinkConfigure(kTestPort, choice.memoryIndex, choice.resetIndex);
  if (outcome.result != DownloadResult::kSuccess) return outcome;
  TextReader file(source);
  outcome.result = testing::RunLoader(format, link, choice.memoryIndex, file, &outcome.report);
  return outcome;
}

inline bool IsLoaderResult(Format format, DownloadResult result) {
  const int code = CodeOf(result);
  if (code == 0 || code == CodeOf(DownloadResult::kCommunication) || code == CodeOf(DownloadResult::kMemoryTooSmall)) {
    return true;
  }
  switch (format) {
    case Format::kMcs: return code >= 101 && code <= 112;
    case Format::kRbt: return code >= 201 && code <= 206;
    case Format::kBit: return (code >= 203 && code <= 205) || (code >= 301 && code <= 305);
  }
  return false;
}

inline std::optional<std::vector<std::uint8_t>> PlainBytes(Format format, std::string_view file) {
  switch (format) {
    case Format::kMcs: return McsPlainBytes(file);
    case Format::kRbt: return RbtPlainBytes(file);
    case Format::kBit: return BitPlainBytes(file);
  }
  return std::nullopt;
}

// A fault of the file names a place that is in the file: a line of a text
// file (for MCS with the record as read, never longer than a record), a
// byte of a binary one; at most one past its end (the missing one).
inline bool PlaceIsInTheFile(Format format, const FilePlace& place, std::string_view text) {
  if (place.number == 0) return false;
  if (format == Format::kBit) return place.unit == FilePlace::Unit::kByte && place.number <= text.size() + 1;
  const auto lineEnds = static_cast<std::uint64_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }));
  return place.unit == FilePlace::Unit::kLine && place.number <= lineEnds + 2 &&
         place.record.size() <= kMcsLongestRecord && (format == Format::kMcs || place.record.empty());
}

inline bool SameBoardState(const EmulatedBoard& a, const EmulatedBoard& b) {
  return a.ByteCounter() == b.ByteCounter() && a.Configured() == b.Configured() &&
         a.TargetReleased() == b.TargetReleased() && a.MemoryType() == b.MemoryType() &&
         a.ResetPolarity() == b.ResetPolarity() && a.ProtocolErrors() == b.ProtocolErrors() &&
         std::equal(a.Memory().begin(), a.Memory().end(), b.Memory().begin(), b.Memory().end());
}

inline int FuzzDataFile(Format format, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const RunChoice choice = ChoiceOf(data[0]);
  const std::string_view text = AsText(data + 1, size - 1);
  MemorySource whole(text);
  const Outcome outcome = Download(format, choice, whole);
  // A byte at a time, the readers' scans stop at every byte: nothing may
  // depend on where a buffer ends.
  ChunkedSource trickle(text, 1);
  const Outcome trickled = Download(format, choice, trickle);
  FUZZ_CHECK(outcome.result == trickled.result);
  FUZZ_CHECK(SameBoardState(outcome.board, trickled.board));
  FUZZ_CHECK(outcome.report.place.number == trickled.report.place.number);
  FUZZ_CHECK(outcome.report.place.record == trickled.report.place.record);
  FUZZ_CHECK(!IsFileFault(outcome.result) || PlaceIsInTheFile(format, outcome.report.place, text));

  const DownloadResult result = outcome.result;
  const EmulatedBoard& board = outcome.board;
  FUZZ_CHECK(IsLoaderResult(format, result));
  // Whatever the file says, the link sends only well-formed frames.
  FUZZ_CHECK(board.ProtocolErrors() == 0);
  const bool is256kResult = result == DownloadResult::kMcsOnly256k || result == DownloadResult::kRbtOnly256k;
  FUZZ_CHECK(!is256kResult || choice.board.is256k);
  const bool countFailed = result == DownloadResult::kRbtCommunication ||
                           (result == DownloadResult::kCommunication && !choice.board.badEcho);
  // A healthy board always counts what it was sent.
  FUZZ_CHECK(!countFailed || !choice.HealthyBoard());
  if (result != DownloadResult::kSuccess) {
    FUZZ_CHECK(!board.TargetReleased());
    return 0;
  }
  FUZZ_CHECK(!choice.board.badEcho);
  if (choice.board.absent) {
    // No board reads as the echo of type 0, polarity Low and a count of 0:
    // an MCS file without data passes on those settings. The protocol
    // cannot tell that board from none.
    FUZZ_CHECK(format == Format::kMcs && choice.memoryIndex == 0 && choice.resetIndex == 0);
    return 0;
  }
  FUZZ_CHECK(board.TargetReleased() && board.Configured());
  FUZZ_CHECK(board.MemoryType() == choice.memoryIndex && board.ResetPolarity() == choice.resetIndex);
  // The board holds every byte it counted, and the type's capacity was kept.
  FUZZ_CHECK(board.ByteCounter() < kMemoryTypes[choice.memoryIndex].capacity);
  FUZZ_CHECK(board.ByteCounter() <= board.MemorySize());
  FUZZ_CHECK(!choice.board.miscount || board.ByteCounter() == 0);
  // And they are the bytes the file spells.
  const std::vector<std::uint8_t> held(board.Memory().begin(), board.Memory().begin() + board.ByteCounter());
  FUZZ_CHECK(held == PlainBytes(format, text));
  return 0;
}

}  // namespace tavrenk::fuzz
