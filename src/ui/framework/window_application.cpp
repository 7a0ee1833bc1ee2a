#include "ui/framework/window_application.h"

#include <QApplication>

namespace tavrenk {

Application::Application(const ResourceModule& resources, const QString& name) : resources_(resources), name_(name) {
  // The loop ends with the main window, not with the last window: the help
  // window goes with it.
  QApplication::setQuitOnLastWindowClosed(false);
  qApp->installEventFilter(this);
}

Application::~Application() {
  qApp->removeEventFilter(this);
  DestroyMainWindow();
}

void Application::DestroyMainWindow() { delete mainWindow_.data(); }

int Application::Run() {
  InitInstance();
  if (!mainWindow_) return 0;
  running_ = true;
  QApplication::exec();
  running_ = false;
  return 0;
}

void Application::InitInstance() {
  InitMainWindow();
  MakeWindow(mainWindow_);
}

bool Application::MakeWindow(Window* window) {
  if (!window) return false;
  window->MakeWindow();
  return true;
}

void Application::SetMainWindow(Window* window) {
  mainWindow_ = window;
  // Only the loop that Run started ends with it.
  if (window)
    connect(window, &QObject::destroyed, this, [this] {
      if (running_) QCoreApplication::exit(0);
    });
}

bool Application::FilterMessage(QObject*, QEvent*) { return false; }

bool Application::eventFilter(QObject* receiver, QEvent* event) {
  // Each event passes once, on its way to the widget; the platform window
  // that carries it there is skipped.
  if (!receiver->isWidgetType()) return false;
  return FilterMessage(receiver, event);
}

}  // namespace tavrenk
