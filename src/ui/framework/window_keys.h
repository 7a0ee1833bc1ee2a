#pragma once

#include <cstdint>
#include <optional>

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

}  // namespace tavrenk
