#include "update/device_settings_save.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "device/link/vesk_protocol.h"
#include "device/sdi12/vesk_sdi12.h"
#include "device/settings_file/settings_file.h"
#include "device/settings_file/settings_owner.h"
#include "log/vesk_log.h"
#include "update/device_settings_file.h"
#include "update/front_end.h"
#include "update/procedure_support.h"
#include "update/update_messages.h"
#include "update/update_procedures.h"

namespace vesk {
namespace {

constexpr const char* kLogSource = "VeskBSL";

std::time_t Now(const UpdaterState& state) {
  return state.link->clock().Now().value_or(std::time(nullptr));
}

// Whether a file belongs to the kind of device this run updates.
bool FitsThisRun(const UpdaterState& state, const SavedSettingsFile& file) {
  return file.owner.sensor == state.digitalSensorMode;
}

// Takes the lock of `path` for the run. 1, or kUpdateSettingsFileInUse after saying so.
int32_t LockForRun(UpdaterState& state, const std::string& path, const SettingsOwner& owner) {
  if (state.settingsLock && state.settingsLock->settingsFile() == path) {
    return 1;
  }
  std::string why;
  std::unique_ptr<SettingsFileLock> lock = SettingsFileLock::Take(path, &why);
  if (!lock) {
    LogWrite(state.log, kLogFailure, kLogSource, "The settings file %s cannot be used: %s",
             path.c_str(), why.c_str());
    return Fail(state, SettingsFileInUseText(owner, path) + "\n(" + why + ")", kCaptionSettings,
                kUpdateSettingsFileInUse);
  }
  state.settingsLock = std::move(lock);
  state.settingsFilePath = path;
  return 1;
}

// Makes the run restore `file`: locked, and read back from disk by the restore.
int32_t UseEarlierFile(UpdaterState& state, const SavedSettingsFile& file) {
  const int32_t locked = LockForRun(state, file.path, file.owner);
  if (locked < 0) {
    return locked;
  }
  Vesk_protocol& link = *state.link;
  link.settingsValid = 0;
  if (file.owner.sensor && file.owner.sensorType != 0 && link.sdi) {
    // The sensor's type is known from its file: the checks before the rewrite use it.
    link.sdi->typeChar = static_cast<char>(file.owner.sensorType);
  }
  LogWrite(state.log, kLogResult, kLogSource, "Restoring %s from %s",
           SavedSettingsDescription(file).c_str(), file.path.c_str());
  return 1;
}

// Writes the settings just collected into the history, next to `settingsFile` there.
void KeepInHistory(UpdaterState& state, const std::string& settingsFile) {
  const std::filesystem::path incoming = std::filesystem::path(state.dataFolder) /
                                         kSettingsHistoryFolder / ".incoming" /
                                         std::filesystem::path(settingsFile).filename();
  std::error_code ignored;
  std::filesystem::create_directories(incoming.parent_path(), ignored);
  std::string moved;
  if (state.link->DPWriteInfo(incoming.string()) < 0 ||
      MoveToHistory(state.dataFolder, incoming.string(), Now(state), &moved) < 0) {
    LogWrite(state.log, kLogFailure, kLogSource,
             "The settings read from the device could not be kept in the history");
    return;
  }
  LogWrite(state.log, kLogResult, kLogSource, "The settings read from the device are kept in %s",
           moved.c_str());
}

std::string OneCandidateQuestion(const UpdaterState& state, const SavedSettingsFile& file) {
  return "The " + state.windowCaption + " could not retrieve the settings from your " +
         state.productName + ": an earlier update of it did not finish.\n\n" +
         SavedSettingsDescription(file) + " will be restored (" + file.path +
         ").\n\nClick OK to continue loading new firmware with these settings.\nClick CANCEL "
         "to stop; nothing is changed.";
}

std::string SeveralCandidatesText(const UpdaterState& state) {
  return "The " + state.windowCaption + " could not retrieve the settings from your " +
         state.productName +
         ", and several earlier updates that did not finish left settings behind. Choose the "
         "settings of this " +
         state.productName + " (nothing is deleted):";
}

std::string NotChosenText(const UpdaterState& state,
                          const std::vector<SavedSettingsFile>& candidates) {
  std::string text = "No settings were chosen for your " + state.productName +
                     ". Nothing was changed. The settings files of unfinished updates are:";
  for (const SavedSettingsFile& file : candidates) {
    text += "\n  " + file.path + " (" + SavedSettingsDescription(file) + ")";
  }
  return text;
}

}  // namespace

int32_t TakeEarlierRunsSettings(UpdaterState& state) {
  if (!state.chosenSettingsFile.empty()) {
    SavedSettingsFile file;
    if (!ReadSavedSettingsFile(state.chosenSettingsFile, &file)) {
      return Fail(state,
                  "The settings file " + state.chosenSettingsFile +
                      " could not be read, or is no settings file. Nothing was changed.",
                  kCaptionSettings, kUpdateSettingsFileNotChosen);
    }
    if (!FitsThisRun(state, file)) {
      return Fail(state,
                  "The settings file " + state.chosenSettingsFile + " holds " +
                      SavedSettingsDescription(file) + ", not of a " + state.productName +
                      ". Nothing was changed.",
                  kCaptionSettings, kUpdateSettingsFileNotChosen);
    }
    state.frontEnd->ShowStatus("Using " + SavedSettingsDescription(file));
    return UseEarlierFile(state, file);
  }
  std::vector<SavedSettingsFile> candidates;
  for (SavedSettingsFile& file : UnfinishedSettingsFiles(state.dataFolder, state.productName)) {
    if (FitsThisRun(state, file)) {
      candidates.push_back(std::move(file));
    }
  }
  if (candidates.empty()) {
    return 0;
  }
  if (candidates.size() == 1) {
    if (state.frontEnd->Ask(OneCandidateQuestion(state, candidates[0]), kCaptionSettingsRetrieve) ==
        kUpdateCancelled) {
      return kUpdateCancelled;
    }
    return UseEarlierFile(state, candidates[0]);
  }
  std::vector<std::string> choices;
  for (const SavedSettingsFile& file : candidates) {
    choices.push_back(SavedSettingsDescription(file) + " (" + file.path + ")");
  }
  const int chosen =
      state.frontEnd->Choose(SeveralCandidatesText(state), kCaptionSettingsRetrieve, choices);
  if (chosen < 0) {
    return Fail(state, NotChosenText(state, candidates), kCaptionSettings,
                kUpdateSettingsFileNotChosen);
  }
  return UseEarlierFile(state, candidates[static_cast<size_t>(chosen)]);
}

int32_t SaveDeviceSettings(UpdaterState& state, bool runsNewFirmware, int* collectError,
                           bool leaveDeviceUnchanged) {
  Vesk_protocol& link = *state.link;
  const int collected = link.DPCollectInfo(leaveDeviceUnchanged);
  if (collected < 0) {
    *collectError = collected;
    return 0;
  }
  const SettingsOwner owner = OwnerOfDevice(link, Now(state));
  if (runsNewFirmware && CannotTellWhoItIs(owner)) {
    // What fresh firmware holds: an earlier run rewrote this device and did not finish. Its
    // settings are in that run's file; saving these would put blank settings beside them.
    const int32_t taken = TakeEarlierRunsSettings(state);
    if (taken != 0) {
      return taken;
    }
  }
  const std::string path = DeviceSettingsFilePath(state.dataFolder, state.productName, owner);
  const int32_t locked = LockForRun(state, path, owner);
  if (locked < 0) {
    return locked;
  }
  std::error_code ignored;
  if (std::filesystem::exists(path, ignored)) {
    if (runsNewFirmware) {
      // An earlier run of this device got as far as the new firmware and did not finish: what
      // the device holds now is what fresh firmware holds, or a restore cut short. The earlier
      // file has the settings; what was read now goes to the history beside them.
      KeepInHistory(state, path);
      link.settingsValid = 0;
      LogWrite(state.log, kLogResult, kLogSource,
               "Kept the settings an unfinished earlier run saved in %s: the device already runs "
               "the new firmware",
               path.c_str());
      return 1;
    }
    // The device still runs its old firmware and holds its own settings: those are the ones to
    // keep, and the earlier file goes to the history.
    std::string moved;
    const int archived = MoveToHistory(state.dataFolder, path, Now(state), &moved);
    if (archived > 0) {
      LogWrite(state.log, kLogResult, kLogSource,
               "An earlier run's settings file %s was moved to %s", path.c_str(), moved.c_str());
    } else {
      LogWrite(state.log, kLogFailure, kLogSource,
               "An earlier run's settings file %s could not be moved (%d)", path.c_str(), archived);
      *collectError = archived;
      return 0;
    }
  }
  const int written = link.DPWriteInfo(path);
  if (written < 0) {
    *collectError = written;
    return 0;
  }
  return 1;
}

}  // namespace vesk
