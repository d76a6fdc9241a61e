// The program's message boxes: TellUser's acknowledgement box (icon and sound by style) and the
// OK/Cancel question of the update procedures. Both are modal on the window's thread.
#pragma once

#include <QString>
#include <QStringList>

#include "update/front_end.h"

class QWidget;

namespace vesk {

// Plays the style's sound, then shows `text` with a single OK button, centred on `owner` and
// kept above other windows. Returns when the user has closed it.
void ShowTellUserBox(QWidget* owner, const QString& text, const QString& caption,
                     MessageStyle style);

// The exclamation-icon question with OK and Cancel (OK is the default). True for OK.
bool ShowOkCancelQuestion(QWidget* owner, const QString& text, const QString& caption);

// A list to pick one line of, with OK and Cancel (nothing is picked beforehand). The index
// picked, or -1 for Cancel.
int ShowChoiceList(QWidget* owner, const QString& text, const QString& caption,
                   const QStringList& choices);

// The "Don't Quit Now!" box: exclamation icon and OK only.
void ShowDontQuitBox(QWidget* owner, const QString& text);

}  // namespace vesk
