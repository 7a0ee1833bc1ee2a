#include "ui/framework/window_warning.h"

#include <QMessageBox>
#include <QString>
#include <utility>

#include "ui/framework/window_text.h"

namespace tavrenk {

namespace {

WarningCapture& Capture() {
  static WarningCapture capture;
  return capture;
}

}  // namespace

void ShowWarning(QWidget* owner, std::string_view text) {
  if (Capture()) {
    Capture()(owner, text);
    return;
  }
  QMessageBox box(QMessageBox::Warning, ToQString(kWarningCaption), ToQString(text), QMessageBox::Ok, owner);
  // Texts are the program's own, never markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

WarningCapture SetWarningCapture(WarningCapture capture) { return std::exchange(Capture(), std::move(capture)); }

}  // namespace tavrenk
