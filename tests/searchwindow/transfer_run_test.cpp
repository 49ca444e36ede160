// Transfers of marked result rows without a window: the record steps (type by
// 245, the leader/09 fix, the conversion for each export file, the print
// text), the export file names, and whole runs of a real session against the
// test server into a real SQLite table_marc, real export files and a print
// job that keeps what it was given.
#include "../search/session_test_support.h"

#include "editorwindow/record_print_text.h"
#include "localdb/local_schema.h"
#include "localdb/password_hash.h"
#include "platform/database.h"
#include "records/field_lookup.h"
#include "records/iso2709_reader.h"
#include "searchwindow/transfer_run.h"
#include "submission/record_transfer_stat.h"

#include <QDir>
#include <QTest>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

using namespace stest;
using ztest::TestServer;
using ztest::WaitFor;

namespace {

// The title of the records the test server serves and the word Browse queries for, so the query
// finds them. Record 7's printed text holds it as this word followed by " 7".
const QString kWord = QStringLiteral("书目");
const QString kNothing = QStringLiteral("nothing");

// Keeps all look-up arguments but the tag and the record type the same, so that two records read
// through it can be compared directly.
QString Field(const colfield& r, const QString& tag, const QString& type) {
    return GetFieldValue(r, QStringLiteral("find"), tag, type, -1, kNothing, -1, kNothing);
}

// A file that cannot be opened reads as empty, so a missing export shows up as a failed check on
// the bytes.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The records of an ISO 2709 file, split at their terminators (in UTF-16LE
// the terminator is 1D 00 on an even offset).
QList<QByteArray> SplitRecords(const QByteArray& bytes, int unit) {
    // Takes bytes without a byte-order mark; a leading mark would become part of the first record.
    // Bytes after the last terminator are dropped, so an unfinished record lowers the count.
    QList<QByteArray> out;
    qsizetype start = 0;
    // The step of one unit keeps i on a character boundary, so a 1D that is the high byte of a
    // UTF-16 character does not split a record. The bound leaves room for a whole unit, which
    // keeps the read of i + 1 in range. With unit 1, a terminator at index 2 gives bytes 0 to 2
    // and the next record starts at 3.
    for (qsizetype i = 0; i + unit - 1 < bytes.size(); i += unit) {
        if (bytes.at(i) == '\x1D' && (unit == 1 || bytes.at(i + 1) == '\0')) {
            out << bytes.mid(start, i + unit - start);
            start = i + unit;
        }
    }
    return out;
}

// The window side of a run: the session's recording host lists the rows, the
// marks are a set of rows, and the print job keeps each record's printed text.
class RowsSite : public TransferSite {
public:
    // Keeps a reference, so the host has to outlive the site; the fixture declares the host first
    // for that.
    explicit RowsSite(FakeHost& host) : m_host(host) {}
    // Row numbers counted from 1, as the run asks for them. The set is sorted, but the run walks
    // the rows itself and asks about them by number.
    std::set<int> marks;
    QStringList printed;
    // At 0 no print fails, because the number compared with it starts at 1.
    int failPrintAt = 0;  // the print of this record (1-based) fails
    int jobsEnded = 0;
    QList<bool> commandStates;  // TransferCommandsEnabled calls, in order
    // Filled before the prompt is answered, so a cancelled dialog is recorded too.
    QStringList answeredFilters;

