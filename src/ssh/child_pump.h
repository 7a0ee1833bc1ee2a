#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "common/byte_source.h"
#include "ssh/ssh_process.h"

namespace tavrenk {

// What the pump asks of its owner while it runs.
struct PumpHooks {
  std::function<bool()> stopAsked;                    // polled; true ends the child
  std::function<void(std::string_view bytes)> error;  // what the child writes on its standard error, as it comes
  std::function<bool()> endAllowed;                   // once the data has ended: false stops the child
  std::function<void(std::string_view bytes)>
      output;  // what the child writes on its standard output; unread when unset
};

struct PumpResult {
  int readError = 0;        // errno of a failed read of the data
  bool endRefused = false;  // endAllowed said no: the child never saw the end of the data
  bool stopped = false;     // the child was ended here, before it had finished
};

// Streams data into the child's standard input and reads what it says until
// it has ended. Data is read only once it is there, so that a slow source (a
// pipe) never holds up what the child says. The last byte of the data is
// held back until the data has ended and endAllowed agreed, so that the
// child never sees a whole stream that the owner did not accept. A child
// stopped here (a stop asked, a read error, an end refused) is ended and
// reaped at once: what it still says is not read.
PumpResult PumpChild(ChildPipes& child, ByteSource& data, const PumpHooks& hooks);

}  // namespace tavrenk
