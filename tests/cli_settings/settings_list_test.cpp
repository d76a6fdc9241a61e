// `veskbsl-cli settings list`: the saved and historical settings files with whose they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

std::string SensorFile(const std::string& serial) {
  return "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\ntype=\"Digital "
         "Sensor\"\r\nsn=\"" +
         serial + "\"\r\nsavedKind=\"WH8 Sensor\"\r\nsavedSerialNumber=\"" + serial +
         "\"\r\nsavedAddress=\"3\"\r\nsavedSensorType=\"119\"\r\nsavedThrough=\"/dev/ttyUSB0\"\r\n"
         "savedAt=\"2026-12-01 08:00:00 UTC\"\r\n";
}

TEST(SettingsList, ShowsSavedAndHistoryFilesWithTheirDevices) {
  TempDir dir;
  const std::string data = dir.File("data") + "/Norquil/VeskBSL";
  std::filesystem::create_directories(data + "/history");
  WriteFile(data + "/OMB-3 Rain Gauge.WH8 Sensor.W8-1.settings.txt", SensorFile("W8-1"));
  WriteFile(data + "/history/OMB-3 Rain Gauge.WH8 Sensor.W8-2.20261201-080000.settings.txt",
            SensorFile("W8-2"));
  WriteFile(data + "/notes.settings.txt", "not a settings file");
  CliRunner cli(dir);
  cli.env.push_back("XDG_DATA_HOME=" + dir.File("data"));

  const CliRun json = cli.Run({"settings", "list", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json list = nlohmann::json::parse(json.out);
  ASSERT_EQ(list.size(), 2u) << json.out;
  std::map<std::string, std::string> stateOf;
  for (const auto& entry : list) {
    stateOf[entry["serialNumber"]] = entry["state"];
    EXPECT_EQ(entry["kind"], "WH8 Sensor");
    EXPECT_EQ(entry["address"], "3");
    EXPECT_EQ(entry["sensorType"], 119);
    EXPECT_EQ(entry["savedAt"], "2026-12-01 08:00:00 UTC");
  }
  EXPECT_EQ(stateOf["W8-1"], "saved");
  EXPECT_EQ(stateOf["W8-2"], "history");

  const CliRun text = cli.Run({"settings", "list"});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("the settings saved from sensor W8-1 on 2026-12-01 08:00:00 UTC"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(cli.Run({"settings"}).status, 2);
}

}  // namespace
}  // namespace vesk::test
