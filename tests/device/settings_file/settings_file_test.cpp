// The settings file: what each family writes, byte for byte, and what the readers take back.
#include <gtest/gtest.h>
#include <cmath>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/sdi12/vesk_sdi12.h"
#include "device/settings_file/settings_file.h"
#include "serial/posix_serial_backend.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

class SettingsFile : public testing::Test {
 protected:
  // An Rvan's record as a download fills it (trait as kept: radio and cellular modem fitted).
  static DeviceInfo Rvan() {
    DeviceInfo d;
    d.validMask = (0x7ffefff | setting::kBuild) & ~setting::kAdc30;
    CopyTruncated(d.typeName, "Rvan");
    CopyTruncated(d.deviceid, "D1234567");
    CopyTruncated(d.name, "LAKE01");
    CopyTruncated(d.sn, "RN20417");
    d.trait = 0x4009;
    d.wake = 600;
    d.padc = 50;
    d.ports = {1, 1, 0, 2, 0};
    d.depth = {10, 20, 30, 40, 50};
    d.adc15Slopes = {11, 21, 31, 41, 51};
    d.adc15Offsets = {2, 3, 4, 5, 6};
    d.rmode = 3;
    d.rch = 3;
    d.rsch = 6699;
    d.data = 7;
    CopyTruncated(d.site, "North Ridge Station");
    d.lat = 46.7;
    d.lon = -122.54321;
    d.timezone = -32;
    d.report = 2;
    CopyTruncated(d.apn, "internet.example");
    CopyTruncated(d.user, "logger");
    CopyTruncated(d.passwd, "s3cret");
    CopyTruncated(d.host, "data.norquil.example");
    CopyTruncated(d.authkey, "0123456789ABCDEF0123456789ABCDEF");
    d.ipport = 5005;
    CopyTruncated(d.VeskBuild, "B2017.04.12");
    return d;
  }

  std::string Path(const char* name = "settings.txt") const { return dir.File(name); }

  TempDir dir;
  VeskLog log{dir.File("log.txt").c_str(), kLogTraffic, true};
  PosixSerialBackend backend;
  Vesk_protocol link{backend, &log};
};

TEST_F(SettingsFile, ALoggerFileIsWrittenByteForByte) {
  const std::string expected =
      "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n"
      "\r\n"
      "type=\"Rvan\"\r\n"
      "deviceid=\"D1234567\"\r\n"
      "name=\"LAKE01\"\r\n"
      "sn=\"RN20417\"\r\n"
      "trait=\"16393\"\r\n"
      "wake=\"600\"\r\n"
      "padc=\"50\"\r\n"
      "ports=\"1 1 0 2 0\"\r\n"
      "depth=\"10 20 30 40 50\"\r\n"
      "ADC15 slopes=\"11 21 31 41 51\"\r\n"
      "ADC15 offsets=\"2 3 4 5 6\"\r\n"
      "rmode=\"3\"\r\n"
      "rch=\"3\"\r\n"
      "rsch=\"6699\"\r\n"
      "data=\"7\"\r\n"
      "site=\"North Ridge Station\"\r\n"
      "lat=\"+46.70000\"\r\n"
      "lon=\"-122.54321\"\r\n"
      "timezone=\"-32\"\r\n"
      "report=\"2\"\r\n"
      "apn=\"internet.example\"\r\n"
      "user=\"logger\"\r\n"
      "passwd=\"s3cret\"\r\n"
      "host=\"data.norquil.example\"\r\n"
      "authkey=\"0123456789ABCDEF0123456789ABCDEF\"\r\n"
      "ipport=\"5005\"\r\n"
      "VeskBuild=\"B2017.04.12\"\r\n";
  EXPECT_EQ(WriteLoggerInfo(Rvan()), expected);

  // Calibrations and the build line only when they were read.
  DeviceInfo bare = Rvan();
  bare.validMask &= ~(setting::kAdc15 | setting::kBuild);
  const std::string text = WriteLoggerInfo(bare);
  EXPECT_EQ(text.find("ADC15"), std::string::npos);
  EXPECT_EQ(text.find("VeskBuild"), std::string::npos);
}

