// veskbsl-sim serves the refusal forms of the command line by option (--refuse-as): the real
// veskbsl-cli takes each for a setting that could not be read, never for its value.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "sim_process.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

TEST(AnswerFormOptions, EveryRefusalFormLeavesTheSettingUnread) {
  for (const char* word : {"ERROR", "?", "Unsupported"}) {
    SCOPED_TRACE(word);
    TempDir dir;
    const std::string link = dir.File("port");
    SimProcess sim(
        dir, {"--device", "gx2", "--link", link, "--refuse", "get -site", "--refuse-as", word});
    ASSERT_TRUE(sim.Serving()) << sim.Stop();
    const CliRun run = CliRunner(dir).Run(
        {"info", "--port", link, "--settings", "--json", "--log", dir.File("log.txt")});
    EXPECT_EQ(run.status, 8) << run.out << run.err;
    const auto out = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << run.out;
    EXPECT_FALSE(out["settings"].contains("site")) << out["settings"].dump();
    EXPECT_EQ(out["settings"]["deviceid"], "D1234567");
  }
}

}  // namespace
}  // namespace vesk::test
