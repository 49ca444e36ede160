// The record views: lookups by tag and pattern, subfields, walking a record
// and a field, on records read by the ISO 2709 reader and on records built
// in memory; and the writing side, which changes fields and subfields in
// place.
#include "records/iso2709_reader.h"
#include "records/marc_view.h"
#include "records/record_model.h"
#include "test_env.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <ranges>
#include <vector>

// A compile-time check: an iterator that loses multi-pass walking, equality or default
// construction breaks the build here, where the cause is plain, and not deep inside a std::ranges
// call in one of the tests.
static_assert(std::ranges::forward_range<MarcRecordView>);
static_assert(std::ranges::forward_range<MarcFieldRange>);
static_assert(std::ranges::forward_range<MarcFieldView>);

namespace {

// Every record of an ISO 2709 byte stream, read by the program's reader.
std::vector<colfield> ReadAll(const QByteArray& bytes, const QString& charset, const QString& type) {
    // Walks the stream record by record: the size found at `at` cuts out one record for the parser
    // and then moves `at` past it. A size of zero or less ends the loop, which also keeps it from
    // running forever. Bytes after that point are dropped without a failure, so callers check how
    // many records came back.
    std::vector<colfield> out;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype n = Iso2709RecordSize(bytes.constData() + at, bytes.size() - at, 1, true);
        if (n <= 0) break;
        Iso2709ReadResult result;
        out.push_back(ParseIso2709Record(charset, type, 0, bytes.mid(at, n), &result));
        // EXPECT and not ASSERT: gtest's fatal assertions return from the function without a
        // value, so they don't compile in one that returns a vector. A record with errors is
        // therefore still in the result.
        EXPECT_TRUE(result.ok()) << result.errorText.toStdString();
        at += n;
    }
    return out;
}

// The line-format fixture of tests/data written as ISO 2709 by yaz-marcdump
// in `charset`.
QByteArray FixtureRecords(const QString& charset) {
    // Runs the external converter and takes what it wrote to standard output. The exit code is
    // read only once the wait has succeeded. A program that doesn't start, runs too long or exits
    // with an error gives an empty array, which the caller has to treat as a failure.
    QProcess yaz;
    yaz.start(QStringLiteral("yaz-marcdump"), {"-i", "line", "-o", "marc", "-f", "utf-8", "-t", charset,
                                               TestDataDir() + QStringLiteral("/codecs/records.txt")});
    if (!yaz.waitForFinished(kWaitLimitMs) || yaz.exitCode() != 0) return {};
    return yaz.readAllStandardOutput();
}

// The tags of the fields a range walks, joined by blanks.
template <class Range>
QString Tags(const Range& range) {
    // A template, so that one helper serves a whole record view and the range of a pattern lookup
    // alike. The tags come in walking order, which lets one string comparison check both which
    // fields were found and their order. Nothing found gives the empty text.
    QStringList tags;
    for (const MarcFieldView f : range) tags << f.tag();
    return tags.join(u' ');
}

// A field's subfields as "code=data" items, joined by blanks.
QString Subfields(const MarcFieldView& f) {
    // The code is turned into a string before the plus signs, so that the parts join as text. Data
    // is copied as it stands, blanks included: an empty subfield shows as "a=", and the blank
    // after it is the joint.
    QStringList out;
    for (const MarcSubfieldView s : f) out << QString(s.code) + u'=' + s.data;
    return out.join(u' ');
}

QString Indicators(const MarcFieldView& f) {
    // A null character means that the field has no such indicator and shows as '-', while a blank
    // indicator stays a blank. So "--" is a control field and "  " a data field with two blank
    // indicators.
    const QChar one = f.indicator(1), two = f.indicator(2);
    return (one.isNull() ? QStringLiteral("-") : QString(one)) + (two.isNull() ? QStringLiteral("-") : QString(two));
}

// One question to a record and its answer as text. Numbers and flags are turned into strings by
// the lambda, so that lookups of different result types fit in one table.
struct Query {
    const char* what;
    std::function<QString(const MarcRecordView&)> ask;
    QString expected;
};

