#include "ui/change_watcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QMetaObject>
#include <cerrno>
#include <cstring>

#include "engine/data_file_watch.h"

namespace tavrenk {

std::unique_ptr<ChangeWatcher> ChangeWatcher::Start(const std::string& path, QObject* context, Notify notify,
                                                    std::string& error) {
  std::unique_ptr<DataFileWatch> watch = DataFileWatch::Open(path, error);
  if (!watch) return nullptr;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<ChangeWatcher> watcher(new ChangeWatcher(std::move(watch), path, wake));
  watcher->thread_ =
      std::thread([w = watcher.get(), context, notify = std::move(notify)] { w->Watch(context, notify); });
  return watcher;
}

ChangeWatcher::ChangeWatcher(std::unique_ptr<DataFileWatch> watch, std::string path, int wake[2])
    : watch_(std::move(watch)), path_(std::move(path)), wakeRead_(wake[0]), wakeWrite_(wake[1]) {
  watch_->NoteLoaded();
}

ChangeWatcher::~ChangeWatcher() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
  if (thread_.joinable()) thread_.join();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void ChangeWatcher::Watch(QObject* context, const Notify& notify) {
  for (;;) {
    std::string error;
    const FileWatch::Wake wake = watch_->WaitForFinishedChange(kDefaultSettle, wakeRead_, error);
    if (wake == FileWatch::Wake::kCancelled) return;
    if (wake == FileWatch::Wake::kChanged) watch_->NoteLoaded();
    QMetaObject::invokeMethod(
        context, [notify, error] { notify(error); }, Qt::QueuedConnection);
    if (wake == FileWatch::Wake::kFailed) return;
  }
}

}  // namespace tavrenk