    int TransferRowCount() override { return int(m_host.rows.size()); }
    bool TransferRowMarked(int row) override { return marks.count(row) > 0; }
    // Rows count from 1 here and from 0 in the host's list: row 5 reads element 4. The number
    // shown is the row's own field, which the print header uses.
    QString TransferRowShown(int row) override { return QString::number(m_host.rows.value(row - 1).shown); }
    int TransferRowConnection(int row) override { return m_host.ResultRowConnection(row); }
    QString TransferRowPosition(int row) override { return m_host.ResultRowPosition(row); }
    // The run takes a disabled search command as a sign that it may not start; tests switch it off
    // through the host to get that refusal.
    bool SearchCommandEnabled() override { return m_host.isEnabled(SessionCommand::Search); }
    void TransferStatus(const QString& text) override { m_host.SetStatusText(text); }
    // Writes a real row to the local database, which the export tests read back from table_stat.
    void TransferDownloaded(const QString& controlnum, const QString& server) override {
        RecordTransferStat(controlnum, QStringLiteral("down"), server);
    }
    void TransferCommandsEnabled(bool enabled) override { commandStates << enabled; }
    std::optional<ChosenFile> ChooseExportFile(const QString& title, const QString& filter,
                                               const QString& folder) override {
        answeredFilters << filter;
        // The scripted prompts answer with a path or with a cancel, and a cancel goes back to the
        // run as no file at all.
        const auto path = Prompts().SaveFileName(title, filter, folder);
        if (!path) return std::nullopt;
        // The prompts give no chosen filter, so the second part stays empty. A name without an
        // export ending then gets .opl: "y" becomes "y.opl".
        return ChosenFile{*path, QString()};
    }
    bool PrintTransferRecord(const colfield& record, const QString& header, const QString& footer) override {
        // The number of the record at hand is taken from the texts kept so far. With failPrintAt
        // at 2, the first record gives 0 + 1 and prints, the second gives 1 + 1 and fails without
        // being kept. A test that prints twice has to clear the kept texts first, or the count
        // goes on from the earlier run.
        if (int(printed.size()) + 1 == failPrintAt) return false;
        printed << RecordPrintText(record, header, footer);
        return true;
    }
    bool EndTransferPrint() override {
        // Counted for failed runs as well, so a test can see that a job was closed after a print
        // that broke off.
        ++jobsEnded;
        return true;
    }

private:
    FakeHost& m_host;
};

// A session listing the first batch of `count` CNMARC/GBK records titled
// kWord, a local database with the user "cat" (userid 7) logged in, and a
// run over the session's rows.
class TransferRunTest : public testing::Test {
protected:
    // The database, user name and password go into the application's shared state, where a saving
    // run looks for them. The tests change the login there and not in the fixture.
    void SetUp() override {
        db = Database::Create(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*db);
        // The id 7 comes back as the text "7" in the editid of the rows a save writes.
        db->Execute(QStringLiteral("insert into table_user (userid, username, password, userright) values (?,?,?,1)"),
                    {7, QStringLiteral("cat"), HashPassword(QStringLiteral("pw"), 1)});
        AppState().db_local = db;
        AppState().str_username = QStringLiteral("cat");
        AppState().str_password = QStringLiteral("pw");
        // Carries a fetched record's arrival from the session to the run. The hook has to come
        // first: a test uses it to take the record off the connection, so that OnRecord finds
        // none.
        session.SetTransferHandler([this](SearchSession&, int conn, int, int) {
            if (beforeRecord) beforeRecord(conn);
            run.OnRecord(conn);
        });
    }
    // Lets go of the application's share of the database so that the next test does not start with
    // this one's; the fixture's own pointer holds it until the fixture is destroyed.
    void TearDown() override { AppState().db_local.reset(); }

    // Brings the session to the state a run starts from: server up, connection set up, title query
    // answered and its rows listed.
    void Browse(int count, const QStringList& serverOptions = {QStringLiteral("--anonymous=guest 3")}) {
        ASSERT_TRUE(StartUnionCN(server, kWord, count, serverOptions));
        ASSERT_TRUE(SetUpAndWait(session, 1));
        host.SetTitleQuery(kWord);
        session.mnuQueryBuilder_Click();
        // The first batch holds at most 10 rows, so a count of 8 waits for 8 and a count of 12
        // would wait for 10. Waiting for the search command as well matters, since a run refuses
        // to start while it is disabled.
        ASSERT_TRUE(WaitFor([&] { return host.rows.size() == std::min(count, 10) && host.isEnabled(SessionCommand::Search); }));
    }
    // Starts a run and waits until it has ended.
    bool RunToEnd(TransferMode mode) {
        // Start returns before any answer has arrived; the records come in while WaitFor runs the
        // event loop. After a refused start nothing is running and the wait ends at once. The
        // result is Start's answer, so a run that breaks off later still returns true.
        const bool started = run.Start(mode);
        EXPECT_TRUE(WaitFor([&] { return !run.Running(); }));
        return started;
    }
    // The server's log since the test began, so the fetches of successive runs add up.
    QStringList Fetches() const {
        QStringList out;
        // The blank after "count=1" keeps a "count=10" out. Requests for a whole batch of several
        // rows are left out in the same way.
        for (const QString& l : server.log())
            if (l.startsWith(QLatin1String("present")) && l.contains(QLatin1String("count=1 "))) out << l;
        return out;
    }
    QString Path(const QString& name) const { return TestTempDir() + QLatin1Char('/') + name; }

