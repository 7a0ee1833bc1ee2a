#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "common/output_file.h"
#include "engine/download.h"
#include "engine/probe.h"
#include "link/port_provider.h"
#include "link/tracing_port.h"
#include "ssh/ssh_target.h"

namespace tavrenk {

// Where a board writes the trace of a run: the file, made by the run, and
// the first reason it could not be written.
struct BoardTrace {
  OutputFile& file;
  TraceFormat format;
  std::string error;         // empty while every access was written
  bool reachedPort = false;  // a port was opened: the run reached the wires
};

// A board that runs a download, chosen once from the board text. Both
// programs run every download through one (see RunOnBoard, engine/run.h);
// none of them asks which kind it is.
class Board {
 public:
  virtual ~Board() = default;
  // False for a board reached without an I/O address (a USB adapter, GPIO
  // lines, such a board on another computer): the address is not checked.
  virtual bool UsesIoAddress() const = 0;
  // Whether every port access of a run can be traced here (--trace), and
  // whether the board's memory can be read afterwards (--dump).
  virtual bool Traces() const = 0;
  virtual bool Dumps() const { return false; }
  // The download on this board, with its trace when one is given.
  virtual DownloadOutcome Run(const Settings& settings, const DownloadOptions& options, BoardTrace* trace) = 0;
  // The probe on this board (is it there, is it wired right?), with its
  // trace when one is given: the same checks and start as a download,
  // then two configurations read back, and no data.
  virtual ProbeVerdict Probe(const Settings& settings, const DownloadOptions& options, BoardTrace* trace) = 0;
  // What the board stored since its last load start (when Dumps()).
  virtual std::span<const std::uint8_t> StoredBytes() const { return {}; }
  // What a window's title says of the board after the program's name
  // ("emulated board", "board on pi"); empty for a board on this computer's
  // own port or lines.
  virtual std::string Caption() const { return {}; }
};

// A board on this computer, reached through a PortProvider. storedBytes,
// when given, reads the board's memory after a run (the emulated board);
// caption is the board's Caption().
std::unique_ptr<Board> MakeLocalBoard(std::unique_ptr<PortProvider> ports,
                                      std::function<std::span<const std::uint8_t>()> storedBytes = {},
                                      std::string caption = {});

// The board the target names on another computer, through ssh and the
// tavrenk-cli there; usesIoAddress is what its board text means there.
std::unique_ptr<Board> MakeSshBoard(SshTarget target, bool usesIoAddress);

}  // namespace tavrenk
