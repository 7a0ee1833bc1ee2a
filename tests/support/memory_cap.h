#pragma once

// Runs part of a test with its memory bounded, to show that an input far
// larger than the bound streams: in a child process whose address space may
// grow by at most the headroom, so that holding the input would fail there.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include "support/sources.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAVRENK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRENK_ADDRESS_SANITIZER 1
#endif
#endif

namespace tavrenk::testing {

// The address space the process has mapped now.
inline std::size_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Runs body and returns what it reports, or why it could not finish ("out
// of memory", "killed by signal 9"). Under AddressSanitizer, whose shadow
// memory takes terabytes of address space, no cap can be set: body runs
// in this process, and the growth of the peak resident size is the gauge.
inline std::string RunInBoundedMemory(std::size_t headroom, const std::function<std::string()>& body) {
#ifdef TAVRENK_ADDRESS_SANITIZER
  const long before = PeakKilobytes();
  std::string report = body();
  const long grown = PeakKilobytes() - before;
  if (grown * 1024 > static_cast<long>(headroom))
    report += " (peak resident size grew by " + std::to_string(grown) + " KB)";
  return report;
#else
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(channel[0]);
    const std::size_t cap = MappedBytes() + headroom;
    const rlimit limit{cap, cap};
    std::string report;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
      report = "no cap";
    } else {
      try {
        report = body();
      } catch (const std::bad_alloc&) {
        report = "out of memory";
      }
    }
    const bool sent = ::write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    // Leaves without the parent's destructors and the test framework's exit.
    std::_Exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return report + " (killed by signal " + std::to_string(WTERMSIG(status)) + ")";
  if (WEXITSTATUS(status) != 0) return report + " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  return report;
#endif
}

}  // namespace tavrenk::testing
