/*
 * Fills the message and label lists of the process state from resource strings and keeps its
 * colours in step with the stored settings. One table ties each colour's setting name to its state
 * member and default, and loading, saving and lookup all go through it.
 */
#include "platform/message_tables.h"

#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"

#include <cmath>
#include <optional>

namespace {
// A member pointer names the field without binding to an object, so the table stays valid when
// ResetAppState replaces the state.
struct ColourDef {
    const char* name;
    quint32 ProcessState::*member;
    quint32 fallback;
};

// The defaults repeat the initial values in ProcessState, so change both together. The order here
// is the order ColourSettingNames returns.
const ColourDef kColours[] = {
    {"unmodifycolor", &ProcessState::n_unmodifycolor, 0xFDC7BB},
    {"addcolor", &ProcessState::n_addcolor, 0xFFFFFF},
    {"updatecolor", &ProcessState::n_updatecolor, 0xFFFFFF},
    {"zdcolor", &ProcessState::n_zdcolor, 0xC0C0C0},
    {"allbackcolor", &ProcessState::n_allbackcolor, 0xDFDFDF},
    {"allforecolor", &ProcessState::n_allforecolor, 0x000000},
    {"selbackcolor", &ProcessState::n_selbackcolor, 0xFFFF00},
    {"errorcolor", &ProcessState::n_errorcolor, 0xFFFFFF},
    {"warncolor", &ProcessState::n_warncolor, 0xFFFFFF},
};

// A stored colour as a 32-bit number; nullopt when the text is no number.
std::optional<quint32> ParseColour(const QString& text) {
    bool ok = false;
    qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        // Text that is no whole number gets a second chance: "255.6" rounds to 256.
        double d = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d)) return std::nullopt;
        v = std::llround(d);
    }
    // Negative values are let in because a colour may be stored as a signed 32-bit number; -1
    // becomes 0xFFFFFFFF.
    if (v < INT32_MIN || v > UINT32_MAX) return std::nullopt;
    return quint32(v);
}
}  // namespace

void LoadEditorMessages() {
    QStringList t;
    for (int i = 0; i < kMessageCount; ++i) t << ResString(2200 + i);
    AppState().str_message = t;
}

QString Message(int i) {
    if (i < 0 || i >= kMessageCount) return {};
    const QStringList& t = AppState().str_message;
    return i < t.size() ? t[i] : ResString(2200 + i);
}

void LoadEditorCaptions() {
    QStringList t;
    for (int i = 0; i < kLabelCount; ++i) t << ResString(2100 + i);
    AppState().str_label = t;
}

const QStringList& ColourSettingNames() {
    static const QStringList names = [] {
        QStringList n;
        for (const auto& c : kColours) n << QString::fromLatin1(c.name);
        return n;
    }();
    return names;
}

// The pointer leads into the current state object and is valid only until ResetAppState replaces
// it.
quint32* ColourByName(const QString& name) {
    for (const auto& c : kColours)
        if (name == QLatin1String(c.name)) return &(AppState().*c.member);
    return nullptr;
}

quint32 DefaultColour(const QString& name) {
    for (const auto& c : kColours)
        if (name == QLatin1String(c.name)) return c.fallback;
    // 0 is also the default of "allforecolor", so it does not by itself mark an unknown name.
    return 0;
}

void LoadColourSettings() {
    ProcessState& s = AppState();
    // Resetting first means that a missing or unreadable entry ends at its default, not at the
    // colour of an earlier load.
    for (const auto& c : kColours) s.*c.member = c.fallback;
    const auto values = GetAllSettings(s.str_appname, QStringLiteral("colorset"));
    for (const auto& [name, text] : values) {
        quint32* target = ColourByName(name);  // exact name, letter case included
        if (!target) continue;
        if (auto v = ParseColour(text)) *target = *v;
    }
}

void SaveColourSetting(const QString& name, quint32 colour) {
    quint32* target = ColourByName(name);
    if (!target) return;
    // Stored before the state changes, so if this throws the colour in memory stays as it was. The
    // decimal text is what ParseColour reads back: 0xC0C0C0 is written as "12632256".
    SaveSetting(AppState().str_appname, QStringLiteral("colorset"), name, QString::number(colour));
    *target = colour;
}
