#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrenk {

// Result codes of a download; 0 is success.
enum class DownloadResult : std::uint16_t {
  kSuccess = 0,
  kCannotOpenFile = 20,
  kUnexpectedFormat = 21,
  kReadError = 23,
  kDataFileChanged = 24,
  kCancelled = 40,
  kSshUnavailable = 41,
  kRemoteLoginRefused = 42,
  kRemoteConnection = 43,
  kRemoteCliMissing = 44,
  kMcsIllegalCharacter = 101,
  kMcsLineLength = 102,
  kMcsLineHeader = 103,
  kMcsData = 104,
  kMcsKeyword = 105,
  kMcsChecksum = 106,
  kMcsFirstLine = 107,
  kMcsAddress = 108,
  kMcsLastLine = 109,
  kCommunication = 110,
  kMemoryTooSmall = 111,
  kMcsOnly256k = 112,
  kRbtIllegalCharacter = 201,
  kRbtLastLine = 202,
  kRbtCommunication = 203,
  kRbtMemoryTooSmall = 204,
  kRbtOnly256k = 205,
  kRbtBitCount = 206,
  kBitNotABitstream = 301,
  kBitHeaderCut = 302,
  kBitNoBitstream = 303,
  kBitUnknownField = 304,
  kBitDataCut = 305,
};

inline constexpr std::uint16_t CodeOf(DownloadResult result) { return static_cast<std::uint16_t>(result); }

// The statuses of an outcome besides the download's result codes. Every
// status, these and the result codes, is one row of the status table
// (download_result.cpp): its exit status, its message, whether it is a
// fault of the data file, and its words in tavrenk-cli's help.
inline constexpr int kStatusSuccess = 0;
inline constexpr int kStatusUnexpectedFormat = CodeOf(DownloadResult::kUnexpectedFormat);
inline constexpr int kStatusPortAddress = 22;
inline constexpr int kStatusPortUnavailable = 30;
inline constexpr int kStatusUsage = 64;             // a name or combination the run refuses before it starts
inline constexpr int kStatusCantWatch = 66;         // a watch that cannot watch the data file's folder
inline constexpr int kStatusNoDisplay = 69;         // the desktop program has no window to open
inline constexpr int kStatusOutputNotWritten = 73;  // a trace, a dump or standard output could not be made or written

// The exit status of a status whose program ends by the signal that
// cancelled it: 128 + the signal.
inline constexpr int kExitBySignal = -1;

inline constexpr std::string_view kUnexpectedFormatMessage = "Can't open this file - unexpected format";
inline constexpr std::string_view kPortAddressMessage =
    "The range of port address must be 100..FFFC and the address must be dividable by 4";

// Whether the status is a fault of the data file's content, one of the
// "Error in file: ..." messages: those can name where it was found.
bool IsFileFault(int status);
inline bool IsFileFault(DownloadResult result) { return IsFileFault(CodeOf(result)); }

// The exit status a program ends with for the status: an exit status holds
// eight bits, so the .bit reader's codes 301-305 leave as 151-155; a status
// outside the table leaves as it is; kExitBySignal for a cancel.
int ExitStatusOf(int status);

// Whether a run can end with the status: a result code, or one of the
// run's own statuses (22, 30, 64, 73), not a program's own (66, 69).
bool IsRunOutcome(int status);

// The text shown for a failed download. Codes about the data file name it
// and give the system's reason (errorNumber, an errno value).
std::string DownloadMessage(DownloadResult result, std::string_view fileName = {}, int errorNumber = 0);
// The same with the reason in words (empty: none).
std::string DownloadMessage(DownloadResult result, std::string_view fileName, const std::string& reason);

// tavrenk-cli's help on its exit statuses, "Exit status: 0 success; ...",
// wrapped to the help's width, each line ending in a newline.
std::string ExitStatusHelp();

}  // namespace tavrenk
