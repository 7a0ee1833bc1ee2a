#include "ui/framework/window_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <array>
#include <utility>

namespace tavrenk {

namespace {

constexpr std::array<std::pair<int, std::uint16_t>, 18> kNamedKeys{{
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},
    {Qt::Key_Escape, kVkEscape},
    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, kVkPrior},
    {Qt::Key_PageDown, kVkNext},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, kVkLeft},
    {Qt::Key_Up, kVkUp},
    {Qt::Key_Right, kVkRight},
    {Qt::Key_Down, kVkDown},
    {Qt::Key_Delete, 0x2E},
}};

std::uint8_t ModifierFlagsOf(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  std::uint8_t flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= kAccelShift;
  if (modifiers & Qt::ControlModifier) flags |= kAccelControl;
  if (modifiers & Qt::AltModifier) flags |= kAccelAlt;
  return flags;
}

// The character the key types. With Alt held some platforms give no text,
// so letters are then spelled from the key and the Shift state.
char16_t TypedCharacter(const QKeyEvent& event) {
  const QString text = event.text();
  if (text.size() == 1) return text.front().unicode();
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    const bool shifted = (event.modifiers() & Qt::ShiftModifier) != 0;
    return static_cast<char16_t>((shifted ? 'A' : 'a') + (key - Qt::Key_A));
  }
  if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return static_cast<char16_t>(key);
  return 0;
}

bool Matches(const AcceleratorEntry& entry, const QKeyEvent& event) {
  const std::uint8_t modifiers = ModifierFlagsOf(event);
  if (entry.flags & kAccelVirtualKey) {
    const std::uint8_t wanted = entry.flags & (kAccelShift | kAccelControl | kAccelAlt);
    return VirtualKeyOf(event) == entry.key && modifiers == wanted;
  }
  // A character entry: Shift only shapes the character; Ctrl makes another.
  if (modifiers & kAccelControl) return false;
  if (((modifiers & kAccelAlt) != 0) != ((entry.flags & kAccelAlt) != 0)) return false;
  return TypedCharacter(event) == entry.key;
}

}  // namespace

std::uint16_t VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<std::uint16_t>(kVkF1 + (key - Qt::Key_F1));
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
    return static_cast<std::uint16_t>(key);  // the same codes as the ASCII upper case
  }
  for (const auto& [qtKey, virtualKey] : kNamedKeys) {
    if (qtKey == key) return virtualKey;
  }
  return 0;
}

std::optional<int> TranslateAccelerator(const AcceleratorTable& table, const QKeyEvent& event) {
  for (const AcceleratorEntry& entry : table.entries) {
    if (Matches(entry, event)) return entry.command;
    if (entry.flags & kAccelLastEntry) break;
  }
  return std::nullopt;
}

bool Accelerators::Translate(const QKeyEvent& event) const {
  if (!table_ || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  const std::optional<int> command = TranslateAccelerator(*table_, event);
  if (!command) return false;
  dispatch_(*command);
  return true;
}

}  // namespace tavrenk