TEST_F(SettingsFile, AnInstrumentFileHasEveryKeyAndItsSlotsAndRecords) {
  link.deviceType = 14;
  CopyTruncated(link.instrument.sn, "PL88120");
  CopyTruncated(link.instrument.name, "PELMI1");
  link.instrument.contr = 5;
  link.instrument.mask = inst::kLang | inst::kContrast | inst::kUnits;  // the numbers collected
  CopyTruncated(link.instrument.adc15, "14 2 16");
  CopyTruncated(link.instrument.cal[0], "0.1");
  CopyTruncated(link.instrument.cal[1], "1.1");
  CopyTruncated(link.instrument.cal[2], "2.1");
  CopyTruncated(link.instrument.cal[4], "never written: slot 3 is empty");
  const std::string expected =
      "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\n"
      "type=\"PL\"\r\nname=\"PELMI1\"\r\nsn=\"PL88120\"\r\nlang=\"0\"\r\nVeskBuild=\"\"\r\n"
      "contr=\"5\"\r\nconfig=\"\"\r\nfvals=\"\"\r\nuvals=\"\"\r\nunits=\"0\"\r\nadc=\"\"\r\n"
      "adccal=\"\"\r\ncalprefs=\"\"\r\nPCUnits=\"\"\r\nsample=\"\"\r\nusage=\"\"\r\n"
      "adc15=\"14 2 16\"\r\nadc30=\"\"\r\nlocation=\"\"\r\nchai=\"\"\r\nextCal=\"\"\r\n"
      "tadj=\"\"\r\ntau=\"0\"\r\nhadj=\"\"\r\n"
      "cal00=\"0.1\"\r\ncal01=\"1.1\"\r\ncal02=\"2.1\"\r\n";
  EXPECT_EQ(WriteInstrumentInfo(link), expected);

  // A paltrix numbers its two slots from 01; records follow, up to the first empty one.
  link.deviceType = 21;
  link.userRecords.records.resize(3);
  CopyTruncated(link.userRecords.records[0].text, "QUJD");
  CopyTruncated(link.userRecords.records[2].text, "after an empty record");
  link.eqnRecords.records.resize(1);
  CopyTruncated(link.eqnRecords.records[0].text, "Soil_Water2 x");
  const std::string text = WriteInstrumentInfo(link);
  EXPECT_NE(text.find("type=\"PALTRIX\"\r\n"), std::string::npos);
  const std::string tail =
      "hadj=\"\"\r\ncal01=\"0.1\"\r\ncal02=\"1.1\"\r\nuser00=\"QUJD\"\r\neqn00=\"Soil_Water2 "
      "x\"\r\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(SettingsFile, ALoggerFileReadsBackWhatWasWritten) {
  DeviceInfo original = Rvan();
  CopyTruncated(original.name, "Wsn1");         // holds another key's name
  CopyTruncated(original.site, "Hut \"B\" 2");  // holds double quotes
  WriteFile(Path(), WriteLoggerInfo(original));
  link.deviceType = 3;
  ASSERT_EQ(ReadInfoFile(link, Path()), 1);
  const DeviceInfo& read = link.device;
  EXPECT_EQ(TextOf(read.sn), "RN20417");
  EXPECT_EQ(TextOf(read.name), "Wsn1");
  EXPECT_EQ(TextOf(read.site), "Hut \"B\" 2");
  EXPECT_EQ(TextOf(read.deviceid), "D1234567");
  EXPECT_EQ(read.ports, original.ports);
  EXPECT_EQ(read.adc15Offsets, original.adc15Offsets);
  EXPECT_DOUBLE_EQ(read.lat, 46.7);
  EXPECT_EQ(read.timezone, -32);
  EXPECT_EQ(TextOf(read.authkey), "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(TextOf(read.VeskBuild), "B2017.04.12");
  // Every setting written comes back; the ADC30 set was never written.
  EXPECT_EQ(link.savedMask, original.validMask & ~setting::kIdentity);
  // The radio schedule's marker joins the trait without losing the cellular modem bit.
  EXPECT_EQ(read.trait, 0x4009u);
  EXPECT_EQ(read.supportedMask, 0x707fff7u);
}

// A position that is no place on earth (an edited or damaged file) is not restored; the edges
// of the map are.
TEST_F(SettingsFile, APositionOffTheMapIsNotRestored) {
  struct Case {
    const char* lat;
    const char* lon;
    bool latRead;
    bool lonRead;
  };
  const Case cases[] = {
      {"+90.00000", "-180.00000", true, true},
      {"+90.00001", "+180.00001", false, false},
      {"+45e291", "-1e400", false, false},
      {"nan", "+12.50000", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lat) + " " + c.lon);
    WriteFile(Path(), std::string("***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\n"
                                  "type=\"Rvan\"\r\nlat=\"") +
                          c.lat + "\"\r\nlon=\"" + c.lon + "\"\r\n");
    link.deviceType = 3;
    ReadInfoFile(link, Path());
    EXPECT_EQ((link.savedMask & setting::kLatitude) != 0, c.latRead);
    EXPECT_EQ((link.savedMask & setting::kLongitude) != 0, c.lonRead);
    EXPECT_LE(std::fabs(link.device.lat), 90.0);
    EXPECT_LE(std::fabs(link.device.lon), 180.0);
  }
}