    // The order of the members matters: the session and the site refer to the host, and the run
    // refers to both of them. They are built in this order and destroyed in reverse, so nothing is
    // referred to after it has gone.
    ScopedScriptedPrompts prompts;
    std::shared_ptr<Database> db;
    TestServer server;
    FakeHost host;
    SearchSession session{host};
    RowsSite site{host};
    TransferRun run{session, site};
    // Empty unless a test sets it; called with the connection's number just before the run gets
    // the record.
    std::function<void(int)> beforeRecord;
};

// Records of both types as a UTF-8 union catalogue and a GBK host send them.
QByteArray Marc21(char leader09) {
    QByteArray r = Iso2709({{QStringLiteral("001"), QStringLiteral("us0001")},
                            {QStringLiteral("245"), QStringLiteral("10$a题名")}},
                           false);
    // One byte is replaced by one byte, so the lengths and offsets written in the leader and the
    // directory stay right.
    r[9] = leader09;
    return r;
}
// Has its title in field 200 and no 245, which is what makes the steps take it for CNMARC.
QByteArray Cnmarc(bool gbk) {
    return Iso2709({{QStringLiteral("001"), QStringLiteral("cn0001")}, {QStringLiteral("200"), QStringLiteral("1 $a书名")}},
                   gbk);
}

}  // namespace

// The byte is set for a MARC 21 record in UTF-8 from a union catalogue whose leader/09 is not yet
// "a". The first case meets all of these conditions and the others each miss at least one, so they
// must come back byte for byte.
TEST(TransferRecordSteps, SavedFormKeepsTheBytesButMarksUnionUtf8Marc21AsUnicode) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString charset;
        bool unionServer;
        QString type;
        bool rewritten;
    } cases[] = {
        {"MARC 21, blank leader/09, UTF-8 union host", Marc21(' '), QStringLiteral("utf-8"), true,
         QStringLiteral("usmarc"), true},
        {"the same from a host that is no union catalogue", Marc21(' '), QStringLiteral("utf-8"), false,
         QStringLiteral("usmarc"), false},
        {"the same record from a GBK host", Marc21(' '), QStringLiteral("GBK"), true, QStringLiteral("usmarc"), false},
        {"leader/09 already a", Marc21('a'), QStringLiteral("utf-8"), true, QStringLiteral("usmarc"), false},
        {"CNMARC from a UTF-8 union host", Cnmarc(false), QStringLiteral("utf-8"), true, QStringLiteral("cnmarc"), false},
        {"CNMARC in GBK", Cnmarc(true), QStringLiteral("GBK"), true, QStringLiteral("cnmarc"), false},
    };
    for (const auto& c : cases) {
        // The two empty parts are the host and the database name, which the saved form is not
        // checked for here.
        const RecordToSave saved = PrepareRecordToSave(c.bytes, {c.charset, c.unionServer, {}, {}});
        EXPECT_TRUE(saved.ok) << c.name;
        EXPECT_EQ(saved.marctype, c.type) << c.name;
        if (!c.rewritten) {
            EXPECT_EQ(saved.editmarc, c.bytes) << c.name;
            continue;
        }
        // Stops the test before at(9) is read from a record that is too short.
        ASSERT_GT(saved.editmarc.size(), 9) << c.name;
        EXPECT_EQ(saved.editmarc.at(9), 'a') << c.name;
        // Apart from leader/09 the record reads as before, in UTF-8.
        const colfield back = ParseIso2709Record(QStringLiteral("unicode(utf-8)"), QStringLiteral("usmarc"), -1, saved.editmarc);
        // Both records go through the same parse, so any difference in the title comes from the
        // rewriting.
        EXPECT_EQ(Field(back, QStringLiteral("245"), QStringLiteral("usmarc")),
                  Field(ParseIso2709Record(QStringLiteral("unicode(utf-8)"), QStringLiteral("usmarc"), -1, c.bytes),
                        QStringLiteral("245"), QStringLiteral("usmarc")))
            << c.name;
        // The comparison above would also hold if both titles read as missing; finding the UTF-8
        // bytes of the title rules that out.
        EXPECT_TRUE(saved.editmarc.contains(QStringLiteral("题名").toUtf8())) << c.name;
    }
}

