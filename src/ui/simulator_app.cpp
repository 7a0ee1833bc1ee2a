#include "ui/simulator_app.h"

#include <QApplication>

#include "ui/main_window.h"

namespace tavrenk {

SimulatorApp::SimulatorApp(BoardChoice board, std::optional<std::string> startupDataFile)
    : board_(std::move(board)), startupDataFile_(std::move(startupDataFile)) {
  // The loop ends with the main window, not with the last window: the help
  // window goes with it.
  QApplication::setQuitOnLastWindowClosed(false);
}

// The windows go first, while the state they reach is still there.
SimulatorApp::~SimulatorApp() { delete mainWindow_.data(); }

void SimulatorApp::InitInstance() {
  mainWindow_ = new MainWindow(*this);
  // Only the loop that Run started ends with it.
  QObject::connect(mainWindow_, &QObject::destroyed, [this] {
    if (running_) QCoreApplication::exit(0);
  });
  mainWindow_->show();
  mainWindow_->LoadAccelerators();
  // After the configuration file, so that the name replaces its SimFile=.
  if (startupDataFile_) mainWindow_->ChooseDataFile(*startupDataFile_);
}

MainWindow* SimulatorApp::Main() const { return mainWindow_.data(); }

int SimulatorApp::Run() {
  InitInstance();
  running_ = true;
  QApplication::exec();
  running_ = false;
  return 0;
}

}  // namespace tavrenk
