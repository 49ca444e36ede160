/*
 * Takes a catalogue record from the submit command to the point where a prepared copy is handed on
 * for sending. Submit guards the run and turns exceptions into messages, while RunSubmit calls the
 * steps in a fixed order: number check, confirmation of the operation, targets, classification,
 * material choice, copy. The order matters because ClassifyRecord leaves the level, chooser mode
 * and new-record flag that ChooseMaterial and PrepareUploadCopy read, and ReadTargets fills the
 * flags that decide how the copy is treated. A step that fails or is declined ends the run, and
 * the keyboard focus goes back to the grid.
 */
#include "submission/submit_steps.h"

#include "aids/material_language.h"
#include "platform/error_reporter.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "submission/duplicate_answer.h"
#include "submission/duplicate_search.h"
#include "submission/drop_empty_fields.h"
#include "submission/submission_session.h"
#include "submission/tolerant_match.h"
#include "submission/upload_targets.h"
#include "validation/check_digits.h"
#include "validation/material_checks.h"
#include "validation/record_classification.h"
#include "validation/record_validator.h"
#include "validation/rule_checker.h"
#include "records/iso2709_reader.h"
#include "records/leader_field.h"
#include "records/marc_view.h"
#include "records/record_model.h"

namespace {

bool AskYes(const QString& question) { return MsgBox(question, vbYesNo, ProductTitle()) == vbYes; }

// The comparison is exact, so an empty value or "true" in small letters counts as no.
bool IsTrue(const QString& value) { return value == QLatin1String("True"); }

}  // namespace

