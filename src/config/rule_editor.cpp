/*
 * Keeps the MARC rules of a format as settings and decides which edits to them are allowed. Each
 * rule has its own section, whose path RuleEditorSection builds, and a "member" section beside the
 * rules lists which of them exist. The tree and the duplicate checks read the member lists, while
 * the property rows read the rule sections, so adding or deleting a rule has to change both. The
 * Add functions check the input and then call the SaveNew functions, and the Delete functions
 * check and remove in one go. Refusals are shown to the user here and also come back as a result
 * code.
 */
#include "config/rule_editor.h"

#include "config/setting_values.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/text_helpers.h"
#include "platform/user_prompts.h"

namespace {

// Reads the name from AppState at each call instead of keeping a copy, so a changed name applies
// from the next settings access on.
QString App() { return AppState().str_appname; }

void Tell(const QString& text) { MsgBox(text, vbOKOnly, ProductTitle()); }

// Ties a displayed row to its storage. ReadRuleProperties matches stored names against valueName
// and alias, while saving goes through PropertyValueName, so the two tables must agree or a saved
// value would not show up again.
struct RowDef {
    const char* row;        // the row's text
    const char* valueName;  // the value it shows and is saved under
    const char* alias;      // a Chinese value name shown in the same row, or nullptr
};

// Rows in display order.  The Chinese rows of CNMARC save under the English
// names; a value stored under either name shows in the row.
const RowDef kCnField[] = {{"名称", "caption", "名称"},
                           {"可重复性", "repeat", "可重复性"},
                           {"必备性", "necessary", "必备性"},
                           {"指示符1", "indicator1", "指示符1"},
                           {"指示符2", "indicator2", "指示符2"}};
// The indicator rows must stay at indexes 3 and 4 here and in kCnField, because RowDefs and
// ReadRuleProperties drop them by index.
const RowDef kUsField[] = {{"caption", "caption", "名称"},
                           {"repeat", "repeat", "可重复性"},
                           {"necessary", "necessary", "必备性"},
                           {"indicator1", "indicator1", "指示符1"},
                           {"indicator2", "indicator2", "指示符2"},
                           {"Russian", "Rusupdate", nullptr},
                           {"cncaption", "cncaption", nullptr}};

// Any format other than "cnmarc", compared without regard to case, gets the English rows.
QList<RowDef> RowDefs(const QString& format, RuleNodeKind kind) {
    QList<RowDef> out;
    const bool cn = format.compare(QLatin1String("cnmarc"), Qt::CaseInsensitive) == 0;
    if (cn) {
        for (const RowDef& r : kCnField) out << r;
        // Keeps the three rows before the indicators, since indicators belong to fields.
        if (kind == RuleNodeKind::Subfield) out = out.mid(0, 3);
    } else {
        for (const RowDef& r : kUsField) out << r;
        if (kind == RuleNodeKind::Subfield) {
            // Index 4 goes first; removing index 3 first would shift indicator2 down and make the
            // second call hit "Russian". Seven rows become five.
            out.removeAt(4);
            out.removeAt(3);
        }
    }
    return out;
}

// Only the case is forgiven: "TRUE" passes, but "1" or "true " with a trailing blank does not.
bool LowerIsTrue(const QString& v) { return v.toLower() == QLatin1String("true"); }

bool IsThreeDigits(const QString& s) { return s.size() == 3 && IsAsciiDigits(s); }

QString FieldMemberSection(const QString& format) {
    return QStringLiteral("configuration\\") + format + QStringLiteral("\\member");
}

QString SubfieldMemberSection(const QString& format, const QString& tag) {
    return RuleEditorSection(format, tag) + QStringLiteral("\\member");
}

// Compares the names of the entries, not their values, and ignores case, so keys differing only in
// case count as duplicates. An empty list gives false.
bool MemberListHas(const QString& section, const QString& key) {
    for (const auto& kv : GetAllSettings(App(), section))
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

// Walks two levels of member lists: the format's list gives the tags, then each tag's list gives
// its subfields. A rule section without a member entry therefore does not appear in the tree.
RuleTreeContent LoadRuleTreeContent(const QString& format) {
    RuleTreeContent out;
    const auto members = GetAllSettings(App(), FieldMemberSection(format));
    out.memberListPresent = !members.isEmpty();
    for (const auto& m : members) {
        RuleTreeField f;
        f.tag = m.first;
        // Subfield keys come from the entry's value, whereas tags come from its name. Entries
        // written by the SaveNew functions hold the same text in both.
        for (const auto& s : GetAllSettings(App(), SubfieldMemberSection(format, f.tag))) f.subfieldKeys << s.second;
        out.fields << f;
    }
    return out;
}

QString RuleEditorCaption(const QString& format) {
    return QStringLiteral("MARC设置－[") + format.toUpper() + QLatin1Char(']');
}

// Depends on format and kind alone. ReadRuleProperties also looks at the stored rule and can
// return two rows fewer for a field without subfields.
QStringList RulePropertyRows(const QString& format, RuleNodeKind kind) {
    QStringList out;
    for (const RowDef& r : RowDefs(format, kind)) out << QString::fromUtf8(r.row);
    return out;
}

QString RuleEditorSection(const QString& format, const QString& tag, const QString& subfieldKey) {
    QString s = QStringLiteral("configuration\\") + format + QLatin1Char('\\') + tag;
    if (!subfieldKey.isEmpty()) s += QLatin1Char('\\') + subfieldKey;
    return s;
}

// Starts with one blank row per definition and fills them in a single pass over the stored values,
// so a property that is not stored still shows as an empty row.
QList<RuleProperty> ReadRuleProperties(const QString& format, const QString& tag, const QString& subfieldKey) {
    const RuleNodeKind kind = subfieldKey.isEmpty() ? RuleNodeKind::Field : RuleNodeKind::Subfield;
    const QList<RowDef> defs = RowDefs(format, kind);
    QList<RuleProperty> rows;
    for (const RowDef& r : defs) rows << RuleProperty{QString::fromUtf8(r.row), QString()};

    bool noSubfields = false;
    bool hasRusdefine = false;
    for (const auto& kv : GetAllSettings(App(), RuleEditorSection(format, tag, subfieldKey))) {
        const QString& name = kv.first;
        // Only noted here; dropping rows during the loop would break the match between rows[i] and
        // defs[i].
        if (kind == RuleNodeKind::Field && name == QLatin1String("nosubfieldflag"))
            noSubfields = SettingReadsTrue(kv.second);
        // The mere presence of the value counts here, whatever it holds, whereas
        // IsRussianChangeable tests its content.
        if (name == QLatin1String("Rusdefine")) hasRusdefine = true;
        // Names are matched with case. When a value is stored under both the English and the
        // Chinese name, the one later in stored order is shown.
        for (int i = 0; i < int(defs.size()); ++i) {
            if (name == QString::fromUtf8(defs[i].valueName) ||
                (defs[i].alias && name == QString::fromUtf8(defs[i].alias)))
                rows[i].value = kv.second;
        }
    }
    // Runs after the loop, when the indexes no longer have to match defs, and again removes the
    // higher index first.
    if (kind == RuleNodeKind::Field && noSubfields && rows.size() >= 5) {
        rows.removeAt(4);
        rows.removeAt(3);
    }
    // Comes last so that it overrides whatever Rusupdate put in the row. CNMARC has no "Russian"
    // row, so nothing changes there.
    if (hasRusdefine)
        for (RuleProperty& p : rows)
            if (p.row == QLatin1String("Russian")) p.value = QStringLiteral("True");
    return rows;
}

// The SaveNew functions write "update" as "True", which is what makes rules added here deletable
// and opens their repeat and necessary rows to change.
bool IsLocalRule(const QString& format, const QString& tag, const QString& subfieldKey) {
    return LowerIsTrue(GetSetting(App(), RuleEditorSection(format, tag, subfieldKey), QStringLiteral("update")));
}

// Only "true" in some casing locks the row; any other text leaves it changeable.
bool IsRussianChangeable(const QString& format, const QString& tag, const QString& subfieldKey) {
    return !LowerIsTrue(GetSetting(App(), RuleEditorSection(format, tag, subfieldKey), QStringLiteral("Rusdefine")));
}

// The blank flag that SaveNewFieldRule writes counts as "has subfields", so a new field accepts
// subfields at once.
bool GetNoSubfieldFlag(const QString& format, const QString& tag) {
    const QString v = GetSetting(App(), RuleEditorSection(format, tag), QStringLiteral("nosubfieldflag"));
    return !v.isEmpty() && SettingReadsTrue(v);
}

// A row missing from the map is saved under its own text, which is right for "caption", "repeat"
// and "cncaption", where row and value name are equal.
QString PropertyValueName(const QString& row) {
    static const QList<QPair<QString, QString>> map = {
        {QStringLiteral("名称"), QStringLiteral("caption")},
        {QStringLiteral("可重复性"), QStringLiteral("repeat")},
        {QStringLiteral("必备性"), QStringLiteral("necessary")},
        {QStringLiteral("指示符1"), QStringLiteral("indicator1")},
        {QStringLiteral("指示符2"), QStringLiteral("indicator2")},
        {QStringLiteral("Russian"), QStringLiteral("Rusupdate")},
    };
    for (const auto& p : map)
        if (p.first == row) return p.second;
    return row;
}

// Repeat and necessary depend on the rule being local, and "Russian" on Rusdefine; the remaining
// rows, such as captions and indicators, may always be changed. The refusal message is shown here,
// so callers need not add one.
bool CanChangeProperty(const QString& format, const QString& tag, const QString& subfieldKey, const QString& row) {
    bool allowed = true;
    if (row == QLatin1String("repeat") || row == QStringLiteral("可重复性") || row == QLatin1String("necessary") ||
        row == QStringLiteral("必备性"))
        allowed = IsLocalRule(format, tag, subfieldKey);
    else if (row == QLatin1String("Russian"))
        allowed = IsRussianChangeable(format, tag, subfieldKey);
    if (!allowed) Tell(ResString(2248));
    return allowed;
}

// Writes without any check, so CanChangeProperty has to be asked beforehand.
void SaveRuleProperty(const QString& format, const QString& tag, const QString& subfieldKey, const QString& row,
                      const QString& value) {
    SaveSetting(App(), RuleEditorSection(format, tag, subfieldKey), PropertyValueName(row), value);
}

// Does not look for an existing rule: the defaults would overwrite the values of a tag already
// present, which is why AddFieldRule tests for duplicates first.
void SaveNewFieldRule(const QString& format, const QString& tag) {
    const QString s = RuleEditorSection(format, tag);
    const QString empty;
    // The batch spans the rule section and the member entry, since one without the other would
    // leave a rule the tree cannot show or a tree entry without a rule.
    SettingsBatch batch;
    SaveSetting(App(), s, QStringLiteral("field"), tag);
    SaveSetting(App(), s, QStringLiteral("nosubfieldflag"), empty);
    SaveSetting(App(), s, QStringLiteral("caption"), empty);
    SaveSetting(App(), s, QStringLiteral("update"), QStringLiteral("True"));
    SaveSetting(App(), s, QStringLiteral("selfdefine"), QStringLiteral("True"));
    SaveSetting(App(), s, QStringLiteral("materialstyle"), QStringLiteral("GN"));
    SaveSetting(App(), s, QStringLiteral("repeat"), QStringLiteral("NR"));
    SaveSetting(App(), s, QStringLiteral("specialflag"), empty);
    SaveSetting(App(), s, QStringLiteral("necessary"), QStringLiteral("O"));
    SaveSetting(App(), s, QStringLiteral("length"), QStringLiteral("0"));
    SaveSetting(App(), s, QStringLiteral("value"), empty);
    SaveSetting(App(), s, QStringLiteral("indicator1"), QStringLiteral("UN"));
    SaveSetting(App(), s, QStringLiteral("indicator2"), QStringLiteral("UN"));
    SaveSetting(App(), s, QStringLiteral("subnecessary"), empty);
    // The tag serves as name and value: LoadRuleTreeContent and MemberListHas read the name, and
    // DeleteFieldRule removes by it.
    SaveSetting(App(), FieldMemberSection(format), tag, tag);
    batch.commit();
}

// Takes the code as typed, not the key, and converts it itself. Passing an already converted key
// would convert it twice.
void SaveNewSubfieldRule(const QString& format, const QString& tag, const QString& code) {
    const QString key = ConvertSubfieldKey(0, code);
    const QString s = RuleEditorSection(format, tag, key);
    const QString empty;
    SettingsBatch batch;
    SaveSetting(App(), s, QStringLiteral("subfield"), key);
    SaveSetting(App(), s, QStringLiteral("caption"), empty);
    SaveSetting(App(), s, QStringLiteral("update"), QStringLiteral("True"));
    SaveSetting(App(), s, QStringLiteral("repeat"), QStringLiteral("NR"));
    SaveSetting(App(), s, QStringLiteral("specialflag"), empty);
    SaveSetting(App(), s, QStringLiteral("necessary"), QStringLiteral("O"));
    SaveSetting(App(), s, QStringLiteral("length"), QStringLiteral("0"));
    SaveSetting(App(), s, QStringLiteral("value"), empty);
    SaveSetting(App(), s, QStringLiteral("bitlimitbit"), empty);
    SaveSetting(App(), s, QStringLiteral("exclude"), QStringLiteral("True"));
    SaveSetting(App(), SubfieldMemberSection(format, tag), key, key);
    batch.commit();
}

// An empty name returns silently; the other refusals show a message. The format test precedes the
// duplicate test, so only three-digit names are looked up.
AddRuleResult AddFieldRule(const QString& format, const QString& name) {
    if (name.isEmpty()) return AddRuleResult::Empty;
    if (!IsThreeDigits(name)) {
        Tell(ResString(2257));
        return AddRuleResult::InvalidName;
    }
    if (MemberListHas(FieldMemberSection(format), name)) {
        Tell(QStringLiteral("不可添加重复字段"));
        return AddRuleResult::Duplicate;
    }
    SaveNewFieldRule(format, name);
    return AddRuleResult::Added;
}

AddRuleResult AddSubfieldRule(const QString& format, const QString& tag, const QString& code) {
    // The field's flag is tested before the code, so a field without subfields is refused whatever
    // was typed.
    if (GetNoSubfieldFlag(format, tag)) {
        Tell(ResString(2249));
        return AddRuleResult::NoSubfields;
    }
    // A backslash would split the rule's section path.
    if (!IsValidNewSubfieldName(code) || code.size() != 2 || code.contains(QLatin1Char('\\'))) {
        Tell(ResString(2258));
        return AddRuleResult::InvalidName;
    }
    // The member list holds converted keys, so the duplicate test needs the key; the code as typed
    // could miss an existing entry.
    const QString key = ConvertSubfieldKey(0, code);
    if (MemberListHas(SubfieldMemberSection(format, tag), key)) {
        Tell(QStringLiteral("不可添加重复子字段"));
        return AddRuleResult::Duplicate;
    }
    SaveNewSubfieldRule(format, tag, code);
    return AddRuleResult::Added;
}

// A rule that is not local is refused before its subfields are considered, so the user sees only
// the first reason.
DeleteRuleResult DeleteFieldRule(const QString& format, const QString& tag) {
    if (!IsLocalRule(format, tag)) {
        Tell(QStringLiteral("该字段不可删除"));
        return DeleteRuleResult::NotLocal;
    }
    // Deletion is refused while the member list has entries, so subfields must be deleted one by
    // one first.
    if (!GetAllSettings(App(), SubfieldMemberSection(format, tag)).isEmpty()) {
        Tell(QStringLiteral("该字段有子字段，不可删除"));
        return DeleteRuleResult::HasSubfields;
    }
    SettingsBatch batch;
    DeleteSetting(App(), RuleEditorSection(format, tag));
    DeleteSettingValue(App(), FieldMemberSection(format), tag);
    batch.commit();
    return DeleteRuleResult::Deleted;
}

DeleteRuleResult DeleteSubfieldRule(const QString& format, const QString& tag, const QString& subfieldKey) {
    if (!IsLocalRule(format, tag, subfieldKey)) {
        Tell(QStringLiteral("该子字段不可删除"));
        return DeleteRuleResult::NotLocal;
    }
    SettingsBatch batch;
    DeleteSetting(App(), RuleEditorSection(format, tag, subfieldKey));
    const QString members = SubfieldMemberSection(format, tag);
    DeleteSettingValue(App(), members, subfieldKey);
    // Tested after the entry is removed, so that the last subfield takes the emptied list with it.
    if (GetAllSettings(App(), members).isEmpty()) DeleteSetting(App(), members);
    batch.commit();
    return DeleteRuleResult::Deleted;
}

// --- value input dialog -----------------------------------------------------

QStringList ValueChoiceItems(const QString& lblcaption) {
    // Both languages of the row are accepted because the caption is the row text itself. "NR" here
    // and "O" below are also the defaults of new rules.
    if (lblcaption == QLatin1String("repeat") || lblcaption == QStringLiteral("可重复性"))
        return {QStringLiteral("R"), QStringLiteral("NR")};
    if (lblcaption == QLatin1String("necessary") || lblcaption == QStringLiteral("必备性"))
        return {QStringLiteral("M"), QStringLiteral("A"), QStringLiteral("O")};
    if (lblcaption == QLatin1String("Russian")) return {QStringLiteral("True"), QStringLiteral("False")};
    return {};
}

// The limits match what the Add functions accept: three digits for a field, two characters for a
// subfield.
int ValueTextLimit(const QString& lblcaption) {
    if (lblcaption == QStringLiteral("新增字段名")) return 3;
    if (lblcaption == QStringLiteral("新增子字段名")) return 2;
    return 0;
}

bool IsValidNewSubfieldName(const QString& text) {
    // The text is not trimmed for this test, so a leading blank fails.
    if (!text.startsWith(QLatin1Char('|'))) return false;
    // Rejects a lone bar, also when blanks follow it: "| " trims to one character. Longer text
    // such as "|ab" passes here and is stopped by the length test in AddSubfieldRule.
    return text.trimmed().size() != 1;
}

// Seven characters would need 1820 and get the minimum of 2000; eight get 2080.
int ValueTextBoxWidth(const QString& txttext) { return std::max(2000, 260 * int(txttext.size())); }
