// The submission command of an editor window (提交): the checks before
// sending, the choice of the operation from 099, the classification of the
// record and the preparation of the copy that is sent.
#include "aids/material_language.h"
#include "platform/rule_tree.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "submission/duplicate_answer.h"
#include "submission/duplicate_search.h"
#include "submission/submission_session.h"
#include "submission/tolerant_match.h"
#include "submission/upload_targets.h"
#include "validation/check_digits.h"
#include "validation/material_checks.h"
#include "validation/record_classification.h"
#include "validation/record_validator.h"
#include "validation/rule_checker.h"
#include "records/iso2709_reader.h"

namespace {

// Items are numbered from 1. The pointer refers into the record itself, so look the field up again
// after a step that inserts or deletes fields. Null means the tag is absent.
const field* FirstField(const colfield& record, const QString& tag) {
    for (int i = 1; i <= record.count(); ++i)
        if (record.Item(i).id == tag) return &record.Item(i);
    return nullptr;
}

// Takes the result of FirstField as it comes: a null field or one without subfields gives an empty
// string. An absent subfield and an empty one look the same to the caller. Codes carry their bar,
// as in "|b".
QString FirstSubfield(const field* f, const QString& code) {
    if (!f || !f->subfields) return {};
    for (int s = 1; s <= f->subfields->count(); ++s)
        if (f->subfields->Item(s).subid == code) return f->subfields->Item(s).subcontent;
    return {};
}

bool AskYes(const QString& question) { return MsgBox(question, vbYesNo, ProductTitle()) == vbYes; }

// Only the exact spelling "True" counts; an absent rule value, "true" or "1" reads as false.
bool IsTrue(const QString& value) { return value == QLatin1String("True"); }

}  // namespace

// Edits the record in place by the rule table of its format and leaves field 000 alone. An empty
// table would make every other tag look unknown and strip the record, so that case is reported and
// returns false before anything is deleted.
bool DropNonUpdatableFields(colfield& record, const QString& marcFormat, int language) {
    if (RuleFieldMembers(marcFormat).isEmpty()) {
        MsgBox(QStringLiteral("注册表为空，请运行注册表生成程序"), vbOKOnly, ProductTitle());
        return false;
    }
    // For language 3 a tag or subfield stays if either of the two Russian rules is "True". An
    // empty code asks about the field as a whole.
    auto russian = [&](const QString& tag, const QString& code) {
        return IsTrue(GetRuleValue(marcFormat, tag, QStringLiteral("Rusupdate"), code)) ||
               IsTrue(GetRuleValue(marcFormat, tag, QStringLiteral("Rusdefine"), code));
    };
    int i = 1;
    while (i <= record.count()) {
        field& f = record.Item(i);
        if (f.id == QLatin1String("000")) {
            ++i;
            continue;
        }
        // A field goes when its tag has no rule, when its "update" rule reads "True", or when the
        // language is 3 and neither Russian rule admits it. The index stays put after a deletion,
        // because the next field has moved into that place.
        if (GetRuleValue(marcFormat, f.id, QStringLiteral("field")).isEmpty() ||
            IsTrue(GetRuleValue(marcFormat, f.id, QStringLiteral("update"))) || (language == 3 && !russian(f.id, {}))) {
            record.Delete(i);
            continue;
        }
        if (f.subfields) {
            int s = 1;
            while (s <= f.subfields->count()) {
                const QString code = f.subfields->Item(s).subid;
                // An entry without a code has no rule to look up and is kept.
                if (code.isEmpty()) {
                    ++s;
                    continue;
                }
                if (GetRuleValue(marcFormat, f.id, QStringLiteral("subfield"), code).isEmpty() ||
                    IsTrue(GetRuleValue(marcFormat, f.id, QStringLiteral("update"), code)) ||
                    (language == 3 && !russian(f.id, code))) {
                    // The position is not advanced here either: with |a, |b, |c and |b deleted at
                    // 2, |c is now at 2 and is tested next. The field's text is rebuilt after each
                    // deletion so that it agrees with the subfields left.
                    f.subfields->Delete(s, false);
                    f.content = f.contentrefresh();
                    if (f.subfields->count() == 1 && f.subfields->Item(1).subid.isEmpty()) break;
                    continue;
                }
                ++s;
            }
        }
        ++i;
    }
    return true;
}

