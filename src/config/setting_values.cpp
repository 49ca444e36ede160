/*
 * Reads the truth value of a stored setting and deletes single settings. The two readers are not
 * opposites: empty text or a word such as "yes" satisfies neither, while " 2.5 " reads true.
 */
#include "config/setting_values.h"

#include "platform/settings_store.h"

bool SettingReadsTrue(const QString& value) {
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok && n != 0;
}

bool SettingReadsFalse(const QString& value) {
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok && n == 0;
}

void DeleteSettingValue(const QString& app, const QString& section, const QString& key) {
    if (key.isEmpty()) return;
    DeleteSetting(app, section, key);
}
