// The COM ports the Windows platform tests use, from their command line.
#pragma once

#include <string>

namespace vesk::test {

struct TestPorts {
  std::string check;             // a serial-check simulator; tests that need it skip without
  std::string missing = "COM9";  // a port that does not exist
};

TestPorts& Ports();

}  // namespace vesk::test
