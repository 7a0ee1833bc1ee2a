// tavrenk: the desktop program.
#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board_choice/board_choice.h"
#include "common/output_file.h"
#include "engine/run.h"
#include "ui/program_start.h"
#include "ui/simulator_app.h"

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitNoDisplay = 69;
constexpr std::string_view kBoardOption = "--board";
constexpr std::string_view kTraceOption = "--trace";
constexpr std::string_view kUsage =
    "usage: tavrenk [--board SPEC] [--trace FILE] [--home] [DATAFILE] | --help | --version\n"
    "  SPEC: parport (the default), parport:/dev/parportN, ioport (root), gpio[:CHIP][:LINES],\n"
    "        ftdi[:DEVICE][,rate=N] (a USB adapter),\n"
    "        emulator[:256k,absent,miscount,badecho], or ssh:[USER@]HOST[:SPEC] (a board on another computer)\n"
    "  FILE: every port access of the last download (FILE.vcd: as a waveform)\n"
    "  --home: work in the home directory (its tavrenk.cfg), as the desktop entry starts the program\n"
    "  DATAFILE: the data file (.mcs, .rbt or .bit) to select at start-up\n";

int UsageError(std::string_view problem) {
  std::cerr << "tavrenk: " << problem << '\n' << kUsage;
  return kExitUsage;
}

// "--name VALUE" or "--name=VALUE" at argv[i]: true when it is that option,
// with value set (empty for a missing VALUE) and i moved past it.
bool TakeOption(std::string_view name, int argc, char** argv, int& i, std::optional<std::string>& value) {
  const std::string_view argument = argv[i];
  if (argument == name) {
    value = i + 1 < argc ? argv[++i] : "";
    return true;
  }
  if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
    value = std::string(argument.substr(name.size() + 1));
    return true;
  }
  return false;
}

// Qt aborts when it finds no display; say so plainly instead.
bool DisplayNamed(const std::vector<char*>& qtArguments) {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return true;
  }
  for (const char* argument : qtArguments) {
    if (std::string_view(argument) == "-platform") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  tavrenk::EnsureStandardDescriptors();
  // Our own option is read before Qt starts, so that a wrong one is told
  // even where there is no display; the rest is Qt's.
  std::optional<std::string> boardText;
  std::optional<std::string> traceFile;
  tavrenk::RunOutputs outputs;
  bool home = false;
  std::vector<char*> qtArguments{argv[0]};
  std::vector<std::string> fileNames;  // after "--", which Qt never sees
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") {
      fileNames.assign(argv + i + 1, argv + argc);
      break;
    }
    if (argument == "--home") {
      home = true;
    } else if (TakeOption(kBoardOption, argc, argv, i, boardText)) {
      if (boardText->empty()) return UsageError("--board needs a SPEC");
    } else if (TakeOption(kTraceOption, argc, argv, i, traceFile)) {
      // Taken from the start folder, before --home or a file dialog moves.
      if (const tavrenk::DownloadOutcome taken = tavrenk::TakeOutputName(kTraceOption, *traceFile, outputs.trace);
          !taken.Succeeded()) {
        return UsageError(taken.message);
      }
    } else if (argument == "--help" || argument == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (argument == "--version") {
      std::cout << "tavrenk " << TAVRENK_VERSION << '\n';
      return 0;
    } else {
      qtArguments.push_back(argv[i]);
    }
  }
  tavrenk::BoardChoice board = tavrenk::ChooseBoard(boardText.value_or(std::string(tavrenk::kDefaultBoardText)));
  if (!board.Chosen()) return UsageError(board.error);
  // What the start folder alone decides (the board, tavrenk.cfg there); the
  // data file is judged once the window has read the settings.
  if (const tavrenk::DownloadOutcome checked = tavrenk::CheckOutputs(*board.board, outputs, tavrenk::Settings{});
      !checked.Succeeded()) {
    return UsageError(checked.message);
  }

  if (!DisplayNamed(qtArguments)) {
    std::cerr << "tavrenk: no display to open the window on (DISPLAY is not set); start it in a desktop "
                 "session, or use tavrenk-cli\n";
    return kExitNoDisplay;
  }

  int qtArgumentCount = static_cast<int>(qtArguments.size());
  qtArguments.push_back(nullptr);
  QApplication application(qtArgumentCount, qtArguments.data());
  // Lets the desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(TAVRENK_APP_ID));
  // What Qt left over are names, taken as the bytes they were given.
  std::vector<std::string> leftOver(qtArguments.begin() + 1, qtArguments.begin() + qtArgumentCount);
  for (const std::string& argument : leftOver) {
    if (argument.starts_with('-')) return UsageError("unknown argument " + argument);
  }
  fileNames.insert(fileNames.begin(), leftOver.begin(), leftOver.end());
  if (fileNames.size() > 1) return UsageError("more than one data file");

  // The name is taken from where the program was started, before --home moves.
  std::optional<std::string> dataFile;
  if (!fileNames.empty()) dataFile = tavrenk::StartupDataFileName(fileNames.front());
  if (std::string error; home && !tavrenk::EnterHomeDirectory(error)) {
    std::cerr << "tavrenk: " << error << '\n';
    return kExitNoDisplay;
  }

  tavrenk::SimulatorApp app(std::move(board), std::move(dataFile), std::move(outputs));
  return app.Run();
}
