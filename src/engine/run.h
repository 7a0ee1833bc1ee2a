#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/board.h"
#include "engine/download.h"

namespace tavrenk {

// The files a run writes besides the download, by absolute name.
struct RunOutputs {
  std::optional<std::string> trace;  // every port access (TraceFormatOf the name)
  std::optional<std::string> dump;   // the board's memory after the run

  bool Any() const { return trace || dump; }
};

// An output name as a program takes it from its command line: made absolute
// once, against the current directory, which is still the one the program
// was started in (before --home or a file dialog moves it). An empty name is
// refused (kStatusUsage).
DownloadOutcome TakeOutputName(std::string_view option, const std::string& given, std::optional<std::string>& name);

// Whether the board can write the outputs at all (a board on another
// computer traces nothing): kStatusUsage with the reason when not.
DownloadOutcome CheckBoardWrites(const Board& board, const RunOutputs& outputs);

// Whether the outputs can be written for a run of these settings on this
// board: kStatusUsage with the reason when the board cannot write one, or
// when one names the data file (or, with dataDescriptor >= 0, the file open
// there), tavrenk.cfg, or the other output; by inode where both exist, by
// the normalised path where one does not exist yet.
DownloadOutcome CheckOutputs(const Board& board, const RunOutputs& outputs, const Settings& settings,
                             int dataDescriptor = -1);

// The checks a run makes before it touches anything: the outputs
// (CheckOutputs), then those before the port (CheckBeforePort); givenFormat
// names the format of data without a name.
DownloadOutcome CheckRun(const Board& board, const RunOutputs& outputs, const Settings& settings, int dataDescriptor,
                         DataFormat givenFormat);

// One run, as both programs make it: the outputs checked, the checks before
// the port, the outputs made (kStatusOutputNotWritten when one cannot be),
// the board's download, then each output written and put in place whatever
// the outcome. An output that fails adds its line after the message (to the
// hint), and turns a success into kStatusOutputNotWritten.
DownloadOutcome RunOnBoard(Board& board, const Settings& settings, const RunOutputs& outputs,
                           const DownloadOptions& options);

// The probe, as both programs make it: the outputs checked and made as for
// a run (a trace only), the board's probe, the trace put in place.
ProbeVerdict ProbeOnBoard(Board& board, const Settings& settings, const RunOutputs& outputs,
                          const DownloadOptions& options);

}  // namespace tavrenk
