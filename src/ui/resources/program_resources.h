#pragma once

#include <string_view>

#include "ui/framework/window_resources.h"

namespace tavrenk {

inline constexpr std::string_view kMainMenuName = "SIMMEN";
inline constexpr std::string_view kAcceleratorTableName = "TAVRENKA";
inline constexpr std::string_view kProgramIconName = "TAVRENKI";
inline constexpr std::string_view kSettingsDialogName = "SETTINGW";
inline constexpr std::string_view kAboutDialogName = "ABOUT";
inline constexpr std::string_view kBoardDialogName = "BOARDW";

// Command numbers of the main window's menu and accelerators.
inline constexpr int kCmdSelectDataFile = 101;
inline constexpr int kCmdWriteIntoSimulator = 102;
inline constexpr int kCmdWriteOnChange = 103;
inline constexpr int kCmdSetting = 111;
inline constexpr int kCmdSaveSetting = 112;
inline constexpr int kCmdOpenSetting = 113;
inline constexpr int kCmdBoard = 114;
inline constexpr int kCmdHelp = 121;
inline constexpr int kCmdAbout = 122;

// Control identifiers of the settings dialog.
inline constexpr int kIdMemoryFirst = 200;  // 200 + memory-type index
inline constexpr int kIdResetLow = 210;
inline constexpr int kIdResetHigh = 211;
inline constexpr int kIdPortAddress = 230;
inline constexpr int kIdPortList = 231;  // the ports of this computer, under the address

// Control identifiers of the board dialog.
inline constexpr int kIdBoardList = 240;       // the boards to choose from
inline constexpr int kIdSshDestination = 241;  // USER@HOST of another computer
inline constexpr int kIdBoardVerdict = 242;    // what Test found
inline constexpr int kIdBoardTest = 243;       // the Test button

// The program's resources, each under its resource name above.
extern const MenuTemplate kMainMenu;
extern const AcceleratorTable kMainAccelerators;
extern const DialogTemplate kSettingsDialog;
extern const DialogTemplate kAboutDialog;
extern const DialogTemplate kBoardDialog;
// 32 x 32 pixels in 16 colours.
extern const IconTemplate kProgramIcon;

}  // namespace tavrenk
