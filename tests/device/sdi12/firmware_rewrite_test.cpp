// A sensor's firmware rewritten through the reader, and its settings put back afterwards: the
// simulated sensor starts its new firmware with nothing but what fresh firmware holds.
#include <gtest/gtest.h>

#include "bsl/bsl_host.h"
#include "bsl/device_type_table.h"
#include "sensor_fixture.h"

namespace vesk::test {
namespace {

class FirmwareRewrite : public SensorThroughReader {
 protected:
  // From "?B!" to the restart of the new firmware, as the digital-sensor update does it.
  void Rewrite() {
    ASSERT_EQ(sdi.SDIInvokeVeskBSL(), 1);
    VeskBSLHost host(hostBackend, &log);
    ASSERT_EQ(host.image.hostStatus, 0);
    ASSERT_EQ(BSLHandOff(host, port.backend, port.gReadBuffer, port.portName.c_str(), false, 3), 1);
    ASSERT_EQ(BSLAttach(host), 1);
    DeviceDescriptor d;
    BuildDeviceDescriptor(host.image.imageDeviceType, 999, d);
    ASSERT_GT(
        BSLEraseINFO(host, d.infoStart, d.infoSegments, d.infoSegmentSize, d.extendedAddresses), 0);
    ASSERT_GT(BSLEraseFlash(host, d.flashStart, d.flashEnd, d.extendedAddresses), 0);
    ASSERT_GT(BSLSendFirmware(host, d.extendedAddresses), 0);
    ASSERT_GE(BSLSendVectors(host), 0);
    BSLReleasePort(host);
    Write("[");
    ASSERT_TRUE(Eventually([this] {
      return OnSensor([](sim::Sdi12Sensor& s) { return s.rewritten() && s.FirmwareRunning(); });
    }));
  }

  PosixSerialBackend hostBackend;
};

TEST_P(FirmwareRewrite, SettingsComeBackIntoFreshFirmware) {
  Serve("pelmirat-7ka", [](sim::SensorReaderConfig& config) { config.sensor.address = '4'; });
  ASSERT_EQ(sdi.SDIGetAll(), 1);
  ASSERT_EQ(sdi.address, '4');
  const std::string calibration(TextOf(sdi.calibration));
  const std::string calibration2(TextOf(sdi.calibration2));

  Rewrite();
  const sim::Sdi12SensorConfig fresh = Held();
  EXPECT_EQ(fresh.address, '0');
  EXPECT_EQ(fresh.calibration, "");
  EXPECT_EQ(fresh.calibration2, "");
  EXPECT_EQ(fresh.serialNumber, "");
  EXPECT_EQ(fresh.typeChar, 0);
  EXPECT_TRUE(OnSensor([](sim::Sdi12Sensor& s) { return s.CodeGood(); }));
  EXPECT_NE(OnSensor([](sim::Sdi12Sensor& s) { return s.Describe(); }).find("flash matches"),
            std::string::npos);

  EXPECT_EQ(sdi.SDICheckBinary(), 1);
  EXPECT_TRUE(Logged("SDICheckBinary found good firmware"));
  EXPECT_EQ(sdi.SDISetAll(), 1);
  EXPECT_EQ(sdi.SDISetSensorType(122), 1);

  const sim::Sdi12SensorConfig restored = Held();
  EXPECT_EQ(restored.address, '4');
  EXPECT_EQ(restored.serialNumber, "7A-20318");
  EXPECT_EQ(restored.calibration, calibration);
  EXPECT_EQ(restored.calibration2, calibration2);
  EXPECT_EQ(restored.typeChar, 'z');

  // Read back, the sensor reports the new image's version and the restored values.
  ASSERT_EQ(sdi.SDIGetAll(), 1);
  EXPECT_EQ(sdi.sensorVersion, 326u);
  EXPECT_EQ(sdi.address, '4');
  EXPECT_EQ(TextOf(sdi.calibration), calibration);
  EXPECT_EQ(TextOf(sdi.calibration2), calibration2);
  EXPECT_EQ(TextOf(sdi.sn), "7A-20318");
}

TEST_P(FirmwareRewrite, CorruptFirmwareIsReported) {
  Serve("qcd-omb3",
        [](sim::SensorReaderConfig& config) { config.sensor.corruptAfterUpdate = true; });
  ASSERT_EQ(sdi.SDICheckBinary(), 1);  // the old firmware is sound
  ASSERT_EQ(sdi.SDIGetAll(), 1);
  Rewrite();
  EXPECT_EQ(sdi.SDICheckBinary(), sdi::kFirmwareCorrupt);
  EXPECT_TRUE(Logged("VeskSDI12: SDICheckBinary found corrupt firmware\r\n"));
}

INSTANTIATE_TEST_SUITE_P(AnswerEnds, FirmwareRewrite,
                         testing::Values(AnswerEnd::kCrLf, AnswerEnd::kCr), AnswerEndName);

}  // namespace
}  // namespace vesk::test
