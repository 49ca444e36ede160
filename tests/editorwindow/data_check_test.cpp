// The data check on an editor window's state: which records are checked at
// which level, the report lines with the grid rows of their fields, the
// marks and their reset, the working record left alone, and the list rows
// the report panel shows.
#include "editorwindow/data_check.h"

#include "data_check_records.h"
#include "editorwindow/editor_form_state.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

constexpr quint32 kErrorColour = 0x0000FF;
constexpr quint32 kWarnColour = 0x00FFFF;

// A window state holding `fields` (display content), shown in its grid,
// with ERROR and Warning colours that stand out from every other.
class DataCheckTest : public testing::Test {
protected:
    void SetUp() override {
        SeedDefaults();
        AppState().n_errorcolor = kErrorColour;
        AppState().n_warncolor = kWarnColour;
    }

    void Load(const QString& marc, int language, const std::vector<FieldSpec>& fields) {
        st.Ms_marcstring = marc;
        st.n_marcformat = marc == QLatin1String("usmarc") ? 0 : 1;
        st.n_language = language;
        st.n_material = 0;
        st.Mcolfield_allRecord = BuildRecord(marc, fields);
        st.SyncGridContext();
        st.grid.ShowRecord(-1);
    }

    // The grid row of the n-th field (1-based) tagged `tag`.
    int RowOf(const char* tag, int n = 1) const {
        int row = 1;
        for (int i = 0; i < n; ++i) row = st.grid.FindTagRow(QString::fromLatin1(tag), row + 1);
        return row;
    }

    quint32 Colour(int row) const { return st.grid.CellBackColor(row, 1).value_or(st.grid.GridBackColor()); }

    // Rows painted with the ERROR or the Warning colour.
    std::vector<int> MarkedRows() const {
        std::vector<int> rows;
        for (int row = 2; row < st.grid.Rows(); ++row)
            if (Colour(row) == kErrorColour || Colour(row) == kWarnColour) rows.push_back(row);
        return rows;
    }

    // Every field's tag, indicators and display content, and its subfields.
    static QStringList Snapshot(const colfield& r) {
        QStringList out;
        for (int i = 1; i <= r.count(); ++i) {
            const field& f = r.Item(i);
            out << f.id + '|' + f.indicator + '|' + f.content;
            if (f.subfields)
                for (int s = 1; s <= f.subfields->count(); ++s)
                    out << f.subfields->Item(s).subid + f.subfields->Item(s).subcontent;
        }
        return out;
    }

    static QString Line(const QString& text) { return text + QStringLiteral("\n\r"); }

    EditorFormState st;
};

// The first case: a Western book clean at level "X" but for its leader /05
// "x" and the wrong check digit of its ISBN.
TEST_F(DataCheckTest, LeaderErrorAndIsbnWarningThenAPassingRecheck) {
    Load("usmarc", 0, FaultyWesternBook());
    const QStringList before = Snapshot(st.Mcolfield_allRecord);
    const int row020 = RowOf("020");
    ASSERT_GT(row020, 2);
    ASSERT_LT(row020, st.grid.Rows());

    const DataCheckResult r = RunDataCheck(st);
    ASSERT_TRUE(r.validated);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.level, "X");
    // A new record has its language detected again: Western, by its 008.
    EXPECT_EQ(st.n_language, 1);
    EXPECT_EQ(st.str_checkreport, Line("(2)ERROR:\t记录头标：头标区/05应为n,a,c或p;") +
                                      Line(QStringLiteral("(%1)Warning:\t020字段：ISBN错误;").arg(row020)));
    EXPECT_EQ(MarkedRows(), (std::vector<int>{2, row020}));
    EXPECT_EQ(Colour(2), kErrorColour);
    EXPECT_EQ(Colour(row020), kWarnColour);
    // The validated copy had its /09 normalised and more; the window's record
    // is as it was, and the marks leave the rows' status words alone.
    EXPECT_EQ(Snapshot(st.Mcolfield_allRecord), before);
    EXPECT_EQ(st.grid.TextMatrix(row020, 6), "zd");

    // Mended and checked again: nothing found, the marks go.
    st.Mcolfield_allRecord.Item(1).content = QStringLiteral("nam a a");
    field& isbnField = st.Mcolfield_allRecord.Item(3);
    ASSERT_EQ(isbnField.id, "020");
    st.Mcolfield_allRecord.RebuildSubfields(isbnField, QStringLiteral("|a0-306-40615-2"));
    st.str_checkreport = QStringLiteral("stale");
    const DataCheckResult again = RunDataCheck(st);
    EXPECT_TRUE(again.passed) << again.level.toStdString() << st.str_checkreport.toStdString();
    EXPECT_EQ(st.str_checkreport, QString());
    EXPECT_TRUE(MarkedRows().empty());
    EXPECT_EQ(Colour(row020), AppState().n_zdcolor);
    // The reset leaves subfield rows folded.
    EXPECT_EQ(st.grid.RowHeight(row020 + 1), 0);
}

