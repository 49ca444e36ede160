/*
 * Judges whether a record's coded fields fit the chosen material type and whether its language
 * code is usable. CheckMaterialType picks the CNMARC or USMARC pair of helpers by language; each
 * helper returns one finished report line, or an empty text when it has nothing to report. Both
 * helpers run before anything is appended, so a material finding does not hide a language finding.
 * RunMaterialCheck is the gate in front, which lets only one level through.
 */
#include "validation/material_checks.h"

#include "records/field_lookup.h"
#include "records/marc_view.h"
#include "records/record_model.h"
#include "validation/record_classification.h"

#include <QStringList>

namespace {

const QString kLineEnd = QStringLiteral("\n\r");

// The first field tagged `tag` that holds non-blank data, or nullptr.
const field* PresentField(const colfield& record, const QString& tag) {
    const int i = FindField(record, tag, QString());
    return i > 0 ? &record.Item(i) : nullptr;
}

bool Present(const colfield& record, const char* tag) {
    return PresentField(record, QString::fromLatin1(tag)) != nullptr;
}

// One character of a text at a 0-based position; empty past the end, so it
// equals no code.
QString CharAt(const QString& text, int pos) {
    // An empty result fails every "must be" test but passes every "must not be" test. With a 008
    // of 20 characters, the atlas rule reports 008/25 as not "e" yet has no complaint about
    // 008/29.
    return pos < text.size() ? QString(text.at(pos)) : QString();
}

// Leader/06, /07 and /09 as kept in the stored leader "000" (its 2nd, 3rd
// and 5th characters).
struct LeaderCodes {
    QString type, level, control;
};

LeaderCodes ReadLeader(const colfield& record) {
    const QString leader = record.count() > 0 ? record.Item(1).content : QString();
    // The stored leader starts at /05, so index 1 is /06, index 2 is /07 and index 4 is /09. A
    // stored "nam a1i" gives type "a", level "m" and control "a".
    return {CharAt(leader, 1), CharAt(leader, 2), CharAt(leader, 4)};
}

// Appends a detail in its first form when it is the first, else joined.
void AddDetail(QString& details, const QString& first, const QString& joined) {
    details += details.isEmpty() ? first : joined;
}

void AppendLine(QString& report, const QString& line) {
    report += line + kLineEnd;
}

QString CnmarcMaterialLine(const colfield& record, int language, int material, int subtype) {
    const LeaderCodes leader = ReadLeader(record);
    const bool levelMs = leader.level == QLatin1String("m") || leader.level == QLatin1String("s");
    QString line;
    switch (material) {
    case 0:
        if (!Present(record, "105")) line = QStringLiteral("ERROR: 文献类型(图书)记录缺少105字段！");
        // Both findings may share one line, so the "ERROR: " prefix is added here only when the
        // first finding did not already bring it.
        if (subtype == 0 && Present(record, "135"))
            line += (line.isEmpty() ? QStringLiteral("ERROR: ") : QString()) +
                    QStringLiteral("文献类型(图书-纸本图书)记录不应存在135字段！");
        return line;
    case 1: {
        if (language == 2) subtype = 1;  // Japanese serials take the yearbook rule
        // Field 110 is demanded for every serial subtype, while the tests below apply to subtypes
        // 0 and 1 only.
        if (!Present(record, "110")) line = QStringLiteral("ERROR: 文献类型(连续出版物)记录缺少110字段！");
        QString second;
        if (subtype == 0) {
            QString details;
            if (!Present(record, "326")) details = QStringLiteral("缺少326字段");
            if (Present(record, "135")) AddDetail(details, QStringLiteral("不应存在135字段"), QStringLiteral("，且不应存在135字段"));
            if (!details.isEmpty()) second = QStringLiteral("文献类型(连续出版物-纸本期刊)记录") + details + QStringLiteral("！");
        } else if (subtype == 1 && Present(record, "135")) {
            second = QStringLiteral("文献类型(连续出版物-纸本年鉴、丛刊等)记录不应存在135字段！");
        }
        if (!second.isEmpty()) line += (line.isEmpty() ? QStringLiteral("ERROR: ") : QString()) + second;
        return line;
    }
    case 2: {
        if (subtype != 0) return {};
        const bool anyCoded = Present(record, "125") || Present(record, "128") || Present(record, "208");
        // Passing takes all of these together, with any one of the three coded fields being
        // enough. The control must be a real blank: a leader too short to have /09 gives an empty
        // text, which does not equal " ".
        if (anyCoded && leader.type == QLatin1String("c") && levelMs && leader.control == QLatin1String(" ")) return {};
        QString details;
        if (leader.type != QLatin1String("c")) details = QStringLiteral("头标/06位取值有误");
        if (!anyCoded) AddDetail(details, QStringLiteral("缺少125或128或208字段"), QStringLiteral("，且缺少125或128或208字段"));
        return QStringLiteral("ERROR: 文献类型(音乐-印刷乐谱)记录") + details + QStringLiteral("！");
    }
    case 3: {
        if (subtype != 0) return {};
        const bool has120 = Present(record, "120"), has123 = Present(record, "123");
        const bool has135 = Present(record, "135"), has230 = Present(record, "230");
        if (leader.type == QLatin1String("e") && levelMs && leader.control == QLatin1String(" ") && has120 && has123 &&
            !has135 && !has230)
            return {};
        QString details;
        if (leader.type != QLatin1String("e")) details = QStringLiteral("头标/06位取值有误");
        // Collects the absent tags into one phrase: both absent gives "120和123", one absent gives
        // that tag alone.
        QString missing = has120 ? QString() : QStringLiteral("120");
        if (!has123) missing += missing.isEmpty() ? QStringLiteral("123") : QStringLiteral("和123");
        if (!missing.isEmpty())
            AddDetail(details, QStringLiteral("缺少") + missing + QStringLiteral("字段"),
                      QStringLiteral("，同时缺少") + missing + QStringLiteral("字段"));
        QString forbidden = has135 ? QStringLiteral("135") : QString();
        if (has230) forbidden += forbidden.isEmpty() ? QStringLiteral("230") : QStringLiteral("和230");
        if (!forbidden.isEmpty()) {
            // Keeps "同时" from appearing twice in one line. With a wrong /06, no 120 and a 135
            // present, the missing-field part already brought the word, so this part is joined by
            // a plain comma. With a correct /06 the missing-field part comes first without it, and
            // this part adds it.
            const QString joiner = details.contains(QStringLiteral("同时")) ? QStringLiteral("，") : QStringLiteral("，同时");
            AddDetail(details, QStringLiteral("不应存在") + forbidden + QStringLiteral("字段"),
                      joiner + QStringLiteral("不应存在") + forbidden + QStringLiteral("字段"));
        }
        return QStringLiteral("ERROR: 文献类型(地图-印刷地图集)记录") + details + QStringLiteral("！");
    }
    default:
        // A material outside 0 to 3 is itself an error under CNMARC, whereas the USMARC rules let
        // unlisted materials pass.
        return QStringLiteral("ERROR: 文献类型有误！");
    }
}

QString UsmarcMaterialLine(const colfield& record, const QString& marcFormat, int language, int material,
                           int subtype) {
    const LeaderCodes leader = ReadLeader(record);
    const bool levelMs = leader.level == QLatin1String("m") || leader.level == QLatin1String("s");
    const int index008 = LocateFieldIndex(record, QStringLiteral("008"), marcFormat, 1, QStringLiteral("find"));
    // Without a 008 this stays empty, and so do the four characters taken from it. The record is
    // then still judged, and tests that require a certain character report it.
    const QString fixed = index008 > 0 ? record.Item(index008).content : QString();
    const QString p21 = CharAt(fixed, 21), p23 = CharAt(fixed, 23), p25 = CharAt(fixed, 25), p29 = CharAt(fixed, 29);
    // H: the first 245 has a filled $h; E: one of its $h names an electronic resource.
    bool hasH = false, electronic = false;
    // The two flags are independent: any filled $h sets the first, while the second needs the
    // phrase, compared in lower case so that "Electronic Resources" counts too.
    for (const QString& h : MarcRecordView(record).field(u"245").subfields(u'h')) {
        if (!h.trimmed().isEmpty()) hasH = true;
        if (h.toLower().contains(QLatin1String("electronic resources"))) electronic = true;
    }
    const bool p23s = p23 == QLatin1String("s");
    const bool pn = p21 == QLatin1String("p") || p21 == QLatin1String("n");
    // A blank here is a stored blank. When 008/21 does not exist, neither this flag nor the one
    // above is set, so each serial subtype reports the position.
    const bool mBlank = p21 == QLatin1String("m") || p21 == QLatin1String(" ");
    QString header, details;
    switch (material) {
    case 0: {
        if (subtype != 0) return {};
        QString list;
        if (Present(record, "210")) list = QStringLiteral("210");
        if (Present(record, "222")) list += list.isEmpty() ? QStringLiteral("222") : QStringLiteral("、222");
        // The last tag takes "和" and the earlier ones "、", so all three read "210、222和362".
        if (Present(record, "362")) list += list.isEmpty() ? QStringLiteral("362") : QStringLiteral("和362");
        if (!list.isEmpty()) details = QStringLiteral("不应存在") + list + QStringLiteral("字段");
        // Only the combination is reported; a filled $h alone, or 008/23 "s" alone, passes for a
        // printed book.
        if (hasH && p23s)
            AddDetail(details, QStringLiteral("不应存在245$h，008/23位取值有误"), QStringLiteral("，且不应存在245$h，008/23位取值有误"));
        if (details.isEmpty()) return {};
        header = QStringLiteral("ERROR: 文献类型(图书-纸本图书)记录");
        break;
    }
    case 1: {
        if (language == 3) subtype = 1;  // Russian serials take the yearbook rule
        const QString electronicWanted = QStringLiteral("应为245$h=Electronic resources或008/23=s");
        if (subtype == 0) {
            if (!pn) details = QStringLiteral("008/21应为n或p");
            // The print rule objects only when both electronic marks are present, and the
            // electronic rule below only when both are absent. A record with exactly one of them
            // passes this part under either subtype.
            if (p23s && electronic)
                AddDetail(details, QStringLiteral("245$h=Electronic resources且008/23=s"),
                          QStringLiteral("，245$h=Electronic resources且008/23=s"));
            header = QStringLiteral("ERROR: 文献类型(连续出版物-纸本期刊、报纸)有误，");
        } else if (subtype == 1) {
            if (!mBlank) details = QStringLiteral("008/21应为空位或m");
            // Here any filled $h counts, not just one naming an electronic resource as in the
            // periodical rule above.
            if (p23s && hasH)
                AddDetail(details, QStringLiteral("不应存在245$h且008/23＝s"), QStringLiteral("，不应存在245$h且008/23＝s"));
            header = QStringLiteral("ERROR: 文献类型(连续出版物-纸本年鉴、丛刊等)有误，");
        } else if (subtype == 2 || subtype == 3) {
            // Subtype 2 shares the 008/21 values of the printed periodicals (n or p), subtype 3
            // those of the printed yearbooks (blank or m).
            if (subtype == 2 ? !pn : !mBlank)
                details = subtype == 2 ? QStringLiteral("008/21应为n或p") : QStringLiteral("008/21应为空位或m");
            if (!p23s && !electronic) AddDetail(details, electronicWanted, QStringLiteral("，") + electronicWanted);
            header = subtype == 2 ? QStringLiteral("ERROR: 文献类型(连续出版物-电子期刊、报纸)有误，")
                                  : QStringLiteral("ERROR: 文献类型(连续出版物-电子年鉴、丛刊等)有误，");
        } else {
            return {};
        }
        // The header is already set at this point, so a passing record must leave here or it would
        // be reported with a header and no details.
        if (details.isEmpty()) return {};
        break;
    }
    case 2: {
        if (subtype != 0) return {};
        const bool has254 = Present(record, "254");
        // These are the same conditions that are tested one by one below, so past this line at
        // least one detail is certain. Unlike the CNMARC music rule, /09 plays no part.
        if (has254 && leader.type == QLatin1String("c") && levelMs) return {};
        if (leader.type != QLatin1String("c")) details = QStringLiteral("头标/06位取值有误");
        if (!levelMs) AddDetail(details, QStringLiteral("头标/07位应为m或s"), QStringLiteral("，头标/07位应为m或s"));
        if (!has254) AddDetail(details, QStringLiteral("缺少254字段"), QStringLiteral("，且缺少254字段"));
        header = QStringLiteral("ERROR: 文献类型(音乐-印刷乐谱)记录");
        break;
    }
    case 3: {
        if (subtype != 0) return {};
        const bool has255 = Present(record, "255");
        // Must stay in step with the five tests below: a condition added to one side only would
        // give either a line without details or a fault that is never reported.
        if (has255 && leader.type == QLatin1String("e") && levelMs && p25 == QLatin1String("e") && p29 != QLatin1String("s"))
            return {};
        if (leader.type != QLatin1String("e")) details = QStringLiteral("头标/06位取值有误");
        if (!levelMs) AddDetail(details, QStringLiteral("头标/07位应为m或s"), QStringLiteral("，头标/07位应为m或s"));
        if (p25 != QLatin1String("e")) AddDetail(details, QStringLiteral("008/25位应为e"), QStringLiteral("，008/25位应为e"));
        if (p29 == QLatin1String("s")) AddDetail(details, QStringLiteral("008/29=s"), QStringLiteral("，008/29=s"));
        if (!has255) AddDetail(details, QStringLiteral("缺少255字段"), QStringLiteral("，同时缺少255字段"));
        header = QStringLiteral("ERROR: 文献类型(地图-印刷地图集)记录");
        break;
    }
    case 11: {
        if (subtype != 0) return {};
        // Each detail carries its own leading comma, without AddDetail, because this header ends
        // in a complete phrase that the details follow on from.
        if (leader.type != QLatin1String("a")) details += QStringLiteral("，头标/06位应为a");
        if (leader.level != QLatin1String("i")) details += QStringLiteral("，头标/07位应为i");
        if (p21 != QLatin1String("d") && p21 != QLatin1String("l") && p21 != QLatin1String("w"))
            details += QStringLiteral("，008/21位应为l或d或w");
        if (details.isEmpty()) return {};
        header = QStringLiteral("ERROR: 文献类型(集成性资源)记录有误");
        break;
    }
    default:
        return {};
    }
    return header + details + QStringLiteral("！");
}

QString CnmarcLanguageLine(const colfield& record) {
    const field* f100 = PresentField(record, QStringLiteral("100"));
    if (!f100) return QStringLiteral("ERROR: 缺少必备字段100，因而缺语种代码！");
    // Reads the first subfield whatever its code is; a field without subfields gives an empty text
    // and ends in the "missing code" line below.
    const QString data = f100->subfields && f100->subfields->count() > 0 ? f100->subfields->Item(1).subcontent : QString();
    // The code occupies indexes 22 to 24, so 25 characters are the least that hold it whole; 24
    // characters count as no code at all.
    if (data.size() < 25) return QStringLiteral("ERROR: 100/22-24缺语种代码！");
    const QString code = data.mid(22, 3);
    // Rejects "eng" and an all-blank code. Other values pass without being looked up in a code
    // list, even partly blank ones.
    if (code == QLatin1String("eng") || code.trimmed().isEmpty()) return QStringLiteral("ERROR: 100/22-24语种代码有误！");
    return {};
}

QString UsmarcLanguageLine(const colfield& record) {
    const field* f008 = PresentField(record, QStringLiteral("008"));
    if (!f008) return QStringLiteral("ERROR: 缺少必备字段008，因而缺语种代码！");
    // Three characters from index 35 need a length of 38. The length test comes first so that a
    // cut-off code is reported as missing, not as wrong.
    if (f008->content.size() < 38) return QStringLiteral("ERROR: 008/35-37缺语种代码！");
    const QString code = f008->content.mid(35, 3);
    // The excluded codes differ from the CNMARC side: "chi" and "jpn" are refused here, while
    // "eng" is accepted.
    if (code == QLatin1String("chi") || code == QLatin1String("jpn") || code.trimmed().isEmpty())
        return QStringLiteral("ERROR: 008/35-37语种代码有误！");
    return {};
}

}  // namespace