// A wrong answer doesn't stop the loop, so one run shows all failing queries of the table, each
// named by its trace. The comparison is made on std::string because gtest prints that as readable
// text.
void RunQueries(const MarcRecordView& record, const std::vector<Query>& queries) {
    for (const Query& q : queries) {
        SCOPED_TRACE(q.what);
        EXPECT_EQ(q.ask(record).toStdString(), q.expected.toStdString());
    }
}

// The same fixture goes through two encodings, and the expected texts are shared: once decoded,
// the Chinese, Cyrillic and Greek data must be equal whichever encoding the bytes were in.
TEST(MarcView, ReadsRecordsFromTheIso2709Reader) {
    for (const char* charset : {"utf-8", "GBK"}) {
        SCOPED_TRACE(charset);
        const QByteArray bytes = FixtureRecords(QString::fromLatin1(charset));
        ASSERT_FALSE(bytes.isEmpty()) << "yaz-marcdump wrote nothing";
        const std::vector<colfield> records = ReadAll(bytes, QString::fromLatin1(charset), "usmarc");
        // Fatal, because the queries below index records 0 and 1. It also catches a stream that
        // ReadAll left before its end.
        ASSERT_EQ(records.size(), 2u);
        // The first record covers present fields of each kind. Patterns answer in record order, so
        // "00X" gives the leader as well as 001 and 008, and a single lookup with "2XX" takes the
        // first match, 245, and leaves 260.
        RunQueries(MarcRecordView(records[0]),
                   {
                       {"all tags", [](auto& r) { return Tags(r); }, "000 001 008 100 245 260 650"},
                       {"leader", [](auto& r) { return r.field("000").content(); }, "nam a   "},  // /19 last
                       {"leader subfields", [](auto& r) { return Subfields(r.field("000")); }, ""},
                       {"001", [](auto& r) { return r.field("001").content(); }, "rec-1"},
                       {"001 indicators", [](auto& r) { return Indicators(r.field("001")); }, "--"},
                       {"008 has no $a", [](auto& r) { return r.field("008").subfield('a'); }, ""},
                       {"245 $a", [](auto& r) { return r.field("245").subfield('a'); }, "中国图书馆分类法 :"},
                       {"245 $c", [](auto& r) { return r.field("245").subfield('c'); }, "国家图书馆编."},
                       {"245 indicators", [](auto& r) { return Indicators(r.field("245")); }, "10"},
                       {"245 content", [](auto& r) { return r.field("245").content(); },
                        "|a中国图书馆分类法 :|b第五版 /|c国家图书馆编."},
                       {"100 subfields", [](auto& r) { return Subfields(r.field("100")); }, "a=王五, d=1950-"},
                       {"650 indicators", [](auto& r) { return Indicators(r.field("650")); }, " 0"},
                       {"6XX", [](auto& r) { return Tags(r.fields("6XX")); }, "650"},
                       {"1XX 7XX", [](auto& r) { return Tags(r.fields({"1XX", "7XX"})); }, "100"},
                       {"00X", [](auto& r) { return Tags(r.fields("00X")); }, "000 001 008"},
                       {"first 2XX", [](auto& r) { return r.field("2XX").tag(); }, "245"},
                       {"no 700", [](auto& r) { return QString::number(r.field("700").exists()); }, "0"},
                   });
        // The second record has no 008 and no 6XX. Asking for them gives empty text or an empty
        // walk and no error, so callers may chain content() or subfield() onto a lookup that found
        // nothing.
        RunQueries(MarcRecordView(records[1]),
                   {
                       {"all tags", [](auto& r) { return Tags(r); }, "000 001 245 500 700"},
                       {"leader", [](auto& r) { return r.field("000").content(); }, "cam a   "},
                       {"245 subfields", [](auto& r) { return Subfields(r.field("245")); }, "a=Библиотека и книга n=2"},
                       {"500 $a", [](auto& r) { return r.field("500").subfield('a'); }, "ΕΛΛΗΝΙΚΑ ΚΕΙΜΕΝΑ; ±°"},
                       {"1XX 7XX", [](auto& r) { return Tags(r.fields({"1XX", "7XX"})); }, "700"},
                       {"700 $e", [](auto& r) { return r.field("700").subfields('e').join('#'); }, "editor."},
                       {"no 008", [](auto& r) { return r.field("008").content(); }, ""},
                       {"no 6XX", [](auto& r) { return Tags(r.fields("6XX")); }, ""},
                   });
    }
}

