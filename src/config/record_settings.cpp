/*
 * Turns the user's settings into the filter and caption lookup that the record file writer takes,
 * and runs the writer with them. SaveRecordFile builds both anew on each call, so a changed
 * setting counts from the next file on.
 */
#include "config/record_settings.h"

#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"

HoldingsFilter HoldingsFilterFromSettings() {
    HoldingsFilter filter;
    filter.removeForeign =
        GetSetting(kAppMy, QStringLiteral("treat920"), QStringLiteral("del920")) == QLatin1String("True");
    // The library name is read only when the filter is on; otherwise ownLibrary keeps its initial
    // value.
    if (filter.removeForeign)
        filter.ownLibrary = GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("name"));
    return filter;
}

std::function<QString(const QString& tag)> FieldCaptionsFromSettings(const QString& marctype, int language) {
    // The lambda holds its own copies of marctype and language, so it may outlive this call. It
    // reads the store each time a caption is asked for, not when it is created.
    return [marctype, language](const QString& tag) -> QString {
        const QString section = QStringLiteral("configuration\\") + marctype + QLatin1Char('\\') + tag;
        if (language == 3) {
            if (GetRuleValue(marctype, tag, QStringLiteral("Rusupdate")) != QLatin1String("True") &&
                GetRuleValue(marctype, tag, QStringLiteral("Rusdefine")) != QLatin1String("True"))
                return {};
            return GetSetting(kAppMy, section, QStringLiteral("cncaption"));
        }
        return GetSetting(kAppMy, section, QStringLiteral("caption"));
    };
}

RecordFileSettings RecordFileSettingsFromSettings(const QString& marctype, int language) {
    RecordFileSettings settings;
    settings.holdings = HoldingsFilterFromSettings();
    settings.caption = FieldCaptionsFromSettings(marctype, language);
    return settings;
}

bool SaveRecordFile(const colfield& record, const QString& marctype, int language, const QString& path, int append,
                    bool asText) {
    try {
        if (!WriteRecordFile(record, marctype, path, append, asText, RecordFileSettingsFromSettings(marctype, language)))
            return false;
        // This follows the successful write, so a failed one leaves the previous path as the last
        // file.
        SaveSetting(AppState().str_appname, QStringLiteral("lastfile"), QStringLiteral("lastfile1"), path);
        return true;
    } catch (const std::exception& e) {
        // The settings store could not be read or written.
        ShowErrorMessage(e);
        return false;
    }
}