TEST_F(SettingsFile, AKeyCountsOnlyAtTheStartOfALine) {
  const std::string text =
      "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\n"
      "type=\"Keldrum\"\r\nname=\"sn=\"X\"\"\r\nxsn=\"wrong\"\r\nsn=\"KD55120\"\r\n";
  char value[32];
  EXPECT_TRUE(FindTextValue(text, "sn", value, sizeof value));
  EXPECT_STREQ(value, "KD55120");
  EXPECT_TRUE(FindTextValue(text, "name", value, sizeof value));
  EXPECT_STREQ(value, "sn=\"X\"");
  EXPECT_FALSE(FindTextValue(text, "n", value, sizeof value));
  int32_t number = 1;
  EXPECT_FALSE(FindLongValue(text, "rch", &number));
}

TEST_F(SettingsFile, TextValuesAreCutToTheirCapacity) {
  const std::string text = "name=\"ABCDEFGHIJK\"\r\nempty=\"\"\r\nrsch=\"12abc\"\r\n";
  char value[9];
  EXPECT_TRUE(FindTextValue(text, "name", value, sizeof value));
  EXPECT_STREQ(value, "ABCDEFGH");
  EXPECT_FALSE(FindTextValue(text, "empty", value, sizeof value));  // present but empty
  int32_t number = 0;
  EXPECT_TRUE(FindLongValue(text, "rsch", &number));
  EXPECT_EQ(number, 12);
  EXPECT_TRUE(FindLongValue(text, "name", &number));  // no digits: 0, still found
  EXPECT_EQ(number, 0);
}

struct TypeCase {
  int deviceType;
  const char* type;
  int result;
};

TEST_F(SettingsFile, ReadersTakeTheTypeWordsTheWriterWritesAndTheOldOnes) {
  const TypeCase cases[] = {
      {9, "SX", 1},        {9, "SV", 1},
      {19, "OVT9", 1},     {19, "Rvan", 1},
      {18, "gX2", 1},      {3, "gX2", 1},
      {21, "PALTRIX", 1},  {21, "TKRW", 1},
      {24, "SIPHORAX", 1}, {2, "Rvak", 1},
      {4, "Keldrum", 1},   {22, "BR4TDL", 1},
      {7, "SX", -30},      {3, "Digital Sensor", -30},
      {2, "Rvan", -30},    {15, "BR4TDL", -30},
      {5, "KW", -13},      {0, "UNKNOWN", -13},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.deviceType) + " " + c.type);
    WriteFile(Path(),
              std::string(kSettingsFileHeader) + "type=\"" + c.type + "\"\r\nsn=\"X1\"\r\n");
    link.deviceType = static_cast<int8_t>(c.deviceType);
    EXPECT_EQ(ReadInfoFile(link, Path()), c.result);
  }
}

