#include "ftdi/ftdi_port.h"

#include <utility>

#include "ftdi/ftdi_adapters.h"

namespace tavrenk {

FtdiPort::FtdiPort(std::unique_ptr<FtdiSession> session, std::string adapter)
    : RegisterPort(std::nullopt), session_(std::move(session)), adapter_(std::move(adapter)) {
  queued_.reserve(kFtdiTransferBytes);
}

FtdiPort::~FtdiPort() {
  std::string ignored;
  SendQueued(ignored);
}

bool FtdiPort::WriteData(std::uint8_t value, std::string& failure) {
  if (broken_) return false;
  queued_.push_back(value);
  lastWritten_ = value;
  return queued_.size() < kFtdiTransferBytes || SendQueued(failure);
}

bool FtdiPort::ReadStatus(std::uint8_t& status, std::string& failure) {
  if (broken_) return false;
  // The byte read back for the repeat shows the pins after the last write.
  queued_.push_back(lastWritten_);
  if (!SendQueued(failure)) return false;
  status = (readBack_.back() & ftdi_wiring::kAnswer) != 0 ? lines::kReturnLine : 0;
  return true;
}

bool FtdiPort::SendQueued(std::string& failure) {
  if (broken_ || queued_.empty()) return !broken_;
  const int count = static_cast<int>(queued_.size());
  readBack_.resize(queued_.size());
  const FtdiSession::Exchanged exchanged = session_->Exchange(queued_.data(), readBack_.data(), count);
  queued_.clear();
  if (!exchanged.error.Failed() && exchanged.read == count) return true;
  broken_ = true;
  FtdiError error = exchanged.error;
  if (!error.Failed()) {
    error = {-1, "a short read-back: " + std::to_string(exchanged.read) + " of " + std::to_string(count) + " bytes"};
  }
  failure = LibftdiLine(adapter_, error);
  return false;
}

}  // namespace tavrenk
