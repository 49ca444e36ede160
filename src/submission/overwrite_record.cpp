/*
 * Copies the identifying and holdings fields of a record open in another window into the working
 * record, after a series of checks and questions. RunOverwrite gets the target from the lookup,
 * tests its format and ownership, and compares ISBNs and titles to decide whether the user must
 * confirm. The target's record is held by pointer, so the lookup is asked again after a question
 * before that pointer is used further. OverwriteFields then lists the copies, and each goes
 * through the caller's placement or PlaceFieldInOrder. The working record stays unchanged until
 * that last step.
 */
#include "submission/overwrite_record.h"

#include "platform/error_reporter.h"
#include "platform/like_pattern.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "platform/word_normalisers.h"
#include "records/record_model.h"
#include "records/marc_view.h"

#include <QStringList>

#include <exception>

namespace {

QString CleanIsbn(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    return out.trimmed();
}

// The title of a title field: every $a trimmed and joined (CNMARC 200), or
// the first $a trimmed, with punctuation deleted.
QString TitleOf(const MarcFieldView& f, bool cnmarc) {
    QString title;
    if (cnmarc) {
        for (const QString& a : f.subfields(u'a')) title += a.trimmed();
    } else {
        title = f.subfield(u'a').trimmed();
    }
    return StripPunctuation(title, false).trimmed();
}

// Whether `lookup` still names the window and record that were checked.
bool StillTarget(const OverwriteTarget& held, const OverwriteTargetLookup& lookup) {
    const std::optional<OverwriteTarget> now = lookup();
    // The held pointer is only compared, not dereferenced, because its window may have closed in
    // the meantime. The last test keeps two null records from counting as the same target.
    return now && now->windowTag == held.windowTag && now->record == held.record && now->record;
}

void Tell(const char* text) { MsgBox(QString::fromUtf8(text), vbOKOnly, ProductTitle()); }

}  // namespace

void PlaceFieldInOrder(colfield& record, const QString& marc, const QString& tag, const QString& content,
                       const QString& indicators, int occurrence) {
    int seen = 0;
    for (int i = 1; i <= record.count(); ++i) {
        field& f = record.Item(i);
        // The count grows only on a matching tag, because || stops at the first true test. With
        // occurrence 2, the first 920 gives 1 and is passed over; the second gives 2 and takes the
        // content.
        if (f.id != tag || ++seen != occurrence) continue;
        record.RebuildSubfields(f, content);
        return;
    }
    record.append(tag, indicators, content, marc, QStringLiteral("nothing"));
}

bool OwnLibraryRuleAllows(const OverwriteTarget& target) {
    // The key only has to exist; its value is not read.
    if (SettingKeyExists(QStringLiteral("BM"), QStringLiteral("Level"))) return true;
    if (!target.record) return true;
    const MarcRecordView record(*target.record);
    // A union record: its first 099 has an $a beginning "VSK ".
    bool unionRecord = false;
    for (const QString& a : record.field("099").subfields(u'a'))
        if (a.startsWith(QLatin1String("VSK "))) unionRecord = true;
    if (!unionRecord) return true;
    const QString region =
        GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("regioncode")).trimmed();
    // The library mark: the data of the last 998's first subfield.
    QString mark;
    // Without a 998, or when the last one has no subfields, the mark stays empty, and then only an
    // empty region code passes the comparison below.
    if (const int last998 = record.lastPosition("998"); last998 > 0) {
        const field& f = target.record->Item(last998);
        if (f.subfields && f.subfields->count() > 0) mark = f.subfields->Item(1).subcontent;
    }
    if (region.isEmpty() || region.toUpper() == mark.toUpper()) return true;
    const QString number = record.field("001").content();
    // The last way for a union record with another mark to pass: a 16-character 001 ending in "m"
    // is accepted with class 5 but not with class 6. The "m" must be lower case.
    return number.size() >= 16 && number.endsWith(QLatin1Char('m')) && target.marcClass < 6;
}

