#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "ui/framework/window_resources.h"

class QKeyEvent;

namespace tavrenk {

// The virtual-key code of a key event (the codes the resource tables and
// the key handlers use), or 0 for a key that has none.
std::uint16_t VirtualKeyOf(const QKeyEvent& event);

// The command an accelerator table gives a key press, if any. Virtual-key
// entries need exactly their Shift, Ctrl and Alt state; character entries
// match the character typed, with Alt held when the entry asks for it.
std::optional<int> TranslateAccelerator(const AcceleratorTable& table, const QKeyEvent& event);

// A window's accelerator keys: a key press the table names becomes that
// command, but not while a modal dialog or a menu is open. The windows whose
// keys count hand their key presses in; nothing counts until the table is
// loaded.
class Accelerators {
 public:
  using Dispatch = std::function<void(int command)>;
  explicit Accelerators(Dispatch dispatch) : dispatch_(std::move(dispatch)) {}

  void Load(const AcceleratorTable& table) { table_ = &table; }
  // True when the key became a command and must go no further.
  bool Translate(const QKeyEvent& event) const;

 private:
  Dispatch dispatch_;
  const AcceleratorTable* table_ = nullptr;
};

}  // namespace tavrenk
