#include "link/download_result.h"

#include <array>
#include <cstring>
#include <vector>

#include "common/cancel_signals.h"
#include "common/text.h"

namespace tavrenk {

namespace {

// What a row of the status table says in tavrenk-cli's help: rows with the
// same group are told together, their statuses first ("101-112, 201-206"),
// then the group's words, then each row's own words.
struct StatusHelp {
  std::string_view group;
  std::string_view words;
};

enum class StatusKind : std::uint8_t {
  kPlain,
  kNamesFile,  // the message goes on with the file's name and the system's reason
  kFileFault,  // a fault of the data file's content, which the loader can place
};

// Where a status comes from.
enum class StatusOrigin : std::uint8_t {
  kResult,   // a DownloadResult code, of the download itself
  kRun,      // the run's checks and outputs around the download (RunOnBoard)
  kProgram,  // a program's own, never a run's outcome
};

struct StatusRow {
  int status;
  int exitStatus;
  StatusOrigin origin;
  std::string_view message;  // empty where the outcome words it itself
  StatusKind kind = StatusKind::kPlain;
  StatusHelp help = {};  // none: the status is not told in tavrenk-cli's help
};

constexpr std::string_view kIllegalCharacter = "Error in file: Illegal character";
constexpr std::string_view kLastLine = "Error in file: Last line not found";
constexpr std::string_view kCommunication = "Error in communication with Simulator";
constexpr std::string_view kTooSmall = "Selected memory type is to small";
constexpr std::string_view kOnly256k = "Size of memory of the simulator hardware is only 256kBit";

constexpr StatusHelp kLoaderCode{"the download's result code (110, 203: no answer from the board)", ""};
constexpr StatusHelp kBitCode{"a .bit file's result code", ""};
constexpr std::string_view kSshGroup = "ssh board:";
constexpr StatusOrigin kResult = StatusOrigin::kResult;
constexpr StatusOrigin kRun = StatusOrigin::kRun;
constexpr StatusOrigin kProgram = StatusOrigin::kProgram;
constexpr StatusKind kPlain = StatusKind::kPlain;
constexpr StatusKind kNamesFile = StatusKind::kNamesFile;
constexpr StatusKind kFileFault = StatusKind::kFileFault;

constexpr int Code(DownloadResult result) { return CodeOf(result); }

// In the order of the help.
constexpr std::array kStatuses{
    StatusRow{kStatusSuccess, 0, kResult, "", kPlain, {"", "success"}},
    StatusRow{Code(DownloadResult::kCannotOpenFile),
              20,
              kResult,
              "Can't open data file",
              kNamesFile,
              {"", "data file cannot be opened (or is not a regular file)"}},
    StatusRow{
        kStatusUnexpectedFormat, 21, kResult, kUnexpectedFormatMessage, kPlain, {"", "not an MCS, RBT or BIT file"}},
    StatusRow{kStatusPortAddress, 22, kRun, kPortAddressMessage, kPlain, {"", "port address rejected"}},
    StatusRow{Code(DownloadResult::kReadError),
              23,
              kResult,
              "Error reading data file",
              kNamesFile,
              {"", "data file read error"}},
    StatusRow{Code(DownloadResult::kDataFileChanged),
              24,
              kResult,
              "The data file changed while it was being read",
              kPlain,
              {"", "data file changed while it was read"}},
    StatusRow{kStatusPortUnavailable, 30, kRun, "", kPlain, {"", "port cannot be opened"}},
    StatusRow{Code(DownloadResult::kMcsIllegalCharacter), 101, kResult, kIllegalCharacter, kFileFault, kLoaderCode},
    StatusRow{Code(DownloadResult::kMcsLineLength), 102, kResult, "Error in file: Error in line length", kFileFault,
              kLoaderCode},
    StatusRow{Code(DownloadResult::kMcsLineHeader), 103, kResult, "Error in file: Error in line header", kFileFault,
              kLoaderCode},
    StatusRow{Code(DownloadResult::kMcsData), 104, kResult, "Error in file: Error in data", kFileFault, kLoaderCode},
    StatusRow{Code(DownloadResult::kMcsKeyword), 105, kResult, "Error in file: Error in keyword", kFileFault,
              kLoaderCode},
    StatusRow{Code(DownloadResult::kMcsChecksum), 106, kResult, "Error in file: Error in checksum", kFileFault,
              kLoaderCode},
    StatusRow{Code(DownloadResult::kMcsFirstLine), 107, kResult, "Error in file: First line not found", kFileFault,
              kLoaderCode},
    StatusRow{Code(DownloadResult::kMcsAddress), 108, kResult, "Error in file: Error in address", kFileFault,
              kLoaderCode},
    StatusRow{Code(DownloadResult::kMcsLastLine), 109, kResult, kLastLine, kFileFault, kLoaderCode},
    StatusRow{Code(DownloadResult::kCommunication), 110, kResult, kCommunication, kPlain, kLoaderCode},
    StatusRow{Code(DownloadResult::kMemoryTooSmall), 111, kResult, kTooSmall, kPlain, kLoaderCode},
    StatusRow{Code(DownloadResult::kMcsOnly256k), 112, kResult, kOnly256k, kPlain, kLoaderCode},
    StatusRow{Code(DownloadResult::kRbtIllegalCharacter), 201, kResult, kIllegalCharacter, kFileFault, kLoaderCode},
    StatusRow{Code(DownloadResult::kRbtLastLine), 202, kResult, kLastLine, kFileFault, kLoaderCode},
    StatusRow{Code(DownloadResult::kRbtCommunication), 203, kResult, kCommunication, kPlain, kLoaderCode},
    StatusRow{Code(DownloadResult::kRbtMemoryTooSmall), 204, kResult, kTooSmall, kPlain, kLoaderCode},
    StatusRow{Code(DownloadResult::kRbtOnly256k), 205, kResult, kOnly256k, kPlain, kLoaderCode},
    StatusRow{Code(DownloadResult::kRbtBitCount), 206, kResult,
              "Error in file: Number of bits differs from the Bits: line", kFileFault, kLoaderCode},
    StatusRow{Code(DownloadResult::kBitNotABitstream), 151, kResult, "Error in file: Not a bitstream file", kFileFault,
              kBitCode},
    StatusRow{Code(DownloadResult::kBitHeaderCut), 152, kResult, "Error in file: Header cut short", kFileFault,
              kBitCode},
    StatusRow{Code(DownloadResult::kBitNoBitstream), 153, kResult, "Error in file: No bitstream in the header",
              kFileFault, kBitCode},
    StatusRow{Code(DownloadResult::kBitUnknownField), 154, kResult, "Error in file: Unknown header field", kFileFault,
              kBitCode},
    StatusRow{Code(DownloadResult::kBitDataCut), 155, kResult, "Error in file: Bitstream cut short", kFileFault,
              kBitCode},
    StatusRow{Code(DownloadResult::kSshUnavailable),
              41,
              kResult,
              "Can't start ssh to reach the board's computer",
              kPlain,
              {kSshGroup, "no ssh"}},
    StatusRow{Code(DownloadResult::kRemoteLoginRefused),
              42,
              kResult,
              "The board's computer refused the ssh login; set up a key for it (ssh-keygen, then "
              "ssh-copy-id USER@HOST) and try ssh USER@HOST once by hand",
              kPlain,
              {kSshGroup, "login refused"}},
    StatusRow{Code(DownloadResult::kRemoteConnection),
              43,
              kResult,
              "The ssh connection to the board's computer failed or was dropped",
              kPlain,
              {kSshGroup, "connection failed or dropped"}},
    StatusRow{Code(DownloadResult::kRemoteCliMissing),
              44,
              kResult,
              "tavrenk-cli was not found on the board's computer; install Tavrenk there",
              kPlain,
              {kSshGroup, "no tavrenk-cli there"}},
    StatusRow{kStatusUsage, 64, kRun, "", kPlain, {"", "usage error"}},
    StatusRow{kStatusCantWatch, 66, kProgram, "", kPlain, {"", "--watch cannot watch the folder"}},
    StatusRow{kStatusOutputNotWritten, 73, kRun, "", kPlain, {"", "trace, dump or standard output cannot be written"}},
    StatusRow{kStatusNoDisplay, 69, kProgram, ""},
    StatusRow{Code(DownloadResult::kCancelled),
              kExitBySignal,
              kResult,
              "Download cancelled: the target stays in reset",
              kPlain,
              {"", "cancelled"}},
};

// How the help tells each signal that cancels a run.
struct SignalWords {
  int signal;
  std::string_view words;
};
constexpr std::array kCancelSignalWords{SignalWords{SIGINT, "by SIGINT"}, SignalWords{SIGTERM, "by SIGTERM"},
                                        SignalWords{SIGHUP, "by a hang-up"}};

constexpr std::size_t kHelpWidth = 100;

const StatusRow* FindStatus(int status) {
  for (const StatusRow& row : kStatuses) {
    if (row.status == status) return &row;
  }
  return nullptr;
}

// "101-112, 201-206": the numbers, runs of consecutive ones as ranges.
std::string NumberRanges(const std::vector<int>& numbers) {
  std::string text;
  for (std::size_t first = 0; first < numbers.size();) {
    std::size_t last = first;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(numbers[first]);
    if (last > first) text += '-' + std::to_string(numbers[last]);
    first = last + 1;
  }
  return text;
}

std::string_view WordsOfSignal(int signal) {
  for (const SignalWords& entry : kCancelSignalWords) {
    if (entry.signal == signal) return entry.words;
  }
  return {};
}

// A cancel leaves with 128 + the signal: "130 cancelled by SIGINT, 143 by SIGTERM, ...".
std::string SignalPhrase(std::string_view words) {
  std::string text;
  for (const int signal : kCancelSignals) {
    text += text.empty() ? std::to_string(kSignalExitBase + signal) + ' ' + std::string(words) + ' '
                         : ", " + std::to_string(kSignalExitBase + signal) + ' ';
    text += WordsOfSignal(signal);
  }
  return text;
}

// One phrase of the help per group (or per row without one), in the
// table's order. A group whose exit statuses are not its codes names
// the codes after its words.
std::vector<std::string> HelpPhrases() {
  std::vector<std::string> phrases;
  for (std::size_t first = 0; first < kStatuses.size();) {
    const StatusRow& row = kStatuses[first];
    std::size_t end = first + 1;
    if (!row.help.group.empty()) {
      while (end < kStatuses.size() && kStatuses[end].help.group == row.help.group) ++end;
    }
    if (row.help.group.empty() && row.help.words.empty()) {
      first = end;
      continue;
    }
    if (row.exitStatus == kExitBySignal) {
      phrases.push_back(SignalPhrase(row.help.words));
      first = end;
      continue;
    }
    std::vector<int> exits;
    std::vector<int> codes;
    std::string words;
    for (std::size_t k = first; k < end; ++k) {
      exits.push_back(kStatuses[k].exitStatus);
      codes.push_back(kStatuses[k].status);
      if (kStatuses[k].help.words.empty()) continue;
      if (!words.empty()) words += ", ";
      words += kStatuses[k].help.words;
    }
    std::string phrase = NumberRanges(exits);
    if (!row.help.group.empty()) phrase += ' ' + std::string(row.help.group);
    if (!words.empty()) phrase += ' ' + words;
    if (exits != codes) phrase += ' ' + NumberRanges(codes);
    phrases.push_back(std::move(phrase));
    first = end;
  }
  return phrases;
}

}  // namespace

bool IsFileFault(int status) {
  const StatusRow* row = FindStatus(status);
  return row && row->kind == StatusKind::kFileFault;
}

int ExitStatusOf(int status) {
  const StatusRow* row = FindStatus(status);
  return row ? row->exitStatus : status;
}

bool IsRunOutcome(int status) {
  const StatusRow* row = FindStatus(status);
  return row && row->origin != StatusOrigin::kProgram;
}

std::string DownloadMessage(DownloadResult result, std::string_view fileName, int errorNumber) {
  return DownloadMessage(result, fileName, errorNumber != 0 ? std::string(std::strerror(errorNumber)) : "");
}

std::string DownloadMessage(DownloadResult result, std::string_view fileName, const std::string& reason) {
  const StatusRow* row = FindStatus(CodeOf(result));
  if (!row || row->message.empty()) return "Download failed with error code " + std::to_string(CodeOf(result));
  std::string text(row->message);
  if (row->kind == StatusKind::kNamesFile) {
    text += ' ';
    text += Printable(fileName);
    if (!reason.empty()) {
      text += ": ";
      text += reason;
    }
  }
  return text;
}

std::string ExitStatusHelp() {
  const std::vector<std::string> phrases = HelpPhrases();
  std::string text;
  std::string line = "Exit status:";
  for (std::size_t k = 0; k < phrases.size(); ++k) {
    const std::string phrase = phrases[k] + (k + 1 < phrases.size() ? ";" : ".");
    if (line.size() + 1 + phrase.size() > kHelpWidth) {
      text += line + '\n';
      line = "  " + phrase;
    } else {
      line += ' ' + phrase;
    }
  }
  return text + line + '\n';
}

}  // namespace tavrenk
