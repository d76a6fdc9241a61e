// veskbsl-sim's instruments take --expect-firmware (and --battery, and the boot loader's answer
// forms and faults): the real veskbsl-cli bsl-flash writes the image, and the new firmware then
// reports that image's version, read from what went into its flash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim_process.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

TEST(InstrumentSimOptions, AnRj8ProRewrittenByBslFlashReportsTheWrittenImagesVersion) {
  TempDir dir;
  const std::string image = dir.File("RP 3.40.txt");
  const std::string make = "'" + std::string(VESKBSL_BIN_DIR) +
                           "/veskbsl-make-image' --product 'RJ8 Pro' '" + image + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);

  CliRunner cli(dir);
  const std::string link = dir.File("port");
  // Its boot loader also answers in the other forms and with the faults a boot loader may show.
  SimProcess sim(dir, {"--device", "rp", "--battery", "64", "--expect-firmware", image, "--link",
                       link, "--dump-state", "--boot-answer", "$$", "--stray-answer", "W:4",
                       "--refuse-frame", "W:5", "--refusal-answer", "?"});
  ASSERT_TRUE(sim.Serving()) << sim.Stop();
  const CliRun run = cli.Run({"bsl-flash", "--port", link, "--firmware", image, "--force", "--log",
                              dir.File("flash.log")});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string described = sim.Stop();
  EXPECT_NE(described.find("flash matches the image RP 3.40"), std::string::npos) << described;
  EXPECT_NE(described.find("(RP 3.40)"), std::string::npos) << described;
  EXPECT_NE(described.find("firmware starts = 1"), std::string::npos) << described;
  EXPECT_NE(described.find("battery 64 %"), std::string::npos) << described;
  EXPECT_NE(described.find("; refused 1,"), std::string::npos) << described;
  EXPECT_NE(described.find("stray answers sent 1"), std::string::npos) << described;
}

}  // namespace
}  // namespace vesk::test