// The type comes from the record and the charset from the chosen file. What is written is parsed
// again in the target charset, so a record converted wrongly or labelled with the wrong charset
// fails on its number or its title.
TEST(TransferRecordSteps, ExportConvertsEachRecordByItsOwnType) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString charset;
        QString target;
        QString type, id, titleTag;
        char leader09;  // leader/09 of the written record (in its first unit)
    } cases[] = {
        {"CNMARC GBK to UTF-8", Cnmarc(true), QStringLiteral("GBK"), QStringLiteral("utf-8"), QStringLiteral("cnmarc"),
         QStringLiteral("cn0001"), QStringLiteral("200"), ' '},
        {"MARC 21 UTF-8 union to UTF-8", Marc21(' '), QStringLiteral("utf-8"), QStringLiteral("utf-8"),
         QStringLiteral("usmarc"), QStringLiteral("us0001"), QStringLiteral("245"), 'a'},
        {"CNMARC GBK to UCS-2", Cnmarc(true), QStringLiteral("GBK"), QStringLiteral("ucs-2"), QStringLiteral("cnmarc"),
         QStringLiteral("cn0001"), QStringLiteral("200"), ' '},
        // Never "a" over GBK bytes.
        {"MARC 21 UTF-8 union to GBK", Marc21(' '), QStringLiteral("utf-8"), QStringLiteral("GBK"),
         QStringLiteral("usmarc"), QStringLiteral("us0001"), QStringLiteral("245"), ' '},
    };
    for (const auto& c : cases) {
        const RecordToExport out = PrepareRecordToExport(c.bytes, {c.charset, true, {}, {}}, c.target, {});
        // An empty result is the failure case, and the reads by position below need bytes to read.
        ASSERT_FALSE(out.bytes.isEmpty()) << c.name;
        EXPECT_EQ(out.marctype, c.type) << c.name;
        EXPECT_EQ(out.controlnum, c.id) << c.name;
        const bool wide = c.target == QLatin1String("ucs-2");
        // Records in an export file carry no byte-order mark of their own.
        EXPECT_NE(out.bytes.left(2), QByteArray("\xFF\xFE", 2)) << c.name;
        // In UCS-2 each leader character takes two bytes, low byte first, so position 9 starts at
        // byte 18. In GBK and UTF-8 the leader is one byte a character and the position is byte 9.
        EXPECT_EQ(out.bytes.at(wide ? 18 : 9), c.leader09) << c.name;
        const colfield back = ParseIso2709Record(c.target, c.type, -1, out.bytes);
        EXPECT_EQ(Field(back, QStringLiteral("001"), c.type), c.id) << c.name;
        EXPECT_TRUE(Field(back, c.titleTag, c.type).contains(c.type == QLatin1String("cnmarc") ? QStringLiteral("书名")
                                                                                               : QStringLiteral("题名")))
            << c.name;
    }
}

// A name that already has an export ending keeps it, in whatever case, and that ending decides the
// charset even against the filter: "x.opf" with the GBK filter stays UTF-8. Any other name gets
// the filter's ending added, so "x.txt" becomes "x.txt.opf". Without a filter the ending is .opl.
TEST(TransferRecordSteps, ExportFileNamesTakeTheEndingOfTheChosenFilter) {
    const QString gbk = QStringLiteral("simple GBK Text (*.opl)");
    const QString ucs = QStringLiteral("unicode(UCS-2) Text (*.opu)");
    const QString utf = QStringLiteral("unicode(UTF-8) Text (*.opf)");
    // The order counts as well as the texts, since the file dialog lists the filters as they stand
    // between the ";;" separators.
    EXPECT_EQ(ExportFileFilter(), gbk + QStringLiteral(";;") + ucs + QStringLiteral(";;") + utf);
    const struct {
        QString chosen, filter, path, charset;
    } cases[] = {
        {QStringLiteral("/d/x"), ucs, QStringLiteral("/d/x.opu"), QStringLiteral("ucs-2")},
        {QStringLiteral("/d/x"), utf, QStringLiteral("/d/x.opf"), QStringLiteral("utf-8")},
        {QStringLiteral("/d/x"), gbk, QStringLiteral("/d/x.opl"), QStringLiteral("GBK")},
        {QStringLiteral("/d/x"), QString(), QStringLiteral("/d/x.opl"), QStringLiteral("GBK")},
        {QStringLiteral("/d/x.txt"), utf, QStringLiteral("/d/x.txt.opf"), QStringLiteral("utf-8")},
        {QStringLiteral("/d/x.opf"), gbk, QStringLiteral("/d/x.opf"), QStringLiteral("utf-8")},
        {QStringLiteral("/d/X.OPU"), gbk, QStringLiteral("/d/X.OPU"), QStringLiteral("ucs-2")},
    };
    for (const auto& c : cases) {
        const QString path = ExportPathWithEnding(c.chosen, c.filter);
        EXPECT_EQ(path, c.path) << c.chosen.toStdString();
        EXPECT_TRUE(IsExportFileName(path));
        EXPECT_EQ(ExportTargetCharset(path), c.charset) << c.chosen.toStdString();
    }
    // The ending has to be complete and start with its dot: "xopl" lacks the dot and "x.op" the
    // last letter.
    for (const char* name : {"", "x", "x.txt", "xopl", "x.op"}) EXPECT_FALSE(IsExportFileName(QLatin1String(name))) << name;
}

