#pragma once
// The save dialog of a file that records are appended to.
#include "platform/user_prompts.h"

#include <QString>

#include <optional>

// The save dialog titled `title`: a file that does not exist yet is taken
// only when the user agrees to create it (No shows the dialog again).
// nullopt when the dialog is cancelled.
std::optional<QString> ChooseFileToAppendTo(UserPrompts& prompts, const QString& title, const QString& filter,
                                            const QString& folder);
