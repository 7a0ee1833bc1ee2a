#include "ui/framework/window_warning.h"

#include <QMessageBox>
#include <QString>
#include <utility>

#include "common/text.h"
#include "ui/framework/window_text.h"

namespace tavrenk {

namespace {

WarningCapture& Capture() {
  static WarningCapture capture;
  return capture;
}

}  // namespace

void ShowWarning(QWidget* owner, std::string_view text) {
  // As a terminal shows it: no control character acts, and the lines are
  // the message's own (every name in it is on one line).
  const std::string shown = PrintableLines(text);
  if (Capture()) {
    Capture()(owner, shown);
    return;
  }
  QMessageBox box(QMessageBox::Warning, ToQString(kWarningCaption), ToQString(shown), QMessageBox::Ok, owner);
  // Texts are the program's own, never markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

WarningCapture SetWarningCapture(WarningCapture capture) { return std::exchange(Capture(), std::move(capture)); }

}  // namespace tavrenk
