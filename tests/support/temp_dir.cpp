/*
 * Creates a uniquely named folder under the system temporary directory for one test's life and
 * deletes it, with all its contents, when the object goes. ReadFile and WriteFile move whole files
 * as raw bytes, so line endings stay as written.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vesk::test {

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp on Windows: try fresh random names until one can be created.
  std::random_device random;
  // Gives up after 100 failed names, so the constructor cannot loop for ever.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("veskbsl-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error) && !error) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "veskbsl-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so pattern then names the folder it created.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error code keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace vesk::test
