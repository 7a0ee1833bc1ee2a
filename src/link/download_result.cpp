#include "link/download_result.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/text.h"

namespace tavrenk {

namespace {

struct ResultText {
  DownloadResult result;
  std::string_view message;
};

constexpr std::string_view kIllegalCharacter = "Error in file: Illegal character";
constexpr std::string_view kLastLine = "Error in file: Last line not found";
constexpr std::string_view kCommunication = "Error in communication with Simulator";
constexpr std::string_view kTooSmall = "Selected memory type is to small";
constexpr std::string_view kOnly256k = "Size of memory of the simulator hardware is only 256kBit";

constexpr std::array kResultTexts{
    ResultText{DownloadResult::kCannotOpenFile, "Can't open data file"},
    ResultText{DownloadResult::kUnexpectedFormat, kUnexpectedFormatMessage},
    ResultText{DownloadResult::kReadError, "Error reading data file"},
    ResultText{DownloadResult::kDataFileChanged, "The data file changed while it was being read"},
    ResultText{DownloadResult::kCancelled, "Download cancelled: the target stays in reset"},
    ResultText{DownloadResult::kSshUnavailable, "Can't start ssh to reach the board's computer"},
    ResultText{DownloadResult::kRemoteLoginRefused,
               "The board's computer refused the ssh login; set up a key for it (ssh-keygen, then "
               "ssh-copy-id USER@HOST) and try ssh USER@HOST once by hand"},
    ResultText{DownloadResult::kRemoteConnection, "The ssh connection to the board's computer failed or was dropped"},
    ResultText{DownloadResult::kRemoteCliMissing,
               "tavrenk-cli was not found on the board's computer; install Tavrenk there"},
    ResultText{DownloadResult::kMcsIllegalCharacter, kIllegalCharacter},
    ResultText{DownloadResult::kMcsLineLength, "Error in file: Error in line length"},
    ResultText{DownloadResult::kMcsLineHeader, "Error in file: Error in line header"},
    ResultText{DownloadResult::kMcsData, "Error in file: Error in data"},
    ResultText{DownloadResult::kMcsKeyword, "Error in file: Error in keyword"},
    ResultText{DownloadResult::kMcsChecksum, "Error in file: Error in checksum"},
    ResultText{DownloadResult::kMcsFirstLine, "Error in file: First line not found"},
    ResultText{DownloadResult::kMcsAddress, "Error in file: Error in address"},
    ResultText{DownloadResult::kMcsLastLine, kLastLine},
    ResultText{DownloadResult::kCommunication, kCommunication},
    ResultText{DownloadResult::kMemoryTooSmall, kTooSmall},
    ResultText{DownloadResult::kMcsOnly256k, kOnly256k},
    ResultText{DownloadResult::kRbtIllegalCharacter, kIllegalCharacter},
    ResultText{DownloadResult::kRbtLastLine, kLastLine},
    ResultText{DownloadResult::kRbtCommunication, kCommunication},
    ResultText{DownloadResult::kRbtMemoryTooSmall, kTooSmall},
    ResultText{DownloadResult::kRbtOnly256k, kOnly256k},
    ResultText{DownloadResult::kRbtBitCount, "Error in file: Number of bits differs from the Bits: line"},
    ResultText{DownloadResult::kBitNotABitstream, "Error in file: Not a bitstream file"},
    ResultText{DownloadResult::kBitHeaderCut, "Error in file: Header cut short"},
    ResultText{DownloadResult::kBitNoBitstream, "Error in file: No bitstream in the header"},
    ResultText{DownloadResult::kBitUnknownField, "Error in file: Unknown header field"},
    ResultText{DownloadResult::kBitDataCut, "Error in file: Bitstream cut short"},
};

constexpr std::string_view kFileFaultPrefix = "Error in file: ";

bool NamesTheFile(DownloadResult result) {
  return result == DownloadResult::kCannotOpenFile || result == DownloadResult::kReadError;
}

}  // namespace

bool IsResultCode(int code) {
  return code == CodeOf(DownloadResult::kSuccess) ||
         std::any_of(kResultTexts.begin(), kResultTexts.end(),
                     [code](const ResultText& entry) { return CodeOf(entry.result) == code; });
}

bool IsFileFault(DownloadResult result) { return DownloadMessage(result).starts_with(kFileFaultPrefix); }

std::string DownloadMessage(DownloadResult result, std::string_view fileName, int errorNumber) {
  return DownloadMessage(result, fileName, errorNumber != 0 ? std::string(std::strerror(errorNumber)) : "");
}

std::string DownloadMessage(DownloadResult result, std::string_view fileName, const std::string& reason) {
  for (const ResultText& entry : kResultTexts) {
    if (entry.result != result) continue;
    std::string text(entry.message);
    if (NamesTheFile(result)) {
      text += ' ';
      text += Printable(fileName);
      if (!reason.empty()) {
        text += ": ";
        text += reason;
      }
    }
    return text;
  }
  return "Download failed with error code " + std::to_string(CodeOf(result));
}

}  // namespace tavrenk
