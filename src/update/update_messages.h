// The words the update procedures show: every message, question and status text that is built
// from pieces, in one place, so that both procedures and their tests use the same texts.
//
// `caption` is the window caption ("OMB-3 Rain Gauge Firmware Updater"), `product` the product
// name, `port` the chosen port's description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// Captions of the boxes.
inline constexpr const char kCaptionConnection[] = "Connection Error";
inline constexpr const char kCaptionWrongDevice[] = "Wrong Device";
inline constexpr const char kCaptionWrongDeviceVersion[] = "Wrong Device Version";
inline constexpr const char kCaptionBattery[] = "Batteries Too Low";
inline constexpr const char kCaptionLoader[] = "Firmware Loader Error";
inline constexpr const char kCaptionSettingsRetrieve[] = "Settings Retrieve Error";
inline constexpr const char kCaptionSettings[] = "Settings Error";
inline constexpr const char kCaptionNewerFirmware[] = "Newer Firmware";
inline constexpr const char kCaptionWrongSensorType[] = "Wrong Sensor Type";
inline constexpr const char kCaptionInfoErase[] = "INFO Memory Erase Error";
inline constexpr const char kCaptionFlashErase[] = "Firmware Erase Error";
inline constexpr const char kCaptionUpload[] = "Firmware Upload Error";
inline constexpr const char kCaptionFirmware[] = "Firmware Error";
inline constexpr const char kCaptionVersionWindow[] = "Wrong Firmware Version";
inline constexpr const char kCaptionTooOld[] = "Firmware Too Old";
inline constexpr const char kCaptionLogin[] = "Login Error";
inline constexpr const char kCaptionDataErase[] = "Data Erase Error";

// A version number with two decimals: 122 gives "1.22".
std::string TwoDecimals(int64_t hundredths);

// --- Connecting ---------------------------------------------------------------------------

// The digital-sensor update could not connect to the reader (DPConnect's code).
std::string ReaderConnectionErrorText(int32_t code, const std::string& caption,
                                      const std::string& port);
// The instrument update could not connect (DPConnect's code); `displayName`, `deviceVersion`
// and `typeRow` are the descriptor's.
std::string InstrumentConnectionErrorText(int32_t code, const std::string& caption,
                                          const std::string& product, const std::string& port,
                                          const std::string& displayName, int32_t deviceVersion,
                                          int32_t typeRow);

std::string WrongReaderText(const std::string& caption, const std::string& displayName);
std::string OldReaderText(const std::string& displayName, int32_t version, char revision);
std::string WrongInstrumentText(const std::string& caption, const std::string& product,
                                const std::string& displayName, bool factoryMode);
std::string FirmwareTooOldText(const std::string& product);
std::string ReaderBatteryLowText();
std::string InstrumentBatteryLowText();

// --- Settings -----------------------------------------------------------------------------

std::string SettingsRetrieveQuestion(const std::string& caption, const std::string& product);
std::string SettingsErrorText(const std::string& caption, const std::string& product);
std::string ReloginErrorText(const std::string& caption, const std::string& product);
std::string SensorRestoreErrorText(const std::string& caption, const std::string& product,
                                   int32_t code);
std::string SensorTypeErrorText(const std::string& caption, const std::string& product,
                                int32_t code);
// The instrument's restore problems, by DPRestoreInfo's code.
std::string InstrumentRestoreErrorText(const std::string& caption, const std::string& product,
                                       int32_t code);

// --- Questions before the erase -----------------------------------------------------------

std::string NewerFirmwareQuestion(const std::string& product);
std::string WrongSensorTypeQuestion(const std::string& claimed, const std::string& product);
std::string VersionWindowText(const std::string& caption, const std::string& product,
                              int32_t deviceVersion, int32_t limit, bool newer, bool mayForce);

// --- The boot loader and the rewrite ------------------------------------------------------

std::string EngineStartErrorText(const std::string& caption);
std::string NoSensorLoaderText();
std::string NoInstrumentLoaderText(const std::string& product);
std::string LoaderUnreachableText(const std::string& caption, const std::string& product);
// "The <caption> encountered an error working with your <product>.\n\nPlease try again.\n\n
// [Error <code>]"
std::string WorkingErrorText(const std::string& caption, const std::string& product, int32_t code);
std::string CorruptFirmwareText(const std::string& product);
std::string VerifyErrorText(const std::string& caption, const std::string& product, int32_t code);
std::string DataEraseErrorText(const std::string& caption, const std::string& product,
                               int32_t code);

// --- Status texts and the instruction line ------------------------------------------------

std::string ConnectingStatus(const std::string& product);
std::string RestartingStatus(const std::string& product);
std::string InstrumentSavingStatus(const std::string& product);
std::string SuccessStatus(uint32_t seconds);
// The end of a run whose new firmware went in but whose settings did not go back: the status
// line and the instruction line, naming where the settings file is kept.
std::string SettingsNotRestoredStatus(uint32_t seconds);
std::string SettingsKeptLabel(const std::string& product, const std::string& path);
// The reasons a settings file was refused, one per line, after the restore's error text.
std::string RefusedFileText(const std::vector<std::string>& problems);
std::string KeepConnectedLabel(const std::string& product);
std::string ConnectLabel(const std::string& product);
std::string MayDisconnectLabel(const std::string& product);

inline constexpr const char kStatusReaderBattery[] = "Checking Pelmirat battery power...";
inline constexpr const char kStatusBattery[] = "Checking battery power...";
inline constexpr const char kStatusSavingSensor[] = "Saving settings for this digital sensor...";
inline constexpr const char kStatusStartingLoader[] = "Starting the firmware loader...";
inline constexpr const char kStatusErasing[] = "Erasing firmware memory...";
inline constexpr const char kStatusUploading[] = "Uploading new firmware code...";
inline constexpr const char kStatusChecking[] = "Checking new firmware...";
inline constexpr const char kStatusRestoring[] = "Restoring settings...";
inline constexpr const char kStatusErasingData[] = "Erasing old data...";

}  // namespace vesk
