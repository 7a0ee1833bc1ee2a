#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "ui/framework/window_painter.h"
#include "ui/framework/window_resources.h"
#include "ui/framework/window_scroller.h"

namespace tavrenk {

class ClientArea;

// A window object: creation attributes, a menu, a command table from
// command numbers to handlers, a paint hook drawing into the client area,
// key and size hooks, and optionally a scroller. Once made, the window
// belongs to the framework, which deletes the object when the window closes
// (a child window with its parent).
class Window : public QMainWindow {
  Q_OBJECT

 public:
  struct Attributes {
    QString caption;
    QPoint position;  // of the frame, in screen coordinates
    QSize size;       // of the window, its menu bar included
  };

  explicit Window(QWidget* parent, const QString& caption, Qt::WindowFlags flags = Qt::Window);
  ~Window() override;

  Attributes& Attr() { return attributes_; }
  const Attributes& Attr() const { return attributes_; }

  void SetMenu(const MenuTemplate& menu);
  void SetIcon(const IconTemplate& icon);

  using CommandHandler = std::function<void()>;
  void BindCommand(int command, CommandHandler handler);
  // Runs the handler the table binds to the command; the exit command,
  // when not bound, closes the window. Returns whether anything ran.
  bool ExecuteCommand(int command);

  // Makes the window on the screen from its attributes and shows it.
  void MakeWindow();

  // Asks for the whole client area to be painted again, background first.
  void InvalidateClient();

  // Attaches a scroller (the window owns it) and shows its scroll bars.
  Scroller& AttachScroller(std::unique_ptr<Scroller> scroller);
  Scroller* GetScroller() const { return scroller_.get(); }
  // What a click on a scroll bar's arrow or shaft does.
  void SendScroll(Qt::Orientation orientation, ScrollAction action);

  // The client area: the part of the window the paint hook draws on.
  QWidget* ClientWidget() const;
  QSize ClientSize() const;

  // Gives the window the keyboard focus and brings it to the front.
  void Focus();

 protected:
  virtual void Paint(Painter& painter);
  virtual void KeyDown(std::uint16_t virtualKey);
  virtual void KeyUp(std::uint16_t virtualKey);
  // After the framework's own size handling, with the new client size.
  virtual void SizeChanged(QSize clientSize);
  // Asked before the window closes; true lets it close.
  virtual bool CanClose();

  void closeEvent(QCloseEvent* event) override;

 private:
  friend class ClientArea;
  void ClientPainted(QPainter& painter);
  void ClientResized(QSize clientSize);
  void SyncScrollBars();

  Attributes attributes_;
  std::map<int, CommandHandler> commands_;
  std::unique_ptr<Scroller> scroller_;
  ClientArea* client_;
  bool syncingScrollBars_ = false;
};

}  // namespace tavrenk
