/*
 * Implements `list-ports`. Register declares the --all and --json flags, and Run creates the
 * platform's port lister and passes it to ListPorts with the standard streams. ListPorts holds all
 * the logic and works against any SystemPortLister and any pair of streams. It asks CommPortEnum
 * for at most 64 entries and then prints either a JSON array or one description line per port. The
 * value it returns is the process exit status.
 */
#include "cli/commands/list_ports_command.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace vesk::cli {
namespace {

// More than the window's 16: a test bench may carry many adapters.
constexpr size_t kListCapacity = 64;
// Printed only in the text form and only when no port was found.
constexpr const char* kNoPorts = "No Comm Ports Found";

}  // namespace

CLI::App* ListPortsCommand::Register(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "list-ports",
      "List the serial ports as the desktop program offers them: sorted by number, \" (busy)\" "
      "after a port another program holds, the maker's USB cable and the Wq3 radio modem by "
      "their product names. The first word of each line is the name to give --port.");
  sub->add_flag("--all", all_,
                "Also probe ports 1 to 16 directly (COM1 to COM16 on Windows, /dev/ttyS0 to "
                "/dev/ttyS15 elsewhere) when the system's device list missed them");
  sub->add_flag("--json", json_,
                "Print a JSON array with one object per port: name, description, number, busy, "
                "denied (busy because this user may not open the port: \"(no permission)\")");
  sub->footer(
      "Exit status: 0 the list was built (it may be empty: \"No Comm Ports Found\"); 1 the "
      "system's list of ports could not be read and no probe found a port; 100 and above: the "
      "command line could not be read.");
  return sub;
}

int ListPortsCommand::Run() {
  // The lister is owned here and lives only for this call.
  std::unique_ptr<SystemPortLister> system = MakeSystemPortLister();
  return ListPorts(*system, all_, json_, std::cout, std::cerr);
}

int ListPorts(SystemPortLister& system, bool all, bool json, std::ostream& out, std::ostream& err) {
  std::vector<CommPortEntry> entries;
  // A negative result means the system's list could not be read; the capacity caps how many
  // entries CommPortEnum may add.
  const int32_t result = CommPortEnum(nullptr, entries, kListCapacity, all, system);
  if (result < 0) {
    // The hint about --all is added only when --all was not given, since it cannot help otherwise.
    const std::string message = "The system's list of serial ports could not be read (error " +
                                std::to_string(result) + ")." +
                                (all ? "" : " --all probes the ports directly.");
    err << "veskbsl-cli list-ports: " << message << "\n";
    // In JSON mode, a JSON error object still goes to `out` besides the line on `err`, so a
    // program reading stdout gets parseable output that carries the exit status.
    if (json) {
      out << nlohmann::json{{"error", message}, {"code", result}, {"exit", kListPortsExitSystem}}
                 .dump(2)
          << "\n";
    }
    return kListPortsExitSystem;
  }
  // An empty list prints [] here, not the "No Comm Ports Found" line.
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const CommPortEntry& entry : entries) {
      list.push_back({{"name", entry.name},
                      {"description", entry.description},
                      {"number", entry.number},
                      {"busy", entry.busy},
                      {"denied", entry.denied}});
    }
    out << list.dump(2) << "\n";
    return 0;
  }
  if (entries.empty()) {
    out << kNoPorts << "\n";
  }
  for (const CommPortEntry& entry : entries) {
    // The description is the whole line; according to the command's help, its first word is the
    // name to give --port.
    out << entry.description << "\n";
  }
  return 0;
}

}  // namespace vesk::cli