// The data of $1 starts with the embedded tag and its two indicators: "2001 |a丛书名" is tag 200,
// indicators "1 ", then its own $a. That inner $a belongs to the data of $1, which is why asking
// the 461 itself for 'a' must find nothing.
TEST(MarcView, ReadsEmbeddedFieldsOfACnmarcRecord) {
    // A CNMARC record in GBK whose 461 embeds a 200: its one subfield $1
    // holds the embedded field with bars for its delimiters.
    const QByteArray bytes = ReadFileBytes(QStringLiteral(BRELMIO_SOURCE_DIR "/tools/fuzz/corpus/iso2709/cnmarc.mrc"));
    ASSERT_FALSE(bytes.isEmpty());
    const std::vector<colfield> records = ReadAll(bytes, "GBK", "cnmarc");
    ASSERT_EQ(records.size(), 1u);
    RunQueries(MarcRecordView(records[0]),
               {
                   {"all tags", [](auto& r) { return Tags(r); }, "000 001 200 461"},
                   {"200", [](auto& r) { return Subfields(r.field("200")); }, "a=书名 f=作者"},
                   {"461 $1", [](auto& r) { return r.field("461").subfield('1'); }, "2001 |a丛书名|v3"},
                   {"461 has no $a", [](auto& r) { return r.field("461").subfield('a'); }, ""},
                   {"461 subfields", [](auto& r) { return Subfields(r.field("461")); }, "1=2001 |a丛书名|v3"},
                   {"4XX", [](auto& r) { return Tags(r.fields("4XX")); }, "461"},
               });
}

// 000 001 008 100 245 650 700 600 700 650 500 035 in this order, appended
// without placement: equal tags stand apart and the tags are out of order.
colfield Built() {
    // The record is put together with append_field, because append would move each field to its
    // place by tag and undo the disorder that these tests need.
    colfield r;
    r.marctype = "usmarc";
    r.submarclen = 1;
    // The leader is filled in by hand. A new field starts with an empty subfield list, so the list
    // has to be reset for the leader to be a field without subfields, as a control field is.
    r.append_field([] {
        field f;
        f.id = "000";
        f.content = "nam a  ";
        f.subfields.reset();
        return f;
    }());
    const struct {
        const char* tag;
        const char* ind;
        const char* content;
    } fields[] = {
        {"001", "", "ocm1"},
        {"008", "", "240101s2024"},
        {"100", "1 ", "|aAuthor, A.|d1900-"},
        {"245", "10", "|aTitle|bsub|a|aSecond a"},  // an empty $a between two
        {"650", " 0", "|aFirst subject|xForm"},
        {"700", "1 ", "|aFirst"},
        {"600", "10", "|aPerson|6880-01"},
        {"700", "12", "|aSecond|eed."},
        {"650", " 7", "|aSecond subject|2local"},
        {"500", "  ", ""},  // no subfields: the placeholder only
        {"035", "  ", "|A upper|a lower"},
    };
    // Each field is first appended to a record of its own, where its content is parsed into
    // subfields and placement can't matter as there is nothing to be placed against. Only then
    // does the parsed field go to the end of the real record.
    for (const auto& f : fields) {
        colfield one;
        one.marctype = "usmarc";
        one.append(f.tag, f.ind, f.content, "usmarc", "nothing");
        r.append_field(one.Item(1));
    }
    return r;
}

