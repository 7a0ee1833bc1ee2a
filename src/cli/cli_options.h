#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board_choice/board_choice.h"
#include "engine/data_file_watch.h"
#include "engine/download.h"

namespace tavrenk {

enum class CliCommand { kWrite, kWriteHelp, kInfo, kSettings, kPorts, kProbe, kHelp, kVersion };

// What the command line asked for; settings given here override tavrenk.cfg.
struct CliOptions {
  CliCommand command = CliCommand::kHelp;
  std::optional<std::string> dataFile;
  std::optional<std::uint8_t> memoryIndex;
  std::optional<std::uint8_t> resetIndex;
  std::optional<std::string> portAddress;
  std::string boardText;
  bool boardGiven = false;  // --board given: it overrides Board= of tavrenk.cfg
  BoardChoice board;        // chosen once, from boardText, while parsing
  std::optional<std::string> traceFile;
  std::optional<std::string> dumpFile;
  std::optional<DataFormat> format;   // with the data file "-": standard input
  std::optional<std::uint64_t> size;  // of the data on standard input, when known
  bool noConfig = false;              // ./tavrenk.cfg is not read
  bool progressLines = false;         // --progress=lines
  bool watch = false;
  std::chrono::milliseconds settle = kDefaultSettle;
  std::vector<std::string> infoFiles;  // info: the files to look at
  bool infoJson = false;               // info --format json
  bool probeJson = false;              // probe --format json

  bool FromStandardInput() const { return dataFile && *dataFile == kStandardInputName; }
  static constexpr std::string_view kStandardInputName = "-";
};

struct CliParse {
  std::optional<CliOptions> options;
  std::string error;  // one line saying what is wrong, when options is empty
};

CliParse ParseCommandLine(const std::vector<std::string>& args);

extern const std::string kCliUsage;
extern const std::string kWriteUsage;  // write --help

}  // namespace tavrenk