TEST(TransferRecordSteps, PrintHeaderNamesTheHostAndTheRowAndLongFieldsComeInPieces) {
    const QString title = QString(200, QChar(u'字'));
    const QByteArray bytes = Iso2709({{QStringLiteral("001"), QStringLiteral("cn0012")},
                                      {QStringLiteral("200"), QStringLiteral("1 $a") + title}},
                                     true);
    // In order: charset, union catalogue or not, host, database. The last two make up the first
    // line of the header.
    const TransferSource source{QStringLiteral("GBK"), true, QStringLiteral("127.0.0.1"), QStringLiteral("demo_cn")};
    QString type;
    const colfield record = PrepareRecordToPrint(bytes, source, {}, &type);
    EXPECT_EQ(type, QStringLiteral("cnmarc"));
    const QString header = TransferPrintHeader(source, QStringLiteral("12"));
    EXPECT_EQ(header, QStringLiteral("127.0.0.1:demo_cn\n  第12条"));
    const QStringList lines = RecordPrintText(record, header, QStringLiteral("\r")).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.at(0), QStringLiteral("127.0.0.1:demo_cn"));
    EXPECT_EQ(lines.at(1), QStringLiteral("  第12条"));
    // "$a" and 200 characters: the content is cut into pieces of 40.
    int pieces = 0;
    for (const QString& l : lines)
        if (l.contains(QChar(u'字'))) ++pieces;
    // The "$a" counts towards the length: 202 characters make five pieces of 40 and one of 2. The
    // first piece has "$a" and 38 of the characters, and the last still has two, so all six are
    // counted. Without the "$a" there would be five.
    EXPECT_EQ(pieces, 6);
}

