#include "ui/framework/window_frame.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>
#include <vector>

#include "ui/framework/window_keys.h"
#include "ui/framework/window_text.h"

namespace tavrenk {

// The client area of a window: paints through the window's paint hook,
// passes keys and size changes on, and carries the scroll bars, whose moves
// go to the window's scroller.
class ClientArea final : public QAbstractScrollArea {
 public:
  explicit ClientArea(Window& owner) : QAbstractScrollArea(&owner), owner_(owner) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
      Scroller* scroller = owner_.GetScroller();
      if (scroller && !owner_.syncingScrollBars_) scroller->ScrollTo(value, scroller->Position(Qt::Vertical));
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
      Scroller* scroller = owner_.GetScroller();
      if (scroller && !owner_.syncingScrollBars_) scroller->ScrollTo(scroller->Position(Qt::Horizontal), value);
    });
  }

  void ShowScrollBars() {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(viewport());
    owner_.ClientPainted(painter);
  }
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::Resize) owner_.ClientResized(viewport()->size());
    return QAbstractScrollArea::viewportEvent(event);
  }
  // The scroller repaints the page at its new origin.
  void scrollContentsBy(int, int) override {}
  void keyPressEvent(QKeyEvent* event) override { owner_.KeyDown(VirtualKeyOf(*event)); }
  void keyReleaseEvent(QKeyEvent* event) override {
    // A held key repeats its press only; the release comes once, at the end.
    if (!event->isAutoRepeat()) owner_.KeyUp(VirtualKeyOf(*event));
  }

 private:
  Window& owner_;
};

namespace {

QString MenuItemText(std::string_view text) {
  QString item = ToQString(text);
  item.replace(QChar(kMenuKeyNameMark), QChar('\t'));  // Qt right-aligns what follows a tab
  return item;
}

std::vector<const char*> XpmLines(const IconTemplate& icon) { return {icon.xpm.begin(), icon.xpm.end()}; }

}  // namespace

Window::Window(QWidget* parent, const QString& caption, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), attributes_{caption, {}, {}}, client_(new ClientArea(*this)) {
  setWindowTitle(caption);
  setCentralWidget(client_);
  setFocusProxy(client_);
}

Window::~Window() = default;

void Window::SetMenu(const MenuTemplate& menu) {
  QMenuBar* bar = menuBar();
  bar->clear();
  for (const MenuPopupTemplate& popup : menu.popups) {
    QMenu* popupMenu = bar->addMenu(ToQString(popup.text));
    for (const MenuItemTemplate& item : popup.items) {
      if (item.command == 0 && item.text.empty()) {
        popupMenu->addSeparator();
        continue;
      }
      QAction* action = popupMenu->addAction(MenuItemText(item.text));
      action->setData(item.command);
      const int command = item.command;
      connect(action, &QAction::triggered, this, [this, command] { ExecuteCommand(command); });
    }
  }
}

void Window::SetIcon(const IconTemplate& icon) {
  const std::vector<const char*> lines = XpmLines(icon);
  setWindowIcon(QIcon(QPixmap(lines.data())));
}

void Window::BindCommand(int command, CommandHandler handler) { commands_[command] = std::move(handler); }

bool Window::ExecuteCommand(int command) {
  if (const auto bound = commands_.find(command); bound != commands_.end()) {
    bound->second();
    return true;
  }
  if (command == kExitCommand) {
    close();
    return true;
  }
  return false;
}

void Window::MakeWindow() {
  setWindowTitle(attributes_.caption);
  move(attributes_.position);
  if (attributes_.size.isValid()) resize(attributes_.size);
  setAttribute(Qt::WA_DeleteOnClose);
  show();
}

void Window::InvalidateClient() { client_->viewport()->update(); }

Scroller& Window::AttachScroller(std::unique_ptr<Scroller> scroller) {
  scroller_ = std::move(scroller);
  scroller_->SetChangeObserver([this] {
    SyncScrollBars();
    InvalidateClient();
  });
  client_->ShowScrollBars();
  SyncScrollBars();
  return *scroller_;
}

void Window::SendScroll(Qt::Orientation orientation, ScrollAction action) {
  if (scroller_) scroller_->Scroll(orientation, action);
}

QWidget* Window::ClientWidget() const { return client_->viewport(); }

QSize Window::ClientSize() const { return client_->viewport()->size(); }

void Window::Focus() {
  raise();
  activateWindow();
  client_->setFocus(Qt::OtherFocusReason);
}

void Window::Paint(Painter&) {}

void Window::KeyDown(std::uint16_t) {}

void Window::KeyUp(std::uint16_t) {}

void Window::SizeChanged(QSize) {}

bool Window::CanClose() { return true; }

void Window::closeEvent(QCloseEvent* event) {
  if (CanClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void Window::ClientPainted(QPainter& painter) {
  if (scroller_) painter.translate(scroller_->Origin());
  QtPainter textPainter(painter);
  Paint(textPainter);
}

void Window::ClientResized(QSize clientSize) {
  if (scroller_ && !isMinimized()) scroller_->SetPageSize(clientSize.width(), clientSize.height());
  SizeChanged(clientSize);
}

void Window::SyncScrollBars() {
  if (!scroller_) return;
  // Not blocking the bars' signals: the scroll area shows and hides them
  // on their range changes.
  syncingScrollBars_ = true;
  const auto sync = [this](QScrollBar* bar, Qt::Orientation orientation) {
    bar->setRange(0, scroller_->ScrollBarMaximum(orientation));
    bar->setSingleStep(1);
    bar->setPageStep(std::max(scroller_->PageStep(orientation), 0));
    bar->setValue(scroller_->Position(orientation));
  };
  sync(client_->horizontalScrollBar(), Qt::Horizontal);
  sync(client_->verticalScrollBar(), Qt::Vertical);
  syncingScrollBars_ = false;
}

}  // namespace tavrenk
