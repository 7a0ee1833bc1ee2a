#pragma once

// Downloads on the emulated board traced to a VCD file, and sigrok-cli run
// over such traces with the decoder of contrib/sigrok.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "common/cancel_token.h"
#include "common/settings.h"
#include "engine/download.h"
#include "link/tracing_port.h"
#include "support/cli_run.h"
#include "support/data_files.h"
#include "support/faulty_port.h"
#include "support/link_frames.h"

namespace tavrenk::testing {

inline constexpr std::uint16_t kSigrokPort = 0x378;
inline const std::filesystem::path kSigrokContrib = TAVRENK_SIGROK_DIR;

#define TAVRENK_SKIP_WITHOUT_SIGROK_CLI()      \
  if (std::string(TAVRENK_SIGROK_CLI).empty()) \
  GTEST_SKIP() << "sigrok-cli is not installed (scripts/install-deps installs it)"

// What a traced run is made of: the board, a fault on the cable between
// the link and the board, and a cancel asked at an access.
struct RunSetup {
  BoardOptions board{};
  PortFault fault{};
  std::uint64_t cancelAt = 0;  // the access (Out or In, from 1) that asks to cancel; 0: none
};

// A fresh board for the download, seen through the fault, traced as the
// board sees it. The outermost port counts the accesses and cancels.
class TracedBoard final : public PortProvider {
 public:
  TracedBoard(RunSetup setup, std::filesystem::path vcd) : setup_(setup), vcd_(std::move(vcd)) {}

  PortOpening Open(std::optional<std::uint16_t> address) override {
    board_ = std::make_shared<EmulatedBoard>(*address, setup_.board);
    board_->SetFrameListener([this](const BoardFrame& frame) { frames_.push_back(frame); });
    tracer_ = std::make_shared<TracingPort>(
        board_, MakeTraceWriter(TraceFormat::kVcd, std::fopen(vcd_.c_str(), "w"), *address));
    std::shared_ptr<PortIo> cable = tracer_;
    if (setup_.fault.kind != PortFault::Kind::kNone) cable = std::make_shared<FaultyPort>(tracer_, setup_.fault);
    return {std::make_shared<Counter>(*this, cable), {}};
  }
  bool Finish() { return tracer_ && tracer_->Finish(); }
  const EmulatedBoard& Board() const { return *board_; }
  const std::vector<BoardFrame>& Frames() const { return frames_; }
  std::uint64_t Writes() const { return writes_; }
  const CancelToken* Cancel() const { return &cancel_; }

  // What --dump writes: the bytes stored since the last load start.
  std::string Stored() const {
    const auto memory = board_->Memory();
    return std::string(memory.begin(), memory.begin() + board_->StoredByteCount());
  }

 private:
  struct Counter final : PortIo {
    Counter(TracedBoard& owner, std::shared_ptr<PortIo> inner) : owner(owner), inner(std::move(inner)) {}
    void Out(std::uint16_t a, std::uint8_t v) override {
      ++owner.writes_;
      Count();
      inner->Out(a, v);
    }
    std::uint8_t In(std::uint16_t a) override {
      Count();
      return inner->In(a);
    }
    void DisableInterrupts() override { inner->DisableInterrupts(); }
    void EnableInterrupts() override { inner->EnableInterrupts(); }
    void Count() {
      if (++accesses == owner.setup_.cancelAt) owner.cancel_.Cancel();
    }
    TracedBoard& owner;
    std::shared_ptr<PortIo> inner;
    std::uint64_t accesses = 0;
  };

  RunSetup setup_;
  std::filesystem::path vcd_;
  std::shared_ptr<EmulatedBoard> board_;
  std::shared_ptr<TracingPort> tracer_;
  std::vector<BoardFrame> frames_;
  std::uint64_t writes_ = 0;
  CancelToken cancel_;
};

inline Settings DownloadSettings(const std::string& dataFile, std::uint8_t memoryIndex = 5) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.memoryFlags.fill(0);
  settings.memoryFlags[memoryIndex] = 1;
  settings.portAddress = "378";
  settings.dataFileName = dataFile;
  return settings;
}

// One download traced to vcd; the outcome's status.
inline int TracedDownload(TracedBoard& ports, const Settings& settings) {
  const int status = Download(settings, ports, DownloadOptions{{}, ports.Cancel()}).status;
  EXPECT_TRUE(ports.Finish());
  return status;
}

// The decoder and the test decoder that shows its Python output as text,
// side by side in a folder of their own: SIGROKDECODE_DIR takes one folder,
// and the decoder's own folder holds nothing else.
inline const std::filesystem::path& DecoderSearchDir() {
  static const ScratchDir dir;
  static const bool made = [] {
    std::filesystem::create_directory_symlink(kSigrokContrib / "libsigrokdecode/decoders/tavrenk",
                                              dir.Path() / "tavrenk");
    std::filesystem::create_directory_symlink(TAVRENK_TEST_DECODERS_DIR "/pyrepr", dir.Path() / "pyrepr");
    return true;
  }();
  (void)made;
  return dir.Path();
}

