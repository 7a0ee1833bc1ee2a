#pragma once

#include <csignal>

#include "common/cancel_token.h"

namespace tavrenk {

// The signals that cancel a run; a cancelled run exits with 128 + its signal.
inline constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP};
inline constexpr int kSignalExitBase = 128;

// SIGINT, SIGTERM and SIGHUP cancel the run: the handler only sets the
// token, notes the signal and wakes WakeDescriptor(), so the download ends
// through its normal end (trace and dump written). A second signal of the
// same kind ends the program at once.
void InstallCancelSignals(CancelToken& token);

// The signal that cancelled the run, or 0.
int CancelSignal();

// Readable once a cancel signal came: for waits that must end with it.
int WakeDescriptor();

// The other end of our standard error has gone (a dropped ssh link): the
// run is cancelled as by a hang-up.
void CancelAsHangUp();

// The exit status of a cancelled run: 128 + the signal.
int CancelExitStatus();

}  // namespace tavrenk
