// Runs a test under a locale that writes numbers with a decimal comma (de_DE.UTF-8, which
// scripts/install-deps generates), as the desktop program runs on a German desktop.
#pragma once

#include <clocale>
#include <cstdio>
#include <string>

namespace vesk::test {

class CommaLocale {
 public:
  CommaLocale() {
    const char* before = std::setlocale(LC_ALL, nullptr);
    before_ = before != nullptr ? before : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        break;
      }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    active_ = std::string(text) == "0,5";
  }
  ~CommaLocale() { std::setlocale(LC_ALL, before_.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  // False when no comma-decimal locale could be set (then the test has nothing to show).
  bool active() const { return active_; }

 private:
  std::string before_;
  bool active_ = false;
};

}  // namespace vesk::test
