// DeviceSettings: whole downloads and uploads against simulated loggers, and how it rides out
// failures.
#include <bit>
#include <map>
#include <string>
#include <vector>

#include "device/channel/protocol_codes.h"
#include "device/channel/protocol_fixture.h"
#include "device/record/protocol_device_type.h"
#include "device/record/settings_support.h"
#include "store_text.h"

namespace vesk::test {
namespace {

// Adds a two-step full download to the simulated-logger fixture. The first step reads the trait,
// which decides what else the device supports.
class DeviceSettingsOnSim : public ProtocolOnSim {
 protected:
  // Everything the connected device holds: its trait first, then what the trait allows.
  int DownloadAll(DeviceInfo* record, uint32_t* done) {
    // Ask for the trait alone first. If that fails, its code is returned and done is left
    // untouched.
    uint32_t first = setting::kTrait;
    const int rc = protocol.DeviceSettings(record, &first, kModeGet);
    if (rc < 0) {
      return rc;
    }
    *done = SettingsSupportedBy(*record);
    // The mask comes from the trait just read. DeviceSettings rewrites done to the settings that
    // were actually transferred.
    return protocol.DeviceSettings(record, done, kModeGet);
  }
};

// One case for each kind.
class FullDownload : public DeviceSettingsOnSim, public testing::WithParamInterface<std::string> {};
// Parameterised by preset name, like FullDownload.
class UploadIntoBlank : public DeviceSettingsOnSim,
                        public testing::WithParamInterface<std::string> {};

// Every key in the simulated store must appear in the record with the same text. The bits of those
// keys, plus identity, must match the download's mask.
TEST_P(FullDownload, ReturnsExactlyTheStore) {
  ServePreset(GetParam());
  ASSERT_EQ(Connect(), proto::kOk);
  DeviceInfo record;
  uint32_t done = 0;
  ASSERT_EQ(DownloadAll(&record, &done), proto::kOk);
  const std::map<std::string, std::string> store = Store();

  uint32_t storeBits = setting::kIdentity;
  for (const auto& [key, value] : store) {
    EXPECT_EQ(StoreTextOf(record, key), value) << key;
    storeBits |= BitOfKey(key);
  }
  // A gx2's rmode is fixed at 16. It is never in the store, but it still counts as downloaded.
  if (record.typeCode == device_type::kGx2) {
    storeBits |= setting::kRmode;  // fixed, never asked
    EXPECT_EQ(record.rmode, 16);
  }
  // The trait bit is masked out on both sides: the store's keys and the download's mask are
  // compared only on the other bits.
  EXPECT_EQ(done & ~setting::kTrait, storeBits & ~setting::kTrait);
  // Every setting reported as done must also be marked valid in the record.
  EXPECT_EQ(record.validMask & done, done);
  protocol.DisconnectDevice(false);
}

// Each instance is named after its preset.
INSTANTIATE_TEST_SUITE_P(Kinds, FullDownload, testing::Values("rvan", "gx2", "ovt9", "pelmirat"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// Downloads a full record, then replaces the device with a blank one of the same kind. Uploading
// that record must bring the store back to the original.
TEST_P(UploadIntoBlank, DeviceReproducesTheStore) {
  ServePreset(GetParam());
  ASSERT_EQ(Connect(), proto::kOk);
  DeviceInfo record;
  uint32_t done = 0;
  ASSERT_EQ(DownloadAll(&record, &done), proto::kOk);
  const std::map<std::string, std::string> original = Store();
  protocol.DisconnectDevice(false);

  ServePreset(GetParam(),
              [](sim::CommandLineDeviceConfig& config) { config = sim::BlankOf(config); });
  ASSERT_EQ(Connect(), proto::kOk);
  // Guards the test itself: if the blank store already equalled the original, a matching store
  // would prove nothing.
  ASSERT_NE(Store(), original);
  uint32_t mask = done;
  EXPECT_EQ(protocol.DeviceSettings(&record, &mask, kModeSet), proto::kOk);
  EXPECT_EQ(Store(), original);
  // Identity and the radio's version are the device's own: nothing to write.
  EXPECT_EQ(mask, done & ~(setting::kIdentity | setting::kRver));
  protocol.DisconnectDevice(false);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UploadIntoBlank, testing::Values("rvan", "gx2"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// Lines[0] is the connection's "get -ver", so lines[5] is the download's fifth command. That
// command goes unanswered three times, then "get -ver" marks the re-connection, then the same
// command is asked again and answered.
TEST_F(DeviceSettingsOnSim, DeviceThatFallsSilentIsLoggedIntoAgainAndAskedAgain) {
  // The connection's version question is line 1; the download's fifth line goes unanswered for
  // all three attempts.
  ServePreset("rvan", [](sim::CommandLineDeviceConfig& config) {
    config.silentAfterCommands = 5;
    config.silentForCommands = 3;
  });
  ASSERT_EQ(Connect(), proto::kOk);
  DeviceInfo record;
  uint32_t done = 0;
  ASSERT_EQ(DownloadAll(&record, &done), proto::kOk);
  // After the recovery the download is still complete: every rvan setting arrives.
  EXPECT_EQ(done, setting::kEverything);
  EXPECT_TRUE(Logged("******: DeviceSettings re-connected to device"));

  const std::vector<std::string> lines = Lines();
  ASSERT_GT(lines.size(), 9u);
  const std::string interrupted = lines[5];
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + 5, lines.begin() + 10),
      (std::vector<std::string>{interrupted, interrupted, interrupted, "get -ver", interrupted}));
  for (const auto& [key, value] : Store()) {
    EXPECT_EQ(StoreTextOf(record, key), value) << key;
  }
}

// Three answered commands cover the connection's version question plus name and device id. The
// download then stops at the unanswered report, so the depth is never asked.
TEST_F(DeviceSettingsOnSim, DeviceThatStaysSilentEndsTheDownload) {
  ServePreset("rvan", [](sim::CommandLineDeviceConfig& config) {
    config.silentAfterCommands = 3;  // answers the connection and two settings
  });
  ASSERT_EQ(Connect(), proto::kOk);
  DeviceInfo record;
  uint32_t mask = setting::kName | setting::kDeviceId | setting::kReport | setting::kDepth;
  EXPECT_EQ(protocol.DeviceSettings(&record, &mask, kModeGet), proto::kNoAnswer);
  EXPECT_EQ(mask, setting::kIdentity | setting::kName | setting::kDeviceId);
  EXPECT_EQ(TextOf(record.name), "LAKE01") << "what was read still reaches the caller";
  EXPECT_EQ(Count(Lines(), "get -depth"), 0);
}

// Clearing protocol.info removes the cached identity. An empty mask then still sends a second "get
// -ver", after the one from the connection, and returns only the identity bit.
TEST_F(DeviceSettingsOnSim, EmptyRequestStillIdentifiesTheDevice) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(), proto::kOk);
  protocol.info = DeviceInfo{};
  DeviceInfo record;
  uint32_t mask = 0;
  EXPECT_EQ(protocol.DeviceSettings(&record, &mask, kModeGet), proto::kOk);
  EXPECT_EQ(mask, setting::kIdentity);
  EXPECT_EQ(record.typeCode, device_type::kRvan);
  EXPECT_EQ(record.version, 202);
  EXPECT_EQ(Count(Lines(), "get -ver"), 2);
}

// A trait that does not mark a radio as fitted ends the radio request after the single trait read.
// The channel is never asked, and the result is partial.
TEST_F(DeviceSettingsOnSim, RadioSettingsNeedATraitThatSaysARadioIsFitted) {
  ServePreset("gx2",
              [](sim::CommandLineDeviceConfig& config) { config.settings["trait"] = "255"; });
  ASSERT_EQ(Connect(), proto::kOk);
  DeviceInfo record;
  uint32_t mask = setting::kRadio;
  EXPECT_EQ(protocol.DeviceSettings(&record, &mask, kModeGet), proto::kPartlyFailed);
  EXPECT_EQ(mask, setting::kIdentity | setting::kTrait);
  EXPECT_EQ(Count(Lines(), "get -trait"), 1);
  EXPECT_EQ(Count(Lines(), "get -rch"), 0);
}

// An old rva answers a single "show" for name, wake and rmode. The serial number is not asked and
// is dropped from the mask, yet the result is still kOk.
TEST_F(DeviceSettingsOnSim, OldRvaIsServedByOneShow) {
  ServePreset("rva-old");
  ASSERT_EQ(Connect(), proto::kOk);
  DeviceInfo record;
  uint32_t mask = setting::kName | setting::kWake | setting::kRmode | setting::kSerialNumber;
  EXPECT_EQ(protocol.DeviceSettings(&record, &mask, kModeGet), proto::kOk);
  EXPECT_EQ(mask, setting::kIdentity | setting::kName | setting::kWake | setting::kRmode);
  EXPECT_EQ(Count(Lines(), "show"), 1);
  EXPECT_EQ(Count(Lines(), "get -sn"), 0);
  EXPECT_EQ(TextOf(record.name), "OLDRVA");
  EXPECT_EQ(record.wake, 900);
}

// Version 1.05 is refused before any setting is asked.
TEST_F(DeviceSettingsOnSim, OldRvaBelow110IsNotSupported) {
  ServePreset("rva-old",
              [](sim::CommandLineDeviceConfig& config) { config.versionNumber = "1.05"; });
  ASSERT_EQ(Connect(), proto::kOk);
  DeviceInfo record;
  uint32_t mask = setting::kName | setting::kWake;
  EXPECT_EQ(protocol.DeviceSettings(&record, &mask, kModeGet), proto::kNotAvailable);
  EXPECT_TRUE(Logged("DeviceSettings: old Vaultline model 007 not supported"));
  EXPECT_EQ(Count(Lines(), "get -w"), 0);
}

// A name answer with no text stops the download with its own code before the device id is asked.
// It is not logged as a name-command failure.
TEST_F(DeviceSettingsOnSim, EmptyNameAnswerStopsTheDownload) {
  ServePreset("rvan", [](sim::CommandLineDeviceConfig& config) {
    config.faults = {{"get -i", "\r\r>", -1}};
  });
  ASSERT_EQ(Connect(), proto::kOk);
  DeviceInfo record;
  uint32_t mask = setting::kName | setting::kDeviceId | setting::kWake;
  EXPECT_EQ(protocol.DeviceSettings(&record, &mask, kModeGet), proto::kEmptyName);
  EXPECT_EQ(Count(Lines(), "get -devid"), 0);
  EXPECT_FALSE(Logged("NameCommand failed"));
}

// The failed site is removed from the mask and from validMask, even though protocol.info marked it
// valid. The wake is still read.
TEST_F(DeviceSettingsOnSim, FailedItemsAreSkippedAndReported) {
  ServePreset("rvan", [](sim::CommandLineDeviceConfig& config) {
    config.faults = {{"get -site", "\rERROR\r>", -1}};
  });
  ASSERT_EQ(Connect(), proto::kOk);
  protocol.info.validMask |= setting::kSite;  // known from an earlier download
  DeviceInfo record;
  uint32_t mask = setting::kSite | setting::kWake;
  EXPECT_EQ(protocol.DeviceSettings(&record, &mask, kModeGet), proto::kPartlyFailed);
  EXPECT_EQ(mask, setting::kIdentity | setting::kWake);
  EXPECT_EQ(record.validMask & setting::kSite, 0u) << "a site that failed is no longer known";
  EXPECT_EQ(record.wake, 600);
}

// Records every progress call and cancels on the third progress-phase call.
class CancellingHooks final : public ProtocolHooks {
 public:
  bool ProgressHook(int total, int done, int phase) override {
    calls.push_back({total, done, phase});
    // The size is checked after the push, so the first and second calls continue and the third
    // returns false.
    return phase != progress_phase::kProgress || calls.size() < 3;
  }
  struct Call {
    int total, done, phase;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
};

TEST_F(DeviceSettingsOnSim, ProgressHookReportsAndCancels) {
  ServePreset("rvan");
  options.progressHookOn = 1;
  ASSERT_EQ(Connect(), proto::kOk);
  CancellingHooks hooks;
  protocol.SetHooks(&hooks);
  DeviceInfo record;
  uint32_t mask = setting::kName | setting::kDeviceId | setting::kReport | setting::kWake;
  EXPECT_EQ(protocol.DeviceSettings(&record, &mask, kModeGet), proto::kCancelled);
  // Three progress calls report done 0, 1 and 2 of 4. The third cancels. A fourth call in phase 2
  // follows the cancellation with done still 2.
  EXPECT_EQ(hooks.calls,
            (std::vector<CancellingHooks::Call>{{4, 0, 1}, {4, 1, 1}, {4, 2, 1}, {4, 2, 2}}));
  EXPECT_TRUE(Logged("DeviceSettings canceled by user after getting 2 of 4 settings"));
  EXPECT_EQ(Count(Lines(), "get -report"), 0);
  protocol.SetHooks(nullptr);
}

// A mode of 2 is neither kModeGet nor kModeSet. A null record is refused before anything is sent.
TEST_F(DeviceSettingsOnSim, RefusesAnUnknownMode) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(), proto::kOk);
  DeviceInfo record;
  uint32_t mask = setting::kName;
  EXPECT_EQ(protocol.DeviceSettings(&record, &mask, 2), proto::kOutOfRange);
  EXPECT_EQ(protocol.DeviceSettings(nullptr, &mask, kModeGet), proto::kMissingArgument);
}

}  // namespace
}  // namespace vesk::test
