// Arbitrary bytes as a Xilinx .bit file, downloaded into the emulated board.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data_file_fuzz.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tavrenk::fuzz::FuzzDataFile(tavrenk::testing::Format::kBit, data, size);
}

// Half the mutants get the magic field back, so that they reach the fields
// after it; the other half keep finding what the magic test refuses.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  static constexpr std::uint8_t kMagic[] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00};
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 2 == 0 || size < 1 + sizeof kMagic) return size;
  std::memcpy(data + 1, kMagic, sizeof kMagic);  // after the byte that chooses the run
  return size;
}
