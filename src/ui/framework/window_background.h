#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tavrenk {

inline constexpr int kProgressComplete = 1000;

struct ProgressReport {
  QString label;
  int permille = 0;  // how much is done, 0 .. kProgressComplete
};

// Called from the worker thread, as often as there is news.
using ProgressReporter = std::function<void(const ProgressReport&)>;
using BackgroundWork = std::function<void(const ProgressReporter& report)>;

// Runs the work on a worker thread and returns when it is done. Meanwhile
// the windows keep repainting but take no input, so no other command can
// start, and after minimumDurationMs a modal progress dialog shows what the
// work last reported. With onCancel the dialog has a Cancel button (Esc
// too) that calls it once; the work must then end soon by itself. An
// exception of the work is thrown again here.
void RunInBackground(QWidget* owner, const QString& caption, const QString& firstLabel, const BackgroundWork& work,
                     int minimumDurationMs = 500, const std::function<void()>& onCancel = {});

}  // namespace tavrenk
