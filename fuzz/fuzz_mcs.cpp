// Arbitrary bytes as an MCS file, downloaded into the emulated board.
#include "data_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tavrenk::fuzz::FuzzDataFile(tavrenk::testing::Format::kMcs, data, size);
}
