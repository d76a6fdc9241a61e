// `veskbsl-cli update` on three simulated readers at once: the table at the end, the port on every
// line and every JSON event, a failure on one port that leaves the others alone, each device's
// settings its own, and the re-run that finishes a failed port.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "multi_port_fixture.h"

namespace vesk::test {
namespace {

TEST_F(MultiPortUpdateTest, OneFailureLeavesTheOthersUpdatedAndARunAgainFinishesIt) {
  PlugAll();
  // The third cable is pulled in the middle of the upload.
  plugs_[2]->UnplugAfter(20000);
  const CliRun run = cli_.Run(Args({"--yes"}));
  EXPECT_EQ(run.status, 12) << run.out << run.err;

  // Every line of the runs names its port; the table follows.
  const std::vector<std::string> lines = Lines(run.out);
  size_t tableAt = 0;
  for (; tableAt < lines.size() && !lines[tableAt].empty(); ++tableAt) {
    bool named = false;
    for (const std::string& port : ports_) {
      named = named || lines[tableAt].rfind(port + ": ", 0) == 0;
    }
    EXPECT_TRUE(named) << lines[tableAt];
  }
  ASSERT_LT(tableAt + 4, lines.size()) << run.out;
  EXPECT_EQ(lines[tableAt + 1].rfind("Port", 0), 0u) << run.out;
  for (size_t i = 0; i < kBench.size(); ++i) {
    const std::string& row = lines[tableAt + 2 + i];
    EXPECT_EQ(row.rfind(ports_[i], 0), 0u) << row;
    if (i < 2) {
      EXPECT_NE(row.find(kBench[i].serial), std::string::npos) << row;
      EXPECT_NE(row.find("3.25 -> 3.26"), std::string::npos) << row;
      EXPECT_NE(row.find(" yes "), std::string::npos) << row;
      EXPECT_NE(row.find("updated"), std::string::npos) << row;
    } else {
      EXPECT_NE(row.find(" no "), std::string::npos) << row;
      EXPECT_NE(row.find("exit 12: "), std::string::npos) << row;
    }
  }
  EXPECT_NE(run.out.find(ports_[2] + ": Firmware partly rewritten: the device needs this update "
                                     "finished. Its settings are kept in "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Next: veskbsl-cli update --port " + ports_[2]), std::string::npos)
      << run.out;
  // The failed device's settings file is kept, and it holds that device's settings.
  const std::string keptMark = "Its settings are kept in ";
  const size_t keptAt = run.out.find(keptMark, run.out.find(ports_[2] + ": Firmware partly"));
  ASSERT_NE(keptAt, std::string::npos) << run.out;
  const size_t from = keptAt + keptMark.size();
  const std::string kept = run.out.substr(from, run.out.find(". Next:", from) - from);
  const std::string keptText = ReadFile(kept);
  EXPECT_NE(keptText.find("sn=\"" + std::string(kBench[2].serial) + "\""), std::string::npos)
      << kept << "\n"
      << keptText;
  EXPECT_NE(run.out.find("3 ports: 2 updated, 1 failed."), std::string::npos) << run.out;
  for (size_t i = 0; i < 2; ++i) {
    ExpectUpdatedWithItsOwnSettings(i);
  }
  // One log per port, each about its own port only.
  for (size_t i = 0; i < kBench.size(); ++i) {
    const std::string log = ReadFile(
        dir_.File("logs/" + std::filesystem::path(ports_[i]).filename().string()) + ".log");
    EXPECT_NE(log.find(ports_[i]), std::string::npos) << ports_[i];
    EXPECT_EQ(log.find(ports_[(i + 1) % 3]), std::string::npos) << ports_[i];
  }

  // The cable is back: the failed port alone, run again, finishes its device.
  Plug(2);
  const CliRun again =
      cli_.Run({"update", "--port", ports_[2], "--yes", "--log", dir_.File("again.log")});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  ExpectUpdatedWithItsOwnSettings(2);
}

TEST_F(MultiPortUpdateTest, JsonEventsCarryTheirPortAndAQuestionStopsOnlyItsPort) {
  // The second sensor has newer firmware than the image: its update asks, and nobody answers.
  devices_[1]->sensor().config().version = 327;
  PlugAll();
  const CliRun run = cli_.Run(Args({"--json"}));
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GT(lines.size(), 3u);
  std::array<int, 3> events{};
  bool questionStopped = false;
  for (size_t n = 0; n + 1 < lines.size(); ++n) {
    const nlohmann::json event = nlohmann::json::parse(lines[n]);
    ASSERT_TRUE(event.contains("port")) << lines[n];
    for (size_t i = 0; i < kBench.size(); ++i) {
      events[i] += event["port"] == ports_[i] ? 1 : 0;
    }
    if (event["event"] == "question") {
      EXPECT_EQ(event["port"], ports_[1]);
      EXPECT_EQ(event["answer"], "cancel");
      EXPECT_EQ(event["by"], "no --yes");
      questionStopped = true;
    }
  }
  EXPECT_TRUE(questionStopped);
  for (int count : events) {
    EXPECT_GT(count, 3);
  }
  const nlohmann::json summary = nlohmann::json::parse(lines.back());
  EXPECT_EQ(summary["event"], "summary");
  EXPECT_EQ(summary["updated"], 2);
  EXPECT_EQ(summary["failed"], 1);
  EXPECT_EQ(summary["exit"], 3);
  ASSERT_EQ(summary["ports"].size(), 3u);
  const nlohmann::json& stopped = summary["ports"][1];
  EXPECT_EQ(stopped["port"], ports_[1]);
  EXPECT_EQ(stopped["exit"], 3);
  EXPECT_EQ(stopped["firmwareBefore"], "3.27");
  EXPECT_EQ(stopped["firmwareAfter"], "3.27");
  // Its settings were saved before the question: the file is its own, and kept.
  EXPECT_EQ(stopped["left"].get<std::string>().rfind("Untouched: nothing was erased.", 0), 0u)
      << stopped.dump();
  const std::string keptFile = stopped["settingsFile"];
  EXPECT_NE(ReadFile(keptFile).find("sn=\"" + std::string(kBench[1].serial) + "\""),
            std::string::npos)
      << keptFile;
  EXPECT_EQ(stopped["next"], "veskbsl-cli update --port " + ports_[1]);
  EXPECT_EQ(summary["ports"][0]["settingsRestored"], "yes");
  ExpectUpdatedWithItsOwnSettings(0);
  ExpectUpdatedWithItsOwnSettings(2);
  WithSensor(1, [](sim::Sdi12Sensor& sensor) { EXPECT_FALSE(sensor.rewritten()); });
}

}  // namespace
}  // namespace vesk::test
