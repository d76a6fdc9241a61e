// veskbsl-cli list-ports over this machine's own ports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"

namespace vesk::test {
namespace {

// The real command runs on this machine, so the number of ports is unknown; with and without --all
// the output must parse as a JSON array, and each port's description must begin with its name.
TEST(ListPortsCommand, RunsOverThisSystemsPorts) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list-ports", "--json"}, {"list-ports", "--all", "--json"}}) {
    const CliRun run = RunCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json list = nlohmann::json::parse(run.out);
    ASSERT_TRUE(list.is_array());
    for (const nlohmann::json& port : list) {
      const std::string name = port["name"];
      // rfind(name, 0) looks for the name only at position 0, so it returns 0 exactly when the
      // description starts with the name.
      EXPECT_EQ(port["description"].get<std::string>().rfind(name, 0), 0u) << port;
    }
  }
}

}  // namespace
}  // namespace vesk::test
