#include "settings/settings_file.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "common/byte_source.h"
#include "common/output_file.h"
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
constexpr std::string_view kBoardKey = "Board";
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

// What a line of the file was, for the reader's one message.
enum class LineKind { kSetting, kNotASetting, kNameTooLong };

// overlong: the line went on past what the reader keeps (and was cut there).
LineKind ApplyLine(Settings& settings, std::string_view line, bool overlong) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    const bool silent = line.empty() || line.front() == '[' || line.front() == ';';
    return silent ? LineKind::kSetting : LineKind::kNotASetting;
  }
  const std::string key = UpperCased(line.substr(0, equals));
  const std::string_view rawValue = line.substr(equals + 1);

  // The name keeps its case and length; "NO" in any case means none. A name
  // longer than the file keeps is refused rather than cut.
  if (IsKey(key, kSimFileKey)) {
    if (overlong) return LineKind::kNameTooLong;
    settings.dataFileName = UpperCased(rawValue) == kNoDataFileValue ? kNoDataFile : std::string(rawValue);
    return LineKind::kSetting;
  }
  // Device paths, serial numbers and user names are case-sensitive: the
  // board text is kept as written, and judged where a board is chosen.
  if (IsKey(key, kBoardKey)) {
    settings.boardText = std::string(rawValue);
    return LineKind::kSetting;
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
  return LineKind::kSetting;
}

// What one read found to tell: the lines that are no settings (the first
// one's number and how many), a refused name.
struct ReadFindings {
  std::uint64_t firstNotASetting = 0;
  std::uint64_t notASettingCount = 0;
  std::uint64_t nameTooLongLine = 0;

  void Note(LineKind kind, std::uint64_t lineNumber) {
    if (kind == LineKind::kNotASetting && notASettingCount++ == 0) firstNotASetting = lineNumber;
    if (kind == LineKind::kNameTooLong) nameTooLongLine = lineNumber;
  }
};

void AddLine(std::string& text, const std::string& line) {
  if (!text.empty()) text += '\n';
  text += line;
}

std::string FindingsText(const ReadFindings& found, std::string_view sourceName) {
  const std::string where = " of " + Printable(sourceName);
  std::string text;
  if (found.notASettingCount > 0) {
    std::string line = std::string(kNoConfigurationFileMessage) + ": line " + std::to_string(found.firstNotASetting) +
                       where + " is not a setting";
    if (found.notASettingCount > 1) line += " (" + std::to_string(found.notASettingCount) + " such lines in all)";
    AddLine(text, line);
  }
  if (found.nameTooLongLine > 0) {
    AddLine(text, "SimFile= on line " + std::to_string(found.nameTooLongLine) + where + " is longer than " +
                      std::to_string(kMaxDataFileNameLength) + " characters; the data file name is left as it was");
  }
  return text;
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

std::string ReadErrorMessage(std::string_view sourceName, const std::string& reason) {
  std::string text(kSettingsReadErrorMessage);
  text += ' ';
  text += Printable(sourceName);
  text += ": ";
  text += reason;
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
  // Only another board than the default adds a line, so that a file for
  // the default board stays as older versions wrote and read it.
  if (settings.boardText != kDefaultBoardText) AppendKeyLine(text, kBoardKey, settings.boardText);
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
  if (settings.boardText.find_first_of(kLineBreakBytes) != std::string::npos) {
    return "The board text holds a line break or Ctrl-Z, which the file cannot keep";
  }
  return {};
}

bool ReadSettingsFrom(ByteSource& source, Settings& settings, const SettingsMessageSink& messages,
                      std::string_view sourceName) {
  // Applied to a copy, so that a file that cannot be read to its end
  // changes nothing.
  Settings read = settings;
  TextReader reader(source);
  ReadFindings found;
  std::uint64_t lineEnds = 0;
  std::string line;
  while (!reader.SkipWhiteThenAtEnd(&lineEnds)) {
    // One byte more than is kept tells a line that goes on past it.
    reader.ReadLine(line, kLineKeep + 1);
    if (reader.Failed()) break;
    const bool overlong = line.size() > kLineKeep;
    if (overlong) line.resize(kLineKeep);
    found.Note(ApplyLine(read, line, overlong), ++lineEnds);
  }
  // Everything one read found goes into one message.
  std::string text = FindingsText(found, sourceName);
  if (reader.Failed()) AddLine(text, ReadErrorMessage(sourceName, std::strerror(reader.ErrorNumber())));
  if (!text.empty()) Say(messages, text);
  if (reader.Failed()) return false;
  settings = std::move(read);
  return true;
}

bool ReadSettingsFile(Settings& settings, const SettingsMessageSink& messages, const std::string& path) {
  FileOpenError error;
  const std::unique_ptr<FileSource> source = FileSource::Open(path, error);
  if (!source) {
    // A missing file is the usual first start; one that is there but
    // cannot be read is worth a word.
    if (!error.Missing()) Say(messages, ReadErrorMessage(path, error.Reason()));
    return false;
  }
  ReadSettingsFrom(*source, settings, messages, path);
  return true;
}

namespace {

// A save never writes over the data file, as a trace or a dump never does.
std::string DataFileClash(const Settings& settings, const std::string& path) {
  if (settings.dataFileName == kNoDataFile || !SameTarget(path, settings.dataFileName)) return {};
  return "it is the data file " + Printable(settings.dataFileName) + ", which a save does not write over";
}

}  // namespace

bool WriteSettingsFile(const Settings& settings, std::string* error, const std::string& path) {
  std::string reason = SettingsFileProblem(settings);
  if (reason.empty()) reason = DataFileClash(settings, path);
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
    std::vector<std::string> lines{std::string(kFileCantOpenMessage)};
    lines.insert(lines.end(), outcome.messages.begin(), outcome.messages.end());
    outcome.messages.assign(1, Join(lines, "\n"));
    return outcome;
  }
  outcome.settingsChanged = true;
  return outcome;
}

SettingCommandOutcome SaveSettingCommand(const Settings& settings, const std::string& path) {
  SettingCommandOutcome outcome;
  std::string error;
  if (!WriteSettingsFile(settings, &error, path)) {
    outcome.messages.push_back(std::string(kFileCantOpenMessage) + "\n" + Printable(path) + ": " + error);
  }
  return outcome;
}

}  // namespace tavrenk
