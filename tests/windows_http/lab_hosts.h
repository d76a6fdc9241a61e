// The lab servers the Windows HTTP client's tests talk to (see main.cpp).
#pragma once

#include <string>

namespace vesk::test {

struct LabHosts {
  std::string http;   // plain HTTP: a lab host the program must accept
  std::string https;  // HTTPS with a certificate nobody trusts
};

LabHosts& Hosts();

}  // namespace vesk::test