// Runs the checks and questions in a fixed order, then builds a separate copy and hands it to
// SendPreparedRecord. Each refusal returns false before anything is sent. True means that the
// sending was started or the local save was requested; the server's answer comes later, through
// the session's response handlers.
bool SubmissionSession::Submit() {
    // While a conversation runs the command is hidden; its keys do nothing then.
    if (!m_controlsShown) return false;
    const auto stop = [this] {
        m_host.FocusGrid();
        return false;
    };
    *v.str_submitmode = QString();
    // Comes before the first read of the working record, so that a cell still being edited is part
    // of what is checked and sent.
    m_host.FinishCellEdit();
    colfield& record = m_host.WorkingRecord();
    const QString format = m_host.MarcFormat();

    // Standard numbers.  A record of the third format has no number tags.
    if (format == QLatin1String("usmarc") || format == QLatin1String("cnmarc")) {
        const bool us = format == QLatin1String("usmarc");
        // Turns false when a 099 has a union number in |a and no |b, the case that is later asked
        // about as added holdings. The ISBN test is then skipped; the ISSN test still runs.
        bool plainUpdate = true;
        for (int i = 1; i <= record.count(); ++i) {
            const field& f = record.Item(i);
            if (f.id != QLatin1String("099")) continue;
            const QString c = f.content.toLower();
            if ((c.contains(QLatin1String("|avskb")) || c.contains(QLatin1String("|avsk "))) && !c.contains(QLatin1String("|b"))) {
                plainUpdate = false;
                break;
            }
        }
        bool problem = false;
        // Tests the first |a of each field with the given tag. An accepted number ends that field
        // quietly; an empty or wrong one sets the problem flag, even if the user has it moved to
        // |z.
        const auto testNumbers = [&](const QString& tag, const QString& kind, bool onlyPlain) {
            int occurrence = 0;
            for (int i = 1; i <= record.count(); ++i) {
                if (record.Item(i).id != tag) continue;
                // Counted before any skip, so the number passed to MoveInvalidIsbnToZ is the
                // field's place among all fields of that tag.
                ++occurrence;
                if (onlyPlain && !plainUpdate) continue;
                const field& f = record.Item(i);
                if (!f.subfields) continue;
                for (int s = 1; s <= f.subfields->count(); ++s) {
                    if (f.subfields->Item(s).subid != QLatin1String("|a")) continue;
                    const QString number = f.subfields->Item(s).subcontent;
                    if (number.isEmpty()) {
                        MsgBox(kind.toUpper() + QStringLiteral("为空"), vbOKOnly, ProductTitle());
                    } else if (CheckIsbnIssn(number, kind, [this] { m_host.FocusGrid(); })) {
                        break;
                    } else if (AskYes(QStringLiteral("是否将错误的") + kind.toUpper() + number + QStringLiteral("移至|z?"))) {
                        m_host.MoveInvalidIsbnToZ(occurrence, tag);
                    }
                    problem = true;
                    // Leaving the loop at once also means that the field reference is not used
                    // again after the move may have changed the field.
                    break;
                }
            }
        };
        testNumbers(us ? QStringLiteral("020") : QStringLiteral("010"), QStringLiteral("isbn"), true);
        testNumbers(us ? QStringLiteral("022") : QStringLiteral("011"), QStringLiteral("issn"), false);
        if (problem && !AskYes(QStringLiteral("是否继续提交数据？"))) return stop();
    }

    // The operation, from the first 099.
    const field* f099 = FirstField(record, QStringLiteral("099"));
    const QString text099 = f099 ? f099->content.trimmed() : QString();
    // Looked up only after the number tests, since moving a number to |z can change the record.
    const QString code099 = FirstSubfield(f099, QStringLiteral("|b"));
    if (!text099.isEmpty()) {
        const QString b = code099.toLower();
        const QString lower = text099.toLower();
        QString question;
        if (b == QLatin1String("u")) {
            if (*v.flag_overwritten == -1)
                question = FirstSubfield(f099, QStringLiteral("|a")).endsWith(QLatin1Char('m')) ? QStringLiteral("是否要覆盖二级库记录？")
                                                                                               : QStringLiteral("是否要覆盖简编记录？");
            else
                question = IsNewRecord(record) ? QStringLiteral("是否要新增记录？") : QStringLiteral("是否要更新原记录？");
        } else if (b == QLatin1String("n")) {
            question = QStringLiteral("是否要新增记录？");
        } else if (b == QLatin1String("m")) {
            *v.str_submitmode = QStringLiteral("m1");
            *v.str_dupnumber = FirstSubfield(f099, QStringLiteral("|a"));
            // Mode "m1" and the number from |a are used after the upload: a successful answer
            // turns the mode into "m2", and the session then searches the union host for that
            // number.
            question = QStringLiteral("是否要合并记录？");
        } else if (b == QLatin1String("d")) {
            question = QStringLiteral("是否要删除记录？");
        } else if (lower.contains(QLatin1String("vsk ")) || lower.contains(QLatin1String("vskb"))) {
            question = QStringLiteral("是否要新增馆藏？");
        }
        // A 099 that matches none of these cases leaves the question empty, and the command goes
        // on without asking.
        if (!question.isEmpty() && !AskYes(question)) return stop();
    }

    ReadUploadTargets(*v.flag_uploadtarget);
    const auto& targets = *v.flag_uploadtarget;
    // Slot 0 is the union host, slot 1 the local host and slot 2 the local database. Slots 3 and 4
    // act only after a union answer, so they do not count as a destination here.
    if (targets[0] == 0 && targets[1] == 0 && targets[2] == 0) {
        MsgBox(QStringLiteral("请设置上载目的地"));
        return stop();
    }

    // Classification: level, chooser and the new-record flag.
    QString level;
    // "001" goes with a language that is already known. "101" means that detection gave nothing
    // from 0 to 3, so the duplicate search and the level have to wait for the language picked in
    // the chooser.
    QString chooserMode;
    bool chooser = false;
    const bool newRecord = IsNewRecord(record);
    if (newRecord) {
        const int language = format == QLatin1String("cnmarc") ? DetectCnmarcLanguage(record, *v.n_language)
                                                               : DetectUsmarcLanguage(record, *v.n_language);
        if (language >= 0 && language <= 3) {
            if (!CheckDuplicateSearch(record, format, language)) {
                MsgBox(QStringLiteral("您没有在") + GetDatabaseTitle(language) + QStringLiteral("中查重，请查重后再提交记录！"),
                       vbOKOnly, ProductTitle());
                return stop();
            }
            level = GetCatalogLevel(record, format, *v.n_material, language);
            chooserMode = QStringLiteral("001");
        } else {
            chooserMode = QStringLiteral("101");
        }
        chooser = true;
    } else if (code099 == QLatin1String("u")) {
        // An update keeps the language of its database.
        QString digit;
        if (f099 && f099->subfields)
            for (int s = 1; s <= f099->subfields->count(); ++s) {
                const subfield& sf = f099->subfields->Item(s);
                if (sf.subid == QLatin1String("|a") &&
                    (sf.subcontent.startsWith(QLatin1String("VSK ")) || sf.subcontent.startsWith(QLatin1String("VSKB")))) {
                    // The sixth character is the database digit, numbered as in LanguageDigit:
                    // "VSK 012" gives "1", Chinese. Western is 2, Japanese 3 and Russian 4.
                    digit = sf.subcontent.mid(5, 1);
                    break;
                }
            }
        const QString changed = QStringLiteral("更新记录时不允许改变语种，提交无效！");
        if (format != QLatin1String("cnmarc")) {
            const int language = DetectUsmarcLanguage(record, *v.n_language);
            // A record from the Russian database that now reads as Western is refused outright.
            // The opposite change, below, is allowed for some language codes.
            if (digit == QLatin1String("4") && language == 1) {
                MsgBox(changed, vbOKOnly, ProductTitle());
                return stop();
            }
            if (digit == QLatin1String("2") && language == 3) {
                const int at = FindField(record, QStringLiteral("008"), QString());
                QString lang;
                if (at > 0) {
                    const QString c008 = record.Item(at).content;
                    // Positions 35 to 37 exist only from 38 characters on. A shorter or absent 008
                    // leaves the code empty, which is not in the list, so the update is refused.
                    if (c008.size() > 37) lang = c008.mid(35, 3);
                }
                static const QStringList russianScripts = {"rus", "ukr", "bel", "bul", "scc"};
                if (!russianScripts.contains(lang.toLower())) {
                    MsgBox(changed, vbOKOnly, ProductTitle());
                    return stop();
                }
                if (!AskYes(QStringLiteral("更新外文库记录时，将008/35-37修改为") + lang + QStringLiteral(",是否继续提交?")))
                    return stop();
            }
            *v.n_language = digit == QLatin1String("4") ? 3 : 1;
        } else {
            const int language = DetectCnmarcLanguage(record, *v.n_language);
            // For CNMARC the pair is Chinese (digit 1, language 0) and Japanese (digit 3, language
            // 2); a change either way is refused.
            if ((digit == QLatin1String("1") && language == 2) || (digit == QLatin1String("3") && language == 0)) {
                MsgBox(changed, vbOKOnly, ProductTitle());
                return stop();
            }
            *v.n_language = digit == QLatin1String("3") ? 2 : 0;
        }
        const field* f001 = FirstField(record, QStringLiteral("001"));
        level = f001 && f001->content.startsWith(QLatin1String("VSK ")) ? QStringLiteral("X")
                                                                       : GetCatalogLevel(record, format, *v.n_material, *v.n_language);
        chooserMode = QStringLiteral("001");
        chooser = true;
    }
    *v.n_subm = 0;

    // The template chooser and the material check, until the check passes.
    while (chooser) {
        // A closed chooser or a trans_subm of -1 abandons the submission.
        const auto choice = m_host.ChooseTemplate(*v.n_language, *v.n_material, *v.n_subm, QStringLiteral("sel") + chooserMode);
        if (!choice || choice->trans_subm == -1) return stop();
        // Only mode "101" gets here with the duplicate search unchecked. It is repeated each round
        // because the user may pick another language.
        if (chooserMode.startsWith(QLatin1Char('1'))) {
            if (!CheckDuplicateSearch(record, format, choice->Trans_lan)) {
                MsgBox(QStringLiteral("您没有在") + GetDatabaseTitle(choice->Trans_lan) +
                           QStringLiteral("中查重，请查重后再提交记录！"),
                       vbOKOnly, ProductTitle());
                return stop();
            }
            level = GetCatalogLevel(record, format, *v.n_material, choice->Trans_lan);
        }
        v.str_checkreport->clear();
        if (RunMaterialCheck(record, format, choice->Trans_lan, choice->trans_material, choice->trans_subm, level,
                             *v.str_checkreport)) {
            *v.n_language = choice->Trans_lan;
            *v.n_material = choice->trans_material;
            *v.n_subm = choice->trans_subm;
            break;
        }
        // A report containing "ERROR:" ends the command. Anything milder lets the user choose
        // again, starting from the language and trans_subm just picked.
        if (v.str_checkreport->contains(QLatin1String("ERROR:"))) {
            MsgBox(*v.str_checkreport, vbOKOnly, ProductTitle());
            return stop();
        }
        if (!AskYes(*v.str_checkreport + QStringLiteral("是否重新选择？"))) return stop();
        *v.n_language = choice->Trans_lan;
        *v.n_subm = choice->trans_subm;
    }

    // Preparing the copy that is sent.
    *v.n_updateaction = m_host.UploadEditStatus() + 1;
    *v.str_hostcharset = GetSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"));
    CheckMarc(record, format, -1, QStringLiteral("00000"));
    // The marks and deletions below are made on this copy, so the fields dropped for sending stay
    // in the working record.
    colfield copy;
    SetRecordFormat(copy, format, 31, 1, -1);
    for (int i = 1; i <= record.count(); ++i) {
        const field& f = record.Item(i);
        copy.append(f.id, f.indicator, f.content, format, QStringLiteral("nothing"));
    }
    // The local save comes ahead of the validation below, so a stop there does not prevent it.
    if (targets[2] != 0) m_host.SaveToLocalDb();
    // Validation, source marks and the dropping of fields apply only when the union host is a
    // target and the local host is not.
    if (targets[0] != 0 && targets[1] == 0) {
        // False for records that are neither new nor marked "u", such as added holdings: these
        // have no level or template to validate against.
        if (chooser) {
            v.str_checkreport->clear();
            ValidationTarget target{copy, record, format, m_host.CheckRows(), *v.str_checkreport};
            if (!ValidateRecord(target, *v.n_language, *v.n_material, *v.n_subm, level, newRecord, false)) {
                m_host.ShowCheckReport(*v.str_checkreport);
                if (v.str_checkreport->contains(QLatin1String("ERROR"))) return stop();
                if (!AskYes(QStringLiteral("见右上角的数据检测结果，请确定是否继续提交？"))) return stop();
            }
            if (*v.n_language == 1) DropIsbnPrices(copy);
            // The marks are added before the fields are dropped, so an added 801 or 040 $d must
            // pass the rule table too. The grid is not refreshed, because the copy is not the
            // record on show.
            AddSourceFields(copy, false, level, m_host.SourceWindow());
        }
        // False here means the rule table was empty, which the function has already told the user.
        if (!DropNonUpdatableFields(copy, format, *v.n_language)) return stop();
    }
    if (targets[0] == 0 && targets[1] == 0) {
        // Only the local database: the record has been saved, no link is used.
        m_host.FocusGrid();
        return targets[2] != 0;
    }
    return SendPreparedRecord(std::move(copy));
}
