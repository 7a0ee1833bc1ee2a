#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>

#include "common/command_line.h"
#include "common/memory_type.h"
#include "common/settings.h"
#include "engine/write_options.h"

namespace tavrenk {

namespace {

constexpr std::string_view kWriteSynopsis =
    "Usage: tavrenk-cli write [DATAFILE] [--memory INDEX|LABEL] [--reset low|high] [--port HEX]\n"
    "                         [--board SPEC] [--trace FILE] [--dump FILE] [--no-config]\n"
    "                         [--progress=lines] [--watch [--settle MS]] [--] [DATAFILE]\n"
    "       tavrenk-cli write - --format mcs|rbt|bit [--size BYTES] [options]\n";

constexpr std::string_view kBoardOptionLabel = "  --board SPEC          ";
const std::string kWriteOptionsHelp =
    "  --memory INDEX|LABEL  PROM type: 0-5 or XC1718D, XC1736D, XC1765D, XC17128D, XC17256D, 1MBit\n"
    "  --reset low|high      polarity of the target's RESET line\n"
    "  --port HEX            port address, 100 to FFFC, divisible by 4 (378, 278, 3BC, D010)\n" +
    std::string(kBoardOptionLabel) + BoardHelp(kBoardOptionLabel.size()) +
    "\n"
    "  --trace FILE          write every port access of the run to FILE (FILE.vcd: as a waveform)\n"
    "  --dump FILE           emulator only: write the board's memory after the run to FILE\n"
    "  --size BYTES          with -: the data is BYTES long; a stream that ends short or runs on fails with 24\n"
    "  --format mcs|rbt|bit  the format of the data read from standard input (DATAFILE -)\n"
    "  --no-config           do not read ./tavrenk.cfg\n"
    "  --progress=lines      progress on standard error as lines \"progress STAGE BYTES TOTAL\"\n"
    "                        (STAGE start, configure, send, check; TOTAL - when unknown), the\n"
    "                        message, then \"result CODE\" (the whole result code, 0 on success);\n"
    "                        \"place line N RECORD\" or \"place byte N\" before the line that says\n"
    "                        where a fault of the file was found\n"
    "  --watch               load, then load again each time DATAFILE changes, until interrupted;\n"
    "                        one line per load on standard output\n"
    "  --settle MS           --watch: how long the file must stay unchanged before a load (300)\n"
    "  --                    ends the options: what follows is the DATAFILE\n"
    "Ctrl-C (SIGINT) or SIGTERM cancels a download before the target is released.\n"
    "\n";

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

}  // namespace

const std::string kCliUsage = Joined({
    kWriteSynopsis,
    "       tavrenk-cli info FILE... [--format text|json]\n"
    "       tavrenk-cli settings\n"
    "       tavrenk-cli ports\n"
    "       tavrenk-cli probe [--board SPEC] [--port HEX] [--no-config] [--format text|json] [--trace FILE]\n"
    "       tavrenk-cli --help | --version | write --help\n"
    "\n"
    "Commands:\n"
    "  write      load DATAFILE (.mcs, .rbt or .bit; default: SimFile= of ./tavrenk.cfg) into the simulator;\n"
    "             - reads the data from standard input, in the format --format names\n"
    "  info       for each FILE, without touching a port: its format, the bytes a download sends, the\n"
    "             design, part, date and time its header names, and the PROM types that hold it (the\n"
    "             smallest first); or the code and message its download would give. --format json:\n"
    "             the same for scripts. Exit status 0 when every FILE loads on some PROM type, else\n"
    "             the first failure's\n"
    "  settings   print the tavrenk.cfg that \"Save setting\" would write for the settings in effect\n"
    "  ports      list the " +
        SurveyedKinds() +
        " of this computer, whether\n"
        "             each can be used, and what to do if not (exit status 0 when one can be used, 30 when none)\n"
        "  probe      ask the board whether it is there and wired right, without sending data: it is reset\n"
        "             and started as for a download, told two configurations and read back after each.\n"
        "             Exit status 0 when it answers (its memory and where it is are shown), 110 when not\n"
        "             (the message, then what the answers mean: no board, a return line stuck low, or a\n"
        "             board that does not echo); 22 and 30 as for write. Its reset then holds the target\n"
        "             until the next download. --format json: the verdict for scripts\n"
        "\n"
        "Both read ./tavrenk.cfg first (write: unless --no-config); the options below override it.\n",
    kWriteOptionsHelp,
    ExitStatusHelp(),
});

const std::string kWriteUsage = Joined({
    kWriteSynopsis,
    "\n"
    "Loads DATAFILE (.mcs, .rbt or .bit; default: SimFile= of ./tavrenk.cfg) into the simulator;\n"
    "- reads the data from standard input, in the format --format names.\n"
    "Reads ./tavrenk.cfg first (unless --no-config); the options below override it.\n",
    kWriteOptionsHelp,
    ExitStatusHelp(),
});

namespace {

using Setter = std::function<std::string(CliOptions&, const std::string&)>;

std::string SetMemory(CliOptions& options, const std::string& value) {
  options.memoryIndex = FindMemoryType(value);
  return options.memoryIndex ? "" : "unknown memory type \"" + value + "\"";
}

std::string SetReset(CliOptions& options, const std::string& value) {
  options.resetIndex = FindResetPolarity(value);
  return options.resetIndex ? "" : "--reset takes low or high, not \"" + value + "\"";
}

std::string SetPort(CliOptions& options, const std::string& value) {
  if (value.size() > kPortAddressLength) return "--port takes at most four characters, not \"" + value + "\"";
  options.portAddress = value;
  return "";
}

std::string SetFormat(CliOptions& options, const std::string& value) {
  options.format = FormatNamed(value);
  return options.format ? "" : "--format takes " + FormatNameList() + ", not \"" + value + "\"";
}

std::string SetProgress(CliOptions& options, const std::string& value) {
  options.progressLines = value == kProgressLinesValue;
  return options.progressLines ? "" : "--progress takes lines, not \"" + value + "\"";
}

std::string SetSettle(CliOptions& options, const std::string& value) {
  constexpr long kLongestSettle = 600000;
  char* end = nullptr;
  const long ms = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || ms < 0 || ms > kLongestSettle) {
    return "--settle takes milliseconds (0-600000), not \"" + value + "\"";
  }
  options.settle = std::chrono::milliseconds(ms);
  return "";
}

// The whole size of data from standard input, as the ssh board sends it.
std::string SetSize(CliOptions& options, const std::string& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long size = std::strtoull(value.c_str(), &end, 10);
  if (value.empty() || value.front() == '-' || *end != '\0' || errno != 0) {
    return "--size takes a number of bytes, not \"" + value + "\"";
  }
  options.size = size;
  return "";
}

// The options of write that take a value, and what each does with it.
const std::map<std::string, Setter, std::less<>> kWriteOptions{
    {std::string(kMemoryOption), SetMemory},
    {std::string(kResetOption), SetReset},
    {std::string(kPortOption), SetPort},
    {std::string(kBoardOption),
     [](CliOptions& o, const std::string& v) {
       o.boardText = v;
       o.boardGiven = true;
       return std::string();
     }},
    {std::string(kTraceOption),
     [](CliOptions& o, const std::string& v) {
       o.traceFile = v;
       return std::string();
     }},
    {std::string(kDumpOption),
     [](CliOptions& o, const std::string& v) {
       o.dumpFile = v;
       return std::string();
     }},
    {std::string(kFormatOption), SetFormat},
    {std::string(kProgressOption), SetProgress},
    {std::string(kSettleOption), SetSettle},
    {std::string(kSizeOption), SetSize},
};

// Options that take no value.
const std::map<std::string, bool CliOptions::*, std::less<>> kWriteFlags{
    {std::string(kNoConfigOption), &CliOptions::noConfig},
    {std::string(kWatchOption), &CliOptions::watch},
};

constexpr std::string_view kCommandList = "(write, info, settings, ports or probe)";

// The options of probe: those of write that mean the same there.
constexpr std::array<std::string_view, 4> kProbeOptions{kBoardOption, kPortOption, kTraceOption, kProgressOption};

// Combinations no single option can judge.
std::string CheckCombination(const CliOptions& options) {
  if (options.FromStandardInput() && !options.format) {
    return "data from standard input (-) needs --format " + FormatNameList();
  }
  if (options.format && !options.FromStandardInput()) return "--format is for data from standard input (-)";
  if (options.watch && options.FromStandardInput()) return "--watch needs a data file, not standard input";
  if (options.size && !options.FromStandardInput()) return "--size is for data from standard input (-)";
  return "";
}

CliParse Fail(std::string error) { return CliParse{std::nullopt, std::move(error)}; }

// The command line as CLI11 reads it: the values as given, judged after.
struct Parser {
  CLI::App app{"tavrenk-cli"};
  CLI::App* write = nullptr;
  CLI::App* info = nullptr;
  CLI::App* settings = nullptr;
  CLI::App* ports = nullptr;
  CLI::App* probe = nullptr;
  bool version = false;
  std::map<std::string, std::string, std::less<>> values;  // of kWriteOptions
  std::vector<std::string> dataFiles;
  std::vector<std::string> infoFiles;
  std::string infoFormat;
  std::map<std::string, std::string, std::less<>> probeValues;  // of kProbeOptions
  std::string probeFormat;
  std::string refused;  // what a validator refused
  CliOptions options;

