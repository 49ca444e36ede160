// The duplicate-search check over a real local temporary database made by
// the settings generator, with history rows written by the search history
// itself, and the title and name forms it tries.
#include "submission/duplicate_search.h"
#include "submission/title_author_match.h"
#include "submission/title_texts.h"

#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "query/search_history.h"
#include "submission_records.h"
#include "test_env.h"

namespace {

// One search as the search window records it: the query (term and
// attributes in the query-string form), the databases, the charset.
struct Search {
    // The quoted term comes first, then attributes separated by slashes. The first attribute is
    // the kind of search: 7 for ISBN, 8 for ISSN, 4 for title and 1003 for a name. The fifth is
    // the truncation, as the 3 in /4////3/.
    const char* query;
    // One database code or several joined by commas; a search counts for each database listed.
    const char* databases;
};

// Gives each test its own seeded settings and local database. CheckDuplicateSearch takes neither
// as an argument, so both must be in place in the shared state before it is called.
class DuplicateSearchTest : public testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedSettings(o);
        SeedDatabases(o);
        // The file is opened only after SeedDatabases has made it.
        db = Database::Open(ProgramFolder() + kLocalDbFile);
        AppState().db_local = db;
        // These settings tie the four record databases to the codes used in the rows: CNMARC
        // records look for UCS01, and USMARC records with language 1 for UCS02. A history row that
        // names neither code would not count for them.
        SaveSetting(kAppMain, "defaulthost1\\cndatabase", "databasename", "UCS01");
        SaveSetting(kAppMain, "defaulthost1\\usdatabase", "databasename", "UCS02");
        SaveSetting(kAppMain, "defaulthost1\\jpdatabase", "databasename", "UCS03");
        SaveSetting(kAppMain, "defaulthost1\\rudatabase", "databasename", "UCS04");
    }
    // The clock is shared by the whole process; without the reset, the last fixed time would carry
    // over into later tests.
    void TearDown() override { SetHistoryClock({}); }

    // Writes the searches, one a second, the last the newest.
    void Searched(std::initializer_list<Search> searches) {
        // Empties the history first, so that rows from the previous case cannot answer for this
        // one.
        db->Execute("delete from table_sHis");
        QDateTime t(QDate(2026, 3, 5), QTime(9, 0, 0));
        for (const Search& s : searches) {
            // The lambda copies t, so the clock stands still at this row's second until the next
            // round replaces it. SaveSearchHistory takes the row's date and time from that clock.
            SetHistoryClock([t] { return t; });
            // ASSERT_TRUE returns from the enclosing function on failure, which is why this helper
            // has to return void.
            ASSERT_TRUE(SaveSearchHistory(*db, QString::fromUtf8(s.query), QString::fromLatin1(s.databases), "GBK"))
                << s.query;
            t = t.addSecs(1);
        }
    }

    // A second owner beside AppState().db_local: the connection stays open here even when a test
    // resets the shared pointer.
    std::shared_ptr<Database> db;
};

// One history, one record and whether the record counts as already searched. The language matters
// for choosing the database in which the search must have been made.
struct Case {
    const char* name;
    std::initializer_list<Search> searches;
    const char* marc;
    int language;
    std::initializer_list<F> record;
    bool searched;
};

