/*
 * Implements the check-update subcommand. Register declares the --json flag, the log option and
 * the footer. Run takes the version of the embedded image, fetches the version file for this
 * build's product from the configured web host, and prints the result as JSON or as text. It then
 * maps the result code to the exit status: unreachable gives 1, unreadable gives 2, and anything
 * else gives 0.
 */
#include "cli/commands/check_update_command.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "bsl/build_constants.h"
#include "cli/device_options.h"
#include "log/vesk_log.h"
#include "update/updater_state.h"
#include "web/version_check.h"
#include "web/web_host.h"

namespace vesk::cli {
namespace {

// On failure the object carries the code and a message; only an unreachable service passes its own
// message on, and any other negative code gets a fixed text. On success, "newer" is found >
// current; for example, found 112 with current 110 gives true.
void PrintJson(const VersionCheck& check, uint32_t current) {
  nlohmann::json out = {{"current", current}};
  if (check.code < 0) {
    out["error"] = check.code;
    out["message"] = check.code == kWebUnreachable
                         ? check.message
                         : std::string("The version information from the service is unreadable.");
  } else {
    out["found"] = check.found;
    out["newer"] = check.found > current;
    out["download"] = check.download;
    out["link"] = check.link;
  }
  // The answer comes from the network: never let its bytes break the JSON.
  std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

// A newer version is printed here directly; otherwise VersionCheckMessage decides, and when it
// returns nothing, nothing is printed.
void PrintText(const VersionCheck& check, uint32_t current) {
  if (check.found > current) {
    std::cout << "A newer version of " << kBuildWindowCaption << " is available: " << check.found
              << " (this program carries " << current << ").\n"
              << (check.download ? "Download: " : "Information: ") << check.link << "\n";
    return;
  }
  const auto message = VersionCheckMessage(check, current, false, kBuildWindowCaption);
  if (message) {
    std::cout << message->text << "\n";
  }
}

}  // namespace

CLI::App* CheckUpdateCommand::Register(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "check-update",
      "Ask Norquil's web service whether a newer firmware than the embedded one exists.");
  sub->add_flag("--json", json_, "Print one JSON object instead of text");
  AddLogOption(*sub, logPath_);
  sub->footer(
      "The service is the one in VESKBSL_WEB_HOST, else the desktop program's \"WebHost\" "
      "setting, else Norquil's own (HTTPS; plain HTTP only for an address starting "
      "\"http://\"). A failed request is told in words; the network library's own message "
      "goes to the log.\n"
      "Exit status: 0 the check worked (newer version or not), 1 the service could not be "
      "reached, 2 its answer could not be read.");
  return sub;
}

int CheckUpdateCommand::Run() {
  const uint32_t current = static_cast<uint32_t>(kBuildImageVersion);
  // The version file of this build's product, as the window asks it (the sensor type's in a
  // digital-sensor build, the instrument kind's in an instrument build).
  UpdaterState build;
  // Fills versionFinderPath for this build's product before the fetch uses it.
  ApplyBuildConfiguration(build);
  const std::string logPath = LogPathOrDefault(logPath_);
  // The log is opened before the fetch so that WebCall can write the HTTP client's own error text
  // into it.
  VeskLog log(logPath.c_str(), kLogDetail, false);
  const VersionCheck check =
      FetchVersionFile(ConfiguredWebHost(), build.versionFinderPath, current, WebCall{&log, {}});
  if (json_) {
    PrintJson(check, current);
  } else if (check.code < 0) {
    // In text mode a failure goes only to stderr; the pointer to the log file is added only for an
    // unreachable service, whose details the log holds.
    std::cerr << VersionCheckMessage(check, current, false, kBuildWindowCaption)->text << "\n";
    if (check.code == kWebUnreachable) {
      std::cerr << "(The details are in the log " << logPath << ".)\n";
    }
  } else {
    PrintText(check, current);
  }
  // The exit status follows the code in both JSON and text mode; codes other than these two give
  // 0.
  if (check.code == kWebUnreachable) {
    return kCheckUpdateExitUnreachable;
  }
  if (check.code == kWebUnreadable) {
    return kCheckUpdateExitUnreadable;
  }
  return 0;
}

}  // namespace vesk::cli
