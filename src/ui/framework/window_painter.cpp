#include "ui/framework/window_painter.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavrenk {

QColor QtPainter::TextColor() const { return painter_.pen().color(); }

void QtPainter::SetTextColor(const QColor& color) { painter_.setPen(color); }

void QtPainter::TextOut(int x, int y, const QString& text) {
  painter_.drawText(x, y + painter_.fontMetrics().ascent(), text);
}

}  // namespace tavrenk
