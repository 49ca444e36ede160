/*
 * Turns the stored upload settings into five flags, -1 for on and 0 for off, and a charset option
 * number. Flags whose setting is absent keep the caller's values.
 */
#include "submission/upload_targets.h"

#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

namespace {
const QString kSection = QStringLiteral("uploadtarget");
}

void ReadUploadTargets(UploadTargetFlags& flags) {
    const QList<SettingPair> values = GetAllSettings(AppState().str_appname, kSection);
    if (values.isEmpty()) {
        MsgBox(QStringLiteral("请设置上载设置"), vbOKOnly);
        return;
    }
    // Only an empty value or exactly "False" is off; the comparison is case-sensitive, so "false"
    // or "0" gives -1.
    auto onOff = [](const QString& v) { return (v == QLatin1String("False") || v.isEmpty()) ? 0 : -1; };
    for (const SettingPair& kv : values) {
        const QString& name = kv.first;
        const QString& value = kv.second;
        if (name == QLatin1String("defaulthost1")) {
            flags[0] = onOff(value);
        } else if (name == QLatin1String("localehost")) {
            flags[1] = onOff(value);
        } else if (name == QLatin1String("localedb")) {
            flags[2] = onOff(value);
        } else if (name == QLatin1String("localetarget")) {
            // One setting drives two flags, and at most one of them is set to -1; an unknown value
            // leaves both unchanged.
            if (value.isEmpty()) {
                flags[3] = 0;
                flags[4] = 0;
            } else if (value == QLatin1String("file")) {
                flags[3] = 0;
                flags[4] = -1;
            } else if (value == QLatin1String("server")) {
                flags[3] = -1;
                flags[4] = 0;
            }
        }
    }
}

int DefaultUploadCharsetOption() {
    // Lower-casing makes "UTF-8" match and give 2; unmatched values fall through to 0.
    const QString lan = GetSetting(AppState().str_appname, kSection, QStringLiteral("defaultlan")).toLower();
    if (lan == QLatin1String("unicode") || lan == QLatin1String("ucs-2")) return 1;
    if (lan == QLatin1String("utf-8")) return 2;
    return 0;
}
