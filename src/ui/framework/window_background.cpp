#include "ui/framework/window_background.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <exception>
#include <thread>

namespace tavrenk {

namespace {

// Wide enough for the longest label without the dialog growing as it runs.
constexpr int kDialogWidthInCharacters = 44;

// Swallows the user's input to every window while installed: keys, mouse,
// shortcuts and close requests, but not painting. What goes to the spared
// widget (the progress dialog with its Cancel button) passes.
class InputBlocker final : public QObject {
 public:
  explicit InputBlocker(QWidget* spared = nullptr) : spared_(spared) { qApp->installEventFilter(this); }
  ~InputBlocker() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (spared_ && IsWithin(target)) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::ContextMenu: return true;
      case QEvent::Close: event->ignore(); return true;
      default: return false;
    }
  }

 private:
  bool IsWithin(QObject* target) const {
    for (QObject* o = target; o; o = o->parent()) {
      if (o == spared_) return true;
    }
    return false;
  }
  QWidget* spared_;
};

void Show(QProgressDialog& dialog, const ProgressReport& report) {
  dialog.setLabelText(report.label);
  // Only forward: a value at the minimum would restart the dialog's timer.
  if (report.permille > dialog.value()) dialog.setValue(std::min(report.permille, kProgressComplete));
}

}  // namespace

void RunInBackground(QWidget* owner, const QString& caption, const QString& firstLabel, const BackgroundWork& work,
                     int minimumDurationMs, const std::function<void()>& onCancel) {
  QProgressDialog dialog(firstLabel, QString(), 0, kProgressComplete, owner);
  dialog.setWindowTitle(caption);
  if (onCancel) {
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    // The dialog stays until the work has ended: a window left modal
    // without it would look dead.
    QObject::disconnect(&dialog, SIGNAL(canceled()), &dialog, SLOT(cancel()));
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&onCancel, &dialog] {
      dialog.setLabelText(QStringLiteral("Cancelling..."));
      onCancel();
    });
  } else {
    dialog.setCancelButton(nullptr);
  }
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(minimumDurationMs);
  dialog.setMinimumWidth(dialog.fontMetrics().averageCharWidth() * kDialogWidthInCharacters);
  dialog.setValue(0);  // starts the clock of the minimum duration

  const InputBlocker blocker(onCancel ? &dialog : nullptr);
  QEventLoop loop;
  std::exception_ptr failure;
  const ProgressReporter report = [&dialog](const ProgressReport& progress) {
    QMetaObject::invokeMethod(
        &dialog, [&dialog, progress] { Show(dialog, progress); }, Qt::QueuedConnection);
  };
  std::thread worker([&] {
    try {
      work(report);
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrenk
