#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_source.h"
#include "common/cancel_token.h"
#include "common/settings.h"
#include "engine/data_format.h"
#include "link/download_result.h"
#include "link/port_provider.h"
#include "loaders/transfer.h"

namespace tavrenk {

enum class DownloadStage { kStartingBoard, kConfiguring, kSending, kChecking };

std::string_view StageName(DownloadStage stage);
// One word per stage, for progress lines that programs read.
std::string_view StageKeyword(DownloadStage stage);
std::optional<DownloadStage> StageOfKeyword(std::string_view keyword);

struct DownloadProgress {
  DownloadStage stage = DownloadStage::kStartingBoard;
  std::uint64_t bytesRead = 0;              // of the data file, while sending
  std::optional<std::uint64_t> totalBytes;  // the data file's size when known
};

// Called from the thread that runs the download, a few times per stage and
// once per few kilobytes of the data file; it must not block for long.
using ProgressCallback = std::function<void(const DownloadProgress&)>;

// How messages name data read from standard input.
inline constexpr std::string_view kStandardInputLabel = "standard input";

struct DownloadOutcome {
  int status = kStatusSuccess;  // a status of the status table (link/download_result.h)
  std::string message;          // what the user is shown; empty on success
  // The line shown after the message: where in the data file the fault
  // was found, or what would make the file fit; empty when there is none.
  std::string hint = {};
  // Where a fault of the file was found, as data; the hint's first line says
  // it in words.
  FilePlace place = {};

  bool Succeeded() const { return status == kStatusSuccess; }
};

// The port address rule shared by the download and the settings dialog: at
// most four characters, and "$" + text must convert without error to
// 0x100..0xFFFC, divisible by 4 (PCI cards sit above the ISA range).
std::optional<std::uint16_t> CheckPortAddress(std::string_view text);

// The address the link names the port's two registers by, which traces
// show: the configured one when it is valid. A board reached without an
// address is given none; its accesses then carry 378, the first parallel
// port's, when the settings hold no valid one, as its traces always did.
std::uint16_t LinkAddress(const Settings& settings);

// Whose steps a hint names: tavrenk-cli's options and tavrenk.cfg, or the
// desktop program's menu.
enum class HintSteps { kCommandLine, kDesktop };

// The line that follows the port-address message while the address was
// never set: both ways to set one, the command line's and the file's; and
// the desktop program's own step.
inline constexpr std::string_view kNoPortAddressHint =
    "No port address is set: use --port 378, or Address= in tavrenk.cfg";
inline constexpr std::string_view kNoPortAddressDesktopHint =
    "No port address is set: Simulator \u2192 Setting: enter the port address";

// The line that follows the port-address message: the no-address hint in
// the steps given while the address was never set, else empty.
std::string_view PortAddressHint(std::string_view addressText, HintSteps steps = HintSteps::kCommandLine);

// The checks made before the port is touched (extension, then address):
// success when the download would go on to the port. A given format (data
// without a name) needs no extension; a board without an I/O address needs
// no address.
DownloadOutcome CheckBeforePort(const Settings& settings, DataFormat givenFormat = DataFormat::kUnknown,
                                bool usesIoAddress = true);

// The address half of those checks, which a probe makes alone: success for
// a board without an I/O address.
DownloadOutcome CheckAddressOf(const Settings& settings, bool usesIoAddress);

// What a caller may add to a download besides the settings.
struct DownloadOptions {
  ProgressCallback progress;
  const CancelToken* cancel = nullptr;  // a cancel ends the run with kCancelled, before control code 2
  // Data from an open source (standard input) instead of the named file;
  // the format is given, as there is no name to take it from. The data
  // file name of the settings then only names it in messages.
  ByteSource* dataSource = nullptr;
  DataFormat dataFormat = DataFormat::kUnknown;
  // False where nobody can answer a question (the desktop program: ssh must
  // not wait for a password typed into no terminal).
  bool mayPrompt = true;
};

// "Write into Simulator" from the settings to the outcome: extension check,
// address check, opening the port, board start-up, configuration, transfer.
// Then the port is flushed: when an access did not reach the hardware
// (PortIo::Flush gives its reason), a run that seemed to succeed fails with
// 110, and the reason is added to the hint, on a line of its own after the
// message; a cancelled run stays cancelled.
DownloadOutcome Download(const Settings& settings, PortProvider& ports, const DownloadOptions& options);
inline DownloadOutcome Download(const Settings& settings, PortProvider& ports, const ProgressCallback& progress = {}) {
  return Download(settings, ports, DownloadOptions{progress});
}

// An access that did not reach the hardware fails the run, even one that
// the board's answers did not show, and its reason (the port's Flush)
// follows the unchanged message as the outcome's hint. A cancel stays what
// the user asked.
DownloadOutcome WithPortFault(DownloadOutcome outcome, PortIo& port);

// Opens the port for a run of these settings: with the checked address, or
// none for a board reached without one.
PortOpening OpenPort(const Settings& settings, PortProvider& ports);

// The outcome of a run that was cancelled.
DownloadOutcome CancelledOutcome();

// The line that follows a download's message, or empty: the outcome's own
// hint, else the port-address hint.
std::string_view DownloadHint(const Settings& settings, const DownloadOutcome& outcome,
                              HintSteps steps = HintSteps::kCommandLine);

// The text of a warning box: the message, then the hint on a line of its
// own when there is one.
std::string MessageWithHint(std::string_view message, std::string_view hint);

// Adds a line to the outcome's hint, after what it holds.
void AddHintLine(DownloadOutcome& outcome, std::string_view line);

// Opens the data file and hands it to the loader its extension names; for
// codes about the file itself, reason receives the system's words; report,
// when given, what the loader tells besides its result.
DownloadResult SendDataFile(class SimulatorLink& link, std::uint16_t port, const std::string& fileName,
                            std::uint8_t memoryIndex, const ProgressCallback& progress = {},
                            std::string* reason = nullptr, struct TransferReport* report = nullptr);

// Hands an open source to the loader of the format. A source that changed
// while it was read gives 24, whatever the loader made of it.
DownloadResult SendFromSource(class SimulatorLink& link, std::uint16_t port, ByteSource& source, DataFormat format,
                              std::uint8_t memoryIndex, const ProgressCallback& progress = {},
                              std::string* reason = nullptr, struct TransferReport* report = nullptr);

}  // namespace tavrenk
