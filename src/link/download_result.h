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

inline constexpr std::string_view kUnexpectedFormatMessage = "Can't open this file - unexpected format";
inline constexpr std::string_view kPortAddressMessage =
    "The range of port address must be 100..FFFC and the address must be dividable by 4";

// Whether the result is a fault of the data file's content, one of the
// "Error in file: ..." messages: those can name where it was found.
bool IsFileFault(DownloadResult result);

// Whether code is one of the table's (success included): a code that came
// from elsewhere (the far side of ssh) is judged by it before any cast.
bool IsResultCode(int code);

// The text shown for a failed download. Codes about the data file name it
// and give the system's reason (errorNumber, an errno value).
std::string DownloadMessage(DownloadResult result, std::string_view fileName = {}, int errorNumber = 0);
// The same with the reason in words (empty: none).
std::string DownloadMessage(DownloadResult result, std::string_view fileName, const std::string& reason);

}  // namespace tavrenk