// The duplicates make the answers tell. The two 700 fields differ in their first and second
// indicators, and a 600 stands between the two 650 fields, so a lookup that sorted or grouped by
// tag would give another sequence.
TEST(MarcView, AnswersLookupsOnABuiltRecord) {
    const colfield rec = Built();
    // Lists of tags are matched field by field in record order: {"600", "700", "999"} gives 700
    // 600 700, not the 600 first. A field that fits two entries is given once, so {"6XX", "650"}
    // still yields three fields. An X stands for one digit in either case, and the pattern's
    // length must equal the tag's, so "6X" and "6XXX" find nothing.
    RunQueries(
        MarcRecordView(rec),
        {
            {"record order", [](auto& r) { return Tags(r); }, "000 001 008 100 245 650 700 600 700 650 500 035"},
            // Repeated tags: the first in record order, however the record is ordered.
            {"first 650", [](auto& r) { return r.field("650").subfield('a'); }, "First subject"},
            {"first 700", [](auto& r) { return Indicators(r.field("700")); }, "1 "},
            {"every 700", [](auto& r) { return Tags(r.fields("700")); }, "700 700"},
            {"6XX in order", [](auto& r) { return Tags(r.fields("6XX")); }, "650 600 650"},
            {"6x0 lower case", [](auto& r) { return Tags(r.fields("6x0")); }, "650 600 650"},
            {"list", [](auto& r) { return Tags(r.fields({"600", "700", "999"})); }, "700 600 700"},
            {"overlapping list", [](auto& r) { return Tags(r.fields({"6XX", "650"})); }, "650 600 650"},
            {"XXX", [](auto& r) { return Tags(r.fields("XXX")); }, "000 001 008 100 245 650 700 600 700 650 500 035"},
            {"X00", [](auto& r) { return Tags(r.fields("X00")); }, "000 100 700 600 700 500"},
            // Patterns of another length, or with a non-digit where a tag has digits.
            {"6X", [](auto& r) { return Tags(r.fields("6X")); }, ""},
            {"6XXX", [](auto& r) { return Tags(r.fields("6XXX")); }, ""},
            {"empty", [](auto& r) { return Tags(r.fields("")); }, ""},
            {"6?X", [](auto& r) { return r.field("6?X").tag(); }, ""},
            {"empty list", [](auto& r) { return Tags(r.fields({})); }, ""},
            // Tags given in any string form.
            {"QString tag", [](auto& r) { return r.field(QStringLiteral("100")).subfield('d'); }, "1900-"},
            {"UTF-16 tag", [](auto& r) { return r.field(u"100").subfield('a'); }, "Author, A."},
            {"non-ASCII", [](auto& r) { return r.field("6é").tag(); }, ""},
            // Missing tags and codes.
            {"missing tag", [](auto& r) { return r.field("246").subfield('a'); }, ""},
            {"missing tag, all", [](auto& r) { return r.field("246").subfields('a').join('#'); }, ""},
            {"missing tag content", [](auto& r) { return r.field("246").content() + r.field("246").tag(); }, ""},
            {"missing code", [](auto& r) { return r.field("245").subfield('z'); }, ""},
            // Repeated and empty subfields.
            {"245 first $a", [](auto& r) { return r.field("245").subfield('a'); }, "Title"},
            {"245 every $a", [](auto& r) { return r.field("245").subfields('a').join('#'); }, "Title##Second a"},
            {"245 walk", [](auto& r) { return Subfields(r.field("245")); }, "a=Title b=sub a= a=Second a"},
            {"600 digit code", [](auto& r) { return r.field("600").subfield('6'); }, "880-01"},
            {"035 codes by case",
             [](auto& r) { return r.field("035").subfield('A') + u'/' + r.field("035").subfield('a'); },
             " upper/ lower"},
            {"second 700", [](auto& r) { return Subfields(*std::next(r.fields("700").begin())); }, "a=Second e=ed."},
            // A data field without subfields: only the placeholder, not listed.
            {"500 walk", [](auto& r) { return Subfields(r.field("500")); }, ""},
            {"500 exists", [](auto& r) { return QString::number(bool(r.field("500"))); }, "1"},
            {"500 indicators", [](auto& r) { return Indicators(r.field("500")); }, "  "},
            // Control fields and the leader have no subfields nor indicators.
            {"008 walk", [](auto& r) { return Subfields(r.field("008")); }, ""},
            {"008 content", [](auto& r) { return r.field("008").content(); }, "240101s2024"},
            {"000 walk", [](auto& r) { return Subfields(r.field("000")) + Indicators(r.field("000")); }, "--"},
            // Indicator positions outside 1 and 2.
            {"indicator 0 and 3",
             [](auto& r) {
                 // Both positions are folded into one flag, so "1" needs a null character from
                 // each. Indicator positions count from 1, which makes 0 as much out of range as
                 // 3.
                 return QString::number(r.field("245").indicator(0).isNull() && r.field("245").indicator(3).isNull());
             },
             "1"},
        });
}