// The ISBN forms meet because 978-7-111-12345-6 and 7-111-12345-X share the digits 711112345 and
// differ only in prefix and check digit. In 245, the second indicator 4 skips the four characters
// of "The ", so "history of China" is found; with a blank indicator the title is tried from The
// only. A title search normally has to match from the beginning, so "of China" needs truncation 3.
// Pinyin words may stop early, as hong lou does for hong lou meng, but initials must be complete:
// HL does not match HLM.
const Case kCases[] = {
    // ISBNs: a search for either form finds the other.
    {"ISBN-13 searched, ISBN-10 with hyphens in 010",
     {{"\"978-7-111-12345-6\"/7////1/", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"010", "  ", "|a7-111-12345-X|dCNY20.00"}}, true},
    {"ISBN-10 searched, ISBN-13 with a qualifier in 020",
     {{"\"7-111-12345-X\"/7/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"020", "  ", "|a9787111123456 (pbk.)"}}, true},
    {"ISBN in $z", {{"\"0-306-40615-2\"/7/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"020", "  ", "|a1111111111|z0306406152"}}, true},
    {"978 number of 9 characters is not looked up", {{"\"978711112\"/7/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"020", "  ", "|a978711112"}}, false},
    // ISSNs: exact, the record's side in lower case.
    {"ISSN x searched, X in 022", {{"\"1234-567x\"/8/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"022", "0 ", "|a1234-567X"}}, true},
    {"ISSN in CNMARC 011 $y", {{"\"1234-5679\"/8/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nas0 1 "}, {"011", "  ", "|a0000-0000|y1234-5679"}}, true},
    {"ISSN of 8 characters is not looked up", {{"\"1234-567x\"/8/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"022", "0 ", "|a1234567X"}}, false},
    // Database and age of the rows.
    {"searched in another database", {{"\"978-7-111-12345-6\"/7/////", "UCS02"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"010", "  ", "|a978-7-111-12345-6"}}, false},
    {"searched in the right one among several", {{"\"978-7-111-12345-6\"/7/////", "UCS02,UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"010", "  ", "|a978-7-111-12345-6"}}, true},
    {"no history", {}, "cnmarc", 0, {{"000", "", "nam0 1 "}, {"010", "  ", "|a978-7-111-12345-6"}}, false},
    {"a union record needs no history", {}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"099", "  ", "|aVSK 0000001|bu"}}, true},
    {"a union record with $b n is new", {}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"099", "  ", "|aVSK 0000001|bn"}}, false},
    // USMARC titles: the article, truncation.
    {"245 without its article", {{"\"history of China\"/4/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"245", "14", "|aThe history of China /|cby Li."}}, true},
    {"245 with its article", {{"\"The history of China\"/4/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"245", "14", "|aThe history of China /|cby Li."}}, true},
    {"245 without article count", {{"\"history of China\"/4/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"245", "1 ", "|aThe history of China /|cby Li."}}, false},
    {"a title searched past $a into $b", {{"\"history of China a survey\"/4/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"245", "10", "|ahistory of China :|ba survey"}}, true},
    {"title with truncation 3 found inside", {{"\"of China\"/4////3/", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"245", "10", "|aThe history of China"}}, true},
    {"title without truncation only as its beginning", {{"\"of China\"/4/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"245", "10", "|aThe history of China"}}, false},
    // CNMARC titles: squeezed, pinyin and its initials, embedded titles.
    {"CNMARC 200 $a and $e, searched with blanks", {{"\"中国 古代史 研究\"/4/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"200", "1 ", "|a中国古代史|e研究|f李明著"}}, true},
    {"CNMARC 200 $f is not part of the title", {{"\"中国古代史李明\"/4/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"200", "1 ", "|a中国古代史|f李明著"}}, false},
    {"pinyin: the first words", {{"\"hong lou\"/4/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"200", "1 ", "|a红楼梦|Ahong lou meng"}}, true},
    {"pinyin: its initials", {{"\"HLM\"/4/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"200", "1 ", "|a红楼梦|Ahong-lou meng"}}, true},
    {"pinyin: initials of some words only", {{"\"HL\"/4/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"200", "1 ", "|a红楼|Ahong lou meng"}}, false},
    {"461 embedded 200 $a and $h", {{"\"中国丛书 第1辑\"/4/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"461", " 0", "|12001 |a中国丛书|f编委会|h第1辑"}}, true},
    {"461 embedded 200 $f is left out", {{"\"中国丛书编委会\"/4/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"461", " 0", "|12001 |a中国丛书|f编委会|h第1辑"}}, false},
    // USMARC names.
    {"inverted name", {{"\"Smith, John\"/1003/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"100", "1 ", "|aSmith, John,|d1950-"}}, true},
    {"direct name", {{"\"John Smith\"/1003/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"100", "1 ", "|aSmith, John,|d1950-"}}, true},
    {"direct name and date", {{"\"John Smith 1950\"/1003/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"100", "1 ", "|aSmith, John,|d1950-"}}, true},
    {"a name without comma: no direct form", {{"\"John Smith\"/1003/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"100", "0 ", "|aSmith John"}}, false},
    {"fuller form in $q", {{"\"Xiaoming Wang\"/1003/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"100", "1 ", "|aWang, X.|q(Xiaoming)"}}, true},
    {"a Chinese $q is not used", {{"\"王小明 Wang\"/1003/////", "UCS02"}}, "usmarc", 1,
     {{"000", "", "nam a  "}, {"100", "1 ", "|aWang, X.|q王小明"}}, false},
    // CNMARC names.
    {"Chinese name with blanks", {{"\"曹 雪芹\"/1003/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"701", " 0", "|a曹|Acao|b雪芹|Bxue qin"}}, true},
    {"pinyin with a blank", {{"\"cao xue qin\"/1003/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"701", " 0", "|a曹|Acao|b雪芹|Bxue qin"}}, true},
    {"pinyin initials", {{"\"CXQ\"/1003/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"701", " 0", "|a曹|Acao|b雪芹|Bxue qin"}}, true},
    {"a name field out of the list", {{"\"曹雪芹\"/1003/////", "UCS01"}}, "cnmarc", 0,
     {{"000", "", "nam0 1 "}, {"700", " 0", "|a曹雪芹"}}, false},
    // Formats without candidates.
    {"mckmarc", {{"\"History\"/4/////", "UCS01"}}, "mckmarc", 0,
     {{"000", "", "nam a  "}, {"245", "10", "|aHistory"}}, false},
};

TEST_F(DuplicateSearchTest, RecordsAgainstTheirSearches) {
    // Spans all rows, so the final check covers them together: an ordinary answer, yes or no,
    // raises no prompt.
    ScopedScriptedPrompts prompts;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Rewrites the history before every check; the rows of kCases are independent of their
        // order.
        Searched(c.searches);
        const QString marc = QString::fromLatin1(c.marc);
        EXPECT_EQ(CheckDuplicateSearch(MakeRecord(marc, c.record), marc, c.language), c.searched);
    }
    EXPECT_TRUE(prompts.asked().isEmpty());
}

// The ISBN is written first and is therefore the oldest row. With 29 title searches after it, it
// is the 30th newest and still found; the next search makes it the 31st, and the answer turns to
// false.
TEST_F(DuplicateSearchTest, OnlyTheThirtyNewestRowsCount) {
    const colfield record = MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"010", "  ", "|a978-7-111-12345-6"}});
    // The ISBN, then 29 other searches: still among the 30 newest.
    std::vector<QByteArray> others;
    for (int i = 0; i < 30; ++i) others.push_back(QStringLiteral("\"书名%1\"/4/////").arg(i).toUtf8());
    db->Execute("delete from table_sHis");
    QDateTime t(QDate(2026, 3, 5), QTime(9, 0, 0));
    // Captures t by reference so that each call moves it on by a second, while the clock inside
    // keeps a copy of the current value. Distinct seconds give the rows a clear order by age.
    auto search = [&](const QString& query) {
        SetHistoryClock([t] { return t; });
        ASSERT_TRUE(SaveSearchHistory(*db, query, "UCS01", "GBK"));
        t = t.addSecs(1);
    };
    search("\"978-7-111-12345-6\"/7/////");
    for (int i = 0; i < 29; ++i) search(QString::fromUtf8(others[i]));
    EXPECT_TRUE(CheckDuplicateSearch(record, "cnmarc", 0));
    search(QString::fromUtf8(others[29]));
    EXPECT_FALSE(CheckDuplicateSearch(record, "cnmarc", 0));
    // Rows of one second are told apart by their order of writing.
    db->Execute("update table_sHis set cdate='20260305', ctime='09:00:00'");
    // With all 31 times equal, the ISBN must still rank as the oldest because it was written
    // first. Sorting by date and time alone would leave its place open and could bring it back
    // among the thirty.
    EXPECT_FALSE(CheckDuplicateSearch(record, "cnmarc", 0));
}

// Each block causes one kind of failure and expects false with exactly one message. False alone
// would prove little, because the search for Histories does not match the title History anyway;
// the message shows that the error was met. Every block has its own prompts, so each count starts
// from zero.
TEST_F(DuplicateSearchTest, RunTimeErrorsAreReportedAndFail) {
    const colfield record = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"245", "10", "|aHistory"}});
    Searched({{"\"Histories\"/4/////", "UCS02"}});
    {
        // A malformed equivalence table.
        ScopedScriptedPrompts prompts;
        SaveSetting("d3950urodir", "SpecialRep\\Member", "latin1", "x");
        EXPECT_FALSE(CheckDuplicateSearch(record, "usmarc", 1));
        EXPECT_EQ(prompts.messages().size(), 1);
        // Put back to 0 before the next block, which must fail because of its own row and not
        // because of this table.
        SaveSetting("d3950urodir", "SpecialRep\\Member", "latin1", "0");
    }
    {
        // A history row without a word.
        ScopedScriptedPrompts prompts;
        // The date in 2030 makes this the newest row, ahead of those Searched wrote in 2026, so it
        // falls within the rows that are read.
        db->Execute("insert into table_sHis(stype,sword,dbname,cdate,ctime) values('TITLE',NULL,'UCS02','20300101','00:00:00')");
        EXPECT_FALSE(CheckDuplicateSearch(record, "usmarc", 1));
        EXPECT_EQ(prompts.messages().size(), 1);
    }
    {
        // No local database.
        ScopedScriptedPrompts prompts;
        // Comes last because the steps above need the database. It clears only the shared pointer,
        // and SetUp sets that again for the next test.
        AppState().db_local.reset();
        EXPECT_FALSE(CheckDuplicateSearch(record, "usmarc", 1));
        EXPECT_EQ(prompts.messages().size(), 1);
    }
}

// The text names the library to be searched according to the language; 1 gives 西文库.
TEST(DuplicateSearchRefusal, Text) {
    EXPECT_EQ(DuplicateSearchRefusal(1), QStringLiteral("您没有在西文库中查重，请查重后再提交记录！"));
}

// Only as many characters are compared as the shorter text has. TITLE3 and TITLE agree over five,
// so a kind with a truncation digit still fits the plain one, while ISSN and ISBN part at the
// third character.
TEST(HistoryKind, AgreesOverTheShorterLength) {
    EXPECT_TRUE(HistoryKindAgrees("TITLE3", "TITLE"));
    EXPECT_TRUE(HistoryKindAgrees("AUTHOR", "AUTHOR"));
    EXPECT_FALSE(HistoryKindAgrees("AUTHOR3", "TITLE"));
    EXPECT_FALSE(HistoryKindAgrees("ISSN", "ISBN"));
}

// ---------------------------------------------------------------------------
// The forms of a field

TEST(TitleAuthorForms, UsmarcNames) {
    // The first four members are the subfields of one name field, and forms lists the texts
    // expected from them in exact order. Each form comes twice, with the date attached directly
    // and after a blank; without a date the two are equal and both stay in the list. An inverted
    // name is turned at its first comma, ASCII or full-width: "Smith, John," becomes " John,
    // Smith", keeping the blank that followed the comma. An open parenthesis adds the text behind
    // it, so "(Bob)" gives "Bob)". An empty $a gives no forms, even with a date.
    struct Case {
        const char* a;
        const char* q;
        const char* d;
        const char* b;
        QStringList forms;
    } cases[] = {
        {"", "", "1950-", "", {}},
        {"Smith John", "", "1950-", "", {"Smith John1950-", "Smith John 1950-"}},
        {"Smith, John,", "", "1950-", "",
         {"Smith, John,1950-", "Smith, John, 1950-", " John, Smith1950-", " John, Smith 1950-"}},
        {"Pius, II,", "", "", "II", {"Pius, II,", "Pius, II,", "Pius, II,II", "Pius, II, II", " II, Pius", " II, Pius"}},
        {"Wang, X.", "Xiaoming", "", "",
         {"Wang, X.", "Wang, X.", " X. Wang", " X. Wang", "Xiaoming Wang", "Xiaoming Wang", "Wang, X. Xiaoming",
          "Wang, X. Xiaoming"}},
        {"Wang, X.", "王小明", "", "", {"Wang, X.", "Wang, X.", " X. Wang", " X. Wang"}},
        {"Li，Ming (Bob)", "", "", "",
         {"Li，Ming (Bob)", "Li，Ming (Bob)", "Ming (Bob) Li", "Ming (Bob) Li", "Bob)", "Bob)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        const QString d = QString::fromUtf8(c.d);
        const QString b = QString::fromUtf8(c.b);
        // Date and numeration are each passed plain and with a blank in front. An empty value is
        // passed empty both times, since a lone blank would add a stray blank to the form.
        const QList<AuthorForm> forms =
            UsmarcAuthorForms(QString::fromUtf8(c.a), QString::fromUtf8(c.q), d, d.isEmpty() ? d : " " + d, b,
                              b.isEmpty() ? b : " " + b);
        QStringList texts;
        for (const AuthorForm& f : forms) {
            texts << f.text;
            // Blanks separate words in USMARC names, so none of these forms asks for squeezing.
            EXPECT_EQ(f.squeeze, 0);
        }
        EXPECT_EQ(texts, c.forms);
    }
}

TEST(TitleAuthorForms, CnmarcNames) {
    const QList<AuthorForm> forms = CnmarcAuthorForms("曹", "cao", "著", "Cao, Xueqin", "雪芹", "xue qin");
    // The second member is the squeeze flag. It is 1 for the Chinese forms and the initials, where
    // blanks in a search should not matter, and 0 where they separate words. The pinyin parts are
    // joined both ways, as caoxue qin and cao xue qin, and CXQ takes one letter from each word of
    // the latter. The name with a comma is added as it stands and turned round.
    const QList<AuthorForm> expected = {
        {"曹著", 1},           {"曹雪芹", 1},           {"cao著", 0},         {"cao 著", 0},
        {"caoxue qin", 0},     {"cao xue qin", 0},      {"C", 1},             {"CXQ", 1},
        {"Cao, Xueqin著", 0},  {"Cao, Xueqin 著", 0},   {" Xueqin Cao著", 0}, {" Xueqin Cao 著", 0},
    };
    EXPECT_EQ(forms, expected);
    EXPECT_TRUE(CnmarcAuthorForms("", "", "", "", "", "").isEmpty());
}

// One field at a time, with its lookups in exact order. The article count is in the second
// indicator of 245 but the first of 730, where 2 skips "A "; 246 has none, so its 4 changes
// nothing, and neither does the # in 245. In CNMARC, pinyin gives a Prefix and an Initials lookup
// ahead of the text. Field 200 joins $a and $e without $f and $g, 225 also keeps the volume, and
// 461 takes the title from its embedded 200 and leaves the embedded 001 out.
TEST(TitleAuthorForms, TitleLookupsOfAField) {
    struct Case {
        const char* marc;
        F field;
        QList<TitleLookup> lookups;
    } cases[] = {
        {"usmarc", {"245", "14", "|aThe history :|bof China."},
         {{TitleLookup::Text, "The history of China", 0}, {TitleLookup::Text, "history of China", 0}}},
        {"usmarc", {"245", "1#", "|aThe end"}, {{TitleLookup::Text, "The end", 0}}},
        {"usmarc", {"730", "2 ", "|aA tale"}, {{TitleLookup::Text, "A tale", 0}, {TitleLookup::Text, "tale", 0}}},
        {"usmarc", {"246", "14", "|aThe end"}, {{TitleLookup::Text, "The end", 0}}},
        {"usmarc", {"500", "  ", "|aNote"}, {}},
        {"cnmarc", {"200", "1 ", "|a红楼梦|Ahong-lou meng|e小说|f曹雪芹|g高鹗"},
         {{TitleLookup::Prefix, "hong lou meng", 0}, {TitleLookup::Initials, "HLM", 0},
          {TitleLookup::Text, "红楼梦小说", 1}}},
        {"cnmarc", {"225", "2 ", "|a丛书 名|f编者|v3"}, {{TitleLookup::Text, "丛书名3", 1}}},
        {"cnmarc", {"517", "1 ", "|a别名|zchi|Abie ming|1x"},
         {{TitleLookup::Prefix, "bie ming", 0}, {TitleLookup::Initials, "BM", 0}, {TitleLookup::Text, "别名x", 1}}},
        {"cnmarc", {"461", " 0", "|12001 |a丛书|f编|h第1辑|1001VSK 1"}, {{TitleLookup::Text, "丛书第1辑", 1}}},
        {"cnmarc", {"701", " 0", "|a曹雪芹"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.content);
        // The record holds just this field, so Item(1), counted from 1, is the one under test.
        const colfield record = MakeRecord(QString::fromLatin1(c.marc), {c.field});
        EXPECT_EQ(TitleLookups(record.Item(1), QString::fromLatin1(c.marc)), c.lookups);
    }
}

TEST(TitleAuthorForms, TextHelpers) {
    // Leading, trailing and doubled blanks yield no letters of their own, and the initials come
    // out in upper case.
    EXPECT_EQ(GetWordInitials("  hong  lou meng "), QStringLiteral("HLM"));
    EXPECT_EQ(GetWordInitials(""), QString());
    // Every hyphen, tab and line break turns into one blank, which is how hong-lou meng becomes
    // three words before its initials are taken.
    EXPECT_EQ(BlankBreaksAndHyphens("a-b\tc\nd\re"), QStringLiteral("a b c d e"));
    // The second argument is the first digit of the embedded tag and decides which subfields are
    // left out. For 2, the names in $f and $g and the pinyin in $A go, leaving 书名 and 第1辑. For 5,
    // $z and $A go, and text ahead of the first | is kept. For 7 nothing is removed here, so 著者
    // stays.
    EXPECT_EQ(GetEmbeddedTitleText("|a书名|f著者|A shu ming|g译|h第1辑", "2"), QStringLiteral("书名第1辑"));
    EXPECT_EQ(GetEmbeddedTitleText("lead|a题名|zchi|Ati ming|", "5"), QStringLiteral("lead题名"));
    EXPECT_EQ(GetEmbeddedTitleText("|a书名|f著者", "7"), QStringLiteral("书名著者"));
}

}  // namespace
