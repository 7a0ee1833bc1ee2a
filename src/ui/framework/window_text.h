#pragma once

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <string>
#include <string_view>

namespace tavrenk {

// The program keeps its texts and file names as bytes; this platform spells
// both in UTF-8.
inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStdString(const QString& text) { return text.toUtf8().toStdString(); }

// Draws the text with its top-left corner at (x, y), in the painter's font,
// pen colour and background mode.
inline void DrawTextAt(QPainter& painter, int x, int y, const QString& text) {
  painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}

}  // namespace tavrenk
