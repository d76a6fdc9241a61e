// veskbsl-cli list-ports: the serial ports the desktop program offers, with the same rules: sorted
// by number, " (busy)" after a port another program holds, the product names of the maker's USB
// cable and the Wq3 radio modem, and with --all the ports 1 to 16 probed directly (COM1 to COM16
// on Windows, /dev/ttyS0 to /dev/ttyS15 elsewhere) when the device list missed them.
//
// Exit status:
//    0  the list was built (it may be empty: "No Comm Ports Found")
//    1  the system's list of ports could not be read, and no probe found a port
//  100 and above: the command line could not be read (from the option parser)
#pragma once

#include <iosfwd>

#include "cli/subcommand.h"
#include "serial/comm_port_enum.h"

namespace vesk::cli {

inline constexpr int kListPortsExitSystem = 1;

class ListPortsCommand : public Subcommand {
 public:
  CLI::App* Register(CLI::App& app) override;
  int Run() override;

 private:
  bool all_ = false;
  bool json_ = false;
};

// The command's work over any system lister; returns the exit status.
int ListPorts(SystemPortLister& system, bool all, bool json, std::ostream& out, std::ostream& err);

}  // namespace vesk::cli
