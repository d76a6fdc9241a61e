// The pieces of an update of several ports that need no device: the ports file, the log names,
// which outcome counts as the worst, the table, and lines of two ports that must never mix.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands/update_exit_codes.h"
#include "cli/port_console.h"
#include "cli/port_names.h"
#include "cli/port_results.h"
#include "support/temp_dir.h"

namespace vesk::cli {
namespace {

// ReadPortsFile appends to the vector it is given, so /dev/ttyS0 stays first. Lines starting with
// '#' (even after a tab), blank lines and surrounding spaces are dropped, and "\r\n", "\n" or the
// end of the file all end a line.
TEST(PortsFile, OnePortALineWhateverTheLineEnds) {
  test::TempDir dir;
  test::WriteFile(dir.File("bench.ports"),
                  "# bench 2, hub A\r\n/dev/ttyUSB0\r\n\r\n  /dev/ttyUSB1  \n\t# spare\nCOM7");
  std::vector<std::string> ports = {"/dev/ttyS0"};
  std::string problem;
  ASSERT_TRUE(ReadPortsFile(dir.File("bench.ports"), ports, problem)) << problem;
  EXPECT_EQ(ports,
            (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1", "COM7"}));

  struct Case {
    const char* content;  // nullptr: no file
    const char* complaint;
  };
  // A missing file and a file holding only a comment and blanks both fail, with a complaint in
  // problem and nothing added to the vector.
  for (const Case& c : {Case{nullptr, "cannot read the ports file"},
                        Case{"# nothing yet\n\n   \n", "names no port"}}) {
    const std::string path = dir.File(c.content == nullptr ? "missing.ports" : "empty.ports");
    if (c.content != nullptr) {
      test::WriteFile(path, c.content);
    }
    std::vector<std::string> none;
    EXPECT_FALSE(ReadPortsFile(path, none, problem));
    EXPECT_NE(problem.find(c.complaint), std::string::npos) << problem;
    EXPECT_TRUE(none.empty());
  }
}

// PortLogFileNames uses the last part of each path, turns ':' into '_', and adds "-2" when a name
// equal apart from case was already given: \\.\com3 becomes "com3-2.log" after "COM3.log", and
// /tmp/bench/ttyUSB0 becomes "ttyUSB0-2.log".
TEST(PortLogNames, NamedAfterThePortAndNeverShared) {
  const std::vector<std::string> ports = {"/dev/ttyUSB0", "/dev/serial/by-id/usb-Norquil_YBK:if00",
                                          "COM3",         "\\\\.\\com3",
                                          "/dev/pts/..",  "/tmp/bench/ttyUSB0"};
  EXPECT_EQ(PortLogFileNames(ports),
            (std::vector<std::string>{"ttyUSB0.log", "usb-Norquil_YBK_if00.log", "COM3.log",
                                      "com3-2.log", "_..log", "ttyUSB0-2.log"}));
}

// RepeatedPortProblem reports the same string given twice, and also two spellings that lead to one
// device, as "/dev/./null" does to "/dev/null"; two different devices pass.
TEST(RepeatedPorts, TwoNamesOfOneDeviceAreOnePort) {
  EXPECT_EQ(RepeatedPortProblem({"/dev/null", "/dev/zero"}), "");
  EXPECT_EQ(RepeatedPortProblem({"/dev/null", "/dev/zero", "/dev/null"}),
            "the port /dev/null is given twice");
  EXPECT_NE(RepeatedPortProblem({"/dev/null", "/dev/./null"}).find("are the same port"),
            std::string::npos);
}

// Builds a result with only port and exit code set, naming the port after the code (exit 4 gives
// "COM5") so each result has its own name.
PortResult WithExit(int code) {
  PortResult r;
  r.port = "COM" + std::to_string(code + 1);
  r.exitCode = code;
  return r;
}

// WorstExitCode follows a ranking shown by the cases: rewrite failed beats cancelled and
// connection, settings not restored beats stopped, stopped beats not supported, cancelled beats
// image damaged, and any unranked code such as 42 beats success.
TEST(WorstOutcome, ADeviceLeftWithoutFirmwareOutranksEverythingElse) {
  struct Case {
    std::vector<int> exits;
    int worst;
  };
  const Case cases[] = {
      {{0, 0, 0}, kUpdateExitOk},
      {{0, kUpdateExitConnection, 0}, kUpdateExitConnection},
      {{kUpdateExitCancelled, kUpdateExitRewriteFailed, kUpdateExitConnection},
       kUpdateExitRewriteFailed},
      {{kUpdateExitStopped, kUpdateExitSettingsNotRestored}, kUpdateExitSettingsNotRestored},
      {{kUpdateExitStopped, kUpdateExitNotSupported, 0}, kUpdateExitStopped},
      {{kUpdateExitImageDamaged, kUpdateExitCancelled}, kUpdateExitCancelled},
      // An exit code nobody ranked is never taken for a success.
      {{0, 42}, 42},
  };
  for (const Case& c : cases) {
    std::vector<PortResult> results;
    for (int code : c.exits) {
      results.push_back(WithExit(code));
    }
    EXPECT_EQ(WorstExitCode(results), c.worst) << testing::PrintToString(c.exits);
  }
}

// ResultsTable pads each column to its widest cell plus two spaces ("/dev/ttyUSB0" is 12, so the
// Port column is 14), shows '?' for an unknown device, serial or firmware, then adds one line per
// failure joining its left and next texts, and a count line.
TEST(ResultsTable, ColumnsLineUpAndEachFailureSaysWhatToRunNext) {
  PortResult ok;
  ok.port = "/dev/ttyUSB0";
  ok.device = "OMB-3 Rain Gauge";
  ok.serial = "R3-10442";
  ok.firmwareBefore = "3.25";
  ok.firmwareAfter = "3.26";
  ok.settings = "yes";
  ok.seconds = 74;
  ok.result = "updated";
  PortResult failed;
  failed.port = "COM12";
  failed.settings = "no";
  failed.seconds = 3;
  failed.exitCode = kUpdateExitConnection;
  failed.result = "exit 4: Connection Error";
  failed.left = "Untouched: nothing was erased.";
  failed.next = "veskbsl-cli update --port COM12";
  EXPECT_EQ(ResultsTable({ok, failed}),
            "Port          Device            Serial    Firmware      Settings  Seconds  Result\n"
            "/dev/ttyUSB0  OMB-3 Rain Gauge  R3-10442  3.25 -> 3.26  yes       74       updated\n"
            "COM12         ?                 ?         ? -> ?        no        3        exit 4: "
            "Connection Error\n"
            "COM12: Untouched: nothing was erased. Next: veskbsl-cli update --port COM12\n"
            "2 ports: 1 updated, 1 failed.\n");
  // ResultsJson carries the worst exit code, here the failed port's connection code, and each
  // port's fields under names such as serialNumber and next.
  const nlohmann::json json = ResultsJson({ok, failed});
  EXPECT_EQ(json["event"], "summary");
  EXPECT_EQ(json["exit"], kUpdateExitConnection);
  EXPECT_EQ(json["ports"][0]["serialNumber"], "R3-10442");
  EXPECT_EQ(json["ports"][1]["next"], "veskbsl-cli update --port COM12");
}

// Each port's text is held until a newline and then written as a whole line with that port's label
// in front, so partial writes from two ports never share a line; error text goes to err the same
// way, one label per line.
TEST(PortConsole, LinesOfTwoPortsNeverMix) {
  std::ostringstream out;
  std::ostringstream err;
  {
    PortConsole console(OutputMode::kLines, {"A", "B"}, out, err);
    console.Out(0) << "Erasing firm";
    console.Out(1) << "Connecting to OMB-3 ";
    console.Err(1) << "Connection Error:\n  no answer";
    console.Out(0) << "ware memory...\n  Erasing: 10%\n";
    console.Out(1) << "Rain Gauge...\n";
    // The unfinished "cut short" is written when the console is destroyed at the end of the block,
    // with a newline added.
    console.Out(0) << "cut short";  // handed on when the console closes
  }
  EXPECT_EQ(out.str(),
            "A: Erasing firmware memory...\n"
            "A:   Erasing: 10%\n"
            "B: Connecting to OMB-3 Rain Gauge...\n"
            "A: cut short\n");
  EXPECT_EQ(err.str(), "B: Connection Error:\nB:   no answer\n");
}

// In JSON mode a port's text passes through without a label, and Say goes to standard error, so
// standard output holds only the events.
TEST(PortConsole, JsonOutputHoldsOnlyEvents) {
  std::ostringstream out;
  std::ostringstream err;
  {
    PortConsole console(OutputMode::kJson, {"A", "B"}, out, err);
    console.Out(1) << "{\"event\":\"status\",\"port\":\"B\"}\n";
    console.Say("Stopping every port at its next safe point.");
  }
  EXPECT_EQ(out.str(), "{\"event\":\"status\",\"port\":\"B\"}\n");
  EXPECT_EQ(err.str(), "Stopping every port at its next safe point.\n");
}

// ProgressLine takes the port, its progress, the seconds elapsed and the terminal width. At 200
// the whole line fits and the phase loses its trailing "..."; at 30 it is cut to 29 characters; an
// empty progress shows "waiting" and 0%.
TEST(PortConsole, ATerminalLineFitsTheTerminal) {
  PortProgress progress;
  progress.device = "OMB-3 Rain Gauge";
  progress.serial = "R3-10442";
  progress.phase = "Uploading new firmware code...";
  progress.percent = 54;
  EXPECT_EQ(PortConsole::ProgressLine("/dev/ttyUSB0", progress, 31, 200),
            "/dev/ttyUSB0  OMB-3 Rain Gauge R3-10442  Uploading new firmware code  54%  31 s");
  EXPECT_EQ(PortConsole::ProgressLine("/dev/ttyUSB0", progress, 31, 30).size(), 29u);
  EXPECT_EQ(PortConsole::ProgressLine("COM3", PortProgress{}, 0, 80), "COM3  waiting  0%  0 s");
}

}  // namespace
}  // namespace vesk::cli
