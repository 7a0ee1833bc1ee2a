#pragma once

// The workload the benchmarks share: every step of a download of a full
// 1-Mbit PROM, as the loaders make them.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "link/simulator_link.h"

namespace tavrenk::bench {

inline constexpr std::uint16_t kBase = 0x378;
inline constexpr std::uint32_t kOneMbitBytes = 131072;

inline void RunOneMbitDownload(PortIo& port) {
  SimulatorLink link(port);
  link.LinkStartBoard(kBase);
  link.LinkConfigure(kBase, 5, 0);
  link.LinkSendControl(kBase, 1);
  link.LinkSendControl(kBase, 1);
  for (std::uint32_t i = 0; i < kOneMbitBytes; ++i) link.LinkWriteByte(kBase, static_cast<std::uint8_t>(i * 7));
  benchmark::DoNotOptimize(link.LinkReadStatus(kBase));
  link.LinkSendControl(kBase, 2);
}

}  // namespace tavrenk::bench