inline CliRun RunSigrokCli(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  setenv("SIGROKDECODE_DIR", DecoderSearchDir().c_str(), 1);
  setenv("PYTHONDONTWRITEBYTECODE", "1", 1);  // nothing written into the source tree
  return RunProgram(TAVRENK_SIGROK_CLI, args, cwd);
}

// The decoder's Python packets over an input ("-I vcd -i run.vcd" or
// "-i capture.sr"), as runtc of sigrok-test writes them:
// "<ss>-<es> tavrenk: <repr>" per line. decoder is "tavrenk" with its
// channel assignments, if any.
inline std::string PythonOutput(std::vector<std::string> input, const std::string& decoder,
                                const std::filesystem::path& cwd) {
  input.insert(input.end(), {"-P", decoder + ",pyrepr", "-A", "pyrepr", "--protocol-decoder-samplenum"});
  const CliRun run = RunSigrokCli(input, cwd);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return std::regex_replace(run.out, std::regex(" pyrepr-1: "), " tavrenk: ");
}

// The binary output data: the bytes the board stored, by the decoder.
inline std::string StoredBytesOutput(std::vector<std::string> input, const std::string& decoder,
                                     const std::filesystem::path& cwd) {
  input.insert(input.end(), {"-P", decoder, "-B", "tavrenk=data"});
  const CliRun run = RunSigrokCli(input, cwd);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return run.out;
}

// Board start-up, as support/link_frames.h counts it.
inline constexpr int kImageBits = static_cast<int>(kBoardFpgaImageBits);

// Writes before the first data byte: board start-up, the configuration
// frame, a status read (its frame and 24 clocks), two control codes.
inline constexpr std::uint64_t kWritesBeforeData = kStartUpWrites + kConfigureWrites + 2 * kFrameWrites;

// A Python packet reduced to its words and numbers: "DATA 209 0",
// "ERROR FRAME LENGTH 8", "RESET None".
inline std::vector<std::string> Packets(const std::string& output) {
  std::vector<std::string> packets;
  std::istringstream in(output);
  std::string line;
  const std::regex prefix(R"(^\d+-\d+ tavrenk: )");
  const std::regex punctuation(R"([\[\]()',]+)");
  const std::regex spaces(R"(\s+)");
  while (std::getline(in, line)) {
    std::string packet = std::regex_replace(std::regex_replace(line, prefix, ""), punctuation, " ");
    packet = std::regex_replace(packet, spaces, " ");
    const std::size_t first = packet.find_first_not_of(' ');
    packets.push_back(packet.substr(first, packet.find_last_not_of(' ') - first + 1));
  }
  return packets;
}

// What the decoder must report of a run: start-up as far as the link got,
// then each frame the board decoded, in the same words.
inline std::vector<std::string> ExpectedPackets(const TracedBoard& run) {
  if (run.Writes() < kResetEndWrite) return {"RESET None"};
  std::vector<std::string> packets{"RESET " + std::to_string(kResetPulseWrites)};
  if (run.Writes() < kStartUpWrites) {
    packets.push_back("IMAGE " + std::to_string((run.Writes() - kImageStartWrite) / kStrobeWrites));
    return packets;
  }
  packets.push_back("IMAGE " + std::to_string(kImageBits));
  std::uint32_t position = 0;
  for (const BoardFrame& f : run.Frames()) {
    const std::string value = std::to_string(f.value);
    switch (f.kind) {
      case BoardFrame::Kind::kData: packets.push_back("DATA " + value + " " + std::to_string(position++)); break;
      case BoardFrame::Kind::kControl:
        if (f.value == 1) position = 0;
        packets.push_back("CONTROL " + value);
        break;
      case BoardFrame::Kind::kConfiguration:
        packets.push_back("CONFIG " + std::to_string(f.value >> 1) + " " + std::to_string(f.value & 1));
        break;
      case BoardFrame::Kind::kStatusRead: packets.push_back("STATUS " + value); break;
      case BoardFrame::Kind::kRejected: packets.push_back("ERROR FRAME LENGTH " + value); break;
    }
  }
  return packets;
}

// A fault on the middle write of the fourth data bit of the first data
// byte: 0x28 keeps the clock pulse from rising, 0x20 only clock2.
inline PortFault FourthBitFault(std::uint8_t mask) {
  return {PortFault::Kind::kFlipWriteBits, kWritesBeforeData + 4 * 3 + 1, mask};
}

}  // namespace tavrenk::testing
