/*
 * Joins the folder and caption with std::filesystem, so the platform's separator is used.
 */
#include "log/data_folder.h"

#include <filesystem>

namespace vesk {

std::string ErrorLogPath(const std::string& dataFolder, const std::string& caption) {
  return (std::filesystem::path(dataFolder) / (caption + ".errors.txt")).string();
}

}  // namespace vesk