bool OverwriteRecordsDiffer(const colfield& working, const QString& Ms_marcstring, const colfield& target) {
    const bool cnmarc = Ms_marcstring == QLatin1String("cnmarc");
    const QString isbnTag = cnmarc ? QStringLiteral("010") : QStringLiteral("020");
    const QString titleTag = cnmarc ? QStringLiteral("200") : QStringLiteral("245");
    QStringList isbns;
    for (const MarcFieldView f : MarcRecordView(working).fields(isbnTag)) {
        const QString isbn = CleanIsbn(f.subfield(u'a'));
        if (!isbn.isEmpty()) isbns << isbn;
    }
    const MarcFieldView ownTitleField = MarcRecordView(working).field(titleTag);
    // Without a title field in the working record the title is empty, so a title field of the
    // target differs unless its own title comes out empty too.
    const QString title = ownTitleField ? TitleOf(ownTitleField, cnmarc) : QString();
    for (const MarcFieldView f : MarcRecordView(target).fields({isbnTag, titleTag})) {
        if (f.tag() == isbnTag) {
            const QString isbn = CleanIsbn(f.subfield(u'a'));
            if (isbn.isEmpty()) continue;
            // When the working record has no ISBN there is nothing to compare, so an ISBN in the
            // target alone makes no difference.
            for (const QString& own : isbns)
                if (own != isbn) return true;
        } else if (TitleOf(f, cnmarc) != title) {
            return true;
        }
    }
    return false;
}

QList<OverwriteField> OverwriteFields(const colfield& working, const colfield& target) {
    QList<OverwriteField> fields;
    const MarcRecordView held(target);
    for (const char* tag : {"001", "003", "005"}) {
        const QString content = held.field(tag).content();
        if (!content.isEmpty()) fields.append({QLatin1String(tag), content, QString(), 1});
    }
    if (const MarcFieldView f099 = held.field("099")) {
        // The 099's subfields before its first $b, marked as an update.
        QString number;
        // From "|aVSK 123|bc|d2020" the loop keeps "|aVSK 123", and the result is "|aVSK 123|bu":
        // everything from the first $b on is dropped. Without a $b all subfields stay and "|bu" is
        // added at the end.
        for (const auto [code, data] : f099) {
            if (code == u'b') break;
            number += QLatin1Char('|') + code + data;
        }
        fields.append({QStringLiteral("099"), number.trimmed() + QStringLiteral("|bu"), QStringLiteral("  "), 1});
    }
    // Holdings already in the working record are kept, and none of the target's are mixed in with
    // them.
    if (!MarcRecordView(working).field("920")) {
        int occurrence = 0;
        for (const MarcFieldView f : held.fields("920"))
            fields.append({f.tag(), f.content(), f.indicators(), ++occurrence});
    }
    return fields;
}

bool RunOverwrite(colfield& Mcolfield_allRecord, const QString& Ms_marcstring, int& flag_overwritten,
                  const OverwriteTargetLookup& currentTarget, const OverwriteFieldPlacement& place) {
    try {
        const std::optional<OverwriteTarget> target = currentTarget ? currentTarget() : std::nullopt;
        if (!target || !target->record) {
            Tell("没有选中记录!");
            return false;
        }
        if (target->marcType != Ms_marcstring) {
            Tell("MARC类型不同!");
            return false;
        }
        if (!OwnLibraryRuleAllows(*target)) {
            Tell("详盖详操作仅限于本馆提交的记录！");
            return false;
        }
        if (flag_overwritten != 0 &&
            MsgBox(QStringLiteral("当前已经做过覆盖，是否再做一次?"), vbOKCancel, ProductTitle()) != vbOK)
            return false;
        // The comparison below reads the record through the held pointer, and the target window
        // may have closed while the question was open.
        if (!StillTarget(*target, currentTarget)) {
            Tell("没有可替换记录");
            return false;
        }
        if (OverwriteRecordsDiffer(Mcolfield_allRecord, Ms_marcstring, *target->record)) {
            if (MsgBox(QStringLiteral("题名或ISBN不同，要覆盖吗?"), vbYesNo, ProductTitle()) != vbYes) return false;
            if (!StillTarget(*target, currentTarget)) {
                Tell("没有可替换记录");
                return false;
            }
        }
        // The list is complete before the first field is placed. If it were built during the loop,
        // the first 920 placed would count as the working record's own and keep out the rest.
        for (const OverwriteField& f : OverwriteFields(Mcolfield_allRecord, *target->record)) {
            if (place) place(f.tag, f.content, f.indicators, f.occurrence);
            else PlaceFieldInOrder(Mcolfield_allRecord, Ms_marcstring, f.tag, f.content, f.indicators, f.occurrence);
        }
        flag_overwritten = -1;
        return true;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
}
