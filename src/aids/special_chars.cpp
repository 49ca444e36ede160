/*
 * Turns a fixed table of Unicode ranges and the user's registered character sets into lists of
 * whole characters, and lays both out as grid rows. For the blocks, a category and sub-category
 * select range strings, CharactersOfRanges() expands them, and BlockGridRows() cuts the result
 * into rows. For the registered sets, the settings are read first, the stored text is split into
 * characters, and SetGridRows() builds the labelled rows. The functions keep no state between
 * calls, so the caller passes one step's result to the next.
 */
#include "aids/special_chars.h"

#include "platform/settings_store.h"

#include <algorithm>

namespace {

// `ranges` holds inclusive decimal pairs separated by commas; a single code point is written as a
// pair of equal numbers, as in "8978-8978". Rows of one category must spell it identically,
// because the lookups compare the text, and the table's order is the order of the lists.
struct Block {
    const char* category;
    const char* subCategory;  // empty: the category has only "全部"
    const char* ranges;
};

// The code points of each category and sub-category, in list order.
const Block kBlocks[] = {
    {"拉丁语", "基本拉丁语", "32-126"},
    {"拉丁语", "拉丁语-1", "160-172,174-181,183-255"},
    {"拉丁语", "拉丁语扩充-A", "256-383"},
    {"拉丁语", "拉丁语扩充-B", "399-399,402-402,416-417,431-432,462-462,464-464,466-466,468-468,470-470,472-472,474-474,476-476,506-511"},
    {"拉丁语", "拉丁语扩充增补", "7808-7813,7840-7929"},
    {"基本希腊语", "", "894-894,900-906,908-908,910-929,931-974"},
    {"西里尔字母", "", "1025-1103,1105-1116,1118-1119,1168-1171,1174-1175,1178-1181,1186-1187,1198-1203,1208-1211,1240-1241,1256-1257"},
    {"阿拉伯语", "基本阿拉伯语", "1548-1548,1563-1563,1567-1567,1569-1594,1600-1618"},
    {"阿拉伯语", "阿拉伯语扩充", "1632-1645,1648-1648,1657-1657,1662-1662,1670-1670,1672-1672,1681-1681,1688-1688,1700-1700,1705-1705,1711-1711,1722-1722,1726-1726,1728-1731,1740-1740,1746-1750,1753-1753,1776-1785"},
    {"CJK", "符号和标点", "12288-12291,12293-12311,12316-12318,12321-12329"},
    {"CJK", "平假名", "12353-12435,12443-12446"},
    {"CJK", "片假名", "12449-12534,12539-12542"},
    {"CJK", "注音", "12549-12585"},
    {"CJK", "带括号的字母及月份", "12832-12841,12849-12849,12963-12963"},
    {"CJK", "兼容字符", "13198-13199,13212-13214,13217-13217,13252-13252,13262-13262,13265-13266,13269-13269"},
    {"发音符", "国际音标扩充", "593-593,601-601,609-609"},
    {"发音符", "组合用发音符", "768-769,771-771,777-777"},
    {"图形及公式符号", "类似字母的符号", "8451-8451,8453-8453,8457-8457,8467-8467,8470-8470,8481-8482,8486-8486,8494-8494"},
    {"图形及公式符号", "箭头", "8592-8595,8598-8601"},
    {"图形及公式符号", "数字运算符", "8706-8706,8710-8710,8712-8712,8719-8719,8721-8722,8725-8725,8728-8730,8733-8736,8739-8739,8741-8741,8741-8747,8750-8750,8756-8759,8765-8765,8776-8776,8780-8780,8786-8786,8800-8801,8804-8807,8814-8815"},
    {"图形及公式符号", "零杂技术用符号", "8978-8978"},
    {"图形及公式符号", "方块元素", "9601-9615,9619-9619"},
    {"图形及公式符号", "几何图形符", "9632-9632,9642-9643,9650-9651,9660-9661,9670-9671,9674-9675,9678-9679,9698-9702,9733-9734,9737-9737"},
    {"图形及公式符号", "零杂丁贝符（示意符等）", "9792-9792,9794-9794"},
    {"其他", "进格的修饰字符", "710-711,713-715,728-733"},
    {"其他", "广义标号", "8206-8208,8211-8222,8224-8226,8229-8230,8240-8240,8242-8243,8245-8245,8249-8252,8254-8254,8260-8260"},
    {"其他", "上标和下标", "8319-8319"},
    {"其他", "货币符号", "8355-8364"},
    {"其他", "数字形式", "8539-8542"},
    {"其他", "带括号的字母数字", "9312-9321,9332-9371"},
    {"其他", "制表符", "9472-9547,9552-9580"},
};

QString U8(const char* s) { return QString::fromUtf8(s); }

// The same string is offered in the list and compared in SpecialCharRanges(), so the label has one
// source.
const QString& All() {
    static const QString all = U8("全部");
    return all;
}

}  // namespace