// One fetch goes out for each marked row, in row order, and each record becomes a row of
// table_marc. The numbers follow on from the largest in the table, so an empty table starts at 1.
TEST_F(TransferRunTest, SaveFetchesTheMarkedRowsInOrderAndNumbersTheRowsInsideTheWrite) {
    Browse(8);
    site.marks = {2, 5};
    ASSERT_TRUE(RunToEnd(TransferMode::Save));
    EXPECT_EQ(Fetches(), (QStringList{QStringLiteral("present set=Set1 start=2 count=1 ranges=0"),
                                      QStringLiteral("present set=Set1 start=5 count=1 ranges=0")}));
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("临时库共存入2记录,记录控制号从1到2")});
    EXPECT_TRUE(host.statuses.contains(QStringLiteral("已存入1记录")));
    EXPECT_TRUE(host.statuses.contains(QStringLiteral("已存入2记录")));
    // The session has to be back at 0 after a run, or it would go on treating answers as the
    // transfer's.
    EXPECT_EQ(session.n_presentmode, 0);
    // Commands are switched off once and on once for the whole run, not around each record.
    EXPECT_EQ(site.commandStates, (QList<bool>{false, true}));

    auto rs = db->OpenRecordset(QStringLiteral("select recordid, editid, editmarc, marctype, language, editstatus "
                                               "from table_marc order by recordid"));
    // Marked rows 2 and 5 become records 1 and 2. Their bytes are compared with what the host
    // listed at k - 1, since GBK CNMARC is saved unchanged.
    for (int k : {2, 5}) {
        ASSERT_FALSE(rs->IsEOF());
        EXPECT_EQ(rs->Fields(QStringLiteral("recordid")).toInt(), k == 2 ? 1 : 2);
        EXPECT_EQ(rs->Fields(QStringLiteral("editid")).toString(), QStringLiteral("7"));
        EXPECT_EQ(rs->Fields(QStringLiteral("editmarc")).toByteArray(), host.rows.at(k - 1).record);
        EXPECT_EQ(rs->Fields(QStringLiteral("marctype")).toString(), QStringLiteral("cnmarc"));
        EXPECT_EQ(rs->Fields(QStringLiteral("language")).toString(), QStringLiteral("GBK"));
        EXPECT_EQ(rs->Fields(QStringLiteral("editstatus")).toInt(), 0);
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->IsEOF());

    // A second run goes on from the table's largest number, past 16 bits.
    db->Execute(QStringLiteral("insert into table_marc (recordid, editid, marctype) values (40000, '7', 'cnmarc')"));
    // Messages pile up over a test; clearing them leaves just the second run's. The row added
    // above makes the largest number 40000, so the next must be 40001, more than a signed 16-bit
    // number can hold.
    prompts.clear();
    site.marks = {8};
    ASSERT_TRUE(RunToEnd(TransferMode::Save));
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("临时库共存入1记录,记录控制号从40001到40001")});
    EXPECT_EQ(db->Scalar(QStringLiteral("select editmarc from table_marc where recordid = 40001")).toByteArray(),
              host.rows.at(7).record);
}

// The user is checked at the start, so a wrong password and an unknown name both end with one
// message and no trace: no request, no row, no change to the commands.
TEST_F(TransferRunTest, SaveRefusesAUserMissingFromTheUserTableBeforeAnythingIsFetched) {
    Browse(8);
    site.marks = {1, 2};
    for (const auto& login : {std::pair{QStringLiteral("cat"), QStringLiteral("wrong")},
                              std::pair{QStringLiteral("nobody"), QStringLiteral("pw")}}) {
        AppState().str_username = login.first;
        AppState().str_password = login.second;
        prompts.clear();
        EXPECT_FALSE(run.Start(TransferMode::Save));
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("当前用户不在本地用户表中，不能存入临时库。")});
    }
    // A fetch asked for would be out now: a start returns before the event
    // loop runs again.
    EXPECT_FALSE(session.RequestOut());
    EXPECT_TRUE(Fetches().isEmpty());
    EXPECT_EQ(session.n_presentmode, 0);
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(db->Scalar(QStringLiteral("select count(*) from table_marc")).toInt(), 0);
    // A refused start must not switch the commands off, because no end of a run would follow to
    // switch them on again.
    EXPECT_TRUE(site.commandStates.isEmpty());
}

TEST_F(TransferRunTest, SaveServesTheStartUpLoginThatKeepsNoPassword) {
    // The automatic start-up login keeps the user's name and id but no
    // password: the user is the table's row of that name and id, as for the
    // file import.
    Browse(8);
    site.marks = {3};
    // With an empty password the user is looked up by name and id, and both have to match the
    // table's row: "cat" with 7 is found, "cat" with 8 is refused.
    AppState().str_password.clear();
    AppState().n_userid = 7;
    ASSERT_TRUE(RunToEnd(TransferMode::Save));
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("临时库共存入1记录,记录控制号从1到1")});
    EXPECT_EQ(db->Scalar(QStringLiteral("select editid from table_marc where recordid = 1")).toString(),
              QStringLiteral("7"));

    // Another id under that name is not the start-up user.
    AppState().n_userid = 8;
    prompts.clear();
    EXPECT_FALSE(run.Start(TransferMode::Save));
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("当前用户不在本地用户表中，不能存入临时库。")});
}

