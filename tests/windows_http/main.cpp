// The Windows HTTP client's tests, run under Wine against scripts/test-windows' lab servers
// (lab_web_server.py here), one over plain HTTP and one over HTTPS with a self-signed certificate:
//   veskbsl_windows_http_tests.exe --http http://127.0.0.1:P --https https://127.0.0.1:Q
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

#include "lab_hosts.h"

namespace vesk::test {

LabHosts& Hosts() {
  static LabHosts hosts;
  return hosts;
}

}  // namespace vesk::test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  vesk::test::LabHosts& hosts = vesk::test::Hosts();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--http") == 0) {
      hosts.http = argv[i + 1];
    } else if (std::strcmp(argv[i], "--https") == 0) {
      hosts.https = argv[i + 1];
    }
  }
  if (hosts.http.empty() || hosts.https.empty()) {
    std::cerr << "usage: " << argv[0] << " --http URL --https URL [GoogleTest options]\n";
    return 2;
  }
  return RUN_ALL_TESTS();
}
