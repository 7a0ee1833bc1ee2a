#include "ui/simulator_app.h"

#include <unistd.h>

#include <QApplication>
#include <iostream>

#include "common/cancel_signals.h"
#include "common/text.h"
#include "settings/settings_file.h"
#include "ui/framework/window_warning.h"
#include "ui/main_window.h"

namespace tavrenk {

SimulatorApp::SimulatorApp(BoardChoice board, std::optional<std::string> startupDataFile, RunOutputs outputs,
                           std::optional<std::string> boardText)
    : board_(std::move(board)),
      boardText_(boardText.value_or(std::string(kDefaultBoardText))),
      boardGiven_(boardText.has_value()),
      startupDataFile_(std::move(startupDataFile)),
      outputs_(std::move(outputs)) {
  // The loop ends with the main window, not with the last window: the help
  // window goes with it.
  QApplication::setQuitOnLastWindowClosed(false);
}

// The windows go first, while the state they reach is still there.
SimulatorApp::~SimulatorApp() { delete mainWindow_.data(); }

bool SimulatorApp::InitInstance(std::string* problem) {
  mainWindow_ = new MainWindow(*this);
  // The data file the window starts with: the one named, else SimFile=.
  Settings first = settings_;
  if (startupDataFile_) first.dataFileName = *startupDataFile_;
  if (const DownloadOutcome checked = CheckOutputs(*board_.board, outputs_, first); !checked.Succeeded()) {
    if (problem) *problem = checked.message;
    delete mainWindow_.data();
    return false;
  }
  // Only the loop that Run started ends with it.
  QObject::connect(mainWindow_, &QObject::destroyed, [this] {
    if (running_) QCoreApplication::exit(0);
  });
  mainWindow_->show();
  mainWindow_->LoadAccelerators();
  // After the configuration file, so that the name replaces its SimFile=.
  if (startupDataFile_) mainWindow_->ChooseDataFile(*startupDataFile_);
  return true;
}

MainWindow* SimulatorApp::Main() const { return mainWindow_.data(); }

bool SimulatorApp::TakeBoard(const std::string& text, std::string* error) {
  BoardChoice choice = ChooseBoardText(text);
  if (!choice.Chosen()) {
    if (error) *error = choice.error;
    return false;
  }
  board_ = std::move(choice);
  boardText_ = text;
  settings_.boardText = text;
  return true;
}

void SimulatorApp::ApplyBoardSetting(QWidget* owner, bool startup) {
  if (startup && boardGiven_) settings_.boardText = boardText_;
  const std::string text = settings_.boardText;
  if (text == boardText_) return;
  if (std::string error; !TakeBoard(text, &error)) {
    settings_.boardText = boardText_;
    ShowWarning(owner, "Board=" + text + " in " + std::string(kSettingsFileName) + ": " + error + "\nThe board " +
                           boardText_ + " is used instead.");
  }
}

int SimulatorApp::Run() {
  // The handler only notes the signal and wakes the event loop here, which
  // cancels a download under way or ends the program.
  InstallCancelSignals(quitToken_);
  if (WakeDescriptor() >= 0) {
    signalNotifier_ = std::make_unique<QSocketNotifier>(WakeDescriptor(), QSocketNotifier::Read);
    QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this] {
      char bytes[16];
      while (::read(WakeDescriptor(), bytes, sizeof bytes) > 0) {
      }
      if (!mainWindow_ || !mainWindow_->CancelRunningDownload()) QuitForSignal();
    });
  }
  if (std::string problem; !InitInstance(&problem)) {
    std::cerr << "tavrenk: " << Printable(problem) << '\n';
    return kStatusUsage;
  }
  running_ = true;
  const int status = QApplication::exec();
  running_ = false;
  return status;
}

bool SimulatorApp::QuitAsked() const { return quitToken_.Cancelled(); }

void SimulatorApp::QuitForSignal() { QCoreApplication::exit(CancelExitStatus()); }

}  // namespace tavrenk
