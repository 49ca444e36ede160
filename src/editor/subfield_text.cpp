#include "editor/subfield_text.h"

#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/authority_link.h"
#include "records/field_lookup.h"
#include "records/record_model.h"

#include <QHash>

#include <algorithm>

namespace {

// The subfield's trimming rule, read with the code as typed (the store's
// keys ignore case, so "|A" reads the rule of "|a").
QString SpecialFlag(const QString& marc, const QString& tag, const QString& code) {
    const QString section =
        QStringLiteral("configuration\\") + marc + QLatin1Char('\\') + tag + QStringLiteral("\\|") + code;
    return GetSetting(AppState().str_appname, section, QStringLiteral("specialflag"));
}

}  // namespace

bool ShowsDataBars(const QString& marc, const QString& tag) {
    const bool embedding = marc == QLatin1String("cnmarc") && tag.size() == 3 &&
                           (tag.at(0) == QLatin1Char('4') || tag == QLatin1String("604"));
    return !embedding;
}

namespace {

// The sign a control character shows by, or 0 when it shows as it stands.
char16_t SignOf(char16_t c) {
    switch (c) {
    case 0x0009: return 0x21E5;  // tab: "⇥"
    case 0x0098: return 0x27EA;  // non-sort begin (MARC-8): "⟪"
    case 0x009C: return 0x27EB;  // non-sort end (MARC-8): "⟫"
    case 0x0088: return 0x2983;  // non-sort begin (UNIMARC, CNMARC): "⦃"
    case 0x0089: return 0x2984;  // non-sort end (UNIMARC, CNMARC): "⦄"
    default: return 0;
    }
}

// Appends `text` as a cell shows it and what each character stands for.
// `barsMapped`: the field's data bars travel in the edit form as "¦" (a
// real broken bar then as kBrokenBarMark); `barsAreData`: every bar of
// `text` is data (subfield data), shown as "¦".
void AppendShown(ShownText& out, const QString& text, bool barsMapped, bool barsAreData) {
    out.shown.reserve(out.shown.size() + text.size());
    out.stands.reserve(out.stands.size() + text.size());
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (const char16_t sign = SignOf(c)) {
            out.shown += QChar(sign);
            out.stands += ch;
        } else if (c == u'|' && barsMapped && barsAreData) {
            out.shown += QChar(kGridDataBar);
            out.stands += QChar(kGridDataBar);
        } else if (c == kGridDataBar && barsMapped) {
            out.shown += ch;
            out.stands += QChar(kBrokenBarMark);
        } else {
            out.shown += ch;
            out.stands += ch;
        }
    }
}

bool HoldsBar(const QString& text) {
    return text.contains(QLatin1Char('|')) || text.contains(QChar(kGridDataBar));
}

}  // namespace

ShownText ShowData(const QString& marc, const QString& tag, const QString& data) {
    ShownText out;
    AppendShown(out, data, ShowsDataBars(marc, tag), true);
    return out;
}

ShownText ShowFieldContent(const QString& marc, const field& f, const QString& content) {
    ShownText out;
    const bool barsMapped = ShowsDataBars(marc, f.id);
    bool bars = false;
    if (f.subfields && barsMapped)
        for (int i = 1; i <= f.subfields->count() && !bars; ++i) bars = HoldsBar(f.subfields->Item(i).subcontent);
    if (!bars) {
        // Every bar of the content is a subfield's (or a control field's
        // data as it stands).
        AppendShown(out, content, barsMapped, false);
        return out;
    }
    // Each subfield's code, then its data: the content as far as `content`
    // reaches (a trimmed or shortened content stays so).
    const colsubfield& subs = *f.subfields;
    for (int i = 1; i <= subs.count(); ++i) {
        const subfield& s = subs.Item(i);
        AppendShown(out, s.subid, barsMapped, false);
        AppendShown(out, s.subcontent, barsMapped, true);
    }
    out.shown.truncate(content.size());
    out.stands.truncate(content.size());
    return out;
}

QString GridData(const QString& marc, const QString& tag, const QString& data) {
    if (!HoldsBar(data) || !ShowsDataBars(marc, tag)) return data;
    QString out = data;
    out.replace(QChar(kGridDataBar), QChar(kBrokenBarMark));
    out.replace(QLatin1Char('|'), QChar(kGridDataBar));
    return out;
}

QString DataFromGrid(const QString& marc, const QString& tag, const QString& text) {
    if (!(text.contains(QChar(kGridDataBar)) || text.contains(QChar(kBrokenBarMark))) || !ShowsDataBars(marc, tag))
        return text;
    QString out = text;
    out.replace(QChar(kGridDataBar), QLatin1Char('|'));
    out.replace(QChar(kBrokenBarMark), QChar(kGridDataBar));
    return out;
}

