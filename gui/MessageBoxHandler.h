// The desktop's answer to ShowMessage: a modal message box over the active window. Its own buttons
// speak Chinese when InstallQtTranslation has loaded Qt's Chinese texts.
#pragma once

#include "Message.h"

MessageAnswer ShowMessageBox(const Message& message);

// Makes ShowMessageBox the handler of every message of the program.
void InstallMessageBoxHandler();

// Loads Qt's own texts (message box and file dialog buttons) in Chinese when langCode is 4, from the
// translations Qt is installed with (package qt6-translations-l10n). Returns whether they were loaded;
// any other language keeps Qt's English texts.
bool InstallQtTranslation(int langCode);
