// Connecting, identifying and agreeing the baud rate with simulated devices.
#include "device/channel/protocol_codes.h"
#include "device/channel/protocol_fixture.h"
#include "device/record/protocol_device_type.h"

namespace vesk::test {
namespace {

// Adds nothing to ProtocolOnSim; it only gives these tests their own name.
class Identification : public ProtocolOnSim {};

// `number` is the version times 100 ("1.04" gives 104), and `supported` is the capability mask
// expected for that kind and version.
struct KindCase {
  const char* preset;
  const char* version;  // what the device reports; "" keeps the preset's
  const char* word;     // "" keeps the preset's
  int8_t type;
  const char* typeName;
  int32_t number;
  uint32_t supported;
};

// Rvan reporting version 1.04 gets a smaller mask than the same device at its preset version, so
// capabilities depend on the version. An unknown word ("XYZ") still yields a version number, 210.
TEST_F(Identification, VersionAnswerNamesTheKindAndItsCapabilities) {
  const KindCase cases[] = {
      {"rvan", "", "", device_type::kRvan, "Rvan", 202, 0x5E7FFF7},
      {"rvan", "1.04", "rvan", device_type::kRvan, "Rvan", 104, 0x7737},
      {"gx2", "", "", device_type::kGx2, "gX2", 110, 0x5E3FFF7},
      {"pelmirat", "", "", device_type::kPelmirat, "Pelmirat", 135, 0x1D3083},
      {"calibrator", "", "", device_type::kCalibrator, "QUORL Calibrator", 100, 0x10026},
      {"qcd", "", "XYZ", device_type::kUnknown, "Unknown", 210, 0x1005},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.preset);
    // `*c.version` is false only for the empty string, which leaves the preset's value in place.
    ServePreset(c.preset, [&c](sim::CommandLineDeviceConfig& config) {
      if (*c.version)
        config.versionNumber = c.version;
      if (*c.word)
        config.versionWord = c.word;
    });
    ASSERT_EQ(Connect(), proto::kOk);
    EXPECT_EQ(protocol.info.typeCode, c.type);
    EXPECT_EQ(TextOf(protocol.info.typeName), c.typeName);
    EXPECT_EQ(protocol.info.version, c.number);
    EXPECT_EQ(protocol.info.verKnown, 1);
    EXPECT_EQ(protocol.info.supportedMask, c.supported);
    EXPECT_EQ(protocol.DisconnectDevice(false), proto::kOk);
  }
}

// The refusal of "get -ver" marks an old Rva with its version unknown, and the login does not
// parse "show". A later VerCommand(false) does parse it, filling the name, version text, version,
// wake, rmode and resets in the order the logged line lists them.
TEST_F(Identification, OldRvaIsFoundByItsRefusalAndReadWithShow) {
  ServePreset("rva-old");
  ASSERT_EQ(Connect(), proto::kOk);
  EXPECT_EQ(protocol.info.typeCode, device_type::kRva);
  EXPECT_EQ(protocol.info.verKnown, 0);
  EXPECT_EQ(protocol.info.supportedMask, 0x331Cu);
  EXPECT_TRUE(TextOf(protocol.info.name).empty()) << "the login skips the show parse";
  EXPECT_TRUE(Logged("VerCommand found Rva with old firmware"));

  ASSERT_EQ(protocol.VerCommand(false), proto::kOk);
  EXPECT_EQ(TextOf(protocol.info.name), "OLDRVA");
  EXPECT_EQ(TextOf(protocol.info.versionText), "1.23");
  EXPECT_EQ(protocol.info.version, 123);
  EXPECT_EQ(protocol.info.wake, 900);
  EXPECT_EQ(protocol.info.rmode, 1);
  EXPECT_EQ(protocol.resets, 3);
  EXPECT_TRUE(Logged("ParseShowCommand found OLDRVA:1.23:1:900:3"));
}

// On new firmware ParseShowCommand returns kOutOfRange without sending "show".
TEST_F(Identification, ShowParseOnNewFirmwareIsRefused) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(), proto::kOk);
  EXPECT_EQ(protocol.ParseShowCommand(nullptr), proto::kOutOfRange);
  EXPECT_EQ(Count(Lines(), "show"), 0);
}

struct FailureCase {
  const char* what;
  sim::BootLoaderState bootLoader;
  bool echo;
  bool silent;
  int result;
};

