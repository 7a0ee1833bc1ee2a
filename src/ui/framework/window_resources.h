#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tavrenk {

// The resources a program carries, as data: menus, accelerator tables,
// dialog templates and icons, each with its upper-case resource name.

// A menu item text may hold the byte 0x08: the rest of the text (the key
// name) is right-aligned in the menu's column. A separator is an item with
// command 0 and an empty text.
struct MenuItemTemplate {
  int command;
  std::string_view text;
  bool checkable = false;  // an item that is on or off, shown with a check mark
};

struct MenuPopupTemplate {
  std::string_view text;
  std::span<const MenuItemTemplate> items;
};

struct MenuTemplate {
  std::string_view name;
  std::span<const MenuPopupTemplate> popups;
};

inline constexpr char kMenuKeyNameMark = '\x08';

// Accelerator flags, as the entries of a table carry them.
inline constexpr std::uint8_t kAccelVirtualKey = 0x01;
inline constexpr std::uint8_t kAccelShift = 0x04;
inline constexpr std::uint8_t kAccelControl = 0x08;
inline constexpr std::uint8_t kAccelAlt = 0x10;
inline constexpr std::uint8_t kAccelLastEntry = 0x80;

// key: a virtual-key code with kAccelVirtualKey, otherwise a character.
struct AcceleratorEntry {
  std::uint8_t flags;
  std::uint16_t key;
  int command;
};

struct AcceleratorTable {
  std::string_view name;
  std::span<const AcceleratorEntry> entries;
};

// The virtual-key codes the tables use.
inline constexpr std::uint16_t kVkEscape = 0x1B;
inline constexpr std::uint16_t kVkPrior = 0x21;
inline constexpr std::uint16_t kVkNext = 0x22;
inline constexpr std::uint16_t kVkLeft = 0x25;
inline constexpr std::uint16_t kVkUp = 0x26;
inline constexpr std::uint16_t kVkRight = 0x27;
inline constexpr std::uint16_t kVkDown = 0x28;
inline constexpr std::uint16_t kVkF1 = 0x70;

// The control style bits the dialogs are built by.
inline constexpr std::uint32_t kWsBorder = 0x00800000;
inline constexpr std::uint32_t kWsGroup = 0x00020000;
inline constexpr std::uint32_t kWsTabStop = 0x00010000;
inline constexpr std::uint32_t kBsTypeMask = 0x0000000F;
inline constexpr std::uint32_t kBsAutoRadioButton = 0x00000009;
inline constexpr std::uint32_t kSsCenter = 0x00000001;

inline constexpr int kNoControlId = 65535;

// Buttons that end a dialog, and the command that closes a program's main
// window.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kExitCommand = 24340;

enum class ControlClass { kButton, kStatic, kEdit, kListBox };

// Positions and sizes in dialog units: a quarter of the dialog font's
// average character width across, an eighth of its height down.
struct ControlTemplate {
  int id;
  ControlClass controlClass;
  std::uint32_t style;
  std::string_view text;
  int x, y, width, height;
};

struct DialogTemplate {
  std::string_view name;
  std::string_view caption;
  int x, y, width, height;
  std::string_view fontName;
  int pointSize;
  std::span<const ControlTemplate> controls;
};

// An icon as an XPM image: its lines, as the XPM format gives them.
struct IconTemplate {
  std::string_view name;
  std::span<const char* const> xpm;
};

}  // namespace tavrenk
