#pragma once

// What the tests and the benchmark say to the stand-in libftdi: which
// adapters are plugged in, when the one with the board goes away, and what
// went over its pins. The stand-in exports these beside libftdi's own
// functions.
#include <cstddef>
#include <cstdint>

extern "C" {

struct TavrenkStandinCounts {
  long writeTransfers;  // ftdi_write_data_submit calls that were taken
  long bytesWritten;    // bytes put on the pins
  long readTransfers;   // ftdi_read_data_submit calls that were taken
  long bytesReadBack;
};

// No adapter, no board, all counts 0; the bytes put out are not recorded.
void tavrenk_standin_reset(void);
// An adapter of this FTDI product at bus/address; the first one plugged
// carries the board model (the emulated board). mayOpen 0: opening it
// fails as for a missing permission.
void tavrenk_standin_plug(std::uint16_t product, int bus, int address, const char* serial, int mayOpen);
// The adapter goes away during write transfer number n + 1 (from 1): half
// of its bytes reach the pins, then every transfer fails. -1: never.
void tavrenk_standin_unplug_after(long transfers);
// Keep every byte put on the pins, to read with tavrenk_standin_written.
void tavrenk_standin_record(int on);

TavrenkStandinCounts tavrenk_standin_counts(void);
std::size_t tavrenk_standin_written(const std::uint8_t** bytes);
int tavrenk_standin_baudrate(void);
// The board model: the bytes it stored since its last load start, and
// whether control code 2 released its target.
std::size_t tavrenk_standin_stored(const std::uint8_t** bytes);
int tavrenk_standin_released(void);
}
