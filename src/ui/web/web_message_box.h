// ShowWebMessage: the message box of the version check and the feedback window.
#pragma once

#include <QMessageBox>
#include <cstdint>

#include "web/web_message.h"

class QWidget;

namespace vesk {

// Shows `message` modally, centred on `owner` (the main window), with Yes and No (Yes the
// default) or a single OK, and sounds the style's system sound. True when the user answered Yes.
bool ShowWebMessage(QWidget* owner, const WebMessage& message);

// The icon of each style.
QMessageBox::Icon WebMessageIcon(WebDialogType type);

// The system sound of each style, as Windows numbers them: error 0x10 (hand), information 0x40
// (asterisk), confirmation 0x20 (question), warning 0x30 (exclamation).
uint32_t WebMessageSound(WebDialogType type);

}  // namespace vesk
