#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"

namespace tavrenk {

class ByteSource;

inline constexpr const char* kSettingsFileName = "tavrenk.cfg";
inline constexpr std::string_view kFileCantOpenMessage = "File can't open";
inline constexpr std::string_view kNoConfigurationFileMessage = "No configuration file";
inline constexpr std::string_view kSettingsReadErrorMessage = "Error reading configuration file";

// The longest data-file name the file keeps whole: the longest path the
// system can open. Lines are read long enough to hold it after "SimFile=".
inline constexpr std::size_t kMaxDataFileNameLength = 4095;

// Receives each message of the reader, in order ("No configuration file",
// or a read error). The desktop program turns each into a warning box, the
// command-line tool into a line on standard error.
using SettingsMessageSink = std::function<void(std::string_view message)>;

// The exact bytes the writer puts into the file for these settings.
std::string FormatSettingsFile(const Settings& settings);

// Why these settings cannot be written so that reading gives them back (a
// line break or Ctrl-Z inside a value, a name longer than
// kMaxDataFileNameLength, an address longer than kPortAddressLength characters); empty
// when they can. WriteSettingsFile refuses such settings with this reason.
std::string SettingsFileProblem(const Settings& settings);

// Reads the file and applies what it says. Returns false, having changed
// nothing, when the file cannot be opened. A read error after the file is
// open leaves the settings unchanged and is reported through messages.
bool ReadSettingsFile(Settings& settings, const SettingsMessageSink& messages,
                      const std::string& path = kSettingsFileName);

// The same reader on any source of bytes; sourceName names it in the
// read-error message. Returns false after a read error.
bool ReadSettingsFrom(ByteSource& source, Settings& settings, const SettingsMessageSink& messages,
                      std::string_view sourceName);

// Writes a new file beside the old one and renames it over, so that a failed
// save leaves the old file whole. On failure returns false and sets error
// to the reason (the system's, or SettingsFileProblem's). Only a regular
// file or a new one is written (see ReplaceFile), never the data file.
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

// "File can't open" alone when the file cannot be opened; otherwise the
// reader's messages.
SettingCommandOutcome OpenSettingCommand(Settings& settings, const std::string& path = kSettingsFileName);
// On failure one message: "File can't open", then on a second line the path
// and the reason ("tavrenk.cfg: No space left on device").
SettingCommandOutcome SaveSettingCommand(const Settings& settings, const std::string& path = kSettingsFileName);

}  // namespace tavrenk
