#include "ui/framework/window_scroller.h"

#include <algorithm>

namespace tavrenk {

namespace {

constexpr int kScrollBarLimit = 32767;

}  // namespace

// A unit below one pixel would make every page step a division by zero.
Scroller::Scroller(int xUnit, int yUnit, int xRange, int yRange)
    : x_{std::max(xUnit, 1), xRange}, y_{std::max(yUnit, 1), yRange} {}

int Scroller::Clamped(int position, int range) { return std::clamp(position, 0, std::max(range, 0)); }

void Scroller::SetRange(int xRange, int yRange) {
  x_.range = xRange;
  y_.range = yRange;
  x_.position = Clamped(x_.position, x_.range);
  y_.position = Clamped(y_.position, y_.range);
  Changed();
}

void Scroller::SetPageSize(int clientWidth, int clientHeight) {
  x_.page = (clientWidth + 1) / x_.unit - 1;
  y_.page = (clientHeight + 1) / y_.unit - 1;
  Changed();
}

void Scroller::Scroll(Qt::Orientation orientation, ScrollAction action) {
  Axis& axis = AxisOf(orientation);
  int step = 0;
  switch (action) {
    case ScrollAction::kLineUp: step = -1; break;
    case ScrollAction::kLineDown: step = 1; break;
    case ScrollAction::kPageUp: step = -axis.page; break;
    case ScrollAction::kPageDown: step = axis.page; break;
  }
  const int moved = Clamped(axis.position + step, axis.range);
  if (moved == axis.position) return;
  axis.position = moved;
  Changed();
}

void Scroller::ScrollTo(int xPosition, int yPosition) {
  const int x = Clamped(xPosition, x_.range);
  const int y = Clamped(yPosition, y_.range);
  if (x == x_.position && y == y_.position) return;
  x_.position = x;
  y_.position = y;
  Changed();
}

int Scroller::ScrollBarMaximum(Qt::Orientation orientation) const {
  return std::clamp(AxisOf(orientation).range, 0, kScrollBarLimit);
}

QPoint Scroller::Origin() const { return {-x_.position * x_.unit, -y_.position * y_.unit}; }

void Scroller::Changed() {
  if (observer_) observer_();
}

}  // namespace tavrenk