// Taking back earlier marks looks at field rows only: with a Warning colour
// that equals the grid's own background (the colour of unpainted subfield
// rows), the folded subfield rows stay folded.
TEST_F(DataCheckTest, ResetLeavesSubfieldRowsFolded) {
    AppState().n_warncolor = AppState().n_allbackcolor;
    std::vector<FieldSpec> book = CleanWesternBook();
    FieldOf(book, "245").content = QStringLiteral("|aTitle|bOther");
    Load("usmarc", 1, book);
    std::vector<int> folded;
    for (int row = 2; row < st.grid.Rows(); ++row)
        if (st.grid.RowHeight(row) == 0) folded.push_back(row);
    ASSERT_GE(folded.size(), 8u);
    EXPECT_TRUE(RunDataCheck(st).passed) << st.str_checkreport.toStdString();
    for (int row : folded) EXPECT_EQ(st.grid.RowHeight(row), 0) << row;
}

TEST_F(DataCheckTest, LevelSReportsItsLeaderFinding) {
    SaveSetting(QStringLiteral("d3950urodir"), QStringLiteral("institution"), QStringLiteral("name"),
                QStringLiteral("100010"));
    Load("usmarc", 1, {{"000", "", "nam a c"}, {"008", "", kWestern008}, {"245", "10", "|aTitle"},
                       {"920", "  ", "|a100010|z4"}});
    const DataCheckResult r = RunDataCheck(st);
    EXPECT_EQ(r.level, "S");
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(st.str_checkreport, Line("(2)ERROR:\t记录头标：头标区/18应为a或i;"));
    EXPECT_EQ(MarkedRows(), (std::vector<int>{2}));
    EXPECT_EQ(st.Mcolfield_allRecord.Item(1).content, "nam a c");
}

TEST_F(DataCheckTest, ChineseBookMissesMandatoryFieldsAndASubfield) {
    Load("cnmarc", 1, {{"000", "", "nam  0"},
                       {"100", "  ", "|a20010101d2001    em y0chiy0110    ea"},
                       {"101", "0 ", "|achi"},
                       {"200", "1 ", "|aTitle"},
                       {"210", "  ", "|aPlace|cPublisher"},
                       {"215", "  ", "|a200|d24cm"},
                       {"606", "0 ", "|aSubject"},
                       {"690", "  ", "|aI247"}});
    const DataCheckResult r = RunDataCheck(st);
    EXPECT_EQ(st.n_language, 0);  // detected from 100 $a/22-24
    EXPECT_EQ(r.level, "X");
    EXPECT_FALSE(r.passed);
    const int row210 = RowOf("210");
    EXPECT_TRUE(st.str_checkreport.startsWith(Line("ERROR:\t必备字段：105,801不存在;"))) << st.str_checkreport.toStdString();
    EXPECT_TRUE(st.str_checkreport.contains(Line(QStringLiteral("(%1)ERROR:\t210字段：必备子字段|d不存在;").arg(row210))))
        << st.str_checkreport.toStdString();
    EXPECT_EQ(Colour(row210), kErrorColour);
}

TEST_F(DataCheckTest, OngoingMultipartDatesIn008) {
    const struct {
        const char* dates;  // 008/06-14
        bool warned;
    } cases[] = {{"m19999999", true}, {"m1999uuuu", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dates);
        std::vector<FieldSpec> book = CleanWesternBook();
        FieldOf(book, "008").content.replace(6, 9, QString::fromLatin1(c.dates));
        FieldOf(book, "260").content = QStringLiteral("|aPlace|c1999");
        Load("usmarc", 1, book);
        const DataCheckResult r = RunDataCheck(st);
        EXPECT_EQ(r.passed, !c.warned) << st.str_checkreport.toStdString();
        const QString warning = Line(QStringLiteral("(%1)Warning:\t008字段：正在陆续出版的多卷书008/11-14用uuuu;").arg(RowOf("008")));
        EXPECT_EQ(st.str_checkreport, c.warned ? warning : QString());
    }
}