TEST_F(SettingsFile, ALoggersTraitDecidesWhatComesBackAndHowItsTraitIsMarked) {
  struct Case {
    int deviceType;
    const char* lines;
    uint32_t trait;       // as read
    uint32_t savedAmong;  // of trait, rch, rsch, report and ipport
  };
  const uint32_t watched =
      setting::kTrait | setting::kRch | setting::kRsch | setting::kReport | setting::kIpPort;
  const Case cases[] = {
      // An OVT9 without a radio or modem, as its backup says: nothing radio or cellular comes
      // back and the trait stays without the marker.
      {19, "type=\"OVT9\"\r\ntrait=\"16384\"\r\nrch=\"0\"\r\nrsch=\"0\"\r\nipport=\"0\"\r\n",
       0x4000, setting::kTrait},
      // A gX2 with its radio: the marker joins, the radio comes back, the modem lines do not.
      {18, "type=\"gX2\"\r\ntrait=\"16385\"\r\nrch=\"3\"\r\nrsch=\"6699\"\r\nipport=\"0\"\r\n",
       0x4001, setting::kTrait | setting::kRch | setting::kRsch},
      // A schedule in a file without a trait still needs the marker.
      {3, "type=\"Rvan\"\r\nrsch=\"6699\"\r\n", 0x4001, setting::kTrait | setting::kRsch},
      // Negative numbers written unsigned are none a device holds.
      {3, "type=\"Rvan\"\r\ntrait=\"16393\"\r\nreport=\"-2\"\r\nipport=\" -40\"\r\n", 0x4009,
       setting::kTrait},
      // A Keldrum always has its radio, but its trait is not sent back.
      {4, "type=\"Keldrum\"\r\nrch=\"3\"\r\n", 0x4001, setting::kRch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteFile(Path(), std::string(kSettingsFileHeader) + c.lines);
    Vesk_protocol fresh{backend, &log};
    fresh.deviceType = static_cast<int8_t>(c.deviceType);
    ASSERT_EQ(ReadInfoFile(fresh, Path()), 1);
    EXPECT_EQ(fresh.device.trait, c.trait);
    EXPECT_EQ(fresh.savedMask & watched, c.savedAmong);
  }
}

TEST_F(SettingsFile, EveryInstrumentKindReadsBackWhatItsSaveCollects) {
  // Keys that a save collects but older files never carried are read back as well.
  link.deviceType = 11;
  link.instrument.mask = inst::kSerialNumber | inst::kAdcCal | inst::kWtOffset | inst::kSys |
                         inst::kAuto | inst::kWtFactory | inst::kP1Offset;
  CopyTruncated(link.instrument.sn, "HY11002");
  CopyTruncated(link.instrument.adccal, "0.99 0.01");
  CopyTruncated(link.instrument.wtoffset, "-0.42");
  CopyTruncated(link.instrument.wtfactory, "1.0003");
  CopyTruncated(link.instrument.p1offset, "0.17");
  CopyTruncated(link.instrument.sys, "mode 2");
  CopyTruncated(link.instrument.autosec, "3600");
  const InstrumentSettings saved = link.instrument;
  WriteFile(Path(), WriteInstrumentInfo(link));
  link.instrument = InstrumentSettings{};
  ASSERT_EQ(ReadInfoFile(link, Path()), 1);
  EXPECT_EQ(link.instrument.mask, saved.mask | inst::kFromFile);
  EXPECT_EQ(TextOf(link.instrument.sys), "mode 2");
  EXPECT_EQ(TextOf(link.instrument.autosec), "3600");
  EXPECT_EQ(link.instrument.kind, 11);
}

TEST_F(SettingsFile, ASaveCutShortBeforeItsRenameLeavesThePreviousFileWhole) {
  const std::string previous = "the previous settings\r\n";
  WriteFile(Path(), previous);
  link.deviceType = 3;
  link.device = Rvan();
  EXPECT_LT(WriteInfoFile(link, Path(), [] { return false; }), 0);
  EXPECT_EQ(ReadFile(Path()), previous);

  EXPECT_EQ(WriteInfoFile(link, Path()), 1);
  // The family's lines, then whose settings they are.
  const std::string written = ReadFile(Path());
  EXPECT_EQ(written.rfind(WriteLoggerInfo(link.device), 0), 0u);
  EXPECT_NE(written.find("\r\nsavedKind=\"Rvan\"\r\nsavedSerialNumber=\"RN20417\"\r\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
}

TEST_F(SettingsFile, AFileThatCannotBeWrittenOrReadIsReported) {
  link.deviceType = 7;
  const std::string nowhere = dir.File("missing-folder/settings.txt");
  EXPECT_EQ(WriteInfoFile(link, nowhere), -ENOENT);
  EXPECT_NE(ReadFile(log.path())
                .find("WriteInfoFile got error 2 trying to open settings file " + nowhere),
            std::string::npos);
  EXPECT_EQ(WriteInfoFile(link, ""), -10);
  EXPECT_EQ(ReadInfoFile(link, ""), -10);
  EXPECT_EQ(ReadInfoFile(link, nowhere), -102);

  EXPECT_EQ(link.DPRestoreInfo(nowhere, nullptr), -102);
  EXPECT_NE(ReadFile(log.path())
                .find("Vesk_protocol: DPRestoreInfo received error -102 trying to "
                      "read device settings from " +
                      nowhere),
            std::string::npos);
}

TEST_F(SettingsFile, ANewSerialNumberMovesTheBrinelConfigurationSum) {
  link.deviceType = 15;
  link.settingsValid = 1;
  CopyTruncated(link.instrument.config, "1000");
  CopyTruncated(link.instrument.sn, "AB");
  link.DPRestoreInfo(Path(), "AC");  // nothing is connected: only the preparation counts here
  EXPECT_EQ(TextOf(link.instrument.config), "1001");
  EXPECT_EQ(TextOf(link.instrument.sn), "AC");
  EXPECT_EQ(link.instrument.mask, inst::kConfig | inst::kSerialNumber);
}

TEST_F(SettingsFile, ASensorFileIsWrittenByteForByteAndReadBack) {
  link.deviceType = 10;
  VeskSDI12& sensor = *link.sdi;
  sensor.address = '3';
  CopyTruncated(sensor.identity, "NORQUIL WH8   350W8-3310");
  CopyTruncated(sensor.calibration, "0.4471 12.08 3.5");
  CopyTruncated(sensor.calibration2, "1 1.50211");
  CopyTruncated(sensor.sn, "W8-3310");
  const std::string expected =
      "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\n"
      "type=\"Digital Sensor\"\r\nidentity=\"NORQUIL WH8   350W8-3310\"\r\naddress=\"3\"\r\n"
      "addressInt=\"51\"\r\ncalibration=\"0.4471 12.08 3.5\"\r\ncalibration2=\"1 1.50211\"\r\n"
      "sn=\"W8-3310\"\r\n";
  EXPECT_EQ(WriteSensorInfo(link), expected);

  ASSERT_EQ(WriteInfoFile(link, Path()), 1);
  sensor.address = '0';
  sensor.calibration.fill('\0');
  sensor.calibration2.fill('\0');
  sensor.sn.fill('\0');
  ASSERT_EQ(ReadInfoFile(link, Path()), 1);
  EXPECT_EQ(sensor.address, '3');
  EXPECT_EQ(TextOf(sensor.calibration), "0.4471 12.08 3.5");
  EXPECT_EQ(TextOf(sensor.calibration2), "1 1.50211");
  EXPECT_EQ(TextOf(sensor.sn), "W8-3310");

  // A sensor's file is no instrument's, and the other way round.
  link.deviceType = 7;
  EXPECT_EQ(ReadInfoFile(link, Path()), -30);
  WriteFile(Path(), std::string(kSettingsFileHeader) + "type=\"RP\"\r\nsn=\"RP1\"\r\n");
  link.deviceType = 10;
  EXPECT_EQ(ReadInfoFile(link, Path()), -30);
}

TEST_F(SettingsFile, KindsWithoutSettingsAreRefused) {
  for (int8_t type : {0, 1, 5}) {
    link.deviceType = type;
    EXPECT_EQ(link.DPSaveInfo(Path()), -13);
    EXPECT_EQ(link.DPRestoreInfo(Path(), nullptr), -13);
  }
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

}  // namespace
}  // namespace vesk::test

namespace vesk::test {
namespace {

// A text of exactly `chars` characters whose last one differs from the rest, so that a value cut
// by one character shows.
std::string FullText(size_t chars, char fill) {
  return std::string(chars - 1, fill) + "Z";
}

// Replaces the value of `key` in a settings file's text.
void SetValue(std::string& text, const std::string& key, const std::string& value) {
  const std::string needle = "\n" + key + "=\"";
  const size_t start = text.find(needle);
  ASSERT_NE(start, std::string::npos) << key;
  const size_t from = start + needle.size();
  text.replace(from, text.find('"', from) - from, value);
}

// A text setting of an instrument or logger: its key, how many characters a download gives it,
// and its field.
template <typename Record>
struct TextField {
  const char* key;
  size_t chars;
  char* (*field)(Record&);
};

#define FIELD(key, chars, member)                       \
  {                                                     \
    key, chars, [](auto& r) { return r.member.data(); } \
  }

const TextField<InstrumentSettings> kInstrumentTexts[] = {
    FIELD("sn", 15, sn),
    FIELD("name", 8, name),
    FIELD("config", 64, config),
    FIELD("fvals", 128, fvals),
    FIELD("uvals", 128, uvals),
    FIELD("adc", 16, adc),
    FIELD("adccal", 63, adccal),
    FIELD("PCUnits", 128, pcUnits),
    FIELD("sample", 128, sample),
    FIELD("usage", 128, usage),
    FIELD("adc15", 128, adc15),
    FIELD("adc30", 128, adc30),
    FIELD("location", 128, location),
    FIELD("chai", 16, chai),
    FIELD("extCal", 16, extCal),
    FIELD("tadj", 128, tadj),
    FIELD("hadj", 128, hadj),
    FIELD("wtoffset", 63, wtoffset),
    FIELD("wtfactory", 63, wtfactory),
    FIELD("p1offset", 63, p1offset),
    FIELD("sys", 128, sys),
    FIELD("auto", 63, autosec),
    FIELD("cal00", 128, cal[0]),
};

const TextField<DeviceInfo> kLoggerTexts[] = {
    FIELD("deviceid", 8, deviceid),    FIELD("name", 8, name),      FIELD("sn", 15, sn),
    FIELD("VeskBuild", 16, VeskBuild), FIELD("site", 25, site),     FIELD("apn", 35, apn),
    FIELD("user", 35, user),           FIELD("passwd", 35, passwd), FIELD("host", 63, host),
};

#undef FIELD

// Every instrument kind's file, written with each text as long as a download gives it: what the
// kind reads back is whole. Written one character longer (an edited file), it comes back cut to
// that length, the field never overrun.
TEST_F(SettingsFile, InstrumentTextsAsLongAsTheDeviceGivesThemComeBackWhole) {
  const int kinds[] = {6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24};
  const std::string record = FullText(100, 'r');
  std::map<std::string, int> readBy;  // how many kinds read each key back
  for (int kind : kinds) {
    for (size_t extra : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", one longer: " << extra);
      link.deviceType = kind;
      link.instrument = InstrumentSettings{};
      link.instrument.mask = 0xFFFFFFFFu & ~inst::kFromFile;
      char fill = 'a';
      for (const auto& f : kInstrumentTexts) {
        std::strcpy(f.field(link.instrument), FullText(f.chars, fill++).c_str());
      }
      link.userRecords.records.assign(1, SettingRecord{});
      CopyTruncated(link.userRecords.records[0].text, record);
      std::string text = WriteInstrumentInfo(link);
      if (extra > 0) {
        fill = 'a';
        for (const auto& f : kInstrumentTexts) {
          const std::string longer = FullText(f.chars, fill++) + "+";
          if (text.find("\n" + std::string(f.key) + "=\"") != std::string::npos) {
            SetValue(text, f.key, longer);
          }
        }
        SetValue(text, "user00", record + "+");
      }
      WriteFile(Path(), text);
      link.instrument = InstrumentSettings{};
      link.userRecords = RecordList{};
      ASSERT_EQ(ReadInfoFile(link, Path()), 1);
      fill = 'a';
      for (const auto& f : kInstrumentTexts) {
        const std::string read = f.field(link.instrument);
        const std::string written = FullText(f.chars, fill++);
        if (!read.empty()) {
          EXPECT_EQ(read, written) << f.key;
          readBy[f.key] += extra == 0 ? 1 : 0;
        }
      }
      if (!link.userRecords.records.empty()) {
        EXPECT_EQ(TextOf(link.userRecords.records[0].text), record);
        readBy["user00"] += extra == 0 ? 1 : 0;
      }
    }
  }
  for (const auto& f : kInstrumentTexts) {
    EXPECT_GT(readBy[f.key], 0) << f.key << " is read back by no kind";
  }
  EXPECT_GT(readBy["user00"], 0);
}

TEST_F(SettingsFile, LoggerTextsAsLongAsTheDeviceGivesThemComeBackWhole) {
  for (size_t extra : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "one longer: " << extra);
    DeviceInfo original = Rvan();
    char fill = 'a';
    for (const auto& f : kLoggerTexts) {
      std::strcpy(f.field(original), FullText(f.chars, fill++).c_str());
    }
    const std::string key = "0123456789ABCDEF0123456789ABCDEF";
    CopyTruncated(original.authkey, key);
    std::string text = WriteLoggerInfo(original);
    if (extra > 0) {
      fill = 'a';
      for (const auto& f : kLoggerTexts) {
        SetValue(text, f.key, FullText(f.chars, fill++) + "+");
      }
      SetValue(text, "authkey", key + "F");
    }
    WriteFile(Path(), text);
    link.deviceType = 3;
    link.device = DeviceInfo{};
    ASSERT_EQ(ReadInfoFile(link, Path()), 1);
    fill = 'a';
    for (const auto& f : kLoggerTexts) {
      EXPECT_EQ(std::string(f.field(link.device)), FullText(f.chars, fill++)) << f.key;
    }
    EXPECT_EQ(TextOf(link.device.authkey), key);
  }
}

}  // namespace
}  // namespace vesk::test
