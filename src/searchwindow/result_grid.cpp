/*
 * Computes the layouts of the record and scan grids and turns a parsed record into the texts of
 * its display columns. SplitColumnSpec splits and classifies a column definition once, and
 * BuildCells then chooses the cell function by the stored kind. ColumnMapping carries the state
 * between the steps: SetDisplayColumns comes first, then LoadColumnMapping for the record's type,
 * and then BuildCells, which works with whichever mapping was loaded last.
 */
#include "searchwindow/result_grid.h"

#include "platform/settings_store.h"
#include "records/field_lookup.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

const QString kCover = QStringLiteral("封面");
const QString kContents = QStringLiteral("目次");
const QString kTitlePage = QStringLiteral("题名页");
const QString kPubDate = QStringLiteral("出版日期");

constexpr int kNumberWidth = 400;
constexpr int kImageWidth = 800;   // "封面", "目次", "题名页"
constexpr int kDateWidth = 1200;   // "出版日期"
constexpr int kClassWidth = 800;
constexpr int kMarkerWidth = 300;
// What the layout keeps back from the shared width besides the fixed columns:
// the marker column and the grid's borders and scroll bar (600), the number
// column (400) and a margin (100).
constexpr int kReservedWidth = 600 + kNumberWidth + 100;

bool IsImageCaption(const QString& caption) {
    return caption == kCover || caption == kContents || caption == kTitlePage;
}

// Blanks (not tabs or line breaks) off both ends, as cells are trimmed.
QString TrimBlanks(const QString& text) {
    // The text kept is the half-open range from b to e. For a text of blanks alone b runs up to e,
    // the second loop does nothing, and the result is empty.
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b) == u' ') ++b;
    while (e > b && text.at(e - 1) == u' ') --e;
    return text.mid(b, e - b);
}

// Captions and column definitions are both read through this name, so a window takes the two from
// the same branch of the settings.
QString SettingsApp(bool authorityWindow) {
    return authorityWindow ? kAppMain + QStringLiteral("\\gf_tree") : kAppMain;
}

// The subfield codes of a plain spec: one code of two characters, or the
// two-character pieces of a longer part (a last single character is a piece
// of its own); none for a part shorter than two characters.
QStringList PlainCodes(const QString& s) {
    QStringList codes;
    if (s.size() < 2) return codes;
    // "|a|b" gives "|a" and "|b"; "|ab" gives "|a" and "b", since mid() stops at the end of the
    // text.
    for (qsizetype i = 0; i < s.size(); i += 2) codes << s.mid(i, 2);
    return codes;
}

QString PlainCell(const colfield& record, const ColumnSpec& spec, const QString& marctype) {
    const QStringList& codes = spec.codes;
    // With one code the value goes back untrimmed; BuildCells trims it.
    if (codes.size() == 1)
        return GetFieldValue(record, QStringLiteral("find"), spec.tag, marctype, -1, codes.first(), -1, kNothing);
    QString text;
    for (const QString& code : codes) {
        const QString value =
            GetFieldValue(record, QStringLiteral("find"), spec.tag, marctype, -1, code, -1, kNothing);
        // Empty values add no blank, so a missing middle subfield leaves no double gap; the blank
        // after the last value is trimmed below.
        if (!value.isEmpty()) text += value + QLatin1Char(' ');
    }
    return TrimBlanks(text);
}

// "260 |b 264ind": $b of the first 260, else $b of the preferred 264.
QString IndicatorPreferenceCell(const colfield& record, const ColumnSpec& spec, const QString& marctype) {
    // The same subfield code, the first two characters of the spec, serves for both tags.
    const QString code = spec.subfields.left(2);
    QString value =
        spec.tag == QLatin1String("260")
            ? GetFieldValue(record, QStringLiteral("find"), spec.tag, marctype, -1, code, -1, kNothing)
            : GetPreferredSubfieldValue(record, spec.tag, code);
    if (!value.isEmpty()) return value;
    // Cuts the second tag out of the spec. "|b 264ind" has 9 characters, so middle is 5 and mid(2,
    // 5) is " 264i"; trimmed and cut to three characters that is "264". With four characters or
    // fewer the second tag stays empty.
    const qsizetype middle = spec.subfields.size() - 4;
    const QString second = middle > 0 ? TrimBlanks(spec.subfields.mid(2, middle)).left(3) : QString();
    return GetPreferredSubfieldValue(record, second, code);
}

struct NameHeadingTag {
    QString tag;
    QStringList codes;
};

QList<NameHeadingTag> NameTags(std::initializer_list<std::pair<const char*, const char*>> tags) {
    QList<NameHeadingTag> out;
    // Each pair is a tag and its comma list of codes; the list is split here so that NameHeadings
    // can compare whole codes.
    for (const auto& t : tags) out << NameHeadingTag{QLatin1String(t.first), QString::fromLatin1(t.second).split(u',')};
    return out;
}