QStringList SpecialCharCategories() {
    QStringList out;
    for (const Block& b : kBlocks)
        if (!out.contains(U8(b.category))) out << U8(b.category);
    return out;
}

// An unknown category, or one whose row has an empty sub-category, gives just the "全部" entry.
QStringList SpecialCharSubCategories(const QString& category) {
    QStringList out{All()};
    for (const Block& b : kBlocks)
        if (U8(b.category) == category && *b.subCategory) out << U8(b.subCategory);
    return out;
}

// A sub-category that the category does not have matches no row and gives an empty string, which
// CharactersOfRanges() turns into no characters.
QString SpecialCharRanges(const QString& categoryIn, const QString& subCategory) {
    const QString category = SpecialCharCategories().contains(categoryIn) ? categoryIn : U8("拉丁语");
    const bool all = subCategory.isEmpty() || subCategory == All();
    QStringList lists;
    for (const Block& b : kBlocks)
        if (U8(b.category) == category && (all || U8(b.subCategory) == subCategory)) lists << U8(b.ranges);
    return lists.join(QLatin1Char(','));
}

// Malformed items are skipped and the rest still count. "65" gives one character, "65-67" gives
// three, and "67-65" gives none.
QStringList CharactersOfRanges(const QString& ranges) {
    QStringList out;
    for (const QString& rawItem : ranges.split(QLatin1Char(','))) {
        const QString item = rawItem.trimmed();
        if (item.isEmpty()) continue;
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        bool ok1 = false;
        bool ok2 = false;
        const uint first = (dash < 0 ? item : item.left(dash)).trimmed().toUInt(&ok1);
        const uint last = dash < 0 ? first : item.mid(dash + 1).trimmed().toUInt(&ok2);
        if (!ok1 || (dash >= 0 && !ok2)) continue;
        // The upper bound 0x10FFFF is the last Unicode code point; it also ends the loop before
        // `c` could wrap around when `last` is the largest uint.
        for (uint c = first; c <= last && c <= 0x10FFFF; ++c) {
            const char32_t cp = c;
            out << QString::fromUcs4(&cp, 1);
        }
    }
    return out;
}

// `columns` must be above zero, since the loop advances by it. The last row may be short: 95
// characters at 14 to a row make six full rows and one of 11.
QList<QStringList> BlockGridRows(const QStringList& chars, int columns) {
    QList<QStringList> rows;
    for (qsizetype i = 0; i < chars.size(); i += columns) rows << chars.mid(i, columns);
    return rows;
}

QStringList WholeCharacters(const QString& text) {
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one entry and its second half skipped; a surrogate without
        // its partner becomes an entry of its own.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << QString(text[i]);
        }
    }
    return out;
}

QList<SpecialCharSet> RegisteredSpecialCharSets() {
    const QString app = QStringLiteral("d3950urodir");
    QList<SpecialCharSet> sets;
    for (const SettingPair& member : GetAllSettings(app, QStringLiteral("SpecialChar\\Member"))) {
        if (member.first.isEmpty()) continue;
        SpecialCharSet set{member.first, member.second, {}};
        const QList<SettingPair> values = GetAllSettings(app, QStringLiteral("SpecialChar\\") + member.first);
        // The first value of the set's section supplies its characters; further values are not
        // read.
        if (!values.isEmpty()) set.chars = WholeCharacters(values.first().second);
        sets << set;
    }
    return sets;
}

QStringList SetGridHeader() {
    QStringList header{U8("字符集类型")};
    for (int i = 1; i <= 8; ++i) header << QString::number(i);
    return header;
}

QList<QStringList> SetGridRows(const QList<SpecialCharSet>& sets) {
    QList<QStringList> rows;
    for (const SpecialCharSet& set : sets) {
        // Rounds up to whole rows of eight, with at least one: 20 characters give (20 + 7) / 8 = 3
        // rows, 0 characters give 1.
        const qsizetype n = std::max<qsizetype>(1, (set.chars.size() + 7) / 8);
        for (qsizetype r = 0; r < n; ++r) {
            QStringList row{r == 0 ? set.name : QString::number(r)};
            // value() returns an empty string past the end, so a short last row is still filled to
            // nine cells.
            for (int c = 0; c < 8; ++c) row << set.chars.value(r * 8 + c);
            rows << row;
        }
    }
    return rows;
}

// Positions count UTF-16 units, so the caret moves by two behind a character beyond U+FFFF. "abc"
// with caret 1 and "é" gives "aébc" with caret 2. A caret outside the text is clamped even when
// `ch` is empty.
SpecialCharInsert InsertSpecialCharAt(const QString& text, int caret, const QString& ch) {
    const int at = std::clamp(caret, 0, int(text.size()));
    if (ch.isEmpty()) return {text, at};
    return {text.left(at) + ch + text.mid(at), at + int(ch.size())};
}
