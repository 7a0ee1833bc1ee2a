// The decoder's test cases in sigrok-test's form (test.conf and expected
// outputs under contrib/sigrok/sigrok-test, captures under
// contrib/sigrok/sigrok-dumps), run through sigrok-cli the way sigrok-test's
// pdtest runs them through its runtc; and the captures and expected outputs
// against fresh runs of the emulated board that made them.
//
// TAVRENK_UPDATE_SIGROK_CAPTURES=1 writes the fresh captures over the
// stored ones (after a change of the board or the trace); the expected
// outputs are made by sigrok-test's own pdtest -f (contrib/sigrok/README.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "sigrok/sigrok_support.h"

namespace tavrenk {
namespace {

using namespace testing;

const std::filesystem::path kTests = kSigrokContrib / "sigrok-test/decoder/test/tavrenk";
const std::filesystem::path kDumps = kSigrokContrib / "sigrok-dumps";

struct ExpectedOutput {
  std::string type;  // annotation, python or binary
  std::string kind;  // the annotation or binary class, if one is named
  std::string match;
};

struct DecoderCase {
  std::string name;
  std::vector<std::pair<std::string, int>> channels;  // decoder channel, capture channel number
  std::string input;                                  // below sigrok-dumps
  std::vector<ExpectedOutput> outputs;
};

// The lines of test.conf this decoder's cases use: test, protocol-decoder
// with channels, input, output with class and match.
std::vector<DecoderCase> ReadTestConf(const std::filesystem::path& file) {
  std::vector<DecoderCase> tests;
  std::istringstream in(ReadWholeFile(file));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "test") {
      tests.push_back({});
      words >> tests.back().name;
      continue;
    }
    if (tests.empty()) {
      ADD_FAILURE() << "test.conf: \"" << line << "\" before the first test";
      continue;
    }
    DecoderCase& test = tests.back();
    std::string word, value;
    if (key == "protocol-decoder" && words >> word && word == "tavrenk") {
      while (words >> word >> value && word == "channel") {
        const std::size_t equals = value.find('=');
        test.channels.emplace_back(value.substr(0, equals), std::stoi(value.substr(equals + 1)));
      }
    } else if (key == "input") {
      words >> test.input;
    } else if (key == "output" && words >> word && word == "tavrenk") {
      ExpectedOutput output;
      words >> output.type;
      while (words >> word >> value) (word == "class" ? output.kind : output.match) = value;
      test.outputs.push_back(output);
    } else {
      ADD_FAILURE() << "test.conf: a line this test does not read: \"" << line << "\"";
    }
  }
  return tests;
}

// sigrok-cli assigns channels by name: the names of the capture's channels.
std::vector<std::string> ChannelNames(const std::filesystem::path& capture) {
  const CliRun run = RunSigrokCli({"-i", capture.string(), "--show"}, capture.parent_path());
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  std::istringstream in(run.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("- ", 0) == 0) names.push_back(line.substr(2, line.find(':') - 2));
  }
  return names;
}

std::string DecoderWithChannels(const DecoderCase& test, const std::filesystem::path& capture) {
  const std::vector<std::string> names = ChannelNames(capture);
  std::string decoder = "tavrenk";
  for (const auto& [channel, number] : test.channels) {
    if (number >= static_cast<int>(names.size())) {
      ADD_FAILURE() << test.name << ": the capture has no channel " << number;
      continue;
    }
    decoder += ":" + channel + "=" + names[static_cast<std::size_t>(number)];
  }
  return decoder;
}

// sigrok-cli at log level 4 writes annotations as runtc does, with the
// instance's name in place of the decoder's.
std::string AnnotationOutput(const std::filesystem::path& capture, const std::string& decoder,
                             const std::string& kind) {
  const CliRun run =
      RunSigrokCli({"-i", capture.string(), "-P", decoder, "-A", kind.empty() ? "tavrenk" : "tavrenk=" + kind,
                    "--protocol-decoder-samplenum", "-l", "4"},
                   capture.parent_path());
  EXPECT_EQ(run.status, 0) << run.err;
  return std::regex_replace(run.out, std::regex(" tavrenk-1: "), " tavrenk: ");
}

// The bytes of runtc's binary lines "<ss>-<es> tavrenk: d1 5f ...";
// sigrok-cli writes the bytes alone.
std::string BinaryBytes(const std::string& runtcOutput) {
  std::string bytes;
  std::istringstream in(runtcOutput);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream hex(line.substr(line.find(':') + 1));
    unsigned value = 0;
    while (hex >> std::hex >> value) bytes += static_cast<char>(value);
  }
  return bytes;
}