// The name tags of each format, in the order their headings are looked for,
// with the subfields a heading is made of.
const QList<NameHeadingTag>& CnNameTags() {
    // Built at the first call and kept, so the returned reference stays valid. The order matters:
    // NameHeadingCell stops at the first tag that yields text, so a 701 heading wins over a 702.
    static const QList<NameHeadingTag> tags =
        NameTags({{"701", "|a,|b,|c,|f,|g,|9"}, {"702", "|a,|b,|c,|f,|g,|9"}, {"711", "|a,|b,|d,|e,|f,|9"},
                  {"712", "|a,|b,|d,|e,|f,|9"}, {"721", "|a,|f,|9"}, {"722", "|a,|f,|9"}});
    return tags;
}
const QList<NameHeadingTag>& UsNameTags() {
    static const QList<NameHeadingTag> tags = NameTags({{"100", "|a,|b,|c,|d,|q,|9"}, {"700", "|a,|b,|c,|d,|q,|9"},
                                                        {"110", "|a,|b,|c,|d,|n,|9"}, {"710", "|a,|b,|c,|d,|n,|9"}});
    return tags;
}

QString NameHeadings(const colfield& record, const QStringList& wanted, const QString& tag, const QString& marctype) {
    QString text;
    for (int occurrence = 1;; ++occurrence) {
        // Occurrences count from 1 and an index of 0 ends the search. A field without subfields is
        // passed over, but the loop still moves on to the next occurrence.
        const int index = LocateFieldIndex(record, tag, marctype, occurrence, QStringLiteral("find"));
        if (index == 0) break;
        const field& f = record.Item(index);
        if (!f.subfields || f.subfields->count() == 0) continue;
        QString heading;
        for (int s = 1; s <= f.subfields->count(); ++s) {
            const subfield& sf = f.subfields->Item(s);
            // The pieces follow the order of the subfields in the record, not the order of the
            // wanted codes, and run together without a separator.
            if (!wanted.contains(sf.subid)) continue;
            const QString data = TrimBlanks(sf.subcontent);
            if (!data.isEmpty()) heading += data;
        }
        if (!heading.isEmpty()) text += heading + QLatin1Char(';');
    }
    // Each heading was added with a semicolon behind it, so two headings A and B stand as "A;B;"
    // here and lose the last one. An empty text has nothing to chop.
    if (text.endsWith(QLatin1Char(';'))) text.chop(1);
    return text;
}

QString NameHeadingCell(const colfield& record, const QString& marctype) {
    const bool cn = marctype == QLatin1String("cnmarc");
    // The tag and subfields written in the column definition play no part here: the format's own
    // list decides, and the first tag with a non-empty heading fills the cell.
    for (const NameHeadingTag& t : cn ? CnNameTags() : UsNameTags()) {
        const QString text = NameHeadings(record, t.codes, t.tag, marctype);
        if (!text.isEmpty()) return text;
    }
    return {};
}

}  // namespace

GridLayout SetupRecordGrid(const QStringList& captions, int gridWidth, bool localWindow) {
    const int n = static_cast<int>(captions.size());
    int images = 0;
    bool hasDate = false;
    for (const QString& c : captions) {
        if (IsImageCaption(c)) ++images;
        if (c == kPubDate) hasDate = true;
    }
    // The columns without a fixed width share what is left.  When there are
    // none, there is nothing to share.
    const int sharing = n - images - (hasDate ? 1 : 0);
    // For a remote grid 10000 wide with five captions, one an image and one the date, 10000 - 1100
    // - 800 - 800 - 1200 leaves 6100. The other three columns then get 2033 each, as the division
    // below drops the remainder.
    const double left = double(gridWidth) - kReservedWidth - kImageWidth * images -
                        (localWindow ? 0 : kClassWidth) - (hasDate ? kDateWidth : 0);
    int shared = 0;
    // If nothing is left the share stays 0, which hides these columns but never gives a negative
    // width.
    if (sharing > 0 && left > 0) shared = static_cast<int>(std::llround(left) / sharing);

    GridLayout layout;
    // Besides the n display columns there are the number column, five hidden ones and the marker
    // column, which makes 7; a remote window adds the class column.
    const int cols = n + (localWindow ? 7 : 8);
    layout.columns.resize(cols);
    layout.columns[0].width = kNumberWidth;
    layout.columns[0].header = localWindow ? QStringLiteral("记录号") : QStringLiteral("序号");
    for (int i = 1; i <= n; ++i) {
        GridColumnLayout& col = layout.columns[i];
        const QString& caption = captions.at(i - 1);
        col.alignment = 0;
        col.width = IsImageCaption(caption) ? kImageWidth : caption == kPubDate ? kDateWidth : shared;
        col.header = caption;
    }
    // Columns n+1 .. n+5 hold the hidden values (width 0 from resize).
    if (!localWindow) {
        // Index n + 6 is the class column only in a remote window; in a local one it is the last
        // column and so the marker.
        layout.classColumn = n + 6;
        layout.columns[n + 6].width = kClassWidth;
        layout.columns[n + 6].header = QStringLiteral("记录级别");
    }
    layout.markerColumn = cols - 1;
    layout.columns[cols - 1].width = kMarkerWidth;
    layout.rows = 2;
    return layout;
}

