#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/download.h"
#include "engine/probe.h"
#include "ssh/ssh_target.h"

namespace tavrenk {

// The download run on the computer the board hangs on: the data file is
// streamed to "tavrenk-cli write -" there through the ssh client, whose
// progress lines, message and result come back as this run's. The ssh
// board (engine/board.h) runs it; usesIoAddress is its board's.
DownloadOutcome RemoteDownload(const SshTarget& target, const Settings& settings, const DownloadOptions& options,
                               bool usesIoAddress);

// The probe run on the computer the board hangs on: "tavrenk-cli probe
// --format json" there, whose verdict comes back whole, its progress
// relayed as it comes; ssh's own failures as a download gives them.
ProbeVerdict RemoteProbe(const SshTarget& target, const Settings& settings, const DownloadOptions& options,
                         bool usesIoAddress);

// The remote tavrenk-cli's words for these settings (checked before), each
// option with its value in one word; the address only for a board that
// uses one. size, when known, is the whole data's.
std::vector<std::string> RemoteCommandWords(const SshTarget& target, const Settings& settings, DataFormat format,
                                            bool usesIoAddress, std::optional<std::uint64_t> size = std::nullopt);

// What the ssh client is given: its own options, "--", the destination,
// and the remote command line with each word quoted.
std::vector<std::string> SshArguments(const SshTarget& target, const std::vector<std::string>& remoteWords,
                                      bool batchMode);

}  // namespace tavrenk