// Strips from the record each field and subfield that the rule table does not know, that carries
// the "update" mark, or, for language 3, that has neither Russian mark. Returns false only when
// there are no rules for the format, and then the record is untouched.
bool DropNonUpdatableFields(colfield& record, const QString& marcFormat, int language) {
    // Without this guard an empty rule table would make every field look unknown, and the loop
    // below would delete all but the 000 fields.
    if (RuleFieldMembers(marcFormat).isEmpty()) {
        MsgBox(QStringLiteral("注册表为空，请运行注册表生成程序"), vbOKOnly, ProductTitle());
        return false;
    }
    // Either of the two marks is enough. An empty code asks about the field as a whole, a given
    // code about that one subfield.
    auto russian = [&](const QString& tag, const QString& code) {
        return IsTrue(GetRuleValue(marcFormat, tag, QStringLiteral("Rusupdate"), code)) ||
               IsTrue(GetRuleValue(marcFormat, tag, QStringLiteral("Rusdefine"), code));
    };
    // Positions count from 1, and i moves on only when the field is kept: after Delete(2) the
    // former field 3 stands at 2 and must be tested there.
    int i = 1;
    while (i <= record.count()) {
        field& f = record.Item(i);
        // Kept without asking the rules, so a table that lacks an entry for 000 cannot remove it.
        if (f.id == QLatin1String("000")) {
            ++i;
            continue;
        }
        if (GetRuleValue(marcFormat, f.id, QStringLiteral("field")).isEmpty() ||
            IsTrue(GetRuleValue(marcFormat, f.id, QStringLiteral("update"))) || (language == 3 && !russian(f.id, {}))) {
            // The reference f must not be used after this deletion; the loop fetches the field at
            // i afresh.
            record.Delete(i);
            continue;
        }
        if (f.subfields) {
            int s = 1;
            while (s <= f.subfields->count()) {
                const QString code = f.subfields->Item(s).subid;
                // An entry without a code has no rule to look up and is passed over.
                if (code.isEmpty()) {
                    ++s;
                    continue;
                }
                if (GetRuleValue(marcFormat, f.id, QStringLiteral("subfield"), code).isEmpty() ||
                    IsTrue(GetRuleValue(marcFormat, f.id, QStringLiteral("update"), code)) ||
                    (language == 3 && !russian(f.id, code))) {
                    f.subfields->Delete(s, false);
                    // The field's text is rebuilt after each deletion so that content and
                    // subfields keep saying the same thing.
                    f.content = f.contentrefresh();
                    // Only an entry without a code is left, so there is nothing more to test.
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

// When the host returns no answer, the update action and character set that PrepareUploadCopy set
// just before stay in force.
void SaveLocallyForUpload(SubmissionHost& host, SubmissionState& state) {
    if (const std::optional<UploadOptionsAnswer> answer = host.SaveToLocalDb()) {
        state.n_updateaction = answer->n_updateaction;
        state.str_hostcharset = answer->str_hostcharset;
    }
}

namespace {

bool StartsWithEither(const QString& data, const char* first, const char* second, Qt::CaseSensitivity cs) {
    return data.startsWith(QLatin1String(first), cs) || data.startsWith(QLatin1String(second), cs);
}

// A 099 of a union record that names no operation: an $a beginning "VSKB"
// or "VSK " and no $b (codes and letters in any case).
bool UnionNumberWithoutOperation(const MarcFieldView& f099) {
    bool unionNumber = false;
    for (const auto [code, data] : f099) {
        const QChar c = code.toLower();
        // A $b anywhere settles the matter, even after a matching $a, which is why the match is
        // only remembered and not returned at once.
        if (c == u'b') return false;
        if (c == u'a' && StartsWithEither(data, "vskb", "vsk ", Qt::CaseInsensitive)) unionNumber = true;
    }
    return unionNumber;
}

// Whether a 099 names a union record: a subfield holding "VSK " or "VSKB"
// (letters in any case).
bool NamesUnionRecord(const MarcFieldView& f099) {
    for (const auto [code, data] : f099)
        if (data.contains(QLatin1String("vsk "), Qt::CaseInsensitive) || data.contains(QLatin1String("vskb"), Qt::CaseInsensitive))
            return true;
    return false;
}

// The database digit of a union number: the sixth character of the first
// 099 $a beginning "VSK " or "VSKB" (exact case); empty when there is none.
QString DatabaseDigit(const MarcFieldView& f099) {
    // For "VSKB04123" the characters at 0 to 3 are the prefix, 4 holds "0" and 5 holds "4", so the
    // result is "4". A number of five characters or fewer gives an empty string.
    for (const auto [code, data] : f099)
        if (code == u'a' && StartsWithEither(data, "VSK ", "VSKB", Qt::CaseSensitive)) return data.mid(5, 1);
    return {};
}

// The data check found errors: the record is not sent, and the cataloguer
// is told so with the errors themselves, since the report panel may have
// stood open from an earlier check.  At most ten findings are listed.
void SayRefusedByDataCheck(const QString& report) {
    constexpr int kShownFindings = 10;
    const QStringList errors = ReportErrors(report);
    QString text = QStringLiteral("见右上角的数据检测结果，提交无效！");
    // With 12 errors the first ten are listed, one to a line, and the dots added below show that
    // more exist.
    for (qsizetype i = 0; i < errors.size() && i < kShownFindings; ++i) text += QLatin1Char('\n') + errors.at(i);
    if (errors.size() > kShownFindings) text += QStringLiteral("\n……");
    MsgBox(text, vbOKOnly, ProductTitle());
}

void SayMissingDuplicateSearch(int language) {
    MsgBox(QStringLiteral("您没有在") + GetDatabaseTitle(language) + QStringLiteral("中查重，请查重后再提交记录！"), vbOKOnly,
           ProductTitle());
}

}  // namespace

// Only references are kept, so host and state must outlive this object. RunSubmit makes a new one
// for each run, and the results of one step reach the next through its members.
SubmitSteps::SubmitSteps(SubmissionHost& host, SubmissionState& state) : m_host(host), m_state(state) {}

// Checks the ISBN and ISSN fields of the two known formats; any other format passes unchecked.
// Returns false only when a problem was found and the user declines to go on.
bool SubmitSteps::CheckStandardNumbers() {
    const QString format = m_host.MarcFormat();
    if (format != QLatin1String("usmarc") && format != QLatin1String("cnmarc")) return true;
    const bool us = format == QLatin1String("usmarc");
    // The grid edits of a moved number change the record under the walk:
    // fields are read by their position.
    const colfield& record = m_host.WorkingRecord();
    // One 099 that names a union record without an operation is enough to switch off the ISBN test
    // for the whole record; the ISSN test still runs.
    bool plainUpdate = true;
    for (const MarcFieldView f099 : MarcRecordView(record).fields("099"))
        if (UnionNumberWithoutOperation(f099)) {
            plainUpdate = false;
            break;
        }
    bool problem = false;
    const auto testNumbers = [&](const QString& tag, const QString& kind, bool onlyPlain) {
        int occurrence = 0;
        for (int i = 1; i <= record.count(); ++i) {
            const MarcFieldView f(record.Item(i));
            if (f.tag() != tag) continue;
            // Counts all fields of this tag, valid ones too, because the move below is told which
            // repetition to change and not the position in the record. If the second 020 is the
            // bad one, it receives 2.
            ++occurrence;
            if (onlyPlain && !plainUpdate) continue;
            for (const auto [code, data] : f) {
                // Only the first $a of a field is judged, since each outcome below leaves the
                // subfield loop.
                if (code != u'a') continue;
                const QString number = data;
                if (number.isEmpty()) {
                    MsgBox(kind.toUpper() + QStringLiteral("为空"), vbOKOnly, ProductTitle());
                } else if (CheckIsbnIssn(number, kind, [this] { m_host.FocusGrid(); })) {
                    break;
                } else if (AskYes(QStringLiteral("是否将错误的") + kind.toUpper() + IsolatedText(number) + QStringLiteral("移至|z?"))) {
                    m_host.MoveInvalidIsbnToZ(occurrence, tag);
                }
                // An empty number, a moved one and one the user chose to leave all count as a
                // problem, so the closing question is asked in each case.
                problem = true;
                // Leaving here also keeps the loop from reading on in a field whose subfields the
                // move may just have changed.
                break;
            }
        }
    };
    testNumbers(us ? QStringLiteral("020") : QStringLiteral("010"), QStringLiteral("isbn"), true);
    testNumbers(us ? QStringLiteral("022") : QStringLiteral("011"), QStringLiteral("issn"), false);
    return !problem || AskYes(QStringLiteral("是否继续提交数据？"));
}

// Picks the question from the operation letter in 099 $b, in either case. A record without a
// filled 099, or one that fits none of the cases, passes without a question.
bool SubmitSteps::ConfirmOperation() {
    const MarcFieldView f099 = MarcRecordView(m_host.WorkingRecord()).field("099");
    if (f099.content().trimmed().isEmpty()) return true;
    const QString b = f099.subfield(u'b').toLower();
    QString question;
    if (b == QLatin1String("u")) {
        // For an overwriting update the last letter of $a picks the wording: a small "m" gives one
        // question, anything else the other.
        if (m_host.Overwritten())
            question = f099.subfield(u'a').endsWith(QLatin1Char('m')) ? QStringLiteral("是否要覆盖二级库记录？")
                                                                     : QStringLiteral("是否要覆盖简编记录？");
        else
            question = IsNewRecord(m_host.WorkingRecord()) ? QStringLiteral("是否要新增记录？") : QStringLiteral("是否要更新原记录？");
    } else if (b == QLatin1String("n")) {
        question = QStringLiteral("是否要新增记录？");
    } else if (b == QLatin1String("m")) {
        // Set before the question is answered; after a refusal the mode remains until RunSubmit
        // clears it at the start of the next run.
        m_state.str_submitmode = QStringLiteral("m1");
        m_state.str_dupnumber = f099.subfield(u'a');
        question = QStringLiteral("是否要合并记录？");
    } else if (b == QLatin1String("d")) {
        question = QStringLiteral("是否要删除记录？");
    } else if (NamesUnionRecord(f099)) {
        // Reached only when $b is none of u, n, m and d.
        question = QStringLiteral("是否要新增馆藏？");
    }
    return question.isEmpty() || AskYes(question);
}

bool SubmitSteps::ReadTargets() {
    ReadUploadTargets(m_state.flag_uploadtarget);
    const auto& targets = m_state.flag_uploadtarget;
    // At least one of the three targets must be on; later steps rely on this when they tell the
    // cases apart.
    if (targets[0] != 0 || targets[1] != 0 || targets[2] != 0) return true;
    MsgBox(QStringLiteral("请设置上载目的地"));
    return false;
}

// Works out the catalogue level and how the material chooser is to open. A new record and an
// update take separate paths; any other record leaves level, chooserMode and chooser as they were.
bool SubmitSteps::ClassifyRecord() {
    colfield& record = m_host.WorkingRecord();
    const QString format = m_host.MarcFormat();
    const MarcFieldView f099 = MarcRecordView(record).field("099");
    newRecord = IsNewRecord(record);
    if (newRecord) {
        const int language = format == QLatin1String("cnmarc") ? DetectCnmarcLanguage(record, m_host.Language())
                                                               : DetectUsmarcLanguage(record, m_host.Language());
        // With a language from 0 to 3 the duplicate search can be checked at once. Otherwise mode
        // "101" puts off that check and the level until the user has chosen a language in
        // ChooseMaterial.
        if (language >= 0 && language <= 3) {
            if (!CheckDuplicateSearch(record, format, language)) {
                SayMissingDuplicateSearch(language);
                return false;
            }
            level = GetCatalogLevel(record, format, m_host.Material(), language);
            chooserMode = QStringLiteral("001");
        } else {
            chooserMode = QStringLiteral("101");
        }
        chooser = true;
    } else if (f099.subfield(u'b') == QLatin1String("u")) {
        // An update keeps the language of its database.
        const QString digit = DatabaseDigit(f099);
        const QString changed = QStringLiteral("更新记录时不允许改变语种，提交无效！");
        if (format != QLatin1String("cnmarc")) {
            const int language = DetectUsmarcLanguage(record, m_host.Language());
            if (digit == QLatin1String("4") && language == 1) {
                MsgBox(changed, vbOKOnly, ProductTitle());
                return false;
            }
            // This change of language is let through only for the five listed codes, and then only
            // after the user confirms it.
            if (digit == QLatin1String("2") && language == 3) {
                const int at = FindField(record, QStringLiteral("008"), QString());
                QString lang;
                if (at > 0) {
                    const QString c008 = record.Item(at).content;
                    // Positions 35 to 37 need at least 38 characters. A shorter or absent 008
                    // leaves lang empty, which is not in the list, so the update is refused.
                    if (c008.size() > 37) lang = c008.mid(35, 3);
                }
                static const QStringList russianScripts = {"rus", "ukr", "bel", "bul", "scc"};
                if (!russianScripts.contains(lang.toLower())) {
                    MsgBox(changed, vbOKOnly, ProductTitle());
                    return false;
                }
                if (!AskYes(QStringLiteral("更新外文库记录时，将008/35-37修改为") + IsolatedText(lang) + QStringLiteral(",是否继续提交?")))
                    return false;
            }
            // The language follows the database digit and not the detected one: "4" gives 3,
            // anything else 1. The other format below maps "3" to 2 and the rest to 0.
            m_host.Language() = digit == QLatin1String("4") ? 3 : 1;
        } else {
            const int language = DetectCnmarcLanguage(record, m_host.Language());
            if ((digit == QLatin1String("1") && language == 2) || (digit == QLatin1String("3") && language == 0)) {
                MsgBox(changed, vbOKOnly, ProductTitle());
                return false;
            }
            m_host.Language() = digit == QLatin1String("3") ? 2 : 0;
        }
        // A 001 beginning with "VSK " fixes the level at X without computing it.
        level = MarcRecordView(record).field("001").content().startsWith(QLatin1String("VSK "))
                    ? QStringLiteral("X")
                    : GetCatalogLevel(record, format, m_host.Material(), m_host.Language());
        chooserMode = QStringLiteral("001");
        chooser = true;
    }
    m_host.Subtype() = 0;
    return true;
}

// Repeats the chooser until the material check accepts a choice, and only then stores all three
// parts of it in the host. The chooser flag is not changed here, because PrepareUploadCopy reads
// it again.
bool SubmitSteps::ChooseMaterial() {
    const colfield& record = m_host.WorkingRecord();
    const QString format = m_host.MarcFormat();
    QString& report = m_host.CheckReport();
    while (chooser) {
        const auto choice = m_host.ChooseTemplate(m_host.Language(), m_host.Material(), m_host.Subtype(),
                                                  QStringLiteral("sel") + chooserMode);
        if (!choice || choice->trans_subm == -1) return false;
        // A leading "1" marks the mode in which ClassifyRecord could not settle the language, so
        // the search check and the level are made up for here with the chosen one.
        if (chooserMode.startsWith(QLatin1Char('1'))) {
            if (!CheckDuplicateSearch(record, format, choice->Trans_lan)) {
                SayMissingDuplicateSearch(choice->Trans_lan);
                return false;
            }
            level = GetCatalogLevel(record, format, m_host.Material(), choice->Trans_lan);
        }
        report.clear();
        if (RunMaterialCheck(record, format, choice->Trans_lan, choice->trans_material, choice->trans_subm, level, report)) {
            m_host.Language() = choice->Trans_lan;
            m_host.Material() = choice->trans_material;
            m_host.Subtype() = choice->trans_subm;
            break;
        }
        // An error in the report ends the submission; milder findings let the user choose again.
        if (report.contains(QLatin1String("ERROR:"))) {
            MsgBox(report, vbOKOnly, ProductTitle());
            return false;
        }
        if (!AskYes(report + QStringLiteral("是否重新选择？"))) return false;
        m_host.Language() = choice->Trans_lan;
        m_host.Subtype() = choice->trans_subm;
    }
    return true;
}

// Builds the record that will be sent, apart from the working record. An empty result means the
// submission stops, either by refusal or by the user's choice.
std::optional<colfield> SubmitSteps::PrepareUploadCopy() {
    colfield& record = m_host.WorkingRecord();
    const QString format = m_host.MarcFormat();
    // These two are defaults and must be set before the local save below, whose answer may replace
    // them.
    m_state.n_updateaction = m_host.UploadEditStatus() + 1;
    m_state.str_hostcharset = GetSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"));
    CheckMarc(record, format, -1, QStringLiteral("00000"));
    colfield copy;
    SetRecordFormat(copy, format, 31, 1, -1);
    // The copy sent holds the subfields as they stand: parsing the display
    // text again would take each "|" in the data for a subfield mark.
    for (int i = 1; i <= record.count(); ++i) AppendFieldAsItStands(copy, std::as_const(record).Item(i), format);
    const auto& targets = m_state.flag_uploadtarget;
    if (targets[2] != 0) SaveLocallyForUpload(m_host, m_state);
    // Validation, added source fields and the rule filter apply only when the first target is on
    // and the second off; in other cases the copy is returned as built above.
    if (targets[0] != 0 && targets[1] == 0) {
        if (chooser) {
            QString& report = m_host.CheckReport();
            report.clear();
            ValidationTarget target{copy, record, format, m_host.CheckRows(), report};
            if (!ValidateRecord(target, m_host.Language(), m_host.Material(), m_host.Subtype(), level, newRecord, false)) {
                m_host.ShowCheckReport(report);
                // Findings marked ERROR stop the record; the rest only need the user's consent.
                if (report.contains(QLatin1String("ERROR"))) {
                    SayRefusedByDataCheck(report);
                    return std::nullopt;
                }
                if (!AskYes(QStringLiteral("见右上角的数据检测结果，请确定是否继续提交？"))) return std::nullopt;
            }
            if (m_host.Language() == 1) DropIsbnPrices(copy);
            AddSourceFields(copy, false, level, m_host.SourceWindow());
        }
        // Runs last, so the source fields just added are also held against the rules.
        if (!DropNonUpdatableFields(copy, format, m_host.Language())) return std::nullopt;
    }
    return copy;
}

bool SubmissionSession::Submit() {
    // While a conversation runs the command is hidden; its keys do nothing then.
    if (!m_controlsShown) return false;
    // A run-time error ends the command: a row the local database no longer
    // holds is said in the cataloguer's words, any other error by the error
    // reporter (which passes a cancelled file dialog over), and the keyboard
    // is back on the grid.
    try {
        return RunSubmit();
    } catch (const RuntimeError& e) {
        if (e.number() == ErrNo::NoCurrentRecord) MsgBox(QStringLiteral("没找到记录，不可修改"), vbOKOnly, ProductTitle());
        else ShowErrorMessage(e);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    m_host.FocusGrid();
    return false;
}

bool SubmissionSession::RunSubmit() {
    // Clears a merge mode left by an earlier run, since ConfirmOperation sets it only for merges.
    state.str_submitmode = QString();
    m_host.FinishCellEdit();
    // A record that would go out as nothing but its leader (every field
    // cut, or left empty and dropped from the copy sent) has nothing to
    // submit, and no directory could be written for it: refused before
    // anything is asked or sent.
    {
        // The empty fields are dropped from a trial copy that serves this test alone.
        colfield sent = m_host.WorkingRecord();
        DropEmptyFields(sent);
        if (HoldsNothingButItsLeader(sent)) {
            MsgBox(kIso2709NothingButLeader + QStringLiteral("，没有提交。"), vbOKOnly | vbExclamation, ProductTitle());
            m_host.FocusGrid();
            return false;
        }
    }
    SubmitSteps steps(m_host, state);
    std::optional<colfield> copy;
    // The || chain stops at the first step that returns false, so no later step runs. The copy is
    // assigned within the condition, and an empty one counts as a failure too.
    if (!steps.CheckStandardNumbers() || !steps.ConfirmOperation() || !steps.ReadTargets() || !steps.ClassifyRecord() ||
        !steps.ChooseMaterial() || !(copy = steps.PrepareUploadCopy())) {
        m_host.FocusGrid();
        return false;
    }
    const auto& targets = state.flag_uploadtarget;
    if (targets[0] == 0 && targets[1] == 0) {
        // Only the local database: the record has been saved, no link is used.
        m_host.FocusGrid();
        return targets[2] != 0;
    }
    return SendPreparedRecord(std::move(*copy));
}
