#include "update/front_end.h"
#include "update/update_procedures.h"

namespace vesk {

bool ReportProgress(UpdaterState& state, uint32_t /*total*/, uint32_t /*done*/, int /*phase*/,
                    char kind) {
  UpdateFrontEnd* ui = state.frontEnd;
  if (kind == kProgressErase) {
    if (ui != nullptr) {
      ui->StepProgress(state.progressStep);
    }
  } else if (kind == kProgressUpload) {
    // Single precision on purpose: the bar has always advanced in float steps, and a full
    // upload of the embedded image ends at 21 + 125 * 0.55685508, about 91.
    state.progressPosition += state.progressPerBlock;
    if (ui != nullptr) {
      ui->SetProgress(static_cast<int>(state.progressPosition + 0.5f));
    }
  }
  return state.keepGoing.load() && (ui == nullptr || ui->KeepGoing());
}

bool UpdateProgress::ReportProgress(uint32_t total, uint32_t done, int phase, char kind) {
  return vesk::ReportProgress(state_, total, done, phase, kind);
}

}  // namespace vesk
