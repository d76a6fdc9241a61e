// Where the program keeps its files on Windows, and replacing a file that exists.
#include "log/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "log/file_replace.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

// DataFolder is handed a fallback path, and on Windows it must not return that fallback; it must
// return an existing directory whose last two components are Norquil\VeskBSL, written with
// backslashes.
TEST(WindowsFiles, DataFolderIsUnderApplicationData) {
  const std::string folder = DataFolder("C:\\fallback");
  EXPECT_NE(folder, "C:\\fallback");
  EXPECT_EQ(std::filesystem::path(folder).filename(), "VeskBSL");
  EXPECT_EQ(std::filesystem::path(folder).parent_path().filename(), "Norquil");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_NE(folder.find("\\"), std::string::npos) << "Windows paths: " << folder;
}

// ProgramFolder must name the folder that holds the running test binary, so the test looks there
// for this executable's own file name.
TEST(WindowsFiles, ProgramFolderHoldsThisProgram) {
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ProgramFolder()) /
                                      "veskbsl_windows_platform_tests.exe"))
      << ProgramFolder();
}

// RenameOver must overwrite an existing destination and remove the source; with a missing source
// it returns false and leaves the destination's contents as they were.
TEST(WindowsFiles, RenameOverReplacesAnExistingFile) {
  TempDir dir;
  WriteFile(dir.File("new"), "new");
  WriteFile(dir.File("old"), "old");
  ASSERT_TRUE(RenameOver(dir.File("new"), dir.File("old")));
  EXPECT_EQ(ReadFile(dir.File("old")), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.File("new")));
  EXPECT_FALSE(RenameOver(dir.File("gone"), dir.File("old")));
  EXPECT_EQ(ReadFile(dir.File("old")), "new");
}

}  // namespace
}  // namespace vesk::test
