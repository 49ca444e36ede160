// Committing typed content: parsing and trimming, refusals that keep the
// typed text, linked headings, series numbering, the record's kind derived
// again, and FinishCellEdit putting back a refused edit.
#include "cell_edit_fixture.h"

#include "aids/material_language.h"

namespace {

// Each test builds a small record and grid with Open, picks a tree node with Click, and uses Type
// to leave a cell as an unfinished edit: editor text set, cell marked, change flag raised. Enter
// or Leave then runs CommitCellEdit, which answers -1 when the edit is settled and 0 when it is
// refused. The checks compare the record's field, the grid cells and the form state, which have to
// agree after a commit. Open fills the grid afresh, so nodes and row numbers must be fetched again
// after it.
TEST_F(CellEditTest, FieldContentIsParsedStoredAndRowsRebuilt) {
    w.Open(QStringLiteral("cnmarc"), {{"001", "", "X1"}, {"200", "1 ", "|a旧题名"}});
    GridNode* f200 = w.Field(QStringLiteral("200"));
    w.Click(f200);
    const int row = w.RowOf(f200);
    // The blanks after the codes and before the second bar are there to be trimmed: the stored
    // content is "|a新题名|f著者".
    w.Type(row, 5, QStringLiteral("|a 新题名 |f 著者"));
    EXPECT_EQ(w.Enter(), -1);
    EXPECT_EQ(w.RecordField(QStringLiteral("200"))->content, QStringLiteral("|a新题名|f著者"));
    EXPECT_EQ(w.g().TextMatrix(row, 5), QStringLiteral("|a新题名|f著者"));
    // The open editor takes the trimmed text too, so it does not differ from the cell.
    EXPECT_EQ(w.g().EditText, QStringLiteral("|a新题名|f著者"));
    EXPECT_EQ(w.g().TextMatrix(row, 6), QStringLiteral("update"));
    EXPECT_EQ(w.SubRows(f200), QStringLiteral("|a,|f"));
    // The field row comes first, $a is at row + 1 and the new $f at row + 2.
    EXPECT_EQ(w.g().TextMatrix(row + 2, 5), QStringLiteral("著者"));
    EXPECT_EQ(w.g().CellEditMark(row, 5), 0);
    EXPECT_EQ(w.g().Edit().changed, 0);
}

TEST_F(CellEditTest, RefusedContentKeepsTextAndMark) {
    struct Case {
        const char* typed;
        const char* message;
    };
    // Text without a bar in a field with subfields; a bar as the last
    // character, which cannot start a subfield (the commit answers 0 and the
    // typed text stays pending).
    const Case cases[] = {{"新题名", "请输入|符"}, {"|a新题名|", "字段内容有误，无法识别子字段"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Opening again in each pass drops the edit and record of the case before.
        w.Open(QStringLiteral("cnmarc"), {{"200", "1 ", "|a旧题名"}});
        prompts.clear();
        GridNode* f200 = w.Field(QStringLiteral("200"));
        w.Click(f200);
        const int row = w.RowOf(f200);
        w.Type(row, 5, QString::fromUtf8(c.typed));
        EXPECT_EQ(w.Enter(), 0);
        EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(w.g().EditText, QString::fromUtf8(c.typed));
        EXPECT_EQ(w.g().CellEditMark(row, 5), 1);
        EXPECT_EQ(w.g().Edit().changed, 1);
        EXPECT_EQ(w.RecordField(QStringLiteral("200"))->content, QStringLiteral("|a旧题名"));
        EXPECT_EQ(w.g().TextMatrix(row, 5), QStringLiteral("|a旧题名"));

        // A command in between puts the text from before the edit back.
        w.g().SetTextMatrix(row, 5, QString::fromUtf8(c.typed));
        // The cell was just given the refused text, so the old title checked next can only come
        // from FinishCellEdit.
        w.editing->FinishCellEdit();
        EXPECT_EQ(w.g().TextMatrix(row, 5), QStringLiteral("|a旧题名"));
        EXPECT_EQ(w.g().CellEditMark(row, 5), 0);
        EXPECT_EQ(w.g().Edit().changed, 0);
    }
}

// Type marks the cell and sets the change flag even for equal text. The commit must notice that
// nothing differs, clear the mark and leave column 6 without "update".
TEST_F(CellEditTest, SameTextCommitsNothing) {
    w.Open(QStringLiteral("cnmarc"), {{"200", "1 ", "|a旧题名"}});
    GridNode* f200 = w.Field(QStringLiteral("200"));
    w.Click(f200);
    const int row = w.RowOf(f200);
    w.Type(row, 5, QStringLiteral("|a旧题名"));
    EXPECT_EQ(w.Enter(), -1);
    EXPECT_EQ(w.g().CellEditMark(row, 5), 0);
    EXPECT_NE(w.g().TextMatrix(row, 6), QStringLiteral("update"));
}

TEST_F(CellEditTest, LinkedUsmarcHeadingKeepsItsControlledSubfields) {
    w.Open(QStringLiteral("usmarc"), {{"100", "1 ", "|aKnuth|0VSK  0001"}, {"245", "10", "|aArt"}});
    GridNode* f100 = w.Field(QStringLiteral("100"));
    w.Click(f100);
    const int row = w.RowOf(f100);
    // A retyped $a changes nothing: the stored one wins.
    w.Type(row, 5, QStringLiteral("|aOther|0VSK  0001"));
    EXPECT_EQ(w.Enter(), -1);
    // The result is still -1: the typed $a is replaced by the stored one, not refused with a
    // message.
    EXPECT_EQ(w.RecordField(QStringLiteral("100"))->content, QStringLiteral("|aKnuth|0VSK  0001"));
    EXPECT_EQ(w.g().TextMatrix(row, 5), QStringLiteral("|aKnuth|0VSK  0001"));
    // An added $e goes before $0.
    w.Type(row, 5, QStringLiteral("|aKnuth|0VSK  0001|eauthor"));
    EXPECT_EQ(w.Enter(), -1);
    EXPECT_EQ(w.RecordField(QStringLiteral("100"))->content, QStringLiteral("|aKnuth|eauthor|0VSK  0001"));
    // The subfield rows follow the stored order, not the typed order a, 0, e.
    EXPECT_EQ(w.SubRows(f100), QStringLiteral("|a,|e,|0"));
}

// The stored 100 has no $0, so it is not linked. The typed $0 and $7 are dropped without a refusal
// and only $a reaches the record.
TEST_F(CellEditTest, UnlinkedHeadingLosesTypedLinkSubfields) {
    w.Open(QStringLiteral("usmarc"), {{"100", "1 ", "|aKnuth"}});
    GridNode* f100 = w.Field(QStringLiteral("100"));
    w.Click(f100);
    w.Type(w.RowOf(f100), 5, QStringLiteral("|aKnuth|0X1|7ab"));
    EXPECT_EQ(w.Enter(), -1);
    EXPECT_EQ(w.RecordField(QStringLiteral("100"))->content, QStringLiteral("|aKnuth"));
}

// The $7 goes whether it holds two characters or eight, and a run of two is removed whole. Content
// that ends in another subfield comes back unchanged.
TEST_F(CellEditTest, TrailingSubfield7IsHiddenFromGridText) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"|aName|7ab", "|aName"},
        {"|aName|7abcdefgh", "|aName"},
        {"|aName|7abcdefgh|7abcdefgh", "|aName"},
        {"|aName|bOther", "|aName|bOther"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HideTrailingSubfield7(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The flag names the blanks to keep. For the typed "  x  ", B keeps those in front, H those
// behind, T both, and an empty flag trims both ends.
TEST_F(CellEditTest, SubfieldDataIsTrimmedByItsFlag) {
    const struct {
        const char* flag;
        const char* stored;
    } cases[] = {{"B", "|a  x"}, {"H", "|ax  "}, {"T", "|a  x  "}, {"", "|ax"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        // Written in each pass before the window opens, so the commit runs under this case's flag
        // and the empty one replaces T.
        SaveSetting(AppState().str_appname,
                    RuleSection(QStringLiteral("cnmarc"), QStringLiteral("300"), QStringLiteral("|a")),
                    QStringLiteral("specialflag"), QString::fromUtf8(c.flag));
        w.Open(QStringLiteral("cnmarc"), {{"300", "  ", "|aold"}});
        GridNode* a = w.Sub(w.Field(QStringLiteral("300")), QStringLiteral("|a"));
        w.Click(a);
        w.Type(w.RowOf(a), 5, QStringLiteral("  x  "));
        EXPECT_EQ(w.Enter(), -1);
        EXPECT_EQ(w.RecordField(QStringLiteral("300"))->content, QString::fromUtf8(c.stored));
        // The edit was made on the subfield row, so the field row above it has to show the new
        // joined content as well.
        EXPECT_EQ(w.g().TextMatrix(w.RowOf(w.Field(QStringLiteral("300"))), 5), QString::fromUtf8(c.stored));
    }
}

// Here $a is edited on its own row instead of in the field's content. The commit answers -1, yet
// the cell returns to "Knuth" and the record keeps its heading and link.
TEST_F(CellEditTest, ControlledSubfieldOfLinkedHeadingIsPutBack) {
    w.Open(QStringLiteral("usmarc"), {{"100", "1 ", "|aKnuth|0VSK  0001"}});
    GridNode* a = w.Sub(w.Field(QStringLiteral("100")), QStringLiteral("|a"));
    w.Click(a);
    w.Type(w.RowOf(a), 5, QStringLiteral("Other"));
    EXPECT_EQ(w.Enter(), -1);
    EXPECT_EQ(w.g().TextMatrix(w.RowOf(a), 5), QStringLiteral("Knuth"));
    EXPECT_EQ(w.RecordField(QStringLiteral("100"))->content, QStringLiteral("|aKnuth|0VSK  0001"));
}

// The typed volume parts are added to the link as it stood before the edit,
// whether the cell editor is still open or the cell was left.
TEST_F(CellEditTest, SeriesNumberingTakesTypedVolumeOnce) {
    // 0 commits from the open editor with Enter; -1 first moves the text into the cell with Leave.
    for (int mode : {0, -1}) {
        SCOPED_TRACE(mode);
        w.Open(QStringLiteral("cnmarc"), {{"410", " 0", "|12001 |aSeries|3VSK  0001"}});
        GridNode* f410 = w.Field(QStringLiteral("410"));
        GridNode* link = w.Sub(f410, QStringLiteral("|1"));
        ASSERT_NE(link, nullptr);
        const QString before = w.g().TextMatrix(w.RowOf(link), 5);
        ASSERT_TRUE(w.g().TextMatrix(w.RowOf(f410), 5).contains(QStringLiteral("|3VSK  ")));
        w.Click(link);
        w.Type(w.RowOf(link), 5, before + QStringLiteral("|v3"));
        EXPECT_EQ(mode == 0 ? w.Enter() : w.Leave(), -1);
        EXPECT_EQ(w.g().TextMatrix(w.RowOf(link), 5), before + QStringLiteral("|v3"));
        // The content is compared whole, so a volume added twice, as in "|v3|v3", would fail here.
        EXPECT_EQ(w.RecordField(QStringLiteral("410"))->content, QStringLiteral("|1") + before + QStringLiteral("|v3"));
    }
}

TEST_F(CellEditTest, RecordKindIsDerivedAgain) {
    // "jpn" at 100 $a/22-24 makes the cataloguing language Japanese.
    w.Open(QStringLiteral("cnmarc"), {{"100", "  ", "|a20240101d2024    em y0chiy50      ea"}});
    GridNode* a = w.Sub(w.Field(QStringLiteral("100")), QStringLiteral("|a"));
    w.Click(a);
    QString data = w.g().TextMatrix(w.RowOf(a), 5);
    // Counted from 0, places 22 to 24 hold "chi" in this $a. Replacing exactly three characters
    // keeps the later positions in place.
    data.replace(22, 3, QStringLiteral("jpn"));
    w.Type(w.RowOf(a), 5, data);
    EXPECT_EQ(w.Enter(), -1);
    // Open sets the language to 0 for cnmarc, so the 2 comes from the commit.
    EXPECT_EQ(w.state.n_language, 2);

    // A leader typed with /06 "c" makes the material music.
    w.Open(QStringLiteral("cnmarc"), {{"000", "", "nam0 22"}, {"200", "1 ", "|aT"}});
    GridNode* leader = w.Field(QStringLiteral("000"));
    w.Click(leader);
    QString shown = w.g().TextMatrix(w.RowOf(leader), 5);
    // The leader text starts at /05, so index 1 is /06: in "nam0 22" it is the "a".
    shown[1] = QLatin1Char('c');
    w.Type(w.RowOf(leader), 5, shown);
    EXPECT_EQ(w.Enter(), -1);
    EXPECT_EQ(w.state.n_material, 2);
}

// A blank indicator is typed as an underscore and stored as a space, so "0_" becomes "0 ". The
// value "9_" is refused with 0 and the record keeps "1 ".
TEST_F(CellEditTest, IndicatorCommitTable) {
    const struct {
        const char* typed;
        int result;
        const char* stored;
    } cases[] = {{"1_", -1, "1 "}, {"0_", -1, "0 "}, {"9_", 0, "1 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w.Open(QStringLiteral("cnmarc"), {{"200", "1 ", "|aT"}});
        GridNode* f200 = w.Field(QStringLiteral("200"));
        w.Click(f200);
        w.Type(w.RowOf(f200), 3, QString::fromUtf8(c.typed));
        EXPECT_EQ(w.Enter(), c.result);
        EXPECT_EQ(w.RecordField(QStringLiteral("200"))->indicator, QString::fromUtf8(c.stored));
    }
}

}  // namespace
