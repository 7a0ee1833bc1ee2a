#pragma once

#include <string>
#include <vector>

#include "engine/download.h"
#include "ssh/ssh_target.h"

namespace tavrenk {

// The download run on the computer the board hangs on: the data file is
// streamed to "tavrenk-cli write -" there through the ssh client, whose
// progress lines, message and exit status come back as this run's.
// batchMode keeps ssh from asking for a password (for the desktop program).
DownloadOutcome RemoteDownload(const SshTarget& target, const Settings& settings, const DownloadOptions& options,
                               bool batchMode);

// The remote tavrenk-cli's words for these settings (checked before).
std::vector<std::string> RemoteCommandWords(const SshTarget& target, const Settings& settings, DataFormat format);

// What the ssh client is given: its own options, "--", the destination,
// and the remote command line with each word quoted.
std::vector<std::string> SshArguments(const SshTarget& target, const std::vector<std::string>& remoteWords,
                                      bool batchMode);

}  // namespace tavrenk