TEST_F(TransferRunTest, UcsExportStartsWithOneMarkAndLogsNothing) {
    Browse(8);
    site.marks = {1, 3, 6};
    const QString path = Path(QStringLiteral("x.opu"));
    // Answers are used up in order: the path goes to the file dialog, the yes to the question
    // whether to create the file.
    prompts.answerText(path).answer(vbYes);
    ASSERT_TRUE(RunToEnd(TransferMode::Export));
    EXPECT_EQ(prompts.messages(), (QStringList{path + QStringLiteral("\n该文件不存在。\n要创建该文件吗？"),
                                               QStringLiteral("共导出3记录， 存入文件") + path}));
    EXPECT_EQ(site.answeredFilters, QStringList{ExportFileFilter()});
    // The run forgets the file when it ends; that is why the next export asks for one again.
    EXPECT_TRUE(run.str_exportfile.isEmpty());
    const QByteArray first = ReadAll(path);
    ASSERT_EQ(first.left(2), QByteArray("\xFF\xFE", 2));
    // The mark is cut off before splitting. It belongs to the file and not to the first record.
    const QList<QByteArray> records = SplitRecords(first.mid(2), 2);
    ASSERT_EQ(records.size(), 3);
    for (int k = 0; k < 3; ++k) {
        // Indexes 0, 2 and 5 are the marked rows 1, 3 and 6. The bytes differ by charset, so the
        // fields are compared after each side is parsed in its own.
        const colfield server = ParseIso2709Record(QStringLiteral("GBK"), QStringLiteral("cnmarc"), -1,
                                                   host.rows.at(QList<int>{0, 2, 5}.at(k)).record);
        const colfield back = ParseIso2709Record(QStringLiteral("ucs-2"), QStringLiteral("cnmarc"), -1, records.at(k));
        EXPECT_EQ(Field(back, QStringLiteral("001"), QStringLiteral("cnmarc")),
                  Field(server, QStringLiteral("001"), QStringLiteral("cnmarc")));
        EXPECT_EQ(Field(back, QStringLiteral("200"), QStringLiteral("cnmarc")),
                  Field(server, QStringLiteral("200"), QStringLiteral("cnmarc")));
    }
    // Unlike the GBK export, a UCS-2 export shows no running count and adds nothing to table_stat;
    // only the summary tells of it.
    for (const QString& s : host.statuses) EXPECT_FALSE(s.startsWith(QStringLiteral("已导出"))) << s.toStdString();
    EXPECT_EQ(db->Scalar(QStringLiteral("select count(*) from table_stat")).toInt(), 0);

    // The next export asks again and appends without a second mark.
    prompts.clear();
    // One answer is enough now: the file exists, so there is no question about creating it.
    prompts.answerText(path);
    ASSERT_TRUE(RunToEnd(TransferMode::Export));
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("共导出3记录， 存入文件") + path});
    // The records are added without the two bytes of the mark: a first file of 2 + n bytes grows
    // to 2 + 2n.
    EXPECT_EQ(ReadAll(path), first + first.mid(2));
}

TEST_F(TransferRunTest, GbkExportLogsEachDownloadAndNamesTheFileByTheFilter) {
    Browse(8);
    site.marks = {2, 4};
    // The question about creating the file comes after the ending has been added, so it is y.opl
    // that gets created.
    prompts.answerText(Path(QStringLiteral("y"))).answer(vbYes);
    ASSERT_TRUE(RunToEnd(TransferMode::Export));
    const QString path = Path(QStringLiteral("y.opl"));
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("共导出2记录， 存入文件") + path);
    // The ending is settled before anything is written, so no file is left under the bare name.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("y"))));
    EXPECT_TRUE(host.statuses.contains(QStringLiteral("已导出1条记录")));
    EXPECT_TRUE(host.statuses.contains(QStringLiteral("已导出2条记录")));
    const QList<QByteArray> records = SplitRecords(ReadAll(path), 1);
    ASSERT_EQ(records.size(), 2);
    auto rs = db->OpenRecordset(QStringLiteral("select controlnum, status, server from table_stat order by statid"));
    for (int k : {2, 4}) {
        // The number is padded to four digits: row 2 gives demo_cn0002. The same id has to turn up
        // in the exported record and in the download log.
        const QString id = QStringLiteral("demo_cn%1").arg(k, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(Field(ParseIso2709Record(QStringLiteral("GBK"), QStringLiteral("cnmarc"), -1, records.at(k == 2 ? 0 : 1)),
                        QStringLiteral("001"), QStringLiteral("cnmarc")),
                  id);
        ASSERT_FALSE(rs->IsEOF());
        EXPECT_EQ(rs->Fields(QStringLiteral("controlnum")).toString(), id);
        EXPECT_EQ(rs->Fields(QStringLiteral("status")).toString(), QStringLiteral("down"));
        EXPECT_EQ(rs->Fields(QStringLiteral("server")).toString(), QStringLiteral("127.0.0.1:demo_cn"));
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->IsEOF());
}