// Each state maps to its own result code. In every case the version stays unknown, the port is
// closed and the connection kind is reset to kNone.
TEST_F(Identification, WhatAnswersInsteadOfACommandLine) {
  const FailureCase cases[] = {
      {"boot loader waiting", sim::BootLoaderState::kWaiting, false, false,
       proto::kBootLoaderWaiting},
      {"boot loader connected", sim::BootLoaderState::kActive, false, false,
       proto::kBootLoaderActive},
      {"echoing line", sim::BootLoaderState::kNone, true, false, proto::kEchoed},
      {"nothing", sim::BootLoaderState::kNone, false, true, proto::kNobodyListening},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ServePreset("rvan", [&c](sim::CommandLineDeviceConfig& config) {
      config.bootLoader = c.bootLoader;
      config.echoCommands = c.echo;
      if (c.silent) {
        config.silentAfterCommands = 0;
      }
    });
    EXPECT_EQ(Connect(), c.result);
    EXPECT_EQ(protocol.info.verKnown, 0);
    EXPECT_TRUE(TextOf(protocol.info.versionText).empty());
    EXPECT_FALSE(backend.IsOpen()) << "a failed connection closes the port";
    EXPECT_EQ(protocol.connection.kind, connection_kind::kNone);
  }
}

// Baud index 6 means 115200, and the device is told "set -baud 4". The device changes speed in its
// own time, hence Eventually. Disconnecting sends "set -baud 0" and both ends return to 9600.
TEST_F(Identification, BaudChangeMovesBothEndsAndDisconnectBringsThemBack) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(6), proto::kOk);
  EXPECT_EQ(params.baudIndex, 6);
  EXPECT_EQ(protocol.baudRate, 115200u);
  EXPECT_TRUE(Eventually([this] {
    return server->WithModel<sim::CommandLineDeviceModel>(
               [](sim::CommandLineDeviceModel& m) { return m.DeviceBaud(); }) == 115200u;
  }));
  EXPECT_EQ(Count(Lines(), "set -baud 4"), 1);
  EXPECT_TRUE(Logged("SetBaudCommand set device baud rate to 115200"));
  // Both ends understand each other at the new speed.
  EXPECT_EQ(protocol.NameCommand(&protocol.info.name, kModeGet), proto::kOk);
  EXPECT_EQ(TextOf(protocol.info.name), "LAKE01");

  EXPECT_EQ(protocol.DisconnectDevice(false), proto::kOk);
  EXPECT_EQ(Count(Lines(), "set -baud 0"), 1);
  EXPECT_TRUE(Eventually([this] {
    return server->WithModel<sim::CommandLineDeviceModel>(
               [](sim::CommandLineDeviceModel& m) { return m.DeviceBaud(); }) == 9600u;
  }));
}

// Without the capability the requested index falls back to 2 (9600) and no "set -baud" is sent.
TEST_F(Identification, DeviceThatCannotChangeBaudStaysAt9600) {
  ServePreset("calibrator");  // no baud-change capability
  ASSERT_EQ(Connect(6), proto::kOk);
  EXPECT_EQ(params.baudIndex, 2);
  EXPECT_EQ(protocol.baudRate, 9600u);
  EXPECT_EQ(Count(Lines(), "set -baud 4"), 0);
}

// 1200 has no device code, so the link stays at 9600 and tells the device nothing.
TEST_F(Identification, RateWithoutADeviceCodeKeeps9600) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(1), proto::kOk);  // 1200 baud
  EXPECT_EQ(params.baudIndex, 2);
  EXPECT_EQ(protocol.baudRate, 9600u);
  EXPECT_EQ(Count(Lines(), "set -baud 0"), 0);
}

// An unsupported rate is replaced by 9600, which goes out as code 0.
TEST_F(Identification, SetBaudWithAnUnsupportedRateAsksFor9600) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(), proto::kOk);
  EXPECT_EQ(protocol.SetBaudCommand(1200), proto::kOk);
  EXPECT_TRUE(Logged("SetBaudCommand: unsupported baud rate 1200, using 9600"));
  EXPECT_EQ(Count(Lines(), "set -baud 0"), 1);
}

// With keepPortOpen the port survives the disconnect at 9600 with the device record cleared. The
// next Connect reuses it, so the backend is opened only once.
TEST_F(Identification, KeptPortIsReusedByTheNextConnection) {
  ServePreset("rvan");
  options.keepPortOpen = 1;
  ASSERT_EQ(Connect(6), proto::kOk);
  ASSERT_EQ(protocol.DisconnectDevice(false), proto::kOk);
  EXPECT_TRUE(backend.IsOpen());
  EXPECT_EQ(protocol.baudRate, 9600u);
  EXPECT_EQ(protocol.info.version, 0) << "the device record is cleared";

  ASSERT_EQ(Connect(), proto::kOk);
  EXPECT_EQ(backend.opens, 1);
  EXPECT_EQ(protocol.info.typeCode, device_type::kRvan);
}

}  // namespace
}  // namespace vesk::test
