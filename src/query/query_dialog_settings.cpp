/*
 * Moves the query dialog's state between the settings store and plain values.
 * ReadQueryDialogSettings checks two required sections in turn; when one is empty it shows a box
 * and returns early with a stop reason, leaving the later fields at their defaults.
 * ReadLimitFields follows a chain: the member list gives use numbers, a use number gives the
 * caption and the choices, and the caption gives the value in force. Limits are rewritten by
 * clearing their section first and then saving field by field.
 */
#include "query/query_dialog_settings.h"

#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "query/query_builder.h"

namespace {

const QString kSearchField = QStringLiteral("searchfield");
const QString kInstitution = QStringLiteral("institution");

// The values of a section, or nullopt when it does not exist.
std::optional<QStringList> ListedValues(const QString& section) {
    // A section that exists without values gives an empty list, not nullopt, so callers can tell
    // an empty list from no list at all.
    if (!SettingKeyExists(kAppMain, section)) return std::nullopt;
    QStringList out;
    for (const SettingPair& p : GetAllSettings(kAppMain, section)) out.append(p.second);
    return out;
}

QString SavedOr(const QString& name, const QString& fallback) {
    const QString v = GetSetting(kAppMain, kInstitution, name);
    return v.isEmpty() ? fallback : v;
}

}  // namespace

QueryDialogSettings ReadQueryDialogSettings() {
    QueryDialogSettings s;
    const QList<SettingPair> points = GetAllSettings(kAppMain, QStringLiteral("Query_Points"));
    if (points.isEmpty()) {
        MsgBox(kMsgRegistryEmptyRunGenerator);
        s.stop = QueryDialogSettings::Stop::NoAccessPoints;
        return s;
    }
    for (const SettingPair& p : points)
        if (!p.second.endsWith(kAuthorityVariant)) s.additionPoints.append(p.second);
    s.additionPoints.sort();

    const QList<SettingPair> fields = GetAllSettings(kAppMain, kSearchField);
    if (fields.isEmpty()) {
        MsgBox(QStringLiteral("注册表错误"));
        s.stop = QueryDialogSettings::Stop::NoSearchFields;
        return s;
    }
    bool allEmpty = true;
    for (const SettingPair& p : fields)
        if (!p.second.isEmpty()) allEmpty = false;
    if (allEmpty) SaveSetting(kAppMain, kSearchField, QStringLiteral("cboCustomKey1"), QStringLiteral("Title"));

    s.queryTitle = SavedOr(QStringLiteral("QueryTitle"), kTitleRowCaption);
    s.queryCreator = SavedOr(QStringLiteral("QueryCreator"), kCreatorRowCaption);
    bool titleRow = false, creatorRow = false;
    for (int i = 0; i < 8; ++i) {
        // Fewer than eight stored values are padded with empty captions and values past the eighth
        // are ignored, so rowCaptions gets exactly eight items. Trimming serves only the
        // comparisons below; the caption is kept as stored.
        const QString c = i < fields.size() ? fields[i].second : QString();
        s.rowCaptions.append(c);
        titleRow = titleRow || c.trimmed() == kTitleRowCaption;
        creatorRow = creatorRow || c.trimmed() == kCreatorRowCaption;
    }
    if (titleRow) s.titleAlternatives = ListedValues(QStringLiteral("titlefield"));
    if (creatorRow) s.creatorAlternatives = ListedValues(QStringLiteral("creatorfield"));
    return s;
}

QString ReadQueryFont(const QStringList& installed) {
    const QString saved = GetSetting(kAppMain, kInstitution, QStringLiteral("QueryFont"));
    return !saved.isEmpty() && installed.contains(saved) ? saved : kDefaultQueryFont;
}

void SaveQueryDialogChoices(const QString& font, const std::optional<QString>& title,
                            const std::optional<QString>& creator) {
    SaveSetting(kAppMain, kInstitution, QStringLiteral("QueryFont"), font);
    // nullopt leaves the earlier saved access point in place.
    if (title) SaveSetting(kAppMain, kInstitution, QStringLiteral("QueryTitle"), *title);
    if (creator) SaveSetting(kAppMain, kInstitution, QStringLiteral("QueryCreator"), *creator);
}

QList<LimitField> ReadLimitFields() {
    const QString member = GetSetting(kAppMain, kLimitSection, QStringLiteral("member"));
    if (member.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("没有限制性检索字段"), vbOKOnly, ProductTitle());
        return {};
    }
    QList<LimitField> out;
    // Empty items still give a row: "4,,21" yields three fields, the middle one without caption,
    // list or value.
    for (const QString& item : member.split(QLatin1Char(','))) {
        const QString use = item.trimmed();
        LimitField f;
        if (!use.isEmpty()) {
            f.caption = GetSetting(kAppMain, QStringLiteral("Query_Points"), use);
            f.choices = ListedValues(kLimitSection + QLatin1Char('\\') + use);
            // The empty item lets the user drop a limit, since SaveLimitInForce stores nothing for
            // a blank box.
            if (f.choices) f.choices->append(QString());
        }
        if (!f.caption.isEmpty()) f.inForce = GetSetting(kAppMain, kLimitInForceSection, f.caption);
        out.append(f);
    }
    return out;
}

// Must run before the SaveLimitInForce calls of a confirmation: a blank box is skipped there, not
// deleted, so its old limit would otherwise stay in force.
void ClearLimitsInForce() { DeleteSetting(kAppMain, kLimitInForceSection); }

void SaveLimitInForce(const QString& caption, const QString& boxText) {
    // A limit field without a caption can be neither stored nor searched.
    if (boxText.trimmed().isEmpty() || caption.isEmpty()) return;
    SaveSetting(kAppMain, kLimitInForceSection, caption, LimitValueOfChoice(boxText));
}
