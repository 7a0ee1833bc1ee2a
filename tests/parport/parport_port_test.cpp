#include "parport/parport_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "parport/parport_fakes.h"
#include "parport/parport_lookup.h"

namespace tavrenk {
namespace {

using testing::Closed;
using testing::FakeKernel;
using testing::Ioctl;
using Call = FakeKernel::Call;

class ParportPortTest : public ::testing::Test {
 protected:
  // A claimed port, with the claim's calls already checked and forgotten.
  std::unique_ptr<ParportPort> ClaimAt(std::uint16_t base) {
    ParportClaim claim = ParportPort::Claim(kernel, "/dev/parport0", base);
    EXPECT_TRUE(claim.port);
    kernel->calls.clear();
    return std::move(claim.port);
  }

  std::shared_ptr<FakeKernel> kernel = std::make_shared<FakeKernel>();
};

TEST_F(ParportPortTest, ClaimsExclusivelyAndReleasesThenClosesWhenDropped) {
  ParportClaim claim = ParportPort::Claim(kernel, "/dev/parport0", 0x378);
  ASSERT_TRUE(claim.port);
  EXPECT_EQ(kernel->openedPaths, std::vector<std::string>{"/dev/parport0"});
  EXPECT_EQ(kernel->calls, (std::vector<Call>{{Call::kOpen}, Ioctl(PPEXCL), Ioctl(PPCLAIM)}));

  claim.port.reset();
  EXPECT_EQ(kernel->calls,
            (std::vector<Call>{{Call::kOpen}, Ioctl(PPEXCL), Ioctl(PPCLAIM), Ioctl(PPRELEASE), Closed()}));
}

TEST_F(ParportPortTest, DataAndStatusRegistersMapToPpdev) {
  std::unique_ptr<ParportPort> port = ClaimAt(0x3BC);
  kernel->status = 0x5A;

  port->Out(0x3BC, 0xA5);
  port->Out(0x3BC, 0x00);
  EXPECT_EQ(port->In(0x3BD), 0x5A);
  port->DisableInterrupts();
  port->Out(0x3BC, 0xFF);
  port->EnableInterrupts();

  EXPECT_EQ(kernel->calls, (std::vector<Call>{Ioctl(PPWDATA, 0xA5), Ioctl(PPWDATA, 0x00), Ioctl(PPRSTATUS, 0x5A),
                                              Ioctl(PPWDATA, 0xFF)}));
  EXPECT_EQ(port->Flush(), "");
}

struct OtherAddress {
  const char* label;
  bool write;
  std::uint16_t address;
};

void PrintTo(const OtherAddress& c, std::ostream* out) { *out << c.label; }

const OtherAddress kOtherAddresses[] = {
    {"WriteStatusRegister", true, 0x379},  {"WriteControlRegister", true, 0x37A},
    {"WriteAnotherPort", true, 0x278},     {"ReadDataRegister", false, 0x378},
    {"ReadControlRegister", false, 0x37A}, {"ReadAnotherPortsStatus", false, 0x279},
};

class ParportOtherAddress : public ParportPortTest, public ::testing::WithParamInterface<OtherAddress> {};

TEST_P(ParportOtherAddress, IsRefusedWithoutTouchingThePort) {
  const OtherAddress& c = GetParam();
  std::unique_ptr<ParportPort> port = ClaimAt(0x378);
  kernel->status = 0x00;  // a board sending ones, had the read gone through

  if (c.write) {
    port->Out(c.address, 0x55);
  } else {
    EXPECT_EQ(port->In(c.address), 0x20) << "a refused read must look like a silent board";
  }
  EXPECT_TRUE(kernel->calls.empty());
  EXPECT_NE(port->Flush().find(HexAddress(c.address)), std::string::npos) << port->Flush();

  // The port stays usable, and the first fault is the one kept.
  const std::string first = port->Flush();
  port->Out(0x378, 0x01);
  port->Out(0x37F, 0x01);
  EXPECT_EQ(kernel->calls, std::vector<Call>{Ioctl(PPWDATA, 0x01)});
  EXPECT_EQ(port->Flush(), first);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ParportOtherAddress, ::testing::ValuesIn(kOtherAddresses),
                         [](const ::testing::TestParamInfo<OtherAddress>& info) { return info.param.label; });

TEST_F(ParportPortTest, FailingRegisterAccessIsRememberedAndReadsAsSilence) {
  std::unique_ptr<ParportPort> port = ClaimAt(0x378);
  kernel->writeError = EIO;
  kernel->statusError = EIO;
  kernel->status = 0x00;

  port->Out(0x378, 0x0F);
  EXPECT_EQ(port->In(0x379), 0x20);
  EXPECT_NE(port->Flush().find("PPWDATA on /dev/parport0 failed"), std::string::npos) << port->Flush();

  port.reset();
  EXPECT_EQ(kernel->Count(Call::kIoctl, PPRELEASE), 1);
  EXPECT_EQ(kernel->Count(Call::kClose), 1);
}

}  // namespace
}  // namespace tavrenk
