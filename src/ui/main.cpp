// tavrenk: the desktop program.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board_choice/board_choice.h"
#include "common/command_line.h"
#include "common/output_file.h"
#include "common/text.h"
#include "engine/run.h"
#include "engine/write_options.h"
#include "ui/program_start.h"
#include "ui/simulator_app.h"

namespace {

using tavrenk::kBoardOption;
using tavrenk::kTraceOption;

constexpr int kExitUsage = tavrenk::kStatusUsage;
constexpr int kExitNoDisplay = tavrenk::kStatusNoDisplay;
constexpr std::string_view kSpecLabel = "  SPEC: ";
const std::string kUsage =
    "usage: tavrenk [--board SPEC] [--trace FILE] [--home] [DATAFILE] | --help | --version\n" +
    std::string(kSpecLabel) + tavrenk::BriefBoardHelp(kSpecLabel.size()) +
    "\n"
    "  FILE: every port access of the last download (FILE.vcd: as a waveform)\n"
    "  --home: work in the home directory (its tavrenk.cfg), as the desktop entry starts the program\n"
    "  DATAFILE: the data file (.mcs, .rbt or .bit) to select at start-up\n";

// What the program prints, all of it, or why not: a help that did not
// reach its reader is no success.
int Printed(std::string_view text) {
  const std::string error = tavrenk::WriteStandardOutput(text);
  if (error.empty()) return 0;
  std::cerr << "tavrenk: standard output cannot be written: " << error << '\n';
  return tavrenk::kStatusOutputNotWritten;
}

int UsageError(std::string_view problem) {
  std::cerr << "tavrenk: " << tavrenk::Printable(problem) << '\n' << kUsage;
  return kExitUsage;
}

// The program's own options; everything else is Qt's or a data file name.
struct DesktopOptions {
  std::optional<std::string> boardText;
  std::optional<std::string> traceFile;
  bool home = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> forQt;      // in the order given
  std::vector<std::string> fileNames;  // after "--", which Qt never sees
};

// Our options are read before Qt starts, so that a wrong one is told even
// where there is no display. An empty string: all is well.
std::string ReadOptions(int argc, char** argv, DesktopOptions& options) {
  const tavrenk::CommandLineParts line = tavrenk::SplitAtOptionsEnd({argv + 1, argv + argc});
  options.fileNames = line.names;
  CLI::App parser{"tavrenk"};
  parser.set_help_flag();
  parser.allow_extras();
  // Each takes the next argument as its value, whatever it is.
  parser.add_option(std::string(kBoardOption), options.boardText)->expected(1);
  parser.add_option(std::string(kTraceOption), options.traceFile)->expected(1);
  parser.add_flag("--home", options.home);
  parser.add_flag("-h,--help", options.help);
  parser.add_flag("--version", options.version);
  std::vector<std::string> lastFirst = line.lastFirst;
  try {
    parser.parse(lastFirst);
  } catch (const CLI::ArgumentMismatch& error) {
    const std::string option = line.LastOptionName();
    if (option == kBoardOption) return "--board needs a SPEC";
    if (option == kTraceOption) return "--trace needs a FILE";
    return error.what();
  } catch (const CLI::ParseError& error) {
    return error.what();
  }
  if (options.boardText && options.boardText->empty()) return "--board needs a SPEC";
  if (options.traceFile && options.traceFile->empty()) return "--trace needs a FILE";
  options.forQt = parser.remaining();
  return {};
}

// Qt aborts when it finds no display; say so plainly instead.
bool DisplayNamed(const std::vector<std::string>& qtArguments) {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return true;
  }
  return std::find(qtArguments.begin(), qtArguments.end(), "-platform") != qtArguments.end();
}

// What Qt leaves of its arguments are data file names, taken as the bytes
// they were given; an option it did not take is a usage error.
std::string CheckNames(const std::vector<std::string>& leftOver, std::vector<std::string>& fileNames) {
  for (const std::string& argument : leftOver) {
    if (argument.starts_with('-')) return "unknown argument " + argument;
  }
  fileNames.insert(fileNames.begin(), leftOver.begin(), leftOver.end());
  return fileNames.size() > 1 ? "more than one data file" : "";
}

