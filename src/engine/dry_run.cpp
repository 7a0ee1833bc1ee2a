/*
 * Runs a download against an emulated board built for this one call, so no state carries over
 * between runs. Only a board that took its configuration is sent the file. The byte count is read
 * from the board at the end, whatever the result.
 */
#include "engine/dry_run.h"

#include "engine/download.h"
#include "link/simulator_link.h"

namespace tavrenk {

namespace {

// Any address the emulated board answers on; no port is opened.
constexpr std::uint16_t kDryRunPort = 0x378;

}  // namespace

DryRun RunOnEmulatedBoard(const std::string& fileName, std::uint8_t memoryIndex, const BoardOptions& options,
                          bool countPastCapacity) {
  EmulatedBoard board(kDryRunPort, options);
  SimulatorLink link(board);
  link.LinkStartBoard(kDryRunPort);
  DryRun run;
  // Set before the transfer, since the report is handed down with it.
  run.report.countPastCapacity = countPastCapacity;
  run.result = link.LinkConfigure(kDryRunPort, memoryIndex, 0);
  if (run.result == DownloadResult::kSuccess) {
    run.result = SendDataFile(link, kDryRunPort, fileName, memoryIndex, {}, &run.reason, &run.report);
  }
  run.bytesStored = board.ByteCounter();
  return run;
}

}  // namespace tavrenk
