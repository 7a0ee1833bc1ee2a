#include "link/board_fpga_image.h"

namespace tavrenk {

namespace {

using Image = std::array<std::uint8_t, kBoardFpgaImageSize>;

class BitAppender {
 public:
  constexpr explicit BitAppender(Image& image) : image_(image) {}
  constexpr void Bit(bool one) {
    if (one) image_[count_ / 8] = static_cast<std::uint8_t>(image_[count_ / 8] | (1u << (count_ % 8)));
    ++count_;
  }
  constexpr void Ones(int n) {
    for (int i = 0; i < n; ++i) Bit(true);
  }
  constexpr void MsbFirst(std::uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) Bit(((value >> i) & 1) != 0);
  }
  constexpr std::size_t Count() const { return count_; }

 private:
  Image& image_;
  std::size_t count_ = 0;
};

// The bytes at both ends are those of the board's real FPGA; the frame
// contents between them are ours, drawn from a 16-bit Galois LFSR so that
// every build makes the same image.
constexpr std::array<std::uint8_t, 8> kFirstBytes{0xFF, 0x04, 0xC0, 0x79, 0xF6, 0xEC, 0xFF, 0xFB};
constexpr std::array<std::uint8_t, 8> kLastBytes{0xFD, 0xFD, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF};
constexpr std::uint16_t kLfsrSeed = 0xACE1;
constexpr std::uint16_t kLfsrTaps = 0xB400;

constexpr Image MakeBoardFpgaImage() {
  using namespace fpga_format;
  Image image{};
  BitAppender out(image);
  out.Ones(kLeadingOnes);
  out.MsbFirst(kPreamble, kPreambleBits);
  out.MsbFirst(kLengthCount, kLengthCountBits);
  out.Ones(kSeparatorOnes);
  std::uint16_t lfsr = kLfsrSeed;
  for (int frame = 0; frame < kFrameCount; ++frame) {
    out.Bit(false);
    for (int i = 1; i < kFrameBits - kFrameStopOnes; ++i) {
      const bool bit = (lfsr & 1) != 0;
      lfsr = static_cast<std::uint16_t>((lfsr >> 1) ^ (bit ? kLfsrTaps : 0));
      out.Bit(bit);
    }
    out.Ones(kFrameStopOnes);
  }
  out.Ones(kClosingOnes);
  for (std::size_t i = 0; i < kFirstBytes.size(); ++i) image[i] = kFirstBytes[i];
  for (std::size_t i = 0; i < kLastBytes.size(); ++i)
    image[kBoardFpgaImageSize - kLastBytes.size() + i] = kLastBytes[i];
  return image;
}

// Walks an image in the order sent, checking the fields of the serial
// configuration format.
class StructureCheck {
 public:
  constexpr explicit StructureCheck(const Image& image) : image_(image) {}
  constexpr bool Ones(int count) { return Field((1u << count) - 1, count); }
  constexpr bool Field(std::uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      if (next_ >= kBoardFpgaImageBits || Bit(next_++) != (((value >> i) & 1) != 0)) return false;
    }
    return true;
  }
  constexpr void Skip(int count) { next_ += static_cast<std::size_t>(count); }
  constexpr bool AtEnd() const { return next_ == kBoardFpgaImageBits; }

 private:
  constexpr bool Bit(std::size_t n) const { return ((image_[n / 8] >> (n % 8)) & 1) != 0; }

  const Image& image_;
  std::size_t next_ = 0;
};

// The board's FPGA takes only a stream of the serial format; the image must
// have it too, the real FPGA's bytes at both ends included, or no stream
// could configure it.
constexpr bool HasFpgaStructure(const Image& image) {
  using namespace fpga_format;
  StructureCheck check(image);
  if (!check.Ones(kLeadingOnes) || !check.Field(kPreamble, kPreambleBits) ||
      !check.Field(kLengthCount, kLengthCountBits) || !check.Ones(kSeparatorOnes)) {
    return false;
  }
  for (int frame = 0; frame < kFrameCount; ++frame) {
    if (!check.Field(0, 1)) return false;
    check.Skip(kFrameBits - 1 - kFrameStopOnes);
    if (!check.Ones(kFrameStopOnes)) return false;
  }
  return check.Ones(kClosingOnes) && check.AtEnd();
}

}  // namespace

constexpr Image kImage = MakeBoardFpgaImage();
static_assert(HasFpgaStructure(kImage), "the board's FPGA image must have the serial configuration format");
const std::array<std::uint8_t, kBoardFpgaImageSize> kBoardFpgaImage = kImage;

}  // namespace tavrenk

static_assert(tavrenk::fpga_format::kFirstFrameBit +
                      tavrenk::fpga_format::kFrameCount * tavrenk::fpga_format::kFrameBits +
                      tavrenk::fpga_format::kClosingOnes ==
                  tavrenk::kBoardFpgaImageBits,
              "the image's parts must fill it exactly");
