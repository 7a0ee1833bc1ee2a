#include "settings/settings_file.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "common/byte_source.h"
#include "common/parse_number.h"
#include "common/text.h"
#include "common/text_reader.h"
#include "settings/settings_file_replace.h"

namespace tavrenk {

namespace {

constexpr std::string_view kSectionLine = "[Setting]";
constexpr std::string_view kPortLine = "Port=LPTx";
constexpr std::string_view kMemoryKey = "Memory";
constexpr std::string_view kResetKey = "Reset";
constexpr std::string_view kSimFileKey = "SimFile";
constexpr std::string_view kAddressKey = "Address";
constexpr std::string_view kNoDataFileValue = "NO";
constexpr std::string_view kLineBreakBytes{"\r\n\x1a", 3};

// Values other than the data-file name keep this many characters.
constexpr std::size_t kValueKeep = 50;
// Long enough for "SimFile=" and the longest name the writer writes.
constexpr std::size_t kLineKeep = kSimFileKey.size() + 1 + kMaxDataFileNameLength;

void Say(const SettingsMessageSink& messages, std::string_view text) {
  if (messages) messages(text);
}

// The key as the reader compares it: upper-cased.
bool IsKey(std::string_view upperKey, std::string_view key) { return upperKey == UpperCased(key); }

// Flag j := (j == n), n the value's low 16 bits taken as signed: a number
// out of range clears the group, a failed conversion (0) chooses index 0.
void ApplyFlags(std::span<std::uint16_t> flags, std::string_view value) {
  const auto n = static_cast<std::int16_t>(ParseNumber(value).value);
  for (std::size_t j = 0; j < flags.size(); ++j) flags[j] = static_cast<std::int64_t>(j) == n ? 1 : 0;
}

void ApplyLine(Settings& settings, std::string_view line, const SettingsMessageSink& messages) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    const bool silent = line.empty() || line.front() == '[' || line.front() == ';';
    if (!silent) Say(messages, kNoConfigurationFileMessage);
    return;
  }
  const std::string key = UpperCased(line.substr(0, equals));
  const std::string_view rawValue = line.substr(equals + 1);

  // The name keeps its case and length; "NO" in any case means none.
  if (IsKey(key, kSimFileKey)) {
    settings.dataFileName = UpperCased(rawValue) == kNoDataFileValue ? kNoDataFile : std::string(rawValue);
    return;
  }
  const std::string value = UpperCased(rawValue.substr(0, kValueKeep));
  if (IsKey(key, kMemoryKey)) {
    ApplyFlags(settings.memoryFlags, value);
  } else if (IsKey(key, kResetKey)) {
    ApplyFlags(settings.resetFlags, value);
  } else if (IsKey(key, kAddressKey)) {
    // A longer address does not fit the field; the old one stays. The
    // field's text ends at a NUL, as the writer takes it.
    if (value.size() <= kPortAddressLength) settings.portAddress = value.substr(0, value.find('\0'));
  }
}

void AppendLine(std::string& text, std::string_view line) {
  text += line;
  text += "\r\n";
}

void AppendKeyLine(std::string& text, std::string_view key, std::string_view value) {
  text += key;
  text += '=';
  AppendLine(text, value);
}

void AppendFlagLines(std::string& text, std::string_view key, std::span<const std::uint16_t> flags) {
  for (std::size_t j = 0; j < flags.size(); ++j) {
    if (flags[j] != 0) AppendKeyLine(text, key, std::to_string(j));
  }
}

// The address field ends at its NUL.
std::string_view AddressText(const Settings& settings) {
  const std::string_view address = settings.portAddress;
  return address.substr(0, address.find('\0'));
}

std::string ReadErrorMessage(std::string_view sourceName, int errorNumber) {
  std::string text(kSettingsReadErrorMessage);
  text += ' ';
  text += sourceName;
  text += ": ";
  text += std::strerror(errorNumber);
  return text;
}

}  // namespace

std::string FormatSettingsFile(const Settings& settings) {
  std::string text;
  AppendLine(text, kSectionLine);
  AppendFlagLines(text, kMemoryKey, settings.memoryFlags);
  AppendFlagLines(text, kResetKey, settings.resetFlags);
  const bool noFile = settings.dataFileName == kNoDataFile;
  AppendKeyLine(text, kSimFileKey, noFile ? kNoDataFileValue : std::string_view(settings.dataFileName));
  AppendLine(text, kPortLine);
  AppendKeyLine(text, kAddressKey, AddressText(settings));
  return text;
}

std::string SettingsFileProblem(const Settings& settings) {
  if (settings.dataFileName.size() > kMaxDataFileNameLength) {
    return "The data file name is longer than " + std::to_string(kMaxDataFileNameLength) + " characters";
  }
  if (settings.dataFileName.find_first_of(kLineBreakBytes) != std::string::npos) {
    return "The data file name holds a line break or Ctrl-Z, which the file cannot keep";
  }
  const std::string_view address = AddressText(settings);
  if (address.size() > kPortAddressLength) {
    return "The port address is longer than " + std::to_string(kPortAddressLength) + " characters";
  }
  if (address.find_first_of(kLineBreakBytes) != std::string_view::npos) {
    return "The port address holds a line break or Ctrl-Z, which the file cannot keep";
  }
  return {};
}

bool ReadSettingsFrom(ByteSource& source, Settings& settings, const SettingsMessageSink& messages,
                      std::string_view sourceName) {
  // Applied to a copy, so that a file that cannot be read to its end
  // changes nothing.
  Settings read = settings;
  TextReader reader(source);
  std::string line;
  while (!reader.SkipWhiteThenAtEnd()) {
    reader.ReadLine(line, kLineKeep);
    if (reader.Failed()) break;
    ApplyLine(read, line, messages);
  }
  if (reader.Failed()) {
    Say(messages, ReadErrorMessage(sourceName, reader.ErrorNumber()));
    return false;
  }
  settings = std::move(read);
  return true;
}

bool ReadSettingsFile(Settings& settings, const SettingsMessageSink& messages, const std::string& path) {
  int errorNumber = 0;
  const std::unique_ptr<FileSource> source = FileSource::Open(path, errorNumber);
  if (!source) return false;
  ReadSettingsFrom(*source, settings, messages, path);
  return true;
}

bool WriteSettingsFile(const Settings& settings, std::string* error, const std::string& path) {
  std::string reason = SettingsFileProblem(settings);
  const bool written = reason.empty() && ReplaceFile(path, FormatSettingsFile(settings), reason);
  if (!written && error) *error = reason;
  return written;
}

void LoadStartupSettings(Settings& settings, const SettingsMessageSink& messages, const std::string& path) {
  ReadSettingsFile(settings, messages, path);
}

SettingCommandOutcome OpenSettingCommand(Settings& settings, const std::string& path) {
  SettingCommandOutcome outcome;
  const auto collect = [&outcome](std::string_view message) { outcome.messages.emplace_back(message); };
  if (!ReadSettingsFile(settings, collect, path)) {
    outcome.messages.assign(1, std::string(kFileCantOpenMessage));
    return outcome;
  }
  outcome.settingsChanged = true;
  return outcome;
}

SettingCommandOutcome SaveSettingCommand(const Settings& settings, const std::string& path) {
  SettingCommandOutcome outcome;
  std::string error;
  if (!WriteSettingsFile(settings, &error, path)) {
    outcome.messages.push_back(std::string(kFileCantOpenMessage) + "\n" + path + ": " + error);
  }
  return outcome;
}

}  // namespace tavrenk
