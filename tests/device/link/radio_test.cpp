// Reaching a logger over the air through a Wq3 radio modem: waking, querying, logging in and
// out, programming the modem, and a relay that repeats the query.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "device/channel/protocol_codes.h"
#include "device/channel/protocol_fixture.h"
#include "models/radio_modem.h"

namespace vesk::test {
namespace {

// Serves an "rvan" logger behind a simulated radio modem and connects to it as a radio connection,
// so every test reaches the logger only through the modem.
class RadioLink : public ProtocolOnSim {
 protected:
  // Set the wake spacing after Serve so that every radio test starts with a 1 ms gap between wake
  // packets. This keeps the 909-packet sequence short. A test that needs a slower cadence sets its
  // own spacing afterwards.
  void ServeRadio(sim::RadioModemConfig modem, bool awake) {
    sim::CommandLineDeviceConfig device = *sim::CommandLineDevicePreset("rvan");
    device.startAwake = awake;
    Serve(std::make_unique<sim::RadioModemModel>(modem, std::move(device)));
    protocol.SetWakeSpacingForTesting(1);
  }

  // The retry count only takes effect through ConfigureProtocol. Params is reset first, so fields
  // such as configureRadio left by an earlier connect don't carry over. An empty name makes the
  // connection query the channel and write the name it hears back into params.deviceName.
  int ConnectRadio(const char* name, uint32_t radioRetries) {
    options.radioRetries = radioRetries;
    protocol.ConfigureProtocol(&options, true);
    params = ConnectionParams{};
    CopyTruncated(params.portName, server->portPath());
    params.kind = connection_kind::kRadio;
    CopyTruncated(params.deviceName, name);
    return protocol.ConnectDevice(&params);
  }

