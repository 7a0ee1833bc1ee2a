#pragma once

#include <QAbstractScrollArea>
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <cstdint>

class QPainter;

namespace tavrenk {

class HelpWindow;
class MainWindow;
class SimulatorApp;

enum class ScrollAction { kLineUp, kLineDown, kPageUp, kPageDown };

// The help window's client area: a page scrolled in units (pixels per unit
// across and down) by its two scroll bars. Positions stay within 0 .. range
// (0 when the range is below 0); a line step is one unit, a page step what
// fits in the client area less one. The bars show the ranges cut to
// 0 .. 32767 and hold the positions.
class HelpPage final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  HelpPage(HelpWindow& owner, int xUnit, int yUnit, int xRange, int yRange);

  void SetRange(int xRange, int yRange);
  // What a click on a scroll bar's arrow or shaft does.
  void Scroll(Qt::Orientation orientation, ScrollAction action);

  int Unit(Qt::Orientation orientation) const { return AxisOf(orientation).unit; }
  int Range(Qt::Orientation orientation) const { return AxisOf(orientation).range; }
  int Position(Qt::Orientation orientation) const;
  int PageStep(Qt::Orientation orientation) const { return AxisOf(orientation).page; }
  // The range as the scroll bar shows it.
  int ScrollBarMaximum(Qt::Orientation orientation) const;
  // Where the page's origin lands in the client area during painting.
  QPoint Origin() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  // The page is drawn again at its new origin.
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  struct Axis {
    int unit;
    int range;
    int page = 1;
  };
  const Axis& AxisOf(Qt::Orientation orientation) const { return orientation == Qt::Horizontal ? x_ : y_; }
  QScrollBar* BarOf(Qt::Orientation orientation) const;
  void SetPageSize(QSize clientSize);
  void ShowAxis(Qt::Orientation orientation);

  HelpWindow& owner_;
  Axis x_;
  Axis y_;
};

// The help page: 59 lines in a sizeable, scrollable window owned by the
// main window. Esc closes it when released; it deletes itself when closed.
class HelpWindow final : public QMainWindow {
  Q_OBJECT

 public:
  HelpWindow(MainWindow& parent, SimulatorApp& app);
  ~HelpWindow() override;

  void PaintHelp(QPainter& painter);
  void HelpKeyDown(std::uint16_t virtualKey);
  void HelpKeyUp(std::uint16_t virtualKey);
  void HelpSize(QSize clientSize);

  HelpPage& Page() const { return *page_; }
  // The part of the window the page is drawn on.
  QWidget* ClientWidget() const { return page_->viewport(); }
  QSize ClientSize() const { return page_->viewport()->size(); }
  // Gives the window the keyboard focus and brings it to the front.
  void Focus();
  // Accelerators act on the main window whichever window has the focus.
  bool FilterMessage(const QKeyEvent& event);

 private:
  MainWindow& main_;
  SimulatorApp& app_;
  HelpPage* page_;
};

}  // namespace tavrenk
