// The exit status of `veskbsl-cli update`, from the procedure's result and the box it showed.
#pragma once

#include <cstdint>
#include <string>

namespace vesk::cli {

inline constexpr int kUpdateExitOk = 0;
inline constexpr int kUpdateExitImageDamaged = 1;
inline constexpr int kUpdateExitFileError = 2;
inline constexpr int kUpdateExitCancelled = 3;
inline constexpr int kUpdateExitConnection = 4;
inline constexpr int kUpdateExitNoBootLoader = 5;
inline constexpr int kUpdateExitLoaderUnreachable = 6;
inline constexpr int kUpdateExitWrongDevice = 7;
inline constexpr int kUpdateExitNotSupported = 8;
inline constexpr int kUpdateExitBatteryLow = 9;
inline constexpr int kUpdateExitDoesNotFit = 10;
inline constexpr int kUpdateExitSettingsNotSaved = 11;
inline constexpr int kUpdateExitRewriteFailed = 12;
inline constexpr int kUpdateExitFirmwareBad = 13;
inline constexpr int kUpdateExitDataErase = 14;
inline constexpr int kUpdateExitStopped = 15;
inline constexpr int kUpdateExitSettingsNotRestored = 16;

// What the exit codes mean, for --help.
extern const char kUpdateExitHelp[];

// `result` is the procedure's result, `caption` the caption of the last box shown (empty when
// none), `settingsProblem` whether a "Settings Error" box was shown, `stopped` whether the user
// asked the program to stop (Ctrl-C), `eraseStarted` whether the run had begun erasing.
int UpdateExitCode(int32_t result, const std::string& caption, bool settingsProblem, bool stopped,
                   bool eraseStarted);

}  // namespace vesk::cli