TEST_F(TransferRunTest, EndsWithoutFetchingOrWithoutASummary) {
    Browse(8);
    // Cancelling the dialog; declining to create the file and then cancelling.
    site.marks = {3};
    prompts.answerCancel();
    EXPECT_FALSE(run.Start(TransferMode::Export));
    // A no does not end the export but brings the dialog back, so a second answer is needed, here
    // the cancel.
    prompts.answerText(Path(QStringLiteral("z.opf"))).answer(vbNo).answerCancel();
    EXPECT_FALSE(run.Start(TransferMode::Export));
    // The cancels themselves show no message; the one question is all that was said.
    EXPECT_EQ(prompts.messages(), QStringList{Path(QStringLiteral("z.opf")) + QStringLiteral("\n该文件不存在。\n要创建该文件吗？")});
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("z.opf"))));
    // No mark; a request out (the search command disabled): the print says nothing.
    prompts.clear();
    site.marks.clear();
    EXPECT_FALSE(run.Start(TransferMode::Print));
    site.marks = {3};
    host.enabled[SessionCommand::Search] = false;
    for (TransferMode m : {TransferMode::Save, TransferMode::Export, TransferMode::Print}) EXPECT_FALSE(run.Start(m));
    // The first message is from the print without a mark. The other two are from the save and the
    // export while the search command is disabled.
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("没有记录被选中"), QStringLiteral("当前没有记录"),
                                               QStringLiteral("当前没有记录")}));
    EXPECT_FALSE(session.RequestOut());
    EXPECT_TRUE(Fetches().isEmpty());
    EXPECT_EQ(session.n_presentmode, 0);
    EXPECT_TRUE(site.commandStates.isEmpty());
}

TEST_F(TransferRunTest, PrintCountsOnlyPrintedRecordsAndARecordlessAnswerIsSkipped) {
    Browse(8);
    site.marks = {2, 4, 7};
    // The first answer comes without a record: its row transfers nothing.
    int answers = 0;
    // The hook moves the connection past its record before the run looks, once and for the first
    // answer. The run must then go on to the next row: three fetches, two prints.
    beforeRecord = [&](int conn) {
        if (++answers == 1) session.Client(conn)->NextRecord();
    };
    ASSERT_TRUE(RunToEnd(TransferMode::Print));
    EXPECT_EQ(Fetches().size(), 3);
    ASSERT_EQ(site.printed.size(), 2);
    // The header has the number of the row in the list, 4 and 7, while the status and the summary
    // count the prints, 1 and 2.
    EXPECT_TRUE(site.printed.at(0).startsWith(QStringLiteral("127.0.0.1:demo_cn\n  第4条\n")));
    EXPECT_TRUE(site.printed.at(1).startsWith(QStringLiteral("127.0.0.1:demo_cn\n  第7条\n")));
    EXPECT_TRUE(site.printed.at(1).contains(kWord + QStringLiteral(" 7")));
    EXPECT_EQ(site.jobsEnded, 1);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("共打印2记录")});
    EXPECT_EQ(host.statuses.filter(QStringLiteral("已打印")), (QStringList{QStringLiteral("已打印1记录"), QStringLiteral("已打印2记录")}));

    // A record the job cannot print ends the run: no summary, nothing more fetched.
    beforeRecord = nullptr;
    prompts.clear();
    // The site works out which print fails from the size of this list, so it has to start empty
    // again.
    site.printed.clear();
    site.failPrintAt = 2;
    ASSERT_TRUE(RunToEnd(TransferMode::Print));
    // The run has ended with no fetch out; every fetch it made was logged
    // by the server before it was answered.
    EXPECT_FALSE(session.RequestOut());
    // Three fetches from the first run and two from this one: rows 2 and 4 are fetched, the print
    // of 4 fails, and row 7 is not asked for.
    EXPECT_EQ(Fetches().size(), 5);
    EXPECT_EQ(site.printed.size(), 1);
    // The job is ended after a failed print too, which makes one end for each of the two runs.
    EXPECT_EQ(site.jobsEnded, 2);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(session.n_presentmode, 0);
    // The failed record does not count, so the total stays at the one that was printed.
    EXPECT_EQ(run.n_transfercount, 1);
}
