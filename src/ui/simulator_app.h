#pragma once

#include <QPointer>
#include <optional>
#include <string>

#include "board_choice/board_choice.h"
#include "common/settings.h"
#include "ftdi/ftdi_adapters.h"
#include "parport/parport_survey.h"
#include "ui/layout_units.h"

namespace tavrenk {

class HelpWindow;
class MainWindow;

// What the desktop program keeps for its whole run: the settings, the
// layout units, the board the downloads go to, the main window and the
// reference to the one help window. A QApplication must exist before it.
class SimulatorApp final {
 public:
  // startupDataFile: a name from the command line, selected once the
  // window is up, as Select would select it.
  explicit SimulatorApp(BoardChoice board, std::optional<std::string> startupDataFile = std::nullopt);
  ~SimulatorApp();
  SimulatorApp(const SimulatorApp&) = delete;
  SimulatorApp& operator=(const SimulatorApp&) = delete;

  // Makes and shows the main window (which loads the settings), loads its
  // accelerator table, then selects the start-up data file.
  void InitInstance();
  // InitInstance, then the event loop until the main window is destroyed.
  // Returns the program's exit status.
  int Run();

  Settings& CurrentSettings() { return settings_; }
  LayoutUnits& Units() { return units_; }
  MainWindow* Main() const;

  HelpWindow* Help() const { return helpWindow_; }
  void SetHelpWindow(HelpWindow* window) { helpWindow_ = window; }

  // The board on this computer; only when Remote() names none.
  PortProvider& Ports() { return *board_.provider; }
  // The board on another computer, reached through ssh.
  const std::optional<SshTarget>& Remote() const { return board_.remote; }

  // The parallel ports of this computer, as the settings dialog lists them.
  PortSurvey SurveyPorts() const { return SurveyParports(*portSystem_, portLocations_); }
  void SetPortLocations(std::shared_ptr<ParportSystem> system, ParportLocations locations) {
    portSystem_ = std::move(system);
    portLocations_ = std::move(locations);
  }
  // The FTDI USB adapters of this computer, as the settings dialog names them.
  std::vector<std::string> UsbAdapters() const { return FtdiSurveyItems(SurveyFtdi(*ftdiSystem_)); }
  void SetFtdiSystem(std::shared_ptr<FtdiSystem> system) { ftdiSystem_ = std::move(system); }
  bool EmulatedBoard() const { return board_.emulated; }
  // Whether the board's runs check the port address.
  bool UsesIoAddress() const { return board_.UsesIoAddress(); }

 private:
  Settings settings_;
  LayoutUnits units_;
  BoardChoice board_;
  std::optional<std::string> startupDataFile_;
  std::shared_ptr<ParportSystem> portSystem_ = SystemParport();
  ParportLocations portLocations_;
  std::shared_ptr<FtdiSystem> ftdiSystem_ = SystemFtdi();
  QPointer<MainWindow> mainWindow_;
  HelpWindow* helpWindow_ = nullptr;
  bool running_ = false;
};

}  // namespace tavrenk