  template <typename Fn>
  auto OnModem(Fn&& fn) {
    return server->WithModel<sim::RadioModemModel>(fn);
  }
  // A radio login names the device but does not identify it; the first download does.
  void Identify() {
    // A mask of 0 still makes DeviceSettings identify the device. Version 202 is the version of
    // the "rvan" preset behind the modem.
    DeviceInfo record;
    uint32_t mask = 0;
    ASSERT_EQ(protocol.DeviceSettings(&record, &mask, kModeGet), proto::kOk);
    ASSERT_EQ(protocol.info.version, 202);
  }
  // The logger's radio state, read through the modem model that owns it.
  sim::CommandLineDevice::RadioState DeviceState() {
    return OnModem([](sim::RadioModemModel& m) { return m.device().radioState(); });
  }
};

// The empty name makes the connection send a query. The name that answers ends up in both params
// and protocol.info, and the connection settles on baud index 2.
TEST_F(RadioLink, QueryFindsTheNameAndLoginAndLogoutFollow) {
  ServeRadio({}, true);
  ASSERT_EQ(ConnectRadio("", 2), proto::kOk);
  EXPECT_EQ(TextOf(params.deviceName), "LAKE01");
  EXPECT_EQ(TextOf(protocol.info.name), "LAKE01");
  EXPECT_EQ(params.baudIndex, 2);
  EXPECT_EQ(DeviceState(), sim::CommandLineDevice::RadioState::kLoggedIn);
  EXPECT_TRUE(Logged("QueryCommand heard from: LAKE01"));

  Identify();
  int32_t wake = 0;
  EXPECT_EQ(protocol.WakeCommand(&wake, kModeGet), proto::kOk);
  EXPECT_EQ(wake, 600);

  EXPECT_EQ(protocol.DisconnectDevice(false), proto::kOk);
  // The logout reaches the simulated logger after DisconnectDevice has returned, so poll until it
  // is asleep.
  EXPECT_TRUE(
      Eventually([this] { return DeviceState() == sim::CommandLineDevice::RadioState::kAsleep; }));
  EXPECT_FALSE(backend.IsOpen());
}

// A logger that starts asleep must first hear the wake sequence before it answers the login by
// name.
TEST_F(RadioLink, SleepingDeviceIsWokenAndThenLoggedIntoByName) {
  ServeRadio({}, false);
  ASSERT_EQ(ConnectRadio("LAKE01", 1), proto::kOk);
  EXPECT_TRUE(Logged("SendWake sent 909 packets"));
  EXPECT_EQ(DeviceState(), sim::CommandLineDevice::RadioState::kLoggedIn);
  const std::string air = OnModem([](sim::RadioModemModel& m) { return m.air(); });
  // The 909 carriage returns are followed directly by the login line on the air, with nothing sent
  // between the wake and the login.
  EXPECT_NE(air.find(std::string(909, '\r') + "login LAKE01\r"), std::string::npos);
}

TEST_F(RadioLink, NobodyOnTheChannelMeansNothingIsListening) {
  sim::RadioModemConfig modem;
  // The modem's own channel is 3 (as RadioSettingsAreAskedOfTheLocalModem reads it), so a logger
  // on channel 5 never hears the query.
  modem.deviceRch = 5;  // the device listens elsewhere
  ServeRadio(modem, true);
  EXPECT_EQ(ConnectRadio("", 1), proto::kNobodyListening);
  EXPECT_TRUE(Logged("DeviceLogin: nothing is listening over the radio"));
  // With radioRetries 1 the connection gives up after a single wake sequence, and it closes the
  // port.
  EXPECT_TRUE(Logged("SendWake sent 909 packets")) << "one wake sequence before giving up";
  EXPECT_FALSE(backend.IsOpen());
}

// When the host hears its own "query" come back, a relay is repeating it. That is reported as
// kRelayRepeats instead of being taken for a device name.
TEST_F(RadioLink, RelayRepeatingTheQueryIsRecognised) {
  sim::RadioModemConfig modem;
  modem.relayRepeatsQuery = true;
  ServeRadio(modem, true);
  EXPECT_EQ(ConnectRadio("", 1), proto::kRelayRepeats);
  EXPECT_TRUE(Logged("QueryCommand is hearing \"query\" -- a relay must be active"));
}

// With configureRadio set, the modem receives channel 5 and sub-channel 0x2B (sent in hex as
// "2B"), then a write and an exit of command mode, all before the login. Params is filled in by
// hand here instead of through ConnectRadio.
TEST_F(RadioLink, ModemIsProgrammedBeforeTheLogin) {
  sim::RadioModemConfig modem;
  modem.deviceRch = 5;
  modem.deviceRsch = 0x2B;
  ServeRadio(modem, true);
  params.configureRadio = 1;
  options.radioRetries = 2;
  protocol.ConfigureProtocol(&options, true);
  CopyTruncated(params.portName, server->portPath());
  params.kind = connection_kind::kRadio;
  params.radioChannel = 5;
  params.radioSubChannel = 0x2B;
  CopyTruncated(params.deviceName, "LAKE01");
  ASSERT_EQ(protocol.ConnectDevice(&params), proto::kOk);
  const auto commands = OnModem([](sim::RadioModemModel& m) { return m.modem().commands(); });
  EXPECT_EQ(commands, (std::vector<std::string>{"ATHP5", "ATDT2B", "ATWR", "ATCN"}));
  EXPECT_EQ(protocol.retries, 2u) << "the radio's own retry count once the modem is set";
  Identify();

  // The radio settings come from the connection; they cannot be written over the air.
  int32_t rch = 0, rsch = 0;
  FixedText<9> rver{};
  uint32_t mask = setting::kRadio;
  EXPECT_EQ(protocol.MSRadioCommand(&rch, &rsch, &rver, kModeGet, &mask), proto::kOk);
  // kRadio was asked for, but only the channel and sub-channel come back; they hold the values of
  // the connection.
  EXPECT_EQ(mask, setting::kRch | setting::kRsch);
  EXPECT_EQ(rch, 5);
  EXPECT_EQ(rsch, 0x2B);
  mask = setting::kRch;
  // Setting the channel over the air is refused, and no bit is left set in the mask.
  EXPECT_EQ(protocol.MSRadioCommand(&rch, &rsch, &rver, kModeSet, &mask), proto::kRefusedSetting);
  EXPECT_EQ(mask, 0u);
}

// Without configureRadio, the radio settings are read from the local modem: 3 and 0x1A2B are that
// modem's defaults.
TEST_F(RadioLink, RadioSettingsAreAskedOfTheLocalModem) {
  ServeRadio({}, true);
  ASSERT_EQ(ConnectRadio("LAKE01", 2), proto::kOk);
  Identify();
  int32_t rch = 0, rsch = 0;
  uint32_t mask = setting::kRadio;
  EXPECT_EQ(protocol.MSRadioCommand(&rch, &rsch, nullptr, kModeGet, &mask), proto::kOk);
  EXPECT_EQ(mask, setting::kRch | setting::kRsch);
  EXPECT_EQ(rch, 3);
  EXPECT_EQ(rsch, 0x1A2B);
  // Back in data mode, the device answers over the air again.
  uint32_t trait = 0;
  // An answer to TraitCommand comes from the logger, which shows that the modem has returned to
  // data mode after being asked.
  EXPECT_EQ(protocol.TraitCommand(&trait, kModeGet), proto::kOk);
  EXPECT_EQ(trait, 0x4009u);
}

// Records the done count of every progress call. It can sleep to act as a slow hook, and it
// cancels once a progress-phase call reaches stopAt.
class WakeHooks final : public ProtocolHooks {
 public:
  bool ProgressHook(int, int done, int phase) override {
    dones.push_back(done);
    if (slowMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
    }
    // With stopAt 36 the calls at 0 and 18 return true and the call at 36 returns false. Calls in
    // any other phase never cancel.
    return phase != progress_phase::kProgress || done < stopAt;
  }
  std::vector<int> dones;
  int stopAt = 10000;
  int slowMs = 0;
};

// The port is opened directly at 9600 without a connect, so the server must receive exactly the
// wake bytes and nothing else.
TEST_F(RadioLink, WakeSequenceIs909CarriageReturns) {
  ServeRadio({}, false);
  ASSERT_EQ(DSOpen(protocol, server->portPath(), 9600), 1);
  EXPECT_EQ(protocol.SendWake(), proto::kOk);
  EXPECT_TRUE(Eventually([this] { return server->Received().size() >= 909; }));
  EXPECT_EQ(server->Received(), std::string(909, '\r'));
}

// With the hook asked every 18 packets and cancelling at 36, it is called at 0, 18 and 36. The
// test then expects 37 carriage returns on the line and the count 36 in the log.
TEST_F(RadioLink, WakeSequenceReportsEvery18PacketsAndCanBeCancelled) {
  ServeRadio({}, false);
  ASSERT_EQ(DSOpen(protocol, server->portPath(), 9600), 1);
  options.progressHookOn = 1;
  protocol.ConfigureProtocol(&options, true);
  // The hook must be quicker than the spacing to be asked at all; leave it ample room even on a
  // loaded machine (the counter's 1 ms steps alone can make a 1 ms spacing look exceeded).
  protocol.SetWakeSpacingForTesting(25);
  WakeHooks hooks;
  hooks.stopAt = 36;
  protocol.SetHooks(&hooks);
  EXPECT_EQ(protocol.SendWake(), proto::kCancelled);
  EXPECT_EQ(hooks.dones, (std::vector<int>{0, 18, 36}));
  EXPECT_TRUE(Eventually([this] { return server->Received().size() >= 37; }));
  EXPECT_EQ(server->Received(), std::string(37, '\r'));
  EXPECT_TRUE(Logged("SendWake canceled by user after sending 36 of 909 packets"));
  protocol.SetHooks(nullptr);
}

// A hook that takes 5 ms against a 1 ms spacing is asked once at the start and then only at the
// finish with 909. The wake still runs to completion.
TEST_F(RadioLink, SlowProgressHookIsDroppedToKeepTheCadence) {
  ServeRadio({}, false);
  ASSERT_EQ(DSOpen(protocol, server->portPath(), 9600), 1);
  options.progressHookOn = 1;
  protocol.ConfigureProtocol(&options, true);
  WakeHooks hooks;
  hooks.slowMs = 5;  // longer than the 1 ms spacing of this test
  protocol.SetHooks(&hooks);
  EXPECT_EQ(protocol.SendWake(), proto::kOk);
  EXPECT_EQ(hooks.dones, (std::vector<int>{0, 909})) << "asked once, then only the finish";
  EXPECT_TRUE(Logged("SendWake executing too slow to send status (PIG status)!"));
  EXPECT_TRUE(Eventually([this] { return server->Received().size() >= 909; }));
  EXPECT_EQ(server->Received(), std::string(909, '\r'));
  protocol.SetHooks(nullptr);
}

}  // namespace
}  // namespace vesk::test