void CheckOutputs(const DecoderCase& test, const std::filesystem::path& capture) {
  const std::string decoder = DecoderWithChannels(test, capture);
  const std::vector<std::string> input{"-i", capture.string()};
  for (const ExpectedOutput& output : test.outputs) {
    SCOPED_TRACE(test.name + " " + output.type + " " + output.kind);
    const std::string expected = ReadWholeFile(kTests / output.match);
    if (output.type == "annotation") {
      EXPECT_EQ(AnnotationOutput(capture, decoder, output.kind), expected);
    } else if (output.type == "python") {
      EXPECT_EQ(PythonOutput(input, decoder, capture.parent_path()), expected);
    } else if (output.type == "binary" && output.kind == "data") {
      EXPECT_EQ(StoredBytesOutput(input, decoder, capture.parent_path()), BinaryBytes(expected));
    } else {
      ADD_FAILURE() << "an output this test does not read: " << output.type;
    }
  }
}

TEST(SigrokTestForm, EveryCaseGivesItsExpectedOutputs) {
  TAVRENK_SKIP_WITHOUT_SIGROK_CLI();
  const std::vector<DecoderCase> tests = ReadTestConf(kTests / "test.conf");
  ASSERT_FALSE(tests.empty());
  for (const DecoderCase& test : tests) CheckOutputs(test, kDumps / test.input);
}

// How each capture was made: the first records of blinky.mcs, on the board
// and cable of the setup.
struct Capture {
  const char* input;
  RunSetup setup;
  int status;
};

const Capture kCaptures[] = {
    {"tavrenk/tavrenk_mcs.sr", {}, 0},
    {"tavrenk/tavrenk_badecho.sr", {.board = {.badEcho = true}}, 110},
    // The board counts 31 bytes where 32 were sent: 110.
    {"tavrenk/tavrenk_dropped_clock.sr", {.fault = FourthBitFault(0x28)}, 110},
    // A run cancelled while the board takes its image.
    {"tavrenk/tavrenk_cut_in_image.sr", {.cancelAt = kImageStartWrite + 5000}, 40},
};

bool UpdatingCaptures() {
  const char* update = std::getenv("TAVRENK_UPDATE_SIGROK_CAPTURES");
  return update != nullptr && std::string(update) == "1";
}

TEST(SigrokTestForm, TheCapturesAndOutputsAreWhatTheBoardMakesOfTheirRuns) {
  TAVRENK_SKIP_WITHOUT_SIGROK_CLI();
  const std::vector<DecoderCase> tests = ReadTestConf(kTests / "test.conf");
  for (const Capture& capture : kCaptures) {
    SCOPED_TRACE(capture.input);
    ScratchDir dir;
    TracedBoard run(capture.setup, dir.Path() / "run.vcd");
    ASSERT_EQ(TracedDownload(run, DownloadSettings((kDumps / "tavrenk/blinky_start.mcs").string())), capture.status);
    const std::filesystem::path fresh = dir.Path() / std::filesystem::path(capture.input).filename();
    const CliRun converted = RunSigrokCli({"-I", "vcd", "-i", "run.vcd", "-o", fresh.string()}, dir.Path());
    ASSERT_EQ(converted.status, 0) << converted.err;
    if (UpdatingCaptures())
      std::filesystem::copy_file(fresh, kDumps / capture.input, std::filesystem::copy_options::overwrite_existing);

    int cases = 0;
    for (const DecoderCase& test : tests) {
      if (test.input != capture.input) continue;
      ++cases;
      CheckOutputs(test, fresh);
      // The expected outputs hold what the board decoded and stored.
      const bool hasReturn = std::any_of(test.channels.begin(), test.channels.end(),
                                         [](const auto& channel) { return channel.first == "return"; });
      std::vector<std::string> board = ExpectedPackets(run);
      for (std::string& packet : board) {
        if (!hasReturn && packet.rfind("STATUS ", 0) == 0) packet = "STATUS None";
      }
      for (const ExpectedOutput& output : test.outputs) {
        const std::string expected = ReadWholeFile(kTests / output.match);
        if (output.type == "python") {
          EXPECT_EQ(Packets(expected), board) << output.match;
        } else if (output.type == "binary") {
          EXPECT_EQ(BinaryBytes(expected), run.Stored()) << output.match;
        }
      }
    }
    EXPECT_GT(cases, 0) << "test.conf has no case for this capture";
  }
}

}  // namespace
}  // namespace tavrenk
