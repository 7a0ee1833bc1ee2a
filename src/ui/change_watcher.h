#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tavrenk {

class DataFileWatch;

// "Write on change": waits for finished changes of the data file on a
// thread of its own and tells the interface thread of each (an empty
// error), or that the watch broke (the error). Ends with its owner.
class ChangeWatcher final {
 public:
  using Notify = std::function<void(const std::string& error)>;

  // notify runs on context's thread; nullptr and error when the file's
  // folder cannot be watched.
  static std::unique_ptr<ChangeWatcher> Start(const std::string& path, QObject* context, Notify notify,
                                              std::string& error);
  ~ChangeWatcher();
  ChangeWatcher(const ChangeWatcher&) = delete;
  ChangeWatcher& operator=(const ChangeWatcher&) = delete;

  const std::string& Path() const { return path_; }

 private:
  ChangeWatcher(std::unique_ptr<DataFileWatch> watch, std::string path, int wake[2]);
  void Watch(QObject* context, const Notify& notify);

  std::unique_ptr<DataFileWatch> watch_;
  std::string path_;
  int wakeRead_;
  int wakeWrite_;
  std::thread thread_;
};

}  // namespace tavrenk
