#pragma once
// Truth values of the settings: written as "True" and "False", read back the
// way the program always read them: "true"/"false" in any letter case, or a
// number (0 is false, any other number true).
#include <QString>

// True for "True" (any case) and for a non-zero number.
bool SettingReadsTrue(const QString& value);
// True for "False" (any case) and for the number 0.
bool SettingReadsFalse(const QString& value);

// Deletes one value; an empty value name deletes nothing (the store would
// take it for the whole section).
void DeleteSettingValue(const QString& app, const QString& section, const QString& key);