// There are two ways to hold a view of no field: a lookup that failed and a default-constructed
// view. Both must answer alike, so that code holding a view needn't know where it came from.
TEST(MarcView, AnEmptyFieldAnswersEmpty) {
    const colfield empty;
    const MarcRecordView record(empty);
    EXPECT_EQ(Tags(record), "");
    EXPECT_EQ(Tags(record.fields("XXX")), "");
    for (const MarcFieldView f : {record.field("245"), MarcFieldView()}) {
        EXPECT_FALSE(f);
        EXPECT_FALSE(f.exists());
        EXPECT_EQ(f.tag(), "");
        EXPECT_EQ(f.content(), "");
        EXPECT_TRUE(f.indicator(1).isNull());
        EXPECT_EQ(f.subfield('a'), "");
        EXPECT_TRUE(f.subfields('a').isEmpty());
        // Equal iterators mean that a range-for over the missing field runs zero times and needs
        // no check of exists() before it.
        EXPECT_TRUE(f.begin() == f.end());
    }
}

TEST(MarcView, KeepsBarsInsideSubfieldData) {
    // Exchange content (delimiter 31) may carry a bar in a subfield's data
    // outside the CNMARC embedded fields; the model keeps it in the data.
    colfield r;
    r.marctype = "usmarc";
    // 31 is 0x1F, the delimiter that splits the content appended below, where "org" marks it as
    // exchange form and not as display text with bars.
    r.subseparator = 31;
    // The literals are split after each \x1f because a hex escape takes in every hex digit that
    // follows: written together, "\x1faA" would be read as one number and the code would be lost.
    r.append("245", "10", QStringLiteral("\x1f" "aA|b not a code\x1f" "cEnd"), "usmarc", "org");
    // The record view is a temporary that is gone after this statement, while the field view is
    // used below. So a field view has to depend on the record alone and not on the view it was
    // asked from.
    const MarcFieldView f = MarcRecordView(r).field("245");
    // The bar stays in the data of $a, so no subfield 'b' comes into being. Splitting the display
    // text again at its bars would give one, which is why the lookups must go by the stored
    // subfields.
    EXPECT_EQ(f.subfield('a'), "A|b not a code");
    EXPECT_EQ(f.subfield('b'), "");
    EXPECT_EQ(Subfields(f), "a=A|b not a code c=End");
}

TEST(MarcView, ViewsTheRecordInPlace) {
    // Not const, unlike in the lookup tests: the views are taken first and the record is changed
    // under them afterwards.
    colfield r = Built();
    const MarcRecordView record(r);
    // The 245 is the fifth field of the built record (000 001 008 100 245), which is the position
    // that the change below goes to.
    const MarcFieldView title = record.field("245");
    // A change made through the model shows in a view taken before it.
    r.RebuildSubfields(r.Item(5), "|aChanged");
    EXPECT_EQ(title.subfield('a'), "Changed");
    // Fields added before and after it move it, and it stays the same field.
    r.add(
        [] {
            // The text and the subfield list are two separate members and setting one doesn't fill
            // the other. Both are given here because content() shows the text while subfield()
            // looks in the list.
            field f;
            f.id = "020";
            f.indicator = "  ";
            f.content = "|a978";
            f.subfields->append("|a", "978");
            return f;
        }(),
        1);
    // A findex of -1 leaves the position to the ordering rules.
    r.insert("900", "  ", "|aLocal", -1);
    // The view must hold on to the field itself and not to its position. With the 020 now in the
    // record, a view that remembered "fifth field" could answer for a neighbour.
    EXPECT_EQ(title.tag(), "245");
    EXPECT_EQ(title.content(), "|aChanged");
    // The record view is as old as the title view, and it finds both new fields. It therefore
    // can't rest on a list of fields gathered when it was made.
    EXPECT_EQ(record.field("020").subfield('a'), "978");
    EXPECT_EQ(Tags(record.fields("9XX")), "900");
}

