#pragma once

// Runs a loader end to end on a freshly started and configured emulated board.
#include <memory>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "common/byte_source.h"
#include "common/text_reader.h"
#include "link/simulator_link.h"
#include "loaders/bit_loader.h"
#include "loaders/mcs_loader.h"
#include "loaders/rbt_loader.h"

namespace tavrenk::testing {

inline constexpr std::uint16_t kTestPort = 0x378;

struct BoardRun {
  DownloadResult result;
  std::shared_ptr<EmulatedBoard> board;

  std::vector<std::uint8_t> Stored() const {
    const auto memory = board->Memory();
    const std::size_t n = std::min<std::size_t>(board->ByteCounter(), memory.size());
    return std::vector<std::uint8_t>(memory.begin(), memory.begin() + n);
  }
};

enum class Format { kMcs, kRbt, kBit };

inline DownloadResult RunLoader(Format format, SimulatorLink& link, std::uint8_t memoryIndex, TextReader& file,
                                TransferReport* report = nullptr) {
  const TransferTarget target{link, kTestPort, memoryIndex, report};
  switch (format) {
    case Format::kMcs: return McsTransfer(target, file);
    case Format::kRbt: return RbtTransfer(target, file);
    case Format::kBit: return BitTransfer(target, file);
  }
  return DownloadResult::kUnexpectedFormat;
}

inline BoardRun LoadOnBoard(Format format, ByteSource& source, std::uint8_t memoryIndex = 5,
                            BoardOptions options = {}) {
  auto board = std::make_shared<EmulatedBoard>(kTestPort, options);
  SimulatorLink link(*board);
  link.LinkStartBoard(kTestPort);
  link.LinkConfigure(kTestPort, memoryIndex, 0);
  TextReader file(source);
  return BoardRun{RunLoader(format, link, memoryIndex, file), board};
}

inline BoardRun LoadOnBoard(Format format, const std::string& text, std::uint8_t memoryIndex = 5,
                            BoardOptions options = {}) {
  MemorySource source(text);
  return LoadOnBoard(format, source, memoryIndex, options);
}

}  // namespace tavrenk::testing