  Parser() {
    // The help texts are our own; --help is answered as a command.
    app.set_help_flag("-h,--help");
    app.add_flag("--version", version);
    app.require_subcommand(0, 1);
    app.add_subcommand("help");
    write = app.add_subcommand("write");
    write->set_help_flag("-h,--help");
    // Each takes the next argument as its value, whatever it is; the last
    // one given counts. The values are judged after the parse, in the order
    // given (JudgedWrite).
    for (const auto& [name, setter] : kWriteOptions) {
      write->add_option(name, values[name])->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    // A flag given a value ("--watch=yes") is refused where it stands.
    for (const auto& [name, field] : kWriteFlags) {
      write->add_flag(name, options.*field)->check(TakesNoValue(name))->trigger_on_parse();
    }
    // A settle time means nothing without a watch.
    write->get_option("--settle")->needs(write->get_option("--watch"));
    write->add_option("DATAFILE", dataFiles);
    info = app.add_subcommand("info");
    info->set_help_flag();
    info->add_option("FILE", infoFiles);
    info->add_option("--format", infoFormat)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    probe = app.add_subcommand("probe");
    probe->set_help_flag();
    for (const std::string_view name : kProbeOptions) {
      probe->add_option(std::string(name), probeValues[std::string(name)])
          ->expected(1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    probe->add_option("--format", probeFormat)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    probe->add_flag("--no-config", options.noConfig)->check(TakesNoValue("--no-config"))->trigger_on_parse();
    settings = app.add_subcommand("settings");
    ports = app.add_subcommand("ports");
    for (CLI::App* command : {settings, ports}) {
      command->set_help_flag();
      command->allow_extras();
    }
  }

  // Refuses a flag's value with our message, kept for Problem: what CLI11
  // says about it is not shown.
  CLI::Validator TakesNoValue(const std::string& name) {
    return CLI::Validator(
        [this, name](const std::string& value) {
          // CLI11's value of a flag given without one (or as "=true").
          if (value == "true") return std::string();
          refused = name + " takes no value";
          return refused;
        },
        "");
  }

  // The one-line message for what CLI11 refused.
  std::string Problem(const CLI::ParseError& error, const CommandLineParts& line) const {
    for (CLI::App* command : {write, info, probe}) {
      if (!command->parsed() || command->remaining().empty()) continue;
      const std::string unknown = command->remaining().front();
      if (command == probe && !unknown.starts_with('-')) return "probe takes no data file";
      std::string problem = "unknown option \"" + unknown + "\"";
      return command == info ? problem + " (info takes --format text|json)" : problem;
    }
    if (!refused.empty()) return refused;
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) return line.LastOptionName() + " needs a value";
    if (!app.remaining().empty()) {
      return "unknown command \"" + app.remaining().front() + "\" " + std::string(kCommandList);
    }
    if (app.get_subcommands().empty()) return "no command given " + std::string(kCommandList);
    return error.what();
  }

  CliParse Judged() {
    options.boardText = std::string(kDefaultBoardText);
    if (version) {
      options.command = CliCommand::kVersion;
      return CliParse{std::move(options), {}};
    }
    if (app.get_subcommands().empty()) return Fail("no command given " + std::string(kCommandList));
    for (CLI::App* command : {settings, ports}) {
      if (!command->parsed()) continue;
      options.command = command == ports ? CliCommand::kPorts : CliCommand::kSettings;
      if (!command->remaining().empty()) return Fail(command->get_name() + " takes no arguments");
      return CliParse{std::move(options), {}};
    }
    if (info->parsed()) return JudgedInfo();
    if (probe->parsed()) return JudgedProbe();
    if (write->parsed()) return JudgedWrite();
    return CliParse{std::move(options), {}};  // help
  }

  CliParse JudgedInfo() {
    options.command = CliCommand::kInfo;
    if (info->count("--format") > 0 && infoFormat != "text" && infoFormat != "json") {
      return Fail("info --format takes text or json, not \"" + infoFormat + "\"");
    }
    options.infoJson = infoFormat == "json";
    options.infoFiles = std::move(infoFiles);
    if (options.infoFiles.empty()) return Fail("info needs at least one data file");
    return CliParse{std::move(options), {}};
  }

  CliParse JudgedProbe() {
    options.command = CliCommand::kProbe;
    if (!probe->remaining().empty()) return Fail("probe takes no data file");
    if (probe->count("--format") > 0 && probeFormat != "text" && probeFormat != "json") {
      return Fail("probe --format takes text or json, not \"" + probeFormat + "\"");
    }
    options.probeJson = probeFormat == "json";
    for (const CLI::Option* option : probe->parse_order()) {
      const std::string name = option->get_name();
      if (!probeValues.contains(name)) continue;
      if (std::string error = kWriteOptions.find(name)->second(options, probeValues[name]); !error.empty()) {
        return Fail(error);
      }
    }
    options.board = ChooseBoard(options.boardText);
    if (!options.board.Chosen()) return Fail(options.board.error);
    return CliParse{std::move(options), {}};
  }

  CliParse JudgedWrite() {
    options.command = CliCommand::kWrite;
    if (dataFiles.size() > 1) return Fail("more than one data file given");
    if (!dataFiles.empty()) options.dataFile = dataFiles.front();
    // In the order given, so that the first wrong one is told.
    std::vector<std::string> given;
    for (const CLI::Option* option : write->parse_order()) {
      const std::string name = option->get_name();
      if (kWriteOptions.contains(name) && std::find(given.begin(), given.end(), name) == given.end()) {
        given.push_back(name);
      }
    }
    for (const std::string& name : given) {
      if (std::string error = kWriteOptions.find(name)->second(options, values[name]); !error.empty()) {
        return Fail(error);
      }
    }
    if (std::string error = CheckCombination(options); !error.empty()) return Fail(error);
    options.board = ChooseBoard(options.boardText);
    if (!options.board.Chosen()) return Fail(options.board.error);
    return CliParse{std::move(options), {}};
  }
};

}  // namespace

CliParse ParseCommandLine(const std::vector<std::string>& args) {
  Parser parser;
  const CommandLineParts line = SplitAtOptionsEnd(args);
  const std::vector<std::string>& names = line.names;
  std::vector<std::string> lastFirst = line.lastFirst;
  try {
    parser.app.parse(lastFirst);
  } catch (const CLI::CallForHelp&) {
    parser.options.command = parser.write->parsed() ? CliCommand::kWriteHelp : CliCommand::kHelp;
    return CliParse{std::move(parser.options), {}};
  } catch (const CLI::ParseError& error) {
    return Fail(parser.Problem(error, line));
  }
  parser.dataFiles.insert(parser.dataFiles.end(), names.begin(), names.end());
  parser.infoFiles.insert(parser.infoFiles.end(), names.begin(), names.end());
  for (CLI::App* command : {parser.settings, parser.ports, parser.probe}) {
    if (!names.empty() && command->parsed()) return Fail(command->get_name() + " takes no arguments");
  }
  return parser.Judged();
}

}  // namespace tavrenk
