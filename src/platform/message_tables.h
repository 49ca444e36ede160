#pragma once
// The editor message table, the label table and the nine display colours,
// loaded at start-up into the process state.
#include <QString>

// str_message entry i = resource string 2200 + i (0..59).
void LoadEditorMessages();
// Entry i of the editor message table: resource string 2200 + i while the
// table has not been loaded; "" for an i outside 0..59.
QString Message(int i);
// str_label entry i = resource string 2100 + i (0..75).
void LoadEditorCaptions();
// The nine colours from section "colorset" of the second settings
// application; missing or non-numeric values keep their defaults.
void LoadColourSettings();
// Writes one colour into "colorset" and the process state (colour dialog).
void SaveColourSetting(const QString& name, quint32 colour);

constexpr int kMessageCount = 60;
constexpr int kLabelCount = 76;

// The names of the colour settings, in their order.
const QStringList& ColourSettingNames();
// The process-state member for a colour name, or nullptr.
quint32* ColourByName(const QString& name);
// The default of a colour name.
quint32 DefaultColour(const QString& name);