// A union record (099 $a "VSK ...") is checked only as an update (099 $b
// "u"), and at level "X" when its 001 is a union control number.  This one
// has no classification number, so GetCatalogLevel would give "J".
TEST_F(DataCheckTest, UnionRecordsAreCheckedOnlyAsUpdates) {
    const struct {
        const char* subfieldB;  // the 099's $b, "" for none
        const char* controlNumber;
        bool validated;
        const char* level;
    } cases[] = {
        {"m", "VSK 0000001", false, ""},
        {"", "VSK 0000001", false, ""},
        {"n", "VSK 0000001", true, "J"},  // $b "n": a new record
        {"u", "VSK 0000001", true, "X"},
        {"u", "VSKB0000001", true, "J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subfieldB) + " " + c.controlNumber);
        QString f099 = QStringLiteral("|aVSK 0000001");
        if (*c.subfieldB) f099 += QStringLiteral("|b") + QString::fromLatin1(c.subfieldB);
        Load("usmarc", 1, {{"000", "", "xam a a"}, {"001", "", QString::fromLatin1(c.controlNumber)},
                           {"008", "", kWestern008}, {"099", "  ", f099}, {"245", "10", "|aTitle"}});
        st.str_checkreport = QStringLiteral("earlier");
        const DataCheckResult r = RunDataCheck(st);
        EXPECT_EQ(r.validated, c.validated);
        EXPECT_EQ(r.level, QString::fromLatin1(c.level));
        if (!c.validated) {
            // Nothing shown, nothing marked, nothing cleared.
            EXPECT_EQ(st.str_checkreport, "earlier");
            EXPECT_TRUE(MarkedRows().empty());
        } else {
            EXPECT_NE(st.str_checkreport, "earlier");
        }
    }
}

// Equal tags apart from each other (block order 650, 600, 650): the second
// 650's finding names and marks its own row.
TEST_F(DataCheckTest, FindingNamesTheRowOfItsOwnField) {
    std::vector<FieldSpec> book = CleanWesternBook();
    book.push_back({"600", "10", "|aName"});
    book.push_back({"650", " 0", "|aSubject|Awrong code"});
    Load("usmarc", 1, book);
    ASSERT_EQ(st.Mcolfield_allRecord.Item(10).id, "650");
    ASSERT_EQ(st.Mcolfield_allRecord.Item(9).id, "600");
    const int second650 = RowOf("650", 2);
    ASSERT_GT(second650, RowOf("600"));
    RunDataCheck(st);
    EXPECT_EQ(st.str_checkreport, Line(QStringLiteral("(%1)Warning:\t650字段：子字段名|A不正确;").arg(second650)));
    EXPECT_EQ(MarkedRows(), (std::vector<int>{second650}));
}

// A data bar in subfield data (the working record's subfield holds "|"
// as data, as the grid stores a typed "¦" and as a record file or server
// gives a 0x7C) is data to the check: no "子字段名…不正确" for the character
// after it, in either format, whatever that character is.  A wrong code of
// a real subfield in the same record is still reported, on its own row.
// Before, the check's copy split the data at the bar and reported
// "子字段名|¦不正确" for 200 $a "a|¦b".
TEST_F(DataCheckTest, ADataBarInSubfieldDataIsNoSubfieldCode) {
    const struct {
        const char* name;
        const char* marc;
        int language;
        std::vector<FieldSpec> fields;
        const char* tag;       // the field whose $a gets `data`
        QString data;
        const char* wrongTag;  // a field whose real code is reported
        QString wrongCode;
    } cases[] = {
        {"CNMARC: a data bar before a real broken bar",
         "cnmarc",
         0,
         {{"000", "", "nam  0"},
          {"100", "  ", "|a20010101d2001    em y0chiy0110    ea"},
          {"200", "1 ", "|aTitle"},
          {"606", "0 ", "|aSubject|Cwrong"}},
         "200",
         QStringLiteral("a|\u00A6b"),
         "606",
         "C"},
        {"CNMARC: data bars before a capital and a Chinese character",
         "cnmarc",
         0,
         {{"000", "", "nam  0"},
          {"100", "  ", "|a20010101d2001    em y0chiy0110    ea"},
          {"200", "1 ", "|aTitle"},
          {"606", "0 ", "|aSubject|Cwrong"}},
         "200",
         QStringLiteral("x|Cy|中z|"),
         "606",
         "C"},
        {"MARC 21: a data bar before a capital", "usmarc", 1,
         [] {
             std::vector<FieldSpec> book = CleanWesternBook();
             book.push_back({"650", " 0", "|aSubject|Awrong code"});
             return book;
         }(),
         "245", QStringLiteral("Tom|Ax"), "650", "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(QString::fromLatin1(c.marc), c.language, c.fields);
        field* f = nullptr;
        for (int i = 1; i <= st.Mcolfield_allRecord.count() && !f; ++i)
            if (st.Mcolfield_allRecord.Item(i).id == QLatin1String(c.tag)) f = &st.Mcolfield_allRecord.Item(i);
        ASSERT_TRUE(f && f->subfields);
        f->subfields->Item(1).subcontent = c.data;
        f->content = f->contentrefresh();
        RunDataCheck(st);
        EXPECT_FALSE(st.str_checkreport.contains(QStringLiteral("%1字段：子字段名").arg(QLatin1String(c.tag))))
            << st.str_checkreport.toStdString();
        int wrongRow = 1;
        for (int i = 0; i < (QLatin1String(c.wrongTag) == QLatin1String("650") ? 2 : 1); ++i)
            wrongRow = st.grid.FindTagRow(QString::fromLatin1(c.wrongTag), wrongRow + 1);
        EXPECT_TRUE(st.str_checkreport.contains(QStringLiteral("(%1)Warning:\t%2字段：子字段名|%3不正确;")
                                                    .arg(wrongRow)
                                                    .arg(QLatin1String(c.wrongTag), c.wrongCode)))
            << st.str_checkreport.toStdString();
        // The working record keeps the data as it was.
        EXPECT_EQ(f->subfields->Item(1).subcontent, c.data);
        EXPECT_EQ(f->subfields->count(), 1);
    }
}

TEST(DataCheckCopy, KeepsEveryFieldInItsPlace) {
    // Fields out of tag order (as editing can leave them) stay where they
    // are, each parsed afresh from its display content.
    colfield working;
    working.marctype = QStringLiteral("usmarc");
    for (const FieldSpec& f : std::vector<FieldSpec>{
             {"000", "", "nam a a"}, {"245", "10", "|aTitle"}, {"020", "  ", "|a123"}, {"008", "", kWestern008}}) {
        field built;
        built.id = f.tag;
        built.indicator = f.indicators;
        built.content = f.content;
        working.append_field(built);
    }
    colfield copy = DataCheckCopy(working, QStringLiteral("usmarc"));
    ASSERT_EQ(copy.count(), 4);
    EXPECT_EQ(copy.marctype, "usmarc");
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(copy.Item(i).id, working.Item(i).id);
    ASSERT_TRUE(copy.Item(3).subfields);
    EXPECT_EQ(copy.Item(3).subfields->Item(1).subcontent, "123");
    EXPECT_FALSE(copy.Item(4).subfields);
    copy.Item(1).content = QStringLiteral("changed");
    EXPECT_EQ(working.Item(1).content, "nam a a");
}

TEST(CheckReportRows, LinesBecomeListRows) {
    const QString sixty = QStringLiteral("245字段：") + QString(54, QChar(0x6587));  // 60 characters
    ASSERT_EQ(sixty.size(), 60);
    const struct {
        const char* name;
        QString report;
        QList<CheckReportRow> rows;
    } cases[] = {
        {"leader and field",
         QStringLiteral("(2)ERROR:\t记录头标：头标区/05应为n,a,c或p;\n\r(17)Warning:\t020字段：ISBN错误;\n\r"),
         {{"2", "ERROR:", "记录头标：头标区/05应为n,a,c或p;"}, {"17", "Warning:", "020字段：ISBN错误;"}}},
        {"record level", QStringLiteral("ERROR:\t缺少主题字段6XX;\n\r"), {{"", "ERROR:", "缺少主题字段6XX;"}}},
        {"60 characters wrap 25/25/10",
         QStringLiteral("(9)ERROR:\t") + sixty + QStringLiteral("\n\r"),
         {{"9", "ERROR:", sixty.left(25)}, {"", "", sixty.mid(25, 25)}, {"", "", sixty.mid(50)}}},
        {"exactly 25 characters stay whole",
         QStringLiteral("(9)ERROR:\t") + sixty.left(25) + QStringLiteral("\n\r"),
         {{"9", "ERROR:", sixty.left(25)}}},
        {"error then warning of one field",
         QStringLiteral("(5)ERROR:\t245字段：a;\n\r(5)Warning:\t245字段：b;\n\r"),
         {{"5", "ERROR:", "245字段：a;"}, {"5", "Warning:", "245字段：b;"}}},
        // Only LF then CR ends a line; CR LF stays inside the text.
        {"CR LF is no line end", QStringLiteral("ERROR:\ta\r\nb\n\r"), {{"", "ERROR:", "a\r\nb"}}},
        {"a second TAB belongs to the body", QStringLiteral("(3)ERROR:\tx\ty\n\r"), {{"3", "ERROR:", "x\ty"}}},
        {"empty report", QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<CheckReportRow> rows = CheckReportRows(c.report);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].row, c.rows[i].row) << i;
            EXPECT_EQ(rows[i].kind, c.rows[i].kind) << i;
            EXPECT_EQ(rows[i].text, c.rows[i].text) << i;
        }
    }
}

}  // namespace
