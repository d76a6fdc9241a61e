// The port list's system side on Linux and macOS: libserialport's device list, and the open test
// through the same backend that DSOpen drives.
#include <libserialport.h>

#include <cerrno>

#include "serial/port_naming.h"
#include "serial/posix_serial_backend.h"
#include "serial/usb_port_facts.h"

namespace vesk {
namespace {

std::string TextOr(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

// Copies what libserialport reports about a port into PortFacts; the USB fields are filled only
// for USB ports, so any other port keeps their defaults.
PortFacts FactsOf(sp_port* port) {
  PortFacts facts;
  facts.path = TextOr(sp_get_port_name(port));
  if (sp_get_port_transport(port) == SP_TRANSPORT_USB) {
    facts.usb = true;
    sp_get_port_usb_vid_pid(port, &facts.vendorId, &facts.productId);
    facts.serialNumber = TextOr(sp_get_port_usb_serial(port));
    facts.product = TextOr(sp_get_port_usb_product(port));
  }
  return facts;
}

class LibSerialPortLister final : public SystemPortLister {
 public:
  int32_t EnumSystemPorts(std::vector<CommPortEntry>& entries, size_t capacity) override {
    entries.clear();
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) {
      const int err = sp_last_error_code();
      // An error code of 0 is replaced by EIO before it is turned into the negated result.
      return -PortErrorForErrno(err != 0 ? err : EIO);
    }
    // Ports that DescribePort rejects are skipped and do not count toward `capacity`; the loop
    // stops at the list's null terminator.
    for (size_t i = 0; ports[i] != nullptr && entries.size() < capacity; ++i) {
      if (std::optional<CommPortEntry> entry = DescribePort(FactsOf(ports[i]))) {
        entries.push_back(std::move(*entry));
      }
    }
    // Freed only after every entry has been copied out into strings.
    sp_free_port_list(ports);
    return static_cast<int32_t>(entries.size());
  }

  PortOpenResult TryOpen(const std::string& name) override {
    switch (ProbePosixPort(name)) {
      case PortTrouble::kNone:
        return PortOpenResult::kOpened;
      case PortTrouble::kNotFound:
      // A path that is not a serial device counts as absent, so find-all probing skips it instead
      // of listing it as busy.
      case PortTrouble::kNotSerial:
        return PortOpenResult::kAbsent;
      case PortTrouble::kDenied:
        return PortOpenResult::kDenied;
      case PortTrouble::kBusy:
      // Any other trouble is shown as busy, which keeps the port in the list.
      case PortTrouble::kOther:
        break;
    }
    return PortOpenResult::kBusy;
  }

  std::string ProbeName(int number) const override { return ProbePathForNumber(number); }
};

}  // namespace

std::unique_ptr<SystemPortLister> MakeSystemPortLister() {
  return std::make_unique<LibSerialPortLister>();
}

}  // namespace vesk
