// Answer forms that some firmware gives and others do not: the host must cope with every one,
// and a simulated device must refuse what its firmware lacks.
#include <string>
#include <vector>

#include "device/channel/protocol_codes.h"
#include "models/radio_modem.h"
#include "protocol_fixture.h"

namespace vesk::test {
namespace {

class AnswerForms : public ProtocolOnSim {
 protected:
  // One raw exchange, as the firmware hears it.
  int Send(const std::string& command) {
    char answer[64];
    size_t length = sizeof answer;
    return protocol.DeviceCommand(command + "\r", '>', 1500, answer, &length, nullptr);
  }
};

TEST_F(AnswerForms, OldRvaFirmwareRefusesTheNewerCommands) {
  ServePreset("rva-old");
  options.serialRetries = 1;
  ASSERT_EQ(Connect(), proto::kOk);
  for (const char* command : {"get -padc", "get -t", "get -w", "get -sn", "get -i", "set -baud 4",
                              "set -sn RV1", "set -padc 10", "set -rch 3"}) {
    EXPECT_EQ(Send(command), proto::kRefused) << command;
  }
  for (const char* command : {"set -w 900", "set -i OLDRVA", "hertz", "time", "show"}) {
    EXPECT_GT(Send(command), 0) << command;
  }
}

TEST_F(AnswerForms, KindsWithoutABaudRateChangeRefuseIt) {
  for (const char* preset : {"calibrator", "rvak"}) {
    SCOPED_TRACE(preset);
    ServePreset(preset);
    options.serialRetries = 1;
    ASSERT_EQ(Connect(), proto::kOk);
    EXPECT_EQ(Send("set -baud 1"), proto::kRefused);
    protocol.DisconnectDevice(false);
    server.reset();
  }
}

TEST_F(AnswerForms, RadioItemsReadWithoutTheOkLine) {
  ServePreset("keldrum");
  ASSERT_EQ(Connect(), proto::kOk);
  ASSERT_GT(protocol.TraitCommand(&protocol.info.trait, kModeGet), 0);
  int32_t rch = 0;
  int32_t rsch = 0;
  FixedText<9> rver{};
  uint32_t mask = setting::kRch | setting::kRsch | setting::kRver;
  EXPECT_EQ(protocol.MSRadioCommand(&rch, &rsch, &rver, kModeGet, &mask), proto::kOk);
  EXPECT_EQ(mask, setting::kRch | setting::kRsch | setting::kRver);
  EXPECT_EQ(rch, 3);
  EXPECT_EQ(rsch, 0x1A2B);
  EXPECT_EQ(TextOf(rver), "2A13");
}

TEST_F(AnswerForms, AQueryAnswerMayStartWithACarriageReturn) {
  sim::CommandLineDeviceConfig device = *sim::CommandLineDevicePreset("rvan");
  device.startAwake = true;
  device.queryLeadingCr = true;
  Serve(std::make_unique<sim::RadioModemModel>(sim::RadioModemConfig{}, std::move(device)));
  options.radioRetries = 2;
  protocol.ConfigureProtocol(&options, true);
  params = ConnectionParams{};
  CopyTruncated(params.portName, server->portPath());
  params.kind = connection_kind::kRadio;
  ASSERT_EQ(protocol.ConnectDevice(&params), proto::kOk);
  EXPECT_EQ(TextOf(params.deviceName), "LAKE01");
}

}  // namespace
}  // namespace vesk::test
