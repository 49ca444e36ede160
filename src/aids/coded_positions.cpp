/*
 * Turns a field code into the layout the coded-field editor works with. FindCodedFieldSpec gives
 * the length and the number of groups, and CodedGroup then describes one group at a time:
 * CodedCaptionId computes a resource id, the text is fetched, and CodedGroupFromCaption reads the
 * positions out of it. The captions are therefore data as well as labels, and a changed caption
 * can move, resize or hide a group.
 */
#include "aids/coded_positions.h"

#include "platform/resource_strings.h"

namespace {

struct Row {
    const char* code;
    int typeDigit;
    int length;
    int groups;
};

// The CNMARC codes; "008" is decided by the material type below.
constexpr Row kRows[] = {
    {"100a", 0, 36, 12}, {"105a", 0, 13, 7},  {"106a", 0, 1, 1},  {"110a", 1, 11, 9},  {"115a", 4, 20, 15},
    {"115b", 4, 15, 10}, {"116a", 4, 18, 7},  {"120a", 3, 13, 6}, {"121a", 3, 9, 7},   {"121b", 3, 8, 7},
    {"125a", 2, 2, 2},   {"125b", 2, 2, 1},   {"126a", 2, 15, 10}, {"126b", 2, 3, 3},  {"128a", 2, 2, 1},
    {"192a", 2, 2, 1},   {"128b", 2, 4, 2},   {"128c", 2, 4, 2},  {"192b", 2, 4, 2},   {"192c", 2, 4, 2},
    {"130a", 4, 11, 9},
};

int GroupsOf008(int materialType) {
    switch (materialType) {
    case 1:
    case 11: return 21;
    case 2: return 16;
    case 3: return 19;
    case 4: return 17;
    case 5: return 15;
    default: return 19;  // books, and the types without a caption set
    }
}

// The caption digit of a material type or type digit; empty for a type
// without a caption set.
QString CaptionDigit(int type) {
    // The digit is the type plus 1, except that 11 shares the digit of 1.
    switch (type) {
    case 0: return QStringLiteral("1");
    case 1:
    case 11: return QStringLiteral("2");
    case 2: return QStringLiteral("3");
    case 3: return QStringLiteral("4");
    case 4: return QStringLiteral("5");
    case 5: return QStringLiteral("6");
    default: return {};
    }
}

bool OneOf(const QString& code, std::initializer_list<const char*> codes) {
    for (const char* c : codes)
        if (code == QLatin1String(c)) return true;
    return false;
}

}  // namespace

std::optional<CodedFieldSpec> FindCodedFieldSpec(const QString& code, int materialType) {
    if (code == QLatin1String("008")) return CodedFieldSpec{code, materialType, 40, GroupsOf008(materialType)};
    for (const Row& r : kRows)
        if (code == QLatin1String(r.code)) return CodedFieldSpec{code, r.typeDigit, r.length, r.groups};
    return std::nullopt;
}

int CodedCaptionId(const QString& code, int typeDigit, const QString& marc, int group) {
    const int n = group + 1;
    QString prefix;
    if (code == QLatin1String("008")) {
        prefix = (marc == QLatin1String("usmarc-rus") ? QStringLiteral("9") : QStringLiteral("6")) + CaptionDigit(typeDigit);
    } else if (code == QLatin1String("100a")) {
        prefix = QStringLiteral("51");
    } else if (OneOf(code, {"105a", "110a", "115a", "115b", "120a", "125a", "125b"})) {
        prefix = QStringLiteral("7") + CaptionDigit(typeDigit);
    } else if (code == QLatin1String("106a")) {
        prefix = QStringLiteral("42");
    } else if (code == QLatin1String("116a") || code == QLatin1String("130a")) {
        prefix = QStringLiteral("45");
    } else if (code == QLatin1String("121a")) {
        prefix = QStringLiteral("44");
    } else if (code == QLatin1String("121b")) {
        prefix = QStringLiteral("54");
    } else if (OneOf(code, {"126a", "126b"})) {
        prefix = QStringLiteral("43");
    } else if (OneOf(code, {"128a", "128b", "128c", "192a", "192b", "192c"})) {
        prefix = QStringLiteral("33");
    } else {
        return 0;
    }

    QString id;
    // The codes named here share their leading digits with another code and get a run of ids of
    // their own: 115a has 7501 to 7515, 115b has 7521 to 7529 and then 7530, since "752" followed
    // by 10 would make five digits. The last branch appends a two-digit number, so the first group
    // of a type 0 008 is 6101, or 9101 with usmarc-rus.
    if (code == QLatin1String("130a")) id = QStringLiteral("451") + QString::number(n);
    else if (code == QLatin1String("115b")) id = n == 10 ? QStringLiteral("7530") : QStringLiteral("752") + QString::number(n);
    else if (code == QLatin1String("125b")) id = QStringLiteral("731") + QString::number(n);
    else if (code == QLatin1String("126b")) id = QStringLiteral("432") + QString::number(n);
    else if (OneOf(code, {"128b", "128c", "192b", "192c"})) id = QStringLiteral("331") + QString::number(n);
    else id = prefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return id.toInt();
}

CodedGroupInfo CodedGroupFromCaption(const QString& caption) {
    CodedGroupInfo g;
    g.caption = caption;
    g.visible = caption.size() > 1;
    g.length = 1;
    const qsizetype open = caption.indexOf(QLatin1Char('('));
    const qsizetype close = caption.indexOf(QLatin1Char(')'));
    if (open < 0 || close <= open) return g;
    // The key is set before the numbers are read, so it is kept even when they cannot be. "(9-12)"
    // gives key "9-12", first 9 and length 4; "(06)" keeps its zero in the key and gives first 6.
    g.key = caption.mid(open + 1, close - open - 1);
    const qsizetype dash = g.key.indexOf(QLatin1Char('-'));
    bool okFirst = false;
    // A single number leaves okLast untouched, so it has to start as true for the check below to
    // pass.
    bool okLast = true;
    int first = 0;
    int last = 0;
    if (dash >= 0) {
        first = g.key.left(dash).toInt(&okFirst);
        last = g.key.mid(dash + 1).toInt(&okLast);
    } else {
        first = g.key.toInt(&okFirst);
        last = first;
    }
    // Positions that cannot be read make a group of one position.
    if (!okFirst || !okLast || last < first) return g;
    g.first = first;
    g.length = last - first + 1;
    return g;
}

CodedGroupInfo CodedGroup(const QString& code, int typeDigit, const QString& marc, int group) {
    const int id = CodedCaptionId(code, typeDigit, marc, group);
    const QString caption = id > 0 ? ResString(id) : QString();
    // A hidden group is still returned, with its caption id and no positions, so a list built
    // index by index keeps its indexes in step with the caption numbers.
    CodedGroupInfo g;
    if (caption.size() > 1) g = CodedGroupFromCaption(caption);
    else g.length = 0;
    g.captionId = id;
    return g;
}

// Material types 1 and 11 share captions and group count but not value lists: their keys are
// "0081" and "00811".
QString CodedListKey(const QString& code, int typeDigit) { return code + QString::number(typeDigit); }
