// Answer forms that some firmware gives and others do not: the host must cope with every one,
// and a simulated device must refuse what its firmware lacks.
#include <functional>
#include <string>
#include <vector>

#include "device/channel/protocol_codes.h"
#include "device/channel/quorl_protocol.h"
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

// Every form a logger's answer to a get may take, against each reader of a setting: the value
// is taken from the plain answer, and from no other form is anything kept (an error word, the
// echoed command or the prompt never becomes a name, a serial number or a number).
TEST_F(AnswerForms, SettingReadersTakeTheValueAndNothingFromAnyOtherForm) {
  struct Form {
    const char* name;
    const char* answer;  // '@' stands for the value, "@@" for the command
    bool read;
  };
  const Form forms[] = {
      {"value", "\r@\r>", true},          {"ERROR", "\rERROR\r>", false},
      {"question mark", "\r?\r>", false}, {"Unsupported", "\rUnsupported\r>", false},
      {"empty", "\r\r>", false},          {"prompt alone", "\r>", false},
      {"echo", "@@\r\r@\r>", false},
  };
  struct Reader {
    const char* command;
    const char* value;
    // Runs the reader; the value it kept, as text ("" for none).
    std::function<std::string(QUORL_Protocol&, int&)> read;
  };
  const auto text = [](auto field, auto command) {
    return [field, command](QUORL_Protocol& p, int& rc) {
      auto value = field;
      rc = (p.*command)(&value, kModeGet);
      return std::string(TextOf(value));
    };
  };
  const auto number = [](auto command) {
    return [command](QUORL_Protocol& p, int& rc) {
      int32_t value = -777;
      rc = (p.*command)(&value, kModeGet);
      return value == -777 ? std::string() : std::to_string(value);
    };
  };
  const Reader readers[] = {
      {"get -i", "FIELD9", text(FixedText<9>{}, &QUORL_Protocol::NameCommand)},
      {"get -sn", "SN777", text(FixedText<16>{}, &QUORL_Protocol::SNCommand)},
      {"get -devid", "DEV0042", text(FixedText<9>{}, &QUORL_Protocol::DeviceIDCommand)},
      {"get -site", "South Gate", text(FixedText<32>{}, &QUORL_Protocol::SiteCommand)},
      {"get -build", "B2020.01.01", text(FixedText<20>{}, &QUORL_Protocol::VeskBuildCommand)},
      {"get -apn", "m2m.example", text(FixedText<36>{}, &QUORL_Protocol::APNCommand)},
      {"get -host", "collector.example", text(FixedText<64>{}, &QUORL_Protocol::HostCommand)},
      {"get -w", "1800", number(&QUORL_Protocol::WakeCommand)},
      {"get -report", "5", number(&QUORL_Protocol::ReportCommand)},
      {"get -tz", "8", number(&QUORL_Protocol::TimeZoneCommand)},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    ServePreset("rvan", [&](sim::CommandLineDeviceConfig& config) {
      for (const Reader& reader : readers) {
        std::string answer = form.answer;
        for (size_t at; (at = answer.find("@@")) != std::string::npos;) {
          answer.replace(at, 2, reader.command);
        }
        for (size_t at; (at = answer.find('@')) != std::string::npos;) {
          answer.replace(at, 1, reader.value);
        }
        config.faults.push_back({reader.command, answer, -1});
      }
    });
    options.serialRetries = 1;
    ASSERT_EQ(Connect(), proto::kOk);
    // The cellular settings are there once the trait says a cellular modem is fitted.
    ASSERT_GT(protocol.TraitCommand(&protocol.info.trait, kModeGet), 0);
    for (const Reader& reader : readers) {
      SCOPED_TRACE(reader.command);
      int rc = 0;
      const std::string kept = reader.read(protocol, rc);
      if (form.read) {
        EXPECT_GT(rc, 0);
        EXPECT_EQ(kept, reader.value);
      } else {
        EXPECT_LE(rc, 0);
        EXPECT_EQ(kept, "");
      }
    }
    protocol.DisconnectDevice(false);
    server.reset();
  }
}

}  // namespace
}  // namespace vesk::test
