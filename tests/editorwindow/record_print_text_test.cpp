// The printed text of a record (columns, 40-character pieces, control fields
// whole, surrogate pairs whole) and its layout on lines and pages.
#include "editorwindow/record_print_text.h"

#include <gtest/gtest.h>

namespace {

const QString kExtB = QString::fromUcs4(U"\U00020000");  // a CJK Extension B character: two UTF-16 units

TEST(RecordPrintText, PiecesOfFortyNeverSplitASurrogatePair) {
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        {QString(40, 'a'), {QString(40, 'a')}},
        {QString(41, 'a'), {QString(40, 'a'), "a"}},
        {QString(80, 'a'), {QString(40, 'a'), QString(40, 'a')}},
        {QString(81, 'a'), {QString(40, 'a'), QString(40, 'a'), "a"}},
        {"", {""}},
        // The pair would straddle units 40 and 41: it starts the next piece.
        {QString(39, 'a') + kExtB + "b", {QString(39, 'a'), kExtB + "b"}},
        // The pair fits as units 39 and 40.
        {QString(38, 'a') + kExtB + "b", {QString(38, 'a') + kExtB, "b"}},
    };
    for (const auto& t : cases) EXPECT_EQ(SplitPrintPieces(t.text), t.pieces) << t.text.size();

    // Nothing lost or doubled in a long run of pairs.
    QString pairs;
    for (int i = 0; i < 50; ++i) pairs += "x" + kExtB;
    const QStringList pieces = SplitPrintPieces(pairs);
    EXPECT_EQ(pieces.join(QString()), pairs);
    for (const QString& p : pieces) {
        EXPECT_LE(p.size(), 40);
        EXPECT_FALSE(p.back().isHighSurrogate());
        EXPECT_FALSE(p.front().isLowSurrogate());
    }
}

TEST(RecordPrintText, FieldsPrintAsTabbedLinesLongDataFieldsInPieces) {
    colfield rec;
    rec.marctype = "usmarc";
    rec.append("000", "", "nam a22", "usmarc", "nothing");
    rec.append("008", "", QString(60, '8'), "usmarc", "nothing");
    rec.append("020", "", "|a7020002207", "usmarc", "nothing");  // no indicators
    const QString title = "|a" + QString(39, 't');                 // 41 characters
    rec.append("245", "10", title, "usmarc", "nothing");
    const QString note = "|a" + QString(78, 'n');  // 80 characters
    rec.append("500", "  ", note, "usmarc", "nothing");

    const QString text = RecordPrintText(rec, QString(), QString());
    const QString expected = "\n"
                             "\t000\t  \tnam a22\t\n"
                             "\t008\t  \t" + QString(60, '8') + "\t\n"
                             "\t020\t  \t|a7020002207\t\n"
                             "\t245\t10\t" + title.left(40) + "\t\n"
                             "\t   \t  \tt\t\n"
                             "\t500\t  \t" + note.left(40) + "\t\n"
                             "\t   \t  \t" + note.mid(40) + "\t\n"
                             "\n";
    EXPECT_EQ(text, expected);

    const QString framed = RecordPrintText(rec, "head", "foot");
    EXPECT_TRUE(framed.startsWith("head\n\t000"));
    EXPECT_TRUE(framed.endsWith("\t\n\nfoot"));
}

TEST(RecordPrintText, ShortTagsArePaddedOnTheLeft) {
    colfield rec;
    field f;
    f.id = "1";
    f.indicator = "0";
    f.content = "x";
    rec.append_field(f);
    EXPECT_EQ(RecordPrintText(rec, {}, {}), "\n\t  1\t 0\tx\t\n\n");
}

// One unit per UTF-16 unit, tab stops every 5, 20 wide.
PrintPageLayout Narrow() {
    PrintPageLayout l;
    l.measure = [](QStringView s) { return qreal(s.size()); };
    l.pageWidth = 20;
    l.tabInterval = 5;
    l.linesPerPage = 3;
    return l;
}

TEST(RecordPrintLayout, TabsGoToFixedStopsAndLongSegmentsWrapAtTheirColumn) {
    const QList<PrintLine> lines = LayoutPrintLines("\t001\t  \tabc\t\nhead\n\t245\t10\t0123456789ABCDE\t\n", Narrow());
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], (PrintLine{{5, "001"}, {10, "  "}, {15, "abc"}}));
    EXPECT_EQ(lines[1], (PrintLine{{0, "head"}}));
    EXPECT_EQ(lines[2], (PrintLine{{5, "245"}, {10, "10"}, {15, "01234"}}));
    EXPECT_EQ(lines[3], (PrintLine{{15, "56789"}}));
    EXPECT_EQ(lines[4], (PrintLine{{15, "ABCDE"}}));

    // Empty lines stay, and only a final LF is dropped.
    EXPECT_EQ(LayoutPrintLines("\nx\n\n", Narrow()).size(), 3);
    EXPECT_TRUE(LayoutPrintLines("\nx\n\n", Narrow())[0].isEmpty());

    // A pair is never cut by wrapping.
    const QList<PrintLine> pair = LayoutPrintLines("\t\t\tabcd" + kExtB + "e", Narrow());
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair[0], (PrintLine{{15, "abcd"}}));
    EXPECT_EQ(pair[1], (PrintLine{{15, kExtB + "e"}}));

    // A character wider than the room still goes out, one per line.
    PrintPageLayout tight = Narrow();
    tight.pageWidth = 16;
    const QList<PrintLine> wide = LayoutPrintLines("\t\t\txyz", tight);
    ASSERT_EQ(wide.size(), 3);
    EXPECT_EQ(wide[2], (PrintLine{{15, "z"}}));
}

TEST(RecordPrintLayout, PagerBreaksFullPagesAndCarriesOnAcrossRecords) {
    PrintPager pager(3);
    QList<int> pages;
    QList<bool> breaks;
    for (int i = 0; i < 7; ++i) {
        breaks << pager.NextLine();
        pages << pager.page();
    }
    EXPECT_EQ(pages, QList<int>({0, 0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(breaks, QList<bool>({false, false, false, true, false, false, true}));
    EXPECT_EQ(pager.lineOnPage(), 0);
}

}  // namespace
