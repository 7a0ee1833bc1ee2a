#pragma once

#include <QPoint>
#include <Qt>
#include <functional>

namespace tavrenk {

enum class ScrollAction { kLineUp, kLineDown, kPageUp, kPageDown };

// Scrolls a window's contents in units (pixels per unit across and down).
// Positions stay within 0 .. range (0 when the range is below 0); a line
// step is one unit, a page step what fits in the client area less one.
class Scroller {
 public:
  Scroller(int xUnit, int yUnit, int xRange, int yRange);

  void SetRange(int xRange, int yRange);
  // Page steps from the client area's size in pixels.
  void SetPageSize(int clientWidth, int clientHeight);
  void Scroll(Qt::Orientation orientation, ScrollAction action);
  void ScrollTo(int xPosition, int yPosition);

  int Unit(Qt::Orientation orientation) const { return AxisOf(orientation).unit; }
  int Range(Qt::Orientation orientation) const { return AxisOf(orientation).range; }
  int Position(Qt::Orientation orientation) const { return AxisOf(orientation).position; }
  int PageStep(Qt::Orientation orientation) const { return AxisOf(orientation).page; }
  // The range as a scroll bar shows it: 0 .. 32767.
  int ScrollBarMaximum(Qt::Orientation orientation) const;

  // Where the page's origin lands in the client area during painting.
  QPoint Origin() const;

  // Called after anything changed, so that the window can follow.
  void SetChangeObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  struct Axis {
    int unit;
    int range;
    int position = 0;
    int page = 1;
  };
  Axis& AxisOf(Qt::Orientation orientation) { return orientation == Qt::Horizontal ? x_ : y_; }
  const Axis& AxisOf(Qt::Orientation orientation) const { return orientation == Qt::Horizontal ? x_ : y_; }
  static int Clamped(int position, int range);
  void Changed();

  Axis x_;
  Axis y_;
  std::function<void()> observer_;
};

}  // namespace tavrenk
