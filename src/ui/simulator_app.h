#pragma once

#include "board_choice/board_choice.h"
#include "common/settings.h"
#include "ui/framework/window_application.h"
#include "ui/framework/window_resources.h"

namespace tavrenk {

class HelpWindow;
class MainWindow;

// The program's application object: owns the settings, the board the
// downloads go to, the accelerator table and the reference to the one help
// window.
class SimulatorApp final : public Application {
 public:
  explicit SimulatorApp(BoardChoice board);
  ~SimulatorApp() override;

  // Makes and shows the main window (which loads the settings), then loads
  // the accelerator table.
  void InitInstance() override;

  Settings& CurrentSettings() { return settings_; }
  MainWindow* Main() const;

  HelpWindow* Help() const { return helpWindow_; }
  void SetHelpWindow(HelpWindow* window) { helpWindow_ = window; }

  PortProvider& Ports() { return *board_.provider; }
  bool EmulatedBoard() const { return board_.emulated; }
  const AcceleratorTable* Accelerators() const { return accelerators_; }

 protected:
  void InitMainWindow() override;
  // Accelerator keys become commands of the main window, whichever of the
  // program's windows has the focus, but not while a modal dialog or a
  // menu is open.
  bool FilterMessage(QObject* receiver, QEvent* event) override;

 private:
  Settings settings_;
  BoardChoice board_;
  const AcceleratorTable* accelerators_ = nullptr;
  HelpWindow* helpWindow_ = nullptr;
};

}  // namespace tavrenk