GridLayout SetupScanGrid(const QString& scan_pointstr) {
    GridLayout layout;
    layout.columns.resize(8);
    layout.columns[0].width = 6000;
    layout.columns[0].header = scan_pointstr;
    layout.columns[1].width = 600;
    layout.columns[1].header = QStringLiteral("记录数");
    layout.rows = 2;
    return layout;
}

namespace {

// The order of the tests decides the kind. With a three-character tag, "|b 264ind" is an indicator
// preference; "|a 700 |a" has an inner blank and no "ind", so it is a name heading; "|a|b" falls
// through to plain. Only the plain kind fills codes.
void Classify(ColumnSpec& spec) {
    const QString& t = spec.tag;
    const QString& s = spec.subfields;
    if (t == kNothing && s == kNothing) {
        spec.kind = ColumnSpec::Kind::Empty;
    } else if (s.contains(QLatin1String("ind")) && t.size() == 3) {
        spec.kind = ColumnSpec::Kind::IndicatorPreference;
    } else if (!s.contains(QLatin1String("ind")) && s.size() >= 4 && !s.startsWith(QLatin1Char(' ')) &&
               s.contains(QLatin1Char(' '))) {
        spec.kind = ColumnSpec::Kind::NameHeading;
    } else {
        spec.kind = ColumnSpec::Kind::Plain;
        spec.codes = PlainCodes(s);
    }
}

}  // namespace

ColumnSpec SplitColumnSpec(const QString& value) {
    ColumnSpec spec;
    if (!value.isEmpty()) {
        // Only the first blank splits, so "260 |b 264ind" becomes "260" and "|b 264ind" and the
        // later blanks stay for Classify. An empty value leaves both parts at kNothing, which
        // gives an empty column.
        const qsizetype blank = value.indexOf(QLatin1Char(' '));
        if (blank < 0) {
            spec.tag = value;
        } else {
            spec.tag = value.left(blank);
            spec.subfields = value.mid(blank + 1);
        }
    }
    Classify(spec);
    return spec;
}

QStringList ReadDisplayCaptions(bool authorityWindow) {
    QStringList captions;
    for (const SettingPair& p : GetAllSettings(SettingsApp(authorityWindow), QStringLiteral("lstcustomdisplay")))
        captions << p.second;
    return captions;
}

void ColumnMapping::SetDisplayColumns(const QStringList& captions, bool authority) {
    str_dispcols = captions;
    n_dispcols = static_cast<int>(captions.size());
    authorityWindow = authority;
    // An empty str_colmap is what makes the next LoadColumnMapping read the settings, even for the
    // same type.
    str_colmap.clear();
    str_marctype.clear();
}

void ColumnMapping::LoadColumnMapping(const QString& marctype) {
    // Records of mixed types can arrive one after another, so this runs for each listed record and
    // returns early only when the specs are present, the first has a tag, and the type is the
    // loaded one.
    if (!str_colmap.isEmpty() && !str_colmap.first().tag.isEmpty() && str_marctype == marctype) return;
    const bool cn = marctype == QLatin1String("cnmarc");
    const QString section = cn ? QStringLiteral("tree_cn") : QStringLiteral("tree_us");
    str_marctype = cn ? QStringLiteral("cnmarc") : QStringLiteral("usmarc");
    const QString app = SettingsApp(authorityWindow);
    str_colmap.clear();
    str_colmap.reserve(n_dispcols);
    // One spec is added per caption, in caption order, so index i means the same column in
    // str_dispcols and str_colmap. n_dispcols must not exceed the number of captions.
    for (int i = 0; i < n_dispcols; ++i) str_colmap << SplitColumnSpec(GetSetting(app, section, str_dispcols.at(i)));
    ++loadCount;
}

QStringList ColumnMapping::BuildCells(const colfield& record) const {
    QStringList cells;
    cells.reserve(n_dispcols);
    const QString& m = str_marctype;
    for (int i = 0; i < n_dispcols; ++i) {
        // Without a loaded mapping each column gets an empty text, so the result still has
        // n_dispcols cells.
        if (i >= str_colmap.size()) {
            cells << QString();
            continue;
        }
        const ColumnSpec& spec = str_colmap.at(i);
        QString cell;
        switch (spec.kind) {
        case ColumnSpec::Kind::Empty: break;
        case ColumnSpec::Kind::IndicatorPreference: cell = IndicatorPreferenceCell(record, spec, m); break;
        case ColumnSpec::Kind::NameHeading: cell = NameHeadingCell(record, m); break;
        case ColumnSpec::Kind::Plain: cell = PlainCell(record, spec, m); break;
        }
        // Tabs go before the trimming, because TrimBlanks strips blanks only and would stop at a
        // tab. It also keeps the cells free of the tab that BuildRowText joins them with.
        cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
        cells << TrimBlanks(cell);
    }
    return cells;
}

QString GetNameHeadingText(const colfield& record, const QString& codes, const QString& tag,
                           const QString& marctype) {
    // Codes are compared whole, so the list must have no blanks around its commas.
    return NameHeadings(record, codes.split(QLatin1Char(',')), tag, marctype);
}
