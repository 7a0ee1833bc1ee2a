#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"

namespace tavrenk {

inline constexpr const char* kSettingsFileName = "tavrenk.cfg";
inline constexpr std::string_view kFileCantOpenMessage = "File can't open";
inline constexpr std::string_view kNoConfigurationFileMessage = "No configuration file";

// Receives each message of the reader, in order ("No configuration file").
// The desktop program turns each into a warning box, the command-line tool
// into a line on standard error.
using SettingsMessageSink = std::function<void(std::string_view message)>;

// The exact bytes the writer puts into the file for these settings.
std::string FormatSettingsFile(const Settings& settings);

// Reads the file and applies each recognised line at once. Returns false,
// having changed nothing, when the file cannot be opened.
bool ReadSettingsFile(Settings& settings, const SettingsMessageSink& messages,
                      const std::string& path = kSettingsFileName);

// Writes a new file beside the old one and renames it over, so that a failed
// save leaves the old file whole. On failure returns false and sets error
// to the system's reason.
bool WriteSettingsFile(const Settings& settings, std::string* error = nullptr,
                       const std::string& path = kSettingsFileName);

// The start-up load: a missing file is passed over silently.
void LoadStartupSettings(Settings& settings, const SettingsMessageSink& messages,
                         const std::string& path = kSettingsFileName);

// What "Open setting" and "Save setting" did: the messages to show, in order,
// and whether the settings changed (the status display must be repainted).
struct SettingCommandOutcome {
  bool settingsChanged = false;
  std::vector<std::string> messages;
};

SettingCommandOutcome OpenSettingCommand(Settings& settings, const std::string& path = kSettingsFileName);
SettingCommandOutcome SaveSettingCommand(const Settings& settings, const std::string& path = kSettingsFileName);

}  // namespace tavrenk