// Qt's arguments as a program's argv, which QApplication edits in place.
class QtArguments {
 public:
  QtArguments(char* program, const std::vector<std::string>& arguments) : text_(arguments) {
    pointers_.push_back(program);
    for (std::string& argument : text_) pointers_.push_back(argument.data());
    count_ = static_cast<int>(pointers_.size());
    pointers_.push_back(nullptr);
  }
  int& Count() { return count_; }
  char** Values() { return pointers_.data(); }
  std::vector<std::string> LeftOver() const { return {pointers_.begin() + 1, pointers_.begin() + count_}; }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
  int count_ = 0;
};

// With no display, Qt is started on its offscreen platform only to hear
// which arguments are its own, so that a wrong one is still a usage error.
std::string CheckNamesWithoutDisplay(char* program, const std::vector<std::string>& forQt,
                                     std::vector<std::string> fileNames) {
  QtArguments arguments(program, forQt);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The probe says nothing of its own (no runtime folder, no fonts).
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  const QApplication probe(arguments.Count(), arguments.Values());
  return CheckNames(arguments.LeftOver(), fileNames);
}

}  // namespace

int main(int argc, char** argv) {
  tavrenk::EnsureStandardDescriptors();
  DesktopOptions options;
  if (const std::string problem = ReadOptions(argc, argv, options); !problem.empty()) return UsageError(problem);
  if (options.help) {
    return Printed(kUsage);
  }
  if (options.version) {
    return Printed("tavrenk " + std::string(TAVRENK_VERSION) + "\n");
  }
  const bool home = options.home;
  tavrenk::RunOutputs outputs;
  // Taken from the start folder, before --home or a file dialog moves.
  if (options.traceFile) {
    if (const tavrenk::DownloadOutcome taken = tavrenk::TakeOutputName(kTraceOption, *options.traceFile, outputs.trace);
        !taken.Succeeded()) {
      return UsageError(taken.message);
    }
  }
  tavrenk::BoardChoice board =
      tavrenk::ChooseBoard(options.boardText.value_or(std::string(tavrenk::kDefaultBoardText)));
  if (!board.Chosen()) return UsageError(board.error);
  // What is known before the window reads the settings: the board, and
  // tavrenk.cfg when it is the start folder's (with --home it is the home
  // folder's); the data file is judged once the window has read them.
  if (const tavrenk::DownloadOutcome checked = home ? tavrenk::CheckBoardWrites(*board.board, outputs)
                                                    : tavrenk::CheckOutputs(*board.board, outputs, tavrenk::Settings{});
      !checked.Succeeded()) {
    return UsageError(checked.message);
  }

  const bool platformArgument =
      std::find(options.forQt.begin(), options.forQt.end(), "-platform") != options.forQt.end();
  if (const std::string noDisplay =
          DisplayNamed(options.forQt) ? tavrenk::UnansweredXDisplay(platformArgument) : "DISPLAY is not set";
      !noDisplay.empty()) {
    if (const std::string problem = CheckNamesWithoutDisplay(argv[0], options.forQt, options.fileNames);
        !problem.empty()) {
      return UsageError(problem);
    }
    std::cerr << "tavrenk: no display to open the window on (" << noDisplay
              << "); start it in a desktop session, or use tavrenk-cli\n";
    return kExitNoDisplay;
  }

  QtArguments qtArguments(argv[0], options.forQt);
  QApplication application(qtArguments.Count(), qtArguments.Values());
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(TAVRENK_APP_ID));
  std::vector<std::string> fileNames = options.fileNames;
  if (const std::string problem = CheckNames(qtArguments.LeftOver(), fileNames); !problem.empty()) {
    return UsageError(problem);
  }

  // The name is taken from where the program was started, before --home moves.
  std::optional<std::string> dataFile;
  if (!fileNames.empty()) dataFile = tavrenk::StartupDataFileName(fileNames.front());
  if (std::string error; home && !tavrenk::EnterHomeDirectory(error)) {
    std::cerr << "tavrenk: " << tavrenk::Printable(error) << '\n';
    return kExitNoDisplay;
  }

  // Without --board, Board= of tavrenk.cfg may choose another board.
  tavrenk::SimulatorApp app(std::move(board), std::move(dataFile), std::move(outputs), options.boardText);
  return app.Run();
}
