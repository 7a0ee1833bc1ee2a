#pragma once

#include <QFont>
#include <QFontMetrics>

namespace tavrenk {

// The layout units of the windows, in pixels: the places of the status
// display, the sizes of both windows and the help page's scroll steps are
// multiples of them. Measured once, on the interface font.
struct LayoutUnits {
  int charWidth = 0;
  int lineHeight = 0;
};

inline LayoutUnits MeasureLayoutUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  return {metrics.averageCharWidth() + 1, metrics.height() + metrics.leading()};
}

}  // namespace tavrenk