bool CheckMaterialType(const colfield& record, const QString& marcFormat, int language, int material, int subtype,
                       QString& str_checkreport) {
    const bool cnmarc = language == 0 || language == 2;
    // Must come before the helpers are chosen, since the choice below treats everything that is
    // not CNMARC as USMARC.
    if (!cnmarc && language != 1 && language != 3) return true;
    const QString materialLine = cnmarc ? CnmarcMaterialLine(record, language, material, subtype)
                                        : UsmarcMaterialLine(record, marcFormat, language, material, subtype);
    const QString languageLine = cnmarc ? CnmarcLanguageLine(record) : UsmarcLanguageLine(record);
    // The material line goes first, then the language line, so one call adds two lines at most.
    if (!materialLine.isEmpty()) AppendLine(str_checkreport, materialLine);
    if (!languageLine.isEmpty()) AppendLine(str_checkreport, languageLine);
    return materialLine.isEmpty() && languageLine.isEmpty();
}

bool RunMaterialCheck(const colfield& record, const QString& marcFormat, int language, int material, int subtype,
                      const QString& level, QString& str_checkreport) {
    // The comparison is exact, so a lower-case "x" also skips the check and answers true.
    if (level != QLatin1String("X")) return true;
    return CheckMaterialType(record, marcFormat, language, material, subtype, str_checkreport);
}
