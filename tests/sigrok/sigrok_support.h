#pragma once

// Downloads on the emulated board traced to a VCD file, and sigrok-cli run
// over such traces with the decoder of contrib/sigrok.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "common/cancel_token.h"
#include "common/settings.h"
#include "engine/download.h"
#include "link/faulty_port.h"
#include "link/tracing_port.h"
#include "support/cli_run.h"
#include "support/data_files.h"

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

  PortOpening Open(std::uint16_t address) override {
    board_ = std::make_shared<EmulatedBoard>(address, setup_.board);
    board_->SetFrameListener([this](const BoardFrame& frame) { frames_.push_back(frame); });
    tracer_ = std::make_shared<TracingPort>(board_,
                                            MakeTraceWriter(TraceFormat::kVcd, std::fopen(vcd_.c_str(), "w"), address));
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

}  // namespace tavrenk::testing
