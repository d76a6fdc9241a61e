// Version answers that identify no device, against a simulated logger that answers at once: the
// time-outs the host waits through pass on the fake clock, so what is checked is how each answer
// is judged, however busy the machine running the test.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "device/channel/protocol_codes.h"
#include "device/channel/quorl_protocol.h"
#include "device/record/protocol_device_type.h"
#include "log/vesk_log.h"
#include "models/command_line_device_kinds.h"
#include "models/command_line_device_model.h"
#include "support/fake_line.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

class IdentificationOnFakeLine : public testing::Test {
 protected:
  // A simulated Rvan whose answer to "get -ver" is `fault`, connected over serial at 9600 baud
  // with one attempt per command.
  int ConnectToRvanAnswering(const sim::CommandFault& fault) {
    std::optional<sim::CommandLineDeviceConfig> config = sim::CommandLineDevicePreset("rvan");
    if (!config) {
      ADD_FAILURE() << "no rvan preset";
      return 0;
    }
    config->faults = {fault};
    line.Attach(std::make_unique<sim::CommandLineDeviceModel>(std::move(*config)));
    ProtocolOptions options;
    options.serialRetries = 1;
    protocol.ConfigureProtocol(&options, true);
    ConnectionParams params{};
    CopyTruncated(params.portName, std::string("/dev/ttyFAKE0"));
    params.kind = connection_kind::kSerial;
    params.baudIndex = 2;
    return protocol.ConnectDevice(&params);
  }

  TempDir dir;
  VeskLog log{dir.File("log.txt").c_str(), kLogTraffic, true};
  FakeLine line{nullptr};  // outlives the protocol below
  QUORL_Protocol protocol{line, &log};
};

TEST_F(IdentificationOnFakeLine, VersionAnswersThatIdentifyNothingFailTheLogin) {
  struct Case {
    const char* what;
    sim::CommandFault fault;  // on "get -ver"
    int result;
  };
  const Case cases[] = {
      {"a line that never ends", {"get -ver", "\rRVAN 2.02", -1}, proto::kBadAnswer},
      {"a stray plus", {"get -ver", "\r+\r>", -1}, proto::kBadAnswer},
      {"one character before the prompt", {"get -ver", "X>", -1}, proto::kEchoed},
      {"a type word without a version", {"get -ver", "\rRVAN\r>", -1}, proto::kBadAnswer},
      {"an unreadable version", {"get -ver", "\rRVAN x.y\r>", -1}, proto::kBadAnswer},
      {"only the prompt", {"get -ver", ">", -1}, proto::kBadAnswer},
      // A first refusal is no proof of old firmware yet.
      {"refused once, then answered", {"get -ver", "\rERROR\r>", 1}, proto::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConnectToRvanAnswering(c.fault), c.result);
    if (c.result > 0) {
      EXPECT_EQ(protocol.info.typeCode, device_type::kRvan);
      EXPECT_EQ(protocol.info.verKnown, 1);
      EXPECT_EQ(protocol.DisconnectDevice(false), proto::kOk);
    } else {
      EXPECT_EQ(protocol.info.typeCode, 0);
      EXPECT_EQ(protocol.info.verKnown, 0);
      EXPECT_FALSE(line.IsOpen());
    }
  }
}

}  // namespace
}  // namespace vesk::test
