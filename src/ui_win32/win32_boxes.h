// The Windows window's modal boxes and file dialogs: MessageBox with the styles TellUser names,
// the pick-one list, and the common open and save dialogs. All block until the user answers.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "update/front_end.h"
#include "web/web_message.h"

namespace vesk {

// TellUser's box: the style's MessageBeep first, then the box with its icon and OK, on top.
void ShowStyledBox(HWND owner, const std::string& text, const std::string& caption,
                   MessageStyle style);
// The exclamation question with OK (the default) and Cancel: true for OK.
bool ShowOkCancelBox(HWND owner, const std::string& text, const std::string& caption);
// A web feature's message: OK, or Yes (the default) and No. True for OK or Yes.
bool ShowWebBox(HWND owner, const WebMessage& message);
// A list to pick one line of: the index, or -1 for Cancel. OK needs a pick.
int ShowChoiceListBox(HWND owner, const std::string& text, const std::string& caption,
                      const std::vector<std::string>& choices);
// The open dialog for a TI-Text file, and the save dialog for an image dump.
std::optional<std::string> PickFileToOpen(HWND owner, const std::string& title);
std::optional<std::string> PickFileToSave(HWND owner, const std::string& title);
// The open dialog for any file, starting in `folder` (the feedback form's attachment).
std::optional<std::string> PickAnyFileToOpen(HWND owner, const std::string& title,
                                             const std::string& folder);

}  // namespace vesk
