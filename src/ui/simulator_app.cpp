#include "ui/simulator_app.h"

#include <QApplication>
#include <QKeyEvent>

#include "ui/framework/window_keys.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/resources/program_resources.h"

namespace tavrenk {

SimulatorApp::SimulatorApp(BoardChoice board) : Application(ProgramResources(), QString()), board_(std::move(board)) {}

SimulatorApp::~SimulatorApp() { DestroyMainWindow(); }

void SimulatorApp::InitInstance() {
  Application::InitInstance();
  accelerators_ = FindAccelerators(Resources(), kAcceleratorTableName);
}

MainWindow* SimulatorApp::Main() const { return static_cast<MainWindow*>(MainWindowObject()); }

void SimulatorApp::InitMainWindow() { SetMainWindow(new MainWindow(*this)); }

bool SimulatorApp::FilterMessage(QObject* receiver, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !accelerators_ || !Main()) return false;
  const QWidget* window = static_cast<QWidget*>(receiver)->window();
  if (window != Main() && window != helpWindow_) return false;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  const std::optional<int> command = TranslateAccelerator(*accelerators_, *static_cast<QKeyEvent*>(event));
  if (!command) return false;
  Main()->ExecuteCommand(*command);
  return true;
}

}  // namespace tavrenk
