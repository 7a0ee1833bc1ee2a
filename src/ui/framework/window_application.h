#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/framework/window_frame.h"
#include "ui/framework/window_resources.h"

class QEvent;

namespace tavrenk {

// The application object: start-up hooks, the message loop, and a message
// filter that sees every event bound for a widget before the widget does.
// A QApplication must exist before it.
class Application : public QObject {
 public:
  Application(const ResourceModule& resources, const QString& name);
  ~Application() override;

  // Instance initialisation, then the message loop until the main window
  // is destroyed. Returns the program's exit status.
  int Run();

  // The framework's instance initialisation: makes the main window through
  // InitMainWindow and shows it. Programs extend it.
  virtual void InitInstance();

  Window* MainWindowObject() const { return mainWindow_; }
  const ResourceModule& Resources() const { return resources_; }
  const QString& Name() const { return name_; }

  // Makes a window object's window and shows it; false when there is none
  // to make.
  bool MakeWindow(Window* window);

 protected:
  // Builds the main window object and hands it over with SetMainWindow.
  virtual void InitMainWindow() = 0;
  void SetMainWindow(Window* window);
  // Destroys the main window and with it every window it owns; derived
  // applications call it first thing in their destructor, while the state
  // those windows reach is still there.
  void DestroyMainWindow();

  // True when the event was consumed and must not reach its widget.
  virtual bool FilterMessage(QObject* receiver, QEvent* event);

  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  const ResourceModule& resources_;
  QString name_;
  QPointer<Window> mainWindow_;
  bool running_ = false;
};

}  // namespace tavrenk
