// Authority record files and the template commands' file names.
#include "authority/authority_files.h"

#include "authority/authority_editor.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "records/file_type_choice.h"
#include "records/record_file_writer.h"

#include <QFileInfo>

namespace {

// The one slot of the process, built on first use. It is returned by reference so that remembering
// and forgetting assign straight into it.
HandedOverAuthorityRecord& LastHandedOver() {
    static HandedOverAuthorityRecord last;
    return last;
}

}  // namespace

// Any type other than exactly "usmarc", an empty one included, puts the CNMARC pair first.
QString AuthorityRecordFileFilter(const QString& marcType) {
    const QString us = QStringLiteral("usmarc record simple Text (*.usl);;usmarc record unicode Text (*.usu)");
    const QString cn = QStringLiteral("cnmarc record simple Text (*.csl);;cnmarc record unicode Text (*.csu)");
    return marcType == QLatin1String("usmarc") ? us + QStringLiteral(";;") + cn : cn + QStringLiteral(";;") + us;
}

// One character is tested, not an extension: "a.usl" and "a.csu" pass, an empty path fails.
bool IsAuthorityRecordFileName(const QString& path) {
    return path.endsWith(QLatin1Char('u')) || path.endsWith(QLatin1Char('l'));
}

bool SaveRecordFile(const AuthorityEditor& editor, const QString& path) {
    if (!IsAuthorityRecordFileName(path)) return false;
    // The record's own MARC type: the writer's leader and field layout are
    // those of a USMARC or CNMARC record, of an authority record (its 4xx
    // are tracings: a data bar in them is written as data, whatever the
    // leader says).  A saved file is not announced.
    RecordFileSettings settings;
    settings.confirmSaved = false;
    settings.kind = MarcRecordKind::Authority;
    return WriteRecordFile(editor.col_record, editor.str_marctype, path, 0, false, settings);
}

bool SaveRecordFileAs(const AuthorityEditor& editor) {
    // "temp" is appended directly, so str_apppath must already end in a separator.
    const QString start = AppState().str_apppath + QStringLiteral("temp");
    // Only a cancel or an attempted save leaves the loop. A failed write returns false and does
    // not bring the dialog back.
    for (;;) {
        const QString filter = AuthorityRecordFileFilter(editor.str_marctype);
        QString chosenFilter;
        const std::optional<QString> chosen = Prompts().SaveFileName(QString(), filter, start, &chosenFilter);
        if (!chosen || chosen->isEmpty()) return false;
        // A name without one of the offered endings takes the chosen type's.
        const QString name = ChooseFileType(*chosen, filter, chosenFilter).path;
        // SaveRecordFile would refuse such a name without a message, so it is caught here, where
        // the user can still choose again.
        if (!IsAuthorityRecordFileName(name)) {
            MsgBox(QStringLiteral("文件名有误，请重新选择！"), vbOKOnly, ProductTitle());
            continue;
        }
        // The completed name is checked, since that is the file to be overwritten: a typed "a"
        // that became "a.usl" is looked up as "a.usl".
        if (QFileInfo::exists(name) &&
            MsgBox(QStringLiteral("文件") + IsolatedText(name) + QStringLiteral("已存在，是否替换？"), vbYesNo + vbQuestion,
                   ProductTitle()) != vbYes)
            continue;
        return SaveRecordFile(editor, name);
    }
}

void RememberHandedOverAuthorityRecord(std::shared_ptr<const colfield> record, const QString& marcType) {
    // A null record leaves the earlier one in place; only ForgetHandedOverAuthorityRecord empties
    // the slot.
    if (!record) return;
    // Record and type are replaced together so they always match. The record is shared, not
    // copied.
    LastHandedOver() = {std::move(record), marcType};
}

// The caller gets its own shared pointer, so its record outlives a later replacement of the slot.
HandedOverAuthorityRecord LastHandedOverAuthorityRecord() { return LastHandedOver(); }

void ForgetHandedOverAuthorityRecord() { LastHandedOver() = {}; }

QString BuiltInAuthorityTemplate(int language, int material) {
    static const char* const kMaterial[] = {"bk", "se", "mu", "mp"};
    // Guards the index into kMaterial; the upper bound must follow the array's size.
    if (material < 0 || material > 3) return {};
    QString prefix;
    QString extension;
    if (language == 1) {
        prefix = QStringLiteral("us");
        extension = QStringLiteral(".uml");
    } else if (language == 0 || language == 2) {
        prefix = QStringLiteral("cn");
        extension = QStringLiteral(".cml");
    } else {
        return {};
    }
    // Language 2 with material 1 gives "module/cnse.cml".
    return QStringLiteral("module/") + prefix + QLatin1String(kMaterial[material]) + extension;
}

QString CustomAuthorityTemplateFilter(int language) {
    const QString t = Message(28);
    if (language == 1) return QStringLiteral("usmarc%1 (*.uml);;usmarc unicode %1 (*.umu)").arg(t);
    if (language == 0 || language == 2) return QStringLiteral("cnmarc%1 (*.cml);;cnmarc unicode%1 (*.cmu)").arg(t);
    // Unlike BuiltInAuthorityTemplate, an unlisted language still gets a usable result.
    return QStringLiteral("mckmarc%1 (*.mml)").arg(t);
}

bool SetDefaultAuthorityTemplate(const AuthorityEditor& editor) {
    // LoadTemplate clears str_template when a file yields no template records, so such a window is
    // refused too.
    if (editor.str_template.isEmpty()) {
        MsgBox(Message(36), vbOKOnly, ProductTitle());
        return false;
    }
    SaveSetting(AppState().str_appname, QStringLiteral("defaultmodule\\gfdefaultmodule"), QStringLiteral("filename"),
                editor.str_template);
    return true;
}