QString GridFieldContent(const QString& marc, const field& f, const QString& content) {
    return ShowFieldContent(marc, f, content).stands;
}

void TakeGridDataBars(const QString& marc, field& f) {
    f.content = DataFromGrid(marc, f.id, f.content);
    if (!f.subfields) return;
    for (int i = 1; i <= f.subfields->count(); ++i) {
        QString& data = f.subfields->Item(i).subcontent;
        data = DataFromGrid(marc, f.id, data);
    }
}

QString TrimTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' ')) --end;
    return text.left(end);
}

const QString kControlCharactersRefused =
    QStringLiteral("内容不能含有控制字符（子字段标识符、字段结束符、记录结束符、换行符、制表符等），请删除后再输入");

const QString kSubfieldCodeRefused =
    QStringLiteral("子字段代码只能是一个字母或数字，“%1”不能开始一个子字段，请改正后再输入");

const QString kLeaderTooLong =
    QStringLiteral("头标区只保存7个字符（头标05-09、17、18位），请删除多余的字符后再输入");

bool HoldsRecordControls(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) return true;
    }
    return false;
}

bool AddsRecordControls(const QString& typed, const QString& original) {
    if (!HoldsRecordControls(typed)) return false;
    QHash<char16_t, int> held;
    for (QChar c : original) ++held[c.unicode()];
    for (QChar c : typed) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
        if (control && --held[u] < 0) return true;
    }
    return false;
}

QString TrimLeadingBlanks(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' ')) ++start;
    return text.mid(start);
}

QString TrimBySpecialFlag(const QString& text, const QString& flag) {
    if (flag == QLatin1String("T")) return text;
    if (flag == QLatin1String("B")) return TrimTrailingBlanks(text);
    if (flag == QLatin1String("H")) return TrimLeadingBlanks(text);
    return TrimLeadingBlanks(TrimTrailingBlanks(text));
}

std::optional<QString> ParseSubfieldText(const QString& typed, const QString& tag, const QString& Ms_marcstring,
                                         const colfield& Mcolfield_allRecord) {
    if (typed.size() < 2) return QString();
    const bool embedded = Ms_marcstring == QLatin1String("cnmarc") &&
                          (tag.startsWith(QLatin1Char('4')) || tag == QLatin1String("604"));
    const QString delimiter = embedded ? QStringLiteral("|1") : QStringLiteral("|");
    const bool is099 = tag == QLatin1String("099");
    QString stored099;
    if (is099)
        stored099 = GetFieldValue(Mcolfield_allRecord, QStringLiteral("find"), QStringLiteral("099"),
                                  Ms_marcstring, 1, QStringLiteral("|a"), 1, QStringLiteral("nothing"));

    QString text = typed;
    qsizetype from = 0;       // where the next delimiter is looked for
    bool numberSet = false;   // a 099 $a took the stored number
    while (from < text.size()) {
        const qsizetype pos = text.indexOf(delimiter, from);
        if (pos < 0) break;
        if (!embedded && pos == text.size() - 1) {
            // A bar with nothing after it starts no subfield.
            MsgBox(QStringLiteral("字段内容有误，无法识别子字段"), vbOKOnly, ProductTitle());
            return std::nullopt;
        }
        const QString code = text.mid(pos + 1, 1);
        const QChar c = code.isEmpty() ? QChar() : code.at(0);
        // A letter or a digit; "=" and "?" are the marks the authority
        // lookup leaves on a heading (accepted, none found).
        const bool letterOrDigit = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                   (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                   (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || IsAuthorityLinkCode(c);
        if (!embedded && !letterOrDigit) {
            // A code written into a record is one byte: any other
            // character after a bar would be written as a code of its own.
            MsgBox(kSubfieldCodeRefused.arg(QLatin1Char('|') + code), vbOKOnly, ProductTitle());
            return std::nullopt;
        }
        // Everything before the delimiter loses its blanks at both ends, so
        // the subfield before it ends without trailing blanks.
        const QString before = pos > 0 ? TrimBySpecialFlag(text.left(pos), QString()) : QString();
        if (is099 && code == QLatin1String("a")) {
            // 099 $a is the union catalogue's number: the stored one stands
            // wherever a $a was typed.
            const qsizetype next = text.indexOf(delimiter, pos + 2);
            text = before + QStringLiteral("|a") + stored099 + (next < 0 ? QString() : text.mid(next));
            from = before.size() + 2 + stored099.size();
            numberSet = true;
        } else {
            // Behind the union number of a 099 every subfield loses its
            // blanks at both ends, whatever its own rule.
            const QString flag = numberSet ? QString() : SpecialFlag(Ms_marcstring, tag, code);
            const QString rest = TrimBySpecialFlag(text.mid(pos + 2), flag);
            text = before + QLatin1Char('|') + code + rest;
            from = before.size() + 2;
        }
    }
    return text;
}
