// The Windows programs' platform tests, run under Wine with a simulator's pseudo-terminal mapped
// to a COM port (veskbsl-sim --device serial-check):
//   veskbsl_windows_platform_tests.exe --port COM5 [--missing COM9] [GoogleTest options]
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

#include "windows_test_ports.h"

namespace vesk::test {

TestPorts& Ports() {
  static TestPorts ports;
  return ports;
}

namespace {

bool ReadPorts(int argc, char** argv, TestPorts& ports) {
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
      ports.check = argv[++i];
    } else if (std::strcmp(argv[i], "--missing") == 0 && hasValue) {
      ports.missing = argv[++i];
    } else {
      std::cerr << "unknown argument " << argv[i] << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace vesk::test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!vesk::test::ReadPorts(argc, argv, vesk::test::Ports())) {
    std::cerr << "usage: " << argv[0] << " --port COMn [--missing COMn] [GoogleTest options]\n";
    return 2;
  }
  return RUN_ALL_TESTS();
}
