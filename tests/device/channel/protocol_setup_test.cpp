// What QUORL_Protocol decides before it touches a port: options, connection kinds, and which
// settings a device record promises.
#include <gtest/gtest.h>

#include "device/channel/answer_parsing.h"
#include "device/channel/protocol_codes.h"
#include "device/channel/quorl_protocol.h"
#include "device/record/protocol_device_type.h"
#include "device/record/settings_support.h"
#include "serial/posix_serial_backend.h"

namespace vesk {
namespace {

TEST(ConfigureProtocol, RefusesOutOfRangeValuesAndKeepsTheOldOptions) {
  PosixSerialBackend backend;
  QUORL_Protocol protocol(backend);
  ProtocolOptions options;
  options.serialRetries = 5;
  ASSERT_EQ(protocol.ConfigureProtocol(&options, true), proto::kOk);
  EXPECT_EQ(protocol.retries, 5u);

  struct Case {
    const char* what;
    void (*change)(ProtocolOptions&);
  };
  const Case refused[] = {
      {"serialRetries 13", [](ProtocolOptions& o) { o.serialRetries = 13; }},
      {"radioRetries 13", [](ProtocolOptions& o) { o.radioRetries = 13; }},
      {"echoMode 4", [](ProtocolOptions& o) { o.echoMode = 4; }},
      {"echoMode -1", [](ProtocolOptions& o) { o.echoMode = -1; }},
      {"extraWait 30001", [](ProtocolOptions& o) { o.extraWait = 30001; }},
  };
  for (const Case& c : refused) {
    // Each refused struct starts from the default options with one field changed, so that field
    // alone causes the refusal.
    ProtocolOptions bad;
    c.change(bad);
    EXPECT_EQ(protocol.ConfigureProtocol(&bad, true), proto::kOutOfRange) << c.what;
    ProtocolOptions now;
    protocol.ConfigureProtocol(&now, false);
    EXPECT_EQ(now.serialRetries, 5u) << c.what;
  }

  // Zero retries select the defaults, 3 for serial and 5 for radio. The defaults are also written
  // back into the caller's struct.
  ProtocolOptions zeros;
  zeros.serialRetries = 0;
  zeros.radioRetries = 0;
  ASSERT_EQ(protocol.ConfigureProtocol(&zeros, true), proto::kOk);
  EXPECT_EQ(zeros.serialRetries, 3u) << "the default is written back to the caller";
  EXPECT_EQ(zeros.radioRetries, 5u);
  EXPECT_EQ(protocol.retries, 3u);
}

// Kind and baud index are checked before any open. Kind 0 and baud indexes 9 and -1 are out of
// range, kinds 20, 40 and 120 are not available, and kind 55 is reported as missing an argument.
// The port stays closed and the connection kind stays kNone.
TEST(ConnectDevice, RefusesKindsAndIndexesWithoutOpeningThePort) {
  struct Case {
    uint8_t kind;
    int8_t baudIndex;
    int expected;
  };
  const Case cases[] = {
      {0, 2, proto::kOutOfRange},
      {20, 2, proto::kNotAvailable},
      {40, 2, proto::kNotAvailable},
      {120, 2, proto::kNotAvailable},
      {55, 2, proto::kMissingArgument},
      {connection_kind::kSerial, 9, proto::kOutOfRange},
      {connection_kind::kSerial, -1, proto::kOutOfRange},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh backend and protocol, so no state carries over from an earlier row.
    PosixSerialBackend backend;
    QUORL_Protocol protocol(backend);
    ConnectionParams params;
    CopyTruncated(params.portName, "/dev/null-no-such-port");
    params.kind = c.kind;
    params.baudIndex = c.baudIndex;
    EXPECT_EQ(protocol.ConnectDevice(&params), c.expected)
        << int(c.kind) << "/" << int(c.baudIndex);
    EXPECT_FALSE(backend.IsOpen());
    EXPECT_EQ(protocol.connection.kind, connection_kind::kNone);
  }
  PosixSerialBackend backend;
  QUORL_Protocol protocol(backend);
  // A null params pointer is refused, and disconnecting with nothing connected reports
  // kNothingDone.
  EXPECT_EQ(protocol.ConnectDevice(nullptr), proto::kMissingArgument);
  EXPECT_EQ(protocol.DisconnectDevice(false), proto::kNothingDone);
}

TEST(ConnectDevice, PassesThePortErrorOfAMissingPort) {
  PosixSerialBackend backend;
  QUORL_Protocol protocol(backend);
  ConnectionParams params;
  CopyTruncated(params.portName, "/dev/veskbsl-no-such-port");
  params.kind = connection_kind::kSerial;
  // The backend's port error comes back unchanged, here -2, and the connection stays kNone.
  EXPECT_EQ(protocol.ConnectDevice(&params), -2);
  EXPECT_EQ(protocol.connection.kind, connection_kind::kNone);
}

// The supportedMask of the record comes from SupportedMaskFor, just as the masks in the
// answer-parsing tests do.
DeviceInfo Identified(int8_t type, int32_t version, bool verKnown = true) {
  DeviceInfo info;
  info.typeCode = type;
  info.verKnown = verKnown ? 1 : 0;
  info.version = version;
  info.supportedMask = SupportedMaskFor(type, verKnown, version);
  return info;
}

// While the trait is unknown, the radio setting counts but the cellular settings do not. A trait
// built from 246 enables every setting. kTraitKnown with nothing fitted drops both radio and
// cellular. A Gx2 gets no cellular settings even with a modem fitted, and no kBuild. An Rva with
// an unknown version lacks the serial number and PADC settings but keeps wake.
TEST(SettingsSupportedBy, FollowsCapabilitiesAndTheTrait) {
  DeviceInfo rvan = Identified(device_type::kRvan, 202);
  const uint32_t radio = setting::kRadio;
  const uint32_t cellular = setting::kApn | setting::kApnUser | setting::kApnPassword |
                            setting::kAuthKey | setting::kHost | setting::kIpPort;
  EXPECT_EQ(SettingsSupportedBy(rvan) & radio, radio) << "radio counts while the trait is unknown";
  EXPECT_EQ(SettingsSupportedBy(rvan) & cellular, 0u);
  rvan.trait = TraitFromReported(246);
  EXPECT_EQ(SettingsSupportedBy(rvan), setting::kEverything);
  rvan.trait = kTraitKnown;  // nothing fitted
  EXPECT_EQ(SettingsSupportedBy(rvan) & (radio | cellular), 0u);

  DeviceInfo gx2 = Identified(device_type::kGx2, 110);
  gx2.trait = kTraitKnown | kTraitCellularFitted;
  EXPECT_EQ(SettingsSupportedBy(gx2) & cellular, 0u) << "only an Rvan carries a cellular modem";
  EXPECT_EQ(SettingsSupportedBy(gx2) & setting::kBuild, 0u);

  const DeviceInfo oldRva = Identified(device_type::kRva, 123, false);
  EXPECT_EQ(SettingsSupportedBy(oldRva) & (setting::kSerialNumber | setting::kPadc), 0u);
  EXPECT_NE(SettingsSupportedBy(oldRva) & setting::kWake, 0u);
}

}  // namespace
}  // namespace vesk
