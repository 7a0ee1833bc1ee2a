#pragma once

#include <QColor>
#include <QString>

class QPainter;

namespace tavrenk {

// What a paint hook draws with: text at a point, in a colour. Paint hooks
// draw through this so that what they draw can also be recorded.
class Painter {
 public:
  virtual ~Painter() = default;
  virtual QColor TextColor() const = 0;
  virtual void SetTextColor(const QColor& color) = 0;
  // Draws the text with its top-left corner at (x, y), in the font and
  // background mode in effect.
  virtual void TextOut(int x, int y, const QString& text) = 0;
};

// Draws on a Qt painter, whose pen colour is the text colour.
class QtPainter final : public Painter {
 public:
  explicit QtPainter(QPainter& painter) : painter_(painter) {}
  QColor TextColor() const override;
  void SetTextColor(const QColor& color) override;
  void TextOut(int x, int y, const QString& text) override;

 private:
  QPainter& painter_;
};

}  // namespace tavrenk