TEST(MarcView, WorksWithRangeAlgorithms) {
    const colfield r = Built();
    const MarcRecordView record(r);
    // Compared with the model's own count, so the walk may neither skip a field nor stop early at
    // one without subfields, such as the leader or the 500.
    EXPECT_EQ(std::ranges::distance(record), r.count());
    EXPECT_EQ(std::ranges::distance(record.fields("7XX")), 2);
    // Only the second 650 has a $2, so the algorithm has to step past the first 650 and the 600 to
    // find it.
    EXPECT_TRUE(std::ranges::any_of(record.fields("6XX"), [](MarcFieldView f) { return f.subfield('2') == "local"; }));
    const MarcFieldView f600 = record.field("600");
    // The 600 has the codes 'a' and '6', of which one is a digit.
    EXPECT_EQ(std::ranges::count_if(f600, [](MarcSubfieldView s) { return s.code.isDigit(); }), 1);
    // Code and data by structured binding.
    QStringList seen;
    // The binding goes by the order of the members: the code has to come first and the data
    // second, and a further member in the subfield view would stop this from compiling.
    for (const auto [code, data] : record.field("100")) seen << QString(code) + data;
    EXPECT_EQ(seen, QStringList({"aAuthor, A.", "d1900-"}));
}

// The writing side: each change on a small record, the record's fields and
// each field's display content afterwards.
TEST(MarcView, WritingSideChangesFieldsAndSubfieldsInPlace) {
    // Gives each case a fresh record, so no case depends on what an earlier one changed. The two
    // 801 fields differ in their second indicator and in $b, which shows which of them a lookup
    // took.
    const auto make = [] {
        colfield r;
        r.marctype = "cnmarc";
        r.append("000", "", "nam0   ", "cnmarc", "nothing");
        r.append("001", "", "CAL 1", "cnmarc", "nothing");
        r.append("099", "  ", "|aVSK 0100000077|bn|Bx", "cnmarc", "nothing");
        r.append("200", "1 ", "|a题名|f著者", "cnmarc", "nothing");
        r.append("801", " 0", "|aCN|bBJ", "cnmarc", "nothing");
        r.append("801", " 2", "|aCN|bSH", "cnmarc", "nothing");
        r.append("998", "  ", "|bb", "cnmarc", "nothing");
        return r;
    };
    // Prints the stored display text and not the subfield list. An edit that changed only the list
    // would therefore show up as a failure. The leader's text ends in three blanks, which with the
    // joint make the four before "001=".
    const auto lines = [](const colfield& r) {
        QStringList out;
        for (int i = 1; i <= r.count(); ++i) out << r.Item(i).id + u'=' + r.Item(i).content;
        return out.join(u' ');
    };
    // A change reports through one int, so several results are packed into its decimal digits. For
    // "positions", the 801 fields stand fifth and sixth and there is no 7XX, which gives 5 * 100 +
    // 6 * 10 + 0 = 560.
    struct Case {
        const char* what;
        std::function<int(MarcRecordEdit&)> change;  // what the change answers (0 when nothing)
        int answer;
        const char* after;  // the record afterwards
    } cases[] = {
        {"set replaces the first", [](MarcRecordEdit& r) { r.field("099").setSubfield('b', "u"); return 0; }, 0,
         "000=nam0    001=CAL 1 099=|aVSK 0100000077|bu|Bx 200=|a题名|f著者 801=|aCN|bBJ 801=|aCN|bSH 998=|bb"},
        {"set adds when there is none", [](MarcRecordEdit& r) { r.field("200").setSubfield('e', "副题"); return 0; }, 0,
         "000=nam0    001=CAL 1 099=|aVSK 0100000077|bn|Bx 200=|a题名|f著者|e副题 801=|aCN|bBJ 801=|aCN|bSH 998=|bb"},
        {"add keeps a bar as data", [](MarcRecordEdit& r) { r.field("200").addSubfield('a', "a|b"); return 0; }, 0,
         "000=nam0    001=CAL 1 099=|aVSK 0100000077|bn|Bx 200=|a题名|f著者|aa|b 801=|aCN|bBJ 801=|aCN|bSH 998=|bb"},
        {"remove by code", [](MarcRecordEdit& r) { return r.field("099").removeSubfields('b'); }, 1,
         "000=nam0    001=CAL 1 099=|aVSK 0100000077|Bx 200=|a题名|f著者 801=|aCN|bBJ 801=|aCN|bSH 998=|bb"},
        {"remove in either case", [](MarcRecordEdit& r) { return r.field("099").removeSubfields('b', Qt::CaseInsensitive); },
         2, "000=nam0    001=CAL 1 099=|aVSK 0100000077 200=|a题名|f著者 801=|aCN|bBJ 801=|aCN|bSH 998=|bb"},
        {"the last subfield leaves the placeholder",
         [](MarcRecordEdit& r) {
             // The tens hold the number removed and the units the number of entries left in the
             // list: 1 * 10 + 1 = 11. The entry that stays is the empty placeholder, which adds
             // nothing to the content, hence "998=" in the expected record.
             const int n = r.field("998").removeSubfields('b');
             return n * 10 + int(r.field("998").get()->subfields->count());
         },
         11, "000=nam0    001=CAL 1 099=|aVSK 0100000077|bn|Bx 200=|a题名|f著者 801=|aCN|bBJ 801=|aCN|bSH 998="},
        {"a control field takes no subfield", [](MarcRecordEdit& r) { r.field("001").setSubfield('a', "x"); return 0; }, 0,
         "000=nam0    001=CAL 1 099=|aVSK 0100000077|bn|Bx 200=|a题名|f著者 801=|aCN|bBJ 801=|aCN|bSH 998=|bb"},
        {"no field: nothing", [](MarcRecordEdit& r) { return r.field("700").removeSubfields('a'); }, 0,
         "000=nam0    001=CAL 1 099=|aVSK 0100000077|bn|Bx 200=|a题名|f著者 801=|aCN|bBJ 801=|aCN|bSH 998=|bb"},
        {"add a field by its tag",
         [](MarcRecordEdit& r) { return int(r.addField("701", " 0", "|a曹雪芹|4著").subfields('4').size()); }, 1,
         "000=nam0    001=CAL 1 099=|aVSK 0100000077|bn|Bx 200=|a题名|f著者 701=|a曹雪芹|4著 801=|aCN|bBJ 801=|aCN|bSH "
         "998=|bb"},
        {"no field for a tag that is none", [](MarcRecordEdit& r) { return int(r.addField("7a1", "  ", "|ax").exists()); }, 0,
         "000=nam0    001=CAL 1 099=|aVSK 0100000077|bn|Bx 200=|a题名|f著者 801=|aCN|bBJ 801=|aCN|bSH 998=|bb"},
        {"remove fields by pattern", [](MarcRecordEdit& r) { return r.removeFields("8XX"); }, 2,
         "000=nam0    001=CAL 1 099=|aVSK 0100000077|bn|Bx 200=|a题名|f著者 998=|bb"},
        {"positions", [](MarcRecordEdit& r) { return r.position("801") * 100 + r.lastPosition("801") * 10 + r.position("7XX"); },
         560, "000=nam0    001=CAL 1 099=|aVSK 0100000077|bn|Bx 200=|a题名|f著者 801=|aCN|bBJ 801=|aCN|bSH 998=|bb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        colfield r = make();
        MarcRecordEdit record(r);
        // The change runs inside this check, so it has to come before the record is printed. The
        // printed record shows as well that the fields the change wasn't meant for stayed as they
        // were.
        EXPECT_EQ(c.change(record), c.answer);
        EXPECT_EQ(lines(r).toStdString(), std::string(c.after));
    }
    // A field keeps its place: a view of it still reads it after the change.
    colfield r = make();
    MarcRecordEdit record(r);
    // A read-only view is taken before the edit, and the edit then goes through a second lookup of
    // the same tag. Both must reach the same stored field for the new text to show in the older
    // view.
    const MarcFieldView f099 = record.field("099");
    record.field("099").setSubfield('a', "VSK 0200000001");
    EXPECT_EQ(f099.subfield('a'), "VSK 0200000001");
    EXPECT_TRUE(f099.hasSubfield('B'));
    EXPECT_FALSE(f099.hasSubfield('c'));
    // With repeated tags the first field answers: " 0" is the first 801, the other has " 2". A
    // control field has no indicators and gives the empty text, not two blanks.
    EXPECT_EQ(record.field("801").indicators(), " 0");
    EXPECT_EQ(record.field("001").indicators(), "");
}

}  // namespace
