// The transfer commands of a remote-search window against the test server:
// marked rows saved into table_marc, exported to record files, printed into
// a PDF read back with pdftotext, fetched in grid order (with the version-2
// reconnect), and every way a run ends early, after which the window browses
// as before.
#include "frmqueryresult_fixture.h"
#include "screenshot_support.h"

#include "localdb/local_schema.h"
#include "platform/ui/qt_prompts.h"
#include "localdb/record_export.h"
#include "records/field_lookup.h"
#include "records/iso2709_reader.h"
#include "search/zclient.h"
#include "searchwindow/transfer_run.h"
#include "app/install_commands.h"
#include "searchwindow/ui/transfer_commands.h"
#include "wait_limits.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>

using namespace swtest;

namespace {

// The generated titles hold this word, so a title search for it finds the records the tests put on
// the server. It is two characters long, which is four bytes in GBK and six in UTF-8; the print
// test counts characters, not bytes, when it works out its line pieces.
const QString kWord = QStringLiteral("中国");

// Fills in the arguments these tests do not vary, so a call needs a parsed record, a tag and a
// record type. The type given here should be the one the record was parsed with, "usmarc" or
// "cnmarc".
QString Field(const colfield& r, const QString& tag, const QString& type) {
    return GetFieldValue(r, QStringLiteral("find"), tag, type, -1, QStringLiteral("nothing"), -1,
                         QStringLiteral("nothing"));
}

// A file that cannot be opened reads the same as an empty one. A test that needs the content has
// to check the size or the number of records itself.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The records of a record file, split at their terminators.
QList<QByteArray> SplitRecords(const QByteArray& bytes) {
    // Scanning single bytes works for GBK and UTF-8, where no part of a longer character is 0x1D.
    // It does not work for UCS-2, so the .opu test decodes its file first and splits the text.
    QList<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == '\x1D') {
            // The terminator stays with its record, so a piece can be compared byte for byte with
            // a stored record. For "AB\x1DCD\x1D" the pieces are mid(0, 3) and mid(3, 3). Bytes
            // after the last terminator are dropped.
            out << bytes.mid(start, i + 1 - start);
            start = i + 1;
        }
    return out;
}

// The record file behind a test server --db value ("name=path,...").
QList<QByteArray> ServerRecords(const QString& dbSpec) {
    // From "demo_cn=/tmp/a.mrc,syntax=unimarc" the first section drops "demo_cn=" and the second
    // cuts at the first comma, leaving "/tmp/a.mrc". A path with a comma in it would be cut short.
    const QString path = dbSpec.section(QLatin1Char('='), 1).section(QLatin1Char(','), 0, 0);
    return SplitRecords(ReadAll(path));
}

// Gives an empty string when the program cannot be started, runs past the limit or exits with an
// error, so callers check for text before they compare. The output is read as UTF-8, which is why
// the callers ask their tools for UTF-8.
QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(kWaitLimitMs) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The usual order in a test is Search, Mark, trigger a command, WaitForEnd, then a look at the
// prompts, the server's log and the local tables. A test that needs its own hosts does without
// Search and has to set `run` itself before it calls WaitForEnd.
class Transfers : public SearchWindowFixture {
protected:
    void SetUp() override {
        SearchWindowFixture::SetUp();
        RegisterSearchWindowCommands();
        // Saving checks the current user name and password against the local user table and
        // refuses when they do not match. With the local administrator set here, a save gets past
        // that check unless a test changes the password.
        AppState().str_username = LocalAdminName();
        AppState().str_password = LocalAdminPassword();
    }

    // A search for kWord over demo_cn (`dbSpec`, or `count` generated
    // records), the first batch listed.
    void Search(int count, const QStringList& serverOptions = {}, const stest::Values& host = {},
                QString dbSpec = {}) {
        // The last two numbers are the titles that hold the word and the titles that do not. With
        // 0 of the latter, record k of the database is also hit k of the search, which the tests
        // use to find the server's own copy of a row.
        if (dbSpec.isEmpty()) dbSpec = stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, count, 0);
        db = dbSpec;
        StartServer(dbSpec, serverOptions);
        // The extra host settings, such as version 2, are saved before the window is opened and
        // connected, so that the connection is made with them.
        for (const auto& v : host) SaveSetting(kAppMain, QStringLiteral("Hosts\\UnionCN"), v.first, v.second);
        OpenWindow();
        ConnectDefault();
        // A batch is ten records: 25 hits give "返回10条/25条记录;" and 3 hits give "返回3条/3条记录;".
        SearchTitle(kWord, QStringLiteral("127.0.0.1返回%1条/%2条记录;").arg(std::min(count, 10)).arg(count));
        run = &WindowTransferRun(*window);
    }
    // Clicks the mark column of each row; `marked`: what it shows after.
    void Mark(std::initializer_list<int> rows, bool marked = true) {
        // A click toggles the mark, so `marked` has to describe a real change: false is for rows
        // that carry a mark now. The check after each click catches a row that was already in the
        // wanted state and has just lost it.
        const int marker = window->rows().MarkerColumn();
        for (int row : rows) {
            ClickCell(*window, row, marker);
            ASSERT_EQ(Cell(row, marker), marked ? QStringLiteral("*") : QString());
        }
    }
    QAction* PopDownload() const { return window->popdownload; }
    // True says only that no run is going on, which also holds for a run that was refused at the
    // start or that failed. The tests therefore look at the messages and the stored data as well.
    bool WaitForEnd() { return ztest::WaitFor([&] { return !run->Running(); }, kWaitLimitMs); }
    // A run asks for its records one at a time, so its requests are the present lines with a count
    // of one. The blank after "count=1" keeps out "count=10". A batch that happens to hold a
    // single record looks the same, which matters when a host has just one hit.
    QStringList Fetches() const {
        QStringList out;
        for (const QString& l : server.log())
            if (l.startsWith(QLatin1String("present")) && l.contains(QLatin1String("count=1 "))) out << l;
        return out;
    }
    int Rows(const QString& table) {
        return AppState().db_local->Scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    // The commands a run keeps disabled, as they stand.
    QList<bool> BrowseCommands() const {
        // The states come in a fixed order, seven menu commands and then the jump button, so two
        // snapshots can be compared with ==. Comparing with a snapshot from before the run, not
        // with all true, allows for commands that were already off.
        QList<bool> out;
        for (QAction* a : {window->mnuSearch, window->mnuQueryBuilder, window->mnuNextBatch, window->mnuupbatch,
                           window->mnuJump, window->mnurefresh, window->mnuhistory})
            out << a->isEnabled();
        out << JumpButton(*window)->isEnabled();
        return out;
    }
    // The next batch comes as it does without transfers.
    void NextBatchFillsTheGrid(int firstShown) {
        // `firstShown` is the record number expected in the first column of row 1, for instance 11
        // after the batch 1 to 10. The wait also asks for the search command, since the cell may
        // be filled before the window has given its commands back.
        ASSERT_TRUE(window->mnuNextBatch->isEnabled());
        window->mnuNextBatch->trigger();
        ASSERT_TRUE(ztest::WaitFor([&] { return Cell(1, 0) == QString::number(firstShown) && window->mnuSearch->isEnabled(); }))
            << Cell(1, 0).toStdString();
        // Mode None shows that the batch was handled as browsing and not as the answer to a
        // leftover run.
        EXPECT_EQ(run->Mode(), TransferMode::None);
    }
    QString Path(const QString& name) const { return TestTempDir() + QLatin1Char('/') + name; }

    // The database as the server was given it, "name=path,...". ServerRecords takes the file path
    // from it to get at the records exactly as the server holds them.
    QString db;
    // Borrowed from the window. It must not be used once the window is gone, so the test that
    // closes its window sets it to null first.
    TransferRun* run = nullptr;
};

}  // namespace

// Follows a save from the click to the table: the commands during the run, the requests in the
// server's log, the progress texts, then each stored row against the server's bytes. The table
// starts empty, so rows 2 and 5 of the grid become records 1 and 2.
TEST_F(Transfers, SaveTwoMarkedRowsFetchesThemInGridOrderIntoTheLocalTable) {
    Search(25);
    Mark({2, 5});
    // Taken before the command is triggered, because the run switches these commands off before
    // trigger() returns.
    const QList<bool> before = BrowseCommands();
    ScopedScriptedPrompts prompts;
    window->mnusavetodb->trigger();
    // While the run is out nothing can ask the servers for more.
    EXPECT_EQ(BrowseCommands(), QList<bool>(before.size(), false));
    // The session's present mode is 1 while a run fetches and 0 once it is over. The other tests
    // check for 0 as the sign that the run has let go of the session.
    EXPECT_EQ(window->session().n_presentmode, 1);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("临时库共存入2记录,记录控制号从1到2")});
    EXPECT_EQ(Fetches(), (QStringList{QStringLiteral("present set=Set1 start=2 count=1 ranges=0"),
                                      QStringLiteral("present set=Set1 start=5 count=1 ranges=0")}));
    EXPECT_TRUE(statuses.contains(QStringLiteral("已存入1记录")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("已存入2记录")));
    EXPECT_EQ(BrowseCommands(), before);
    EXPECT_EQ(window->session().n_presentmode, 0);
    // The grid still has its batch of ten, so the two fetched records went to the table and were
    // not listed as new rows.
    EXPECT_EQ(window->rows().RowCount(), 10);

    const QList<QByteArray> sent = ServerRecords(db);
    auto rs = AppState().db_local->OpenRecordset(
        QStringLiteral("select recordid, editid, editmarc, marctype, language from table_marc order by recordid"));
    // k is the record's place in the set, counted from 1, while `sent` counts from 0. Row 2 is
    // compared with sent.at(1) and stored as record 1, row 5 with sent.at(4) and stored as record
    // 2.
    for (int k : {2, 5}) {
        ASSERT_FALSE(rs->IsEOF());
        EXPECT_EQ(rs->Fields(QStringLiteral("recordid")).toInt(), k == 2 ? 1 : 2);
        EXPECT_EQ(rs->Fields(QStringLiteral("editid")).toString(), QString::number(kLocalAdminUserId));
        // The bytes are compared undecoded: a record that every path can write back is stored as
        // it came, without a change of character set.
        EXPECT_EQ(rs->Fields(QStringLiteral("editmarc")).toByteArray(), sent.at(k - 1));
        EXPECT_EQ(rs->Fields(QStringLiteral("marctype")).toString(), QStringLiteral("cnmarc"));
        EXPECT_EQ(rs->Fields(QStringLiteral("language")).toString(), QStringLiteral("GBK"));
        rs->MoveNext();
    }
    // Together with the two passes of the loop this proves exactly two rows, so nothing was stored
    // twice.
    EXPECT_TRUE(rs->IsEOF());
    NextBatchFillsTheGrid(11);
}

// Checks that the record type and character set follow each row's own host. The MARC 21 record is
// saved alone first, then it is exported together with a CNMARC one, and the file is read back
// record by record.
TEST_F(Transfers, Marc21FromTheUtf8UnionHostIsStoredAsUnicodeAndBothTypesExportIntoOneFile) {
    // A GBK CNMARC host and a UTF-8 MARC 21 union host, searched together.
    StartGbkAndUtf8Hosts(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 3, 0),
                         stest::MakeDatabase(QStringLiteral("demo_us"), kWord, 3, 0, false));
    OpenWindow();
    ConnectDefault(2);
    AnswerTitleQuery(kWord);
    window->mnuQueryBuilder->trigger();
    // Three hits from each host make six rows. The rows can be there before their text, so the
    // wait also asks for a filled last row and for the search command to be back.
    ASSERT_TRUE(ztest::WaitFor([&] { return window->rows().RowCount() == 6 && !Cell(6, 0).isEmpty() && window->mnuSearch->isEnabled(); }))
        << statuses.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(WaitIdle());
    run = &WindowTransferRun(*window);
    ASSERT_TRUE(run);
    int cn = -1, us = -1;
    // The order in which the two hosts' rows are listed is not assumed. The loop takes the first
    // row of each database, and -1 stands for not found yet.
    for (int row = 1; row <= window->rows().RowCount(); ++row) {
        const QString db = window->ResultRowDatabase(row);
        if (db == QLatin1String("demo_cn") && cn < 0) cn = row;
        if (db == QLatin1String("demo_us") && us < 0) us = row;
    }
    ASSERT_GT(cn, 0);
    ASSERT_GT(us, 0);
    Mark({us});
    {
        ScopedScriptedPrompts prompts;
        window->mnusavetodb->trigger();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("临时库共存入1记录,记录控制号从1到1")});
    }
    auto rs = AppState().db_local->OpenRecordset(QStringLiteral("select editmarc, marctype, language from table_marc"));
    ASSERT_FALSE(rs->IsEOF());
    const QByteArray stored = rs->Fields(QStringLiteral("editmarc")).toByteArray();
    EXPECT_EQ(rs->Fields(QStringLiteral("marctype")).toString(), QStringLiteral("usmarc"));
    EXPECT_EQ(rs->Fields(QStringLiteral("language")).toString(), QStringLiteral("utf-8"));
    // Guards the access to byte 9 on the next line, which would be out of range in a short or
    // empty array.
    ASSERT_GT(stored.size(), 9);
    // Position 9 of the leader is the character coding in MARC 21, and "a" there means Unicode. It
    // has to agree with the utf-8 in the language column and with the bytes of the title.
    EXPECT_EQ(stored.at(9), 'a');
    EXPECT_TRUE(stored.contains(kWord.toUtf8()));

    // Both rows into one .opf: each record keeps its own type.
    Mark({cn});
    // The MARC 21 row still has its mark from the save, since a run does not clear marks. That is
    // why two records are expected although just one row was marked here.
    const QString path = Path(QStringLiteral("both.opf"));
    {
        ScopedScriptedPrompts prompts;
        // The answers are used in the order the questions come: the file name for the save dialog,
        // then yes to creating a file that does not exist yet.
        prompts.answerText(path).answer(vbYes);
        window->mnuExport->trigger();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(prompts.messages().last(), QStringLiteral("共导出2记录， 存入文件") + path);
    }
    const QList<QByteArray> records = SplitRecords(ReadAll(path));
    ASSERT_EQ(records.size(), 2);
    for (const QByteArray& r : records) {
        // Either record may come first in the file, so the type is worked out from the bytes. The
        // generated MARC 21 title is in field 245 and the CNMARC one in 200.
        const bool marc21 = ParseIso2709Record(QStringLiteral("utf-8"), QStringLiteral("usmarc"), -1, r).count() > 0 &&
                            r.contains("245");
        const QString type = marc21 ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
        // The file is UTF-8 for both records, but the leader's "a" is expected in the MARC 21 one
        // alone. The CNMARC record keeps a blank there, so its character set has to be given by
        // whoever reads it.
        EXPECT_EQ(r.at(9), marc21 ? 'a' : ' ') << type.toStdString();
        const colfield back = ParseIso2709Record(QStringLiteral("unicode(utf-8)"), type, -1, r);
        EXPECT_TRUE(Field(back, marc21 ? QStringLiteral("245") : QStringLiteral("200"), type).contains(kWord))
            << type.toStdString();
    }
}

// Exports twice from one grid, first as UCS-2 and then as GBK, with different rows. The first file
// is checked through the program's own parser, the second with an outside tool against the
// server's file.
TEST_F(Transfers, ExportsWriteUcs2WithOneMarkAndGbkWithDownloadRows) {
    Search(8);
    Mark({1, 4, 6});
    const QString opu = Path(QStringLiteral("x.opu"));
    const QString statusBefore = StatusLine(*window)->text();
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(opu).answer(vbYes);
        window->mnuExport->trigger();
        ASSERT_TRUE(WaitForEnd());
        // The three prompts are the save dialog, the question whether to create the file, and the
        // summary.
        ASSERT_EQ(prompts.asked().size(), 3);
        EXPECT_EQ(prompts.asked().at(0).kind, AskedPrompt::SaveFile);
        EXPECT_EQ(prompts.asked().at(0).text, QStringLiteral("下载"));
        EXPECT_EQ(prompts.asked().at(0).extra, QStringLiteral("simple GBK Text (*.opl);;unicode(UCS-2) Text (*.opu);;"
                                                              "unicode(UTF-8) Text (*.opf)"));
        EXPECT_EQ(prompts.messages().last(), QStringLiteral("共导出3记录， 存入文件") + opu);
    }
    // The UCS-2 export leaves the status text as it was and files nothing in table_stat. The GBK
    // export further down reports its progress and files a row for each record.
    EXPECT_EQ(StatusLine(*window)->text(), statusBefore);
    EXPECT_EQ(Rows(QStringLiteral("table_stat")), 0);
    const QByteArray wide = ReadAll(opu);
    // FF FE is the little-endian byte order mark. The next check allows it once in the whole file,
    // so a mark in front of each record would fail.
    ASSERT_EQ(wide.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(wide.count(QByteArray("\xFF\xFE", 2)), 1);
    // Skips the two bytes of the mark and counts in 16-bit units: a file of 202 bytes has (202 -
    // 2) / 2 = 100 of them.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.constData() + 2), (wide.size() - 2) / 2);
    const QStringList parts = text.split(QChar(0x1D), Qt::SkipEmptyParts);
    ASSERT_EQ(parts.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const QString id = QStringLiteral("demo_cn%1").arg(QList<int>{1, 4, 6}.at(k), 4, 10, QLatin1Char('0'));
        // The split removed the terminator, and the parser is to get a complete record, so it is
        // put back. The byte length on the next line is twice the character count because each
        // QChar takes two bytes.
        const QString piece = parts.at(k) + QChar(0x1D);
        const QByteArray bytes(reinterpret_cast<const char*>(piece.utf16()), piece.size() * 2);
        EXPECT_EQ(Field(ParseIso2709Record(QStringLiteral("ucs-2"), QStringLiteral("cnmarc"), -1, bytes),
                        QStringLiteral("001"), QStringLiteral("cnmarc")),
                  id);
    }

    // The GBK file: a download row per record, and yaz-marcdump reads it.
    Mark({1, 4, 6}, false);
    // Marks outlast an export, so the first three rows were unmarked just above. Without that this
    // export would take five records instead of two.
    Mark({3, 7});
    const QString opl = Path(QStringLiteral("x.opl"));
    // Drops the texts collected so far, so the filter below sees the progress of this export
    // alone.
    statuses.clear();
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(opl).answer(vbYes);
        ASSERT_TRUE(PopDownload());
        PopDownload()->trigger();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(prompts.messages().last(), QStringLiteral("共导出2记录， 存入文件") + opl);
    }
    EXPECT_EQ(statuses.filter(QStringLiteral("已导出")),
              (QStringList{QStringLiteral("已导出1条记录"), QStringLiteral("已导出2条记录")}));
    auto rs = AppState().db_local->OpenRecordset(QStringLiteral("select controlnum, status, server from table_stat order by statid"));
    // The rows are read in the order they were filed, which is grid order. Each names the record
    // by its 001, for instance demo_cn0003, and its source as host and database joined by a colon.
    for (int k : {3, 7}) {
        ASSERT_FALSE(rs->IsEOF());
        EXPECT_EQ(rs->Fields(QStringLiteral("controlnum")).toString(), QStringLiteral("demo_cn%1").arg(k, 4, 10, QLatin1Char('0')));
        EXPECT_EQ(rs->Fields(QStringLiteral("status")).toString(), QStringLiteral("down"));
        EXPECT_EQ(rs->Fields(QStringLiteral("server")).toString(), QStringLiteral("127.0.0.1:demo_cn"));
        rs->MoveNext();
    }
    const QString dumped = RunTool(QStringLiteral("yaz-marcdump"), {QStringLiteral("-f"), QStringLiteral("GBK"),
                                                                    QStringLiteral("-t"), QStringLiteral("UTF-8"), opl});
    // The server's own file goes through the same tool with the same options, so a difference
    // between the two dumps comes from the records and not from the way they are printed.
    const QString original = RunTool(QStringLiteral("yaz-marcdump"), {QStringLiteral("-f"), QStringLiteral("GBK"),
                                                                      QStringLiteral("-t"), QStringLiteral("UTF-8"),
                                                                      db.section(QLatin1Char('='), 1).section(QLatin1Char(','), 0, 0)});
    ASSERT_FALSE(dumped.isEmpty());
    // The tool puts a blank line after each record. The original gives all eight, so records 3 and
    // 7 are found at 2 and 6.
    const QStringList dumpedRecords = dumped.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    const QStringList originalRecords = original.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(dumpedRecords.size(), 2);
    ASSERT_EQ(originalRecords.size(), 8);
    // Field for field the server's records 3 and 7 (the leader line aside).
    auto fields = [](const QString& r) { return r.section(QLatin1Char('\n'), 1); };
    EXPECT_EQ(fields(dumpedRecords.at(0)), fields(originalRecords.at(2)));
    EXPECT_EQ(fields(dumpedRecords.at(1)), fields(originalRecords.at(6)));
    EXPECT_TRUE(dumped.contains(kWord + QStringLiteral(" 3")));
}

// Prints from the second batch on purpose: there grid row 2 holds record 12 and row 5 holds record
// 15, so a run that confused the row with the record number would fetch the wrong ones.
TEST_F(Transfers, PrintPutsTheMarkedRowsIntoOnePdfJob) {
    // Titles long enough to be printed in pieces of 40 characters.
    QByteArray all;
    for (int k = 1; k <= 25; ++k)
        all += stest::Iso2709({{QStringLiteral("001"), QStringLiteral("demo_cn%1").arg(k, 4, 10, QLatin1Char('0'))},
                               {QStringLiteral("200"), QStringLiteral("1 $a%1 %2 ").arg(kWord).arg(k) + QString(100, QLatin1Char('L'))}},
                              true);
    const QString file = Path(QStringLiteral("long.mrc"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(all);
    f.close();
    // A font with Chinese characters, used where the machine has it, because the titles are
    // printed and read back as text.
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    Search(25, {}, {}, QStringLiteral("demo_cn=%1,syntax=unimarc,charset=gbk,class=5").arg(file));
    NextBatchFillsTheGrid(11);
    ASSERT_EQ(Cell(2, 0), QStringLiteral("12"));
    ASSERT_EQ(Cell(5, 0), QStringLiteral("15"));
    Mark({2, 5});
    const QString pdf = Path(QStringLiteral("transfer.pdf"));
    // Gives the run a PDF file to print into, so the result can be read back and no printer is
    // needed. It has to be set before the print command is triggered.
    SetTransferPrintOptions(*window, {pdf});
    {
        ScopedScriptedPrompts prompts;
        QAction* key = window->Button(QStringLiteral("print"));
        ASSERT_TRUE(key->isEnabled());
        key->trigger();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("共打印2记录")});
    }
    EXPECT_EQ(Fetches(), (QStringList{QStringLiteral("present set=Set1 start=12 count=1 ranges=0"),
                                      QStringLiteral("present set=Set1 start=15 count=1 ranges=0")}));
    EXPECT_TRUE(statuses.contains(QStringLiteral("已打印2记录")));
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                              QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QStringList lines;
    // Lines are split at form feeds too, since pdftotext ends each page with one. simplified()
    // turns the blanks that -layout uses for spacing into single ones, so the lines can be
    // compared whole.
    for (const QString& l : text.split(QRegularExpression(QStringLiteral("[\\n\\f]"))))
        if (!l.trimmed().isEmpty()) lines << l.simplified();
    ASSERT_FALSE(lines.isEmpty()) << "pdftotext gave nothing";
    EXPECT_EQ(lines.count(QStringLiteral("127.0.0.1:demo_cn")), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("第12条")));
    EXPECT_TRUE(lines.contains(QStringLiteral("第15条")));
    EXPECT_LT(lines.indexOf(QStringLiteral("第12条")), lines.indexOf(QStringLiteral("第15条")));
    // Each field on its own line; the 200 in pieces: "|a中国 12 " and 32 Ls,
    // then 40 Ls, then 28.
    EXPECT_TRUE(lines.contains(QStringLiteral("001 demo_cn0012")));
    EXPECT_TRUE(lines.contains(QStringLiteral("001 demo_cn0015")));
    EXPECT_TRUE(lines.contains(QStringLiteral("200 1 |a%1 12 ").arg(kWord) + QString(32, QLatin1Char('L'))))
        << lines.join(QLatin1Char('\n')).toStdString();
    // Each of the two records gives one full piece of 40 and one rest of 28, hence two of each: 32
    // + 40 + 28 is the 100 letters of the title. count() compares whole lines, so the letters
    // after the title's start are not counted here.
    EXPECT_EQ(lines.count(QString(40, QLatin1Char('L'))), 2);
    EXPECT_EQ(lines.count(QString(28, QLatin1Char('L'))), 2);

    // The first page, rendered for a person to look at.
    const QString stem = Path(QStringLiteral("transfers-print"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                            QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, stem}),
              0);
    const QImage page(stem + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    const QString shot = QDir(ScreenshotDir()).filePath(QStringLiteral("transfers-print.png"));
    // The old picture is removed first, so a failed save cannot leave an earlier run's page behind
    // as if it were this one.
    QFile::remove(shot);
    ASSERT_TRUE(page.save(shot));
}

// The server closes the connection after each present, so every marked row needs a connection of
// its own. The run has to hold its fetch back until the new connection is accepted, then send it,
// and go on to the next row the same way.
TEST_F(Transfers, VersionTwoHostClosedByTheServerIsReconnectedForEachMarkedRow) {
    Search(8, {QStringLiteral("--version2"), QStringLiteral("--misbehave"), QStringLiteral("close-after-present")},
           {{QStringLiteral("version"), QStringLiteral("2")}});
    // The server closes after the search's own batch. Waiting for that makes sure the save starts
    // on a closed connection and has to reconnect for its first row as well.
    ASSERT_TRUE(ztest::WaitFor([&] { return window->session().State(0) == ConnState::ClosedByServer; }));
    Mark({2, 5});
    ScopedScriptedPrompts prompts;
    window->mnusavetodb->trigger();
    // Checked before the event loop runs again: the command returns with the first fetch put off
    // until the host is connected.
    EXPECT_EQ(window->session().State(0), ConnState::RefetchPending);
    // The reconnect's init does not give the query command back mid-run.
    ASSERT_TRUE(ztest::WaitFor([&] { return statuses.count(QStringLiteral("127.0.0.1的demo_cn初始化成功")) >= 2; }));
    // While the wait above ran, the run may already have finished. The commands are off during a
    // run and back on after it, so the check makes sense only while it is still going.
    if (run->Running()) {
        EXPECT_FALSE(window->mnuQueryBuilder->isEnabled());
        EXPECT_FALSE(window->mnuSearch->isEnabled());
    }
    ASSERT_TRUE(WaitForEnd()) << statuses.join(QLatin1Char('|')).toStdString() << "\n"
                              << server.log().join(QLatin1Char('\n')).toStdString() << "\n"
                              << prompts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("临时库共存入2记录,记录控制号从1到2")});
    // One init for the first connection and one for each of the two marked rows.
    EXPECT_EQ(server.log().filter(QStringLiteral("init")).size(), 3);
    EXPECT_EQ(Fetches(), (QStringList{QStringLiteral("present set=Set1 start=2 count=1 ranges=0"),
                                      QStringLiteral("present set=Set1 start=5 count=1 ranges=0")}));
    const QList<QByteArray> sent = ServerRecords(db);
    // Record 2 of the table is the second marked row, number 5 in the set and so at index 4 of the
    // server's file.
    EXPECT_EQ(AppState().db_local->Scalar(QStringLiteral("select editmarc from table_marc where recordid = 2")).toByteArray(),
              sent.at(4));
    EXPECT_TRUE(window->mnuSearch->isEnabled());
    EXPECT_TRUE(window->mnuQueryBuilder->isEnabled());
}

// One window goes through a series of refused, cancelled and failed runs. The steps build on each
// other: each starts from the grid and the marks the step before has left.
TEST_F(Transfers, RunsThatEndEarlyLeaveTheWindowBrowsingAsBefore) {
    Search(25);
    // No mark.
    {
        ScopedScriptedPrompts prompts;
        window->mnusavetodb->trigger();
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("没有记录被选中")});
    }
    Mark({3});
    // Cancelling the save dialog of the grid's popup item.
    {
        ScopedScriptedPrompts prompts;
        // Cancelling is silent: the save dialog is the only prompt, and no message follows it.
        prompts.answerCancel();
        ASSERT_TRUE(PopDownload());
        PopDownload()->trigger();
        EXPECT_EQ(prompts.asked().size(), 1);
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
    // A missing user.
    {
        // The right password has to be put back at the end of the block, because the save of the
        // last step must get past the user check to reach the server.
        AppState().str_password = QStringLiteral("not the password");
        ScopedScriptedPrompts prompts;
        window->mnusavetodb->trigger();
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("当前用户不在本地用户表中，不能存入临时库。")});
        AppState().str_password = LocalAdminPassword();
    }
    EXPECT_FALSE(run->Running());
    EXPECT_EQ(window->session().n_presentmode, 0);
    // A fetch asked for would be out now: the commands return before the
    // event loop runs again.
    EXPECT_FALSE(window->session().RequestOut());
    EXPECT_TRUE(Fetches().isEmpty());
    NextBatchFillsTheGrid(11);

    // A request open: the search command is disabled until its answer.
    Mark({3});
    // Searches again and returns with the request still out. The grid shows row 1 as record 11
    // until the answer comes, so the later wait for a "1" there cannot be met by the old rows.
    window->mnuSearch->trigger();
    ASSERT_FALSE(window->mnuSearch->isEnabled());
    {
        ScopedScriptedPrompts prompts;
        window->mnusavetodb->trigger();
        window->mnuExport->trigger();
        window->mnuPrint->trigger();
        // Three commands were triggered and two messages came, so one of the three is turned away
        // without a word.
        EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("当前没有记录"), QStringLiteral("当前没有记录")}));
        EXPECT_EQ(prompts.asked().size(), 2);  // the two messages, no save dialog
    }
    ASSERT_TRUE(ztest::WaitFor([&] { return Cell(1, 0) == QStringLiteral("1") && window->mnuSearch->isEnabled(); }));
    EXPECT_TRUE(Fetches().isEmpty());
    EXPECT_EQ(window->session().Sets().LastName(), QStringLiteral("Set2"));

    // The rows of a set deleted through 结果集: the server's message ends the run.
    const QList<bool> before = BrowseCommands();
    window->session().DeleteResultSets({QStringLiteral("Set2")});
    // The server must have dealt with the delete before the save asks for a record of that set;
    // otherwise the fetch might still be answered.
    ASSERT_FALSE(server.waitForLine(QStringLiteral("delete")).isEmpty());
    Mark({2, 4});
    ScopedScriptedPrompts prompts;
    window->mnusavetodb->trigger();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_FALSE(prompts.messages().first().contains(QStringLiteral("临时库共存入")));
    // The first of the two rows fails, and the second is not asked for.
    EXPECT_EQ(Fetches().size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("table_marc")), 0);
    EXPECT_EQ(window->session().n_presentmode, 0);
    EXPECT_EQ(BrowseCommands(), before);
}

// The record is close to the largest that the format can describe, since its length is written in
// five digits at the start of the leader and so cannot pass 99999. Save and export both have to
// keep the bytes and that number in step.
TEST_F(Transfers, A90KilobyteRecordIsSavedAndExportedWhole) {
    Search(3, {QStringLiteral("--misbehave"), QStringLiteral("big-record")});
    Mark({2});
    {
        ScopedScriptedPrompts prompts;
        window->mnusavetodb->trigger();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("临时库共存入1记录,记录控制号从1到1")});
    }
    const QByteArray stored =
        AppState().db_local->Scalar(QStringLiteral("select editmarc from table_marc where recordid = 1")).toByteArray();
    EXPECT_GT(stored.size(), 90000);
    // The first five characters of the record are its own length. A record cut short on its way,
    // or padded, would no longer match the number.
    EXPECT_EQ(stored.left(5).toInt(), stored.size());
    EXPECT_EQ(AppState().db_local->Scalar(QStringLiteral("select marctype from table_marc")).toString(),
              QStringLiteral("usmarc"));

    const QString path = Path(QStringLiteral("big.opf"));
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(path).answer(vbYes);
        window->mnuExport->trigger();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(prompts.messages().last(), QStringLiteral("共导出1记录， 存入文件") + path);
    }
    const QByteArray written = ReadAll(path);
    // The file holds this one record and nothing else, so the record's length is also the file's
    // size.
    EXPECT_EQ(written.left(5).toInt(), written.size());
    EXPECT_GT(written.size(), 90000);
    const colfield back = ParseIso2709Record(QStringLiteral("unicode(utf-8)"), QStringLiteral("usmarc"), -1, written);
    int fields500 = 0;
    // Items of a parsed record are counted from 1, so the loop runs up to and including count().
    for (int i = 1; i <= back.count(); ++i)
        if (back.Item(i).id == QLatin1String("500")) ++fields500;
    const colfield sent = ParseIso2709Record(QStringLiteral("unicode(utf-8)"), QStringLiteral("usmarc"), -1, stored);
    int sent500 = 0;
    for (int i = 1; i <= sent.count(); ++i)
        if (sent.Item(i).id == QLatin1String("500")) ++sent500;
    EXPECT_EQ(fields500, sent500);
    // Two records without any field 500 would pass the comparison above as well. This makes sure
    // there was something to compare.
    EXPECT_GE(fields500, 10);
}

TEST_F(Transfers, TheSaveDialogGivesANameWithoutEndingThatOfTheChosenFilter) {
    Search(8);
    Mark({2});
    // The program's own dialogs this time: the file dialog, the question
    // before a file is made and the summary.
    QtPrompts qt(window.get());
    // The prompts live on this function's stack, so the previous ones are put back before the
    // first check that could leave the test early. Until then nothing may return from here.
    UserPrompts* previous = SetPrompts(&qt);
    const QString typed = Path(QStringLiteral("chosen"));
    QString dialogTitle;
    // The folder and the filter chosen, the name put in the dialog's name
    // field and its save button clicked.  (QFileDialog::selectFile leaves
    // the name field as it is once the dialog has the keyboard focus in it;
    // the button then opens the folder and the dialog stays.  Keys typed
    // there open the completer's list, which takes the click.)
    AnswerModal<QFileDialog>(
        [&](QFileDialog& dlg) {
            dialogTitle = dlg.windowTitle();
            dlg.setDirectory(QFileInfo(typed).absolutePath());
            dlg.selectNameFilter(QStringLiteral("unicode(UTF-8) Text (*.opf)"));
            auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = dlg.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_TRUE(name && buttons && buttons->button(QDialogButtonBox::Save));
            // The name is typed without an ending, and without its folder because the dialog is
            // already there. The program has to add ".opf" from the chosen filter.
            name->setText(QFileInfo(typed).fileName());
            QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
        },
        IfLeftOpen::AnswerAgain);
    QStringList boxes;
    // The export opens its boxes modally, so trigger() may not return until they are answered. A
    // timer still fires in a modal box's event loop and can click it from there. It has to be
    // running before the command is triggered.
    auto* answerBoxes = new QTimer;
    answerBoxes->setInterval(10);
    QObject::connect(answerBoxes, &QTimer::timeout, [&boxes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        boxes << box->text();
        // The first button: "是" of the question, "确定" of the summary.
        box->buttons().first()->click();
    });
    answerBoxes->start();
    window->mnuExport->trigger();
    // The end of the run and the summary box are waited for separately, so the test does not
    // depend on which of the two comes first.
    const bool ended = WaitForEnd() && ztest::WaitFor([&] { return boxes.size() == 2; });
    answerBoxes->stop();
    delete answerBoxes;
    SetPrompts(previous);
    ASSERT_TRUE(ended) << boxes.join(QLatin1Char('|')).toStdString();
    const QString path = typed + QStringLiteral(".opf");
    EXPECT_EQ(dialogTitle, QStringLiteral("下载"));
    EXPECT_EQ(boxes, (QStringList{path + QStringLiteral("\n该文件不存在。\n要创建该文件吗？"),
                                  QStringLiteral("共导出1记录， 存入文件") + path}));
    // Nothing may be left under the bare name, so the ending was added before the file was
    // created.
    EXPECT_FALSE(QFile::exists(typed));
    const QList<QByteArray> records = SplitRecords(ReadAll(path));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(Field(ParseIso2709Record(QStringLiteral("utf-8"), QStringLiteral("cnmarc"), -1, records.first()),
                    QStringLiteral("001"), QStringLiteral("cnmarc")),
              QStringLiteral("demo_cn0002"));
}

TEST_F(Transfers, ASaveRightAfterANextBatchTakesNoBatchRecordForTheMarkedRow) {
    // Two hosts: UnionCN holds 15 titles, UnionUS one.
    StartGbkAndUtf8Hosts(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 15, 0),
                         stest::MakeDatabase(QStringLiteral("demo_us"), kWord, 1, 0, false));
    db = stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 15, 0);
    OpenWindow();
    ConnectDefault(2);
    AnswerTitleQuery(kWord);
    window->mnuQueryBuilder->trigger();
    // Ten rows of UnionCN's first batch and the single one of UnionUS make eleven.
    ASSERT_TRUE(ztest::WaitFor([&] { return window->rows().RowCount() == 11 && !Cell(11, 0).isEmpty() && window->mnuSearch->isEnabled(); }));
    ASSERT_TRUE(WaitIdle());
    run = &WindowTransferRun(*window);
    ASSERT_TRUE(window->mnuNextBatch->isEnabled());
    int us = -1;
    for (int row = 1; row <= window->rows().RowCount(); ++row)
        if (window->ResultRowDatabase(row) == QLatin1String("demo_us")) us = row;
    ASSERT_GT(us, 0);
    const QString usFirst = Cell(us, 0);
    Mark({us});
    // Taken as a starting point: the check further down compares with this number, not with zero.
    const qsizetype fetchesBefore = Fetches().size();  // the search's own present of UnionUS's one record
    {
        ScopedScriptedPrompts prompts;
        window->mnuNextBatch->trigger();
        // The batch's answers are out: the save is refused, nothing is fetched.
        window->mnusavetodb->trigger();
        EXPECT_FALSE(run->Running());
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("当前没有记录")});
    }
    // Every fetch made has been answered, so logged by the server.
    ASSERT_TRUE(ztest::WaitFor([&] { return window->mnuSearch->isEnabled() && !window->session().RequestOut(); }));
    EXPECT_EQ(Rows(QStringLiteral("table_marc")), 0);
    // No new request for a single record. A save that had been let through would have added one
    // here.
    EXPECT_EQ(Fetches().size(), fetchesBefore) << Fetches().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window->session().n_presentmode, 0);

    // Every marked row left, saved now, stores its own record.
    QList<int> marked;
    // The batch may have replaced rows, so the marks are read from the grid as it is now and not
    // assumed to be on the row marked earlier.
    for (int row = 1; row <= window->rows().RowCount(); ++row)
        if (window->rows().Marked(row)) marked << row;
    if (marked.isEmpty()) {
        Mark({1});
        marked << 1;
    }
    QStringList wanted;
    // An entry is the database and the record's number, for instance "demo_cn:11". The same form
    // is built from the stored records below, so the two lists can be compared in order.
    for (int row : marked) wanted << window->ResultRowDatabase(row) + QLatin1Char(':') + Cell(row, 0);
    {
        ScopedScriptedPrompts prompts;
        window->mnusavetodb->trigger();
        ASSERT_TRUE(WaitForEnd());
        // The refused save left the table empty, so the control numbers start at 1 and the last
        // one equals the number of rows saved.
        EXPECT_EQ(prompts.messages(),
                  QStringList{QStringLiteral("临时库共存入%1记录,记录控制号从1到%1").arg(marked.size())});
    }
    auto rs = AppState().db_local->OpenRecordset(QStringLiteral("select editmarc, language from table_marc order by recordid"));
    QStringList stored;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        // The language column decides how the stored bytes are read: utf-8 goes with MARC 21 here,
        // anything else with GBK and CNMARC.
        const bool utf8 = rs->Fields(QStringLiteral("language")).toString() == QLatin1String("utf-8");
        const QString type = utf8 ? QStringLiteral("usmarc") : QStringLiteral("cnmarc");
        const colfield r = ParseIso2709Record(utf8 ? QStringLiteral("unicode(utf-8)") : QStringLiteral("GBK"), type, -1,
                                              rs->Fields(QStringLiteral("editmarc")).toByteArray());
        // Both database names have seven letters, so "demo_cn0011" splits into "demo_cn" and
        // "0011", and toInt() makes 11 of the latter.
        const QString id = Field(r, QStringLiteral("001"), type);
        // The 001 ends in the record's place in its database.
        stored << id.left(7) + QLatin1Char(':') + QString::number(id.mid(7).toInt());
    }
    EXPECT_EQ(stored, wanted) << "US row was " << usFirst.toStdString();
}

// Ends a stalled run in two ways, by hand and by the timer, and after each reconnects and searches
// to see that the window is whole again.
TEST_F(Transfers, CloseAllOrTheIdleTimerDuringAnUnansweredFetchEndsTheRun) {
    // Three titles come with the search answer; a fetch is never answered.
    Search(3, {QStringLiteral("--misbehave"), QStringLiteral("piggyback,stall-present")});
    const QList<bool> before = BrowseCommands();
    Mark({2});
    {
        ScopedScriptedPrompts prompts;
        window->mnusavetodb->trigger();
        // Waits until the server has received the fetch, so the disconnect hits a run that is
        // really waiting for an answer.
        ASSERT_FALSE(server.waitForLine(QStringLiteral("present left unanswered")).isEmpty());
        ASSERT_TRUE(run->Running());
        window->mnuDisconnect->trigger();
        // The run is over as soon as the command returns; no event has to be waited for.
        EXPECT_FALSE(run->Running());
        EXPECT_EQ(window->session().n_presentmode, 0);
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("已断开连接"));
    EXPECT_FALSE(window->mnuSearch->isEnabled());
    EXPECT_EQ(Rows(QStringLiteral("table_marc")), 0);

    // After 重新连接 the window searches again, and the idle timer ends a
    // second stalled run.
    const QString accepted = QStringLiteral("127.0.0.1的demo_cn初始化成功");
    // The same text was already logged by the first connection, so looking for it would succeed at
    // once. Counting before and after shows that a new connection was accepted.
    qsizetype inits = statuses.count(accepted);
    window->mnuconnect->trigger();
    ASSERT_TRUE(ztest::WaitFor([&] { return statuses.count(accepted) > inits && window->mnuQueryBuilder->isEnabled(); }));
    SearchTitle(kWord, QStringLiteral("127.0.0.1返回3条/3条记录;"));
    EXPECT_EQ(BrowseCommands(), before);
    Mark({3});
    // Shortened only now, after the reconnect and the search, so that it applies to the fetch that
    // gets no answer.
    window->session().SetTimerInterval(300);
    {
        ScopedScriptedPrompts prompts;
        window->mnusavetodb->trigger();
        ASSERT_TRUE(run->Running());
        ASSERT_TRUE(WaitForEnd());
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
    EXPECT_EQ(window->session().n_presentmode, 0);
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("127.0.0.1连接超时"));
    EXPECT_TRUE(window->mnuconnect->isEnabled());
    // Back to a long time before reconnecting; 300 ms could otherwise run out during the
    // connection or the search that follows.
    window->session().SetTimerInterval(60000);
    inits = statuses.count(accepted);
    window->mnuconnect->trigger();
    ASSERT_TRUE(ztest::WaitFor([&] { return statuses.count(accepted) > inits && window->mnuQueryBuilder->isEnabled(); }));
    SearchTitle(kWord, QStringLiteral("127.0.0.1返回3条/3条记录;"));
    EXPECT_EQ(BrowseCommands(), before);
}

TEST_F(Transfers, AnExportFileThatCannotBeOpenedIsNotOfferedAgain) {
    Search(5);
    Mark({2});
    const QString folder = Path(QStringLiteral("folder.opf"));
    // A folder with the name of the export file: it exists, so there is no question about creating
    // it, but it cannot be opened for writing as a file.
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(folder);
        window->mnuExport->trigger();
        EXPECT_FALSE(run->Running());
        ASSERT_EQ(prompts.messages().size(), 1);
    }
    // The window forgets the file it could not open. If it kept the name, the next export could go
    // to it again without asking.
    EXPECT_TRUE(window->exportFile().isEmpty());
    // The next export asks for a file again and writes it.
    const QString path = Path(QStringLiteral("good.opf"));
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(path).answer(vbYes);
        window->mnuExport->trigger();
        ASSERT_TRUE(WaitForEnd());
        ASSERT_FALSE(prompts.asked().isEmpty());
        EXPECT_EQ(prompts.asked().first().kind, AskedPrompt::SaveFile);
        EXPECT_EQ(prompts.messages().last(), QStringLiteral("共导出1记录， 存入文件") + path);
    }
    EXPECT_EQ(SplitRecords(ReadAll(path)).size(), 1);
}

// The window closed while a marked record is being fetched: the run ends
// with it, nothing is stored, and a new window searches and saves as usual.
TEST_F(Transfers, ClosingTheWindowDuringAFetchEndsTheRunWithIt) {
    Search(3, {QStringLiteral("--misbehave"), QStringLiteral("piggyback,stall-present")});
    Mark({2});
    {
        ScopedScriptedPrompts prompts;
        window->mnusavetodb->trigger();
        ASSERT_FALSE(server.waitForLine(QStringLiteral("present left unanswered")).isEmpty());
        ASSERT_TRUE(run->Running());
        // Cleared before the window goes, because the run it points to belongs to that window.
        run = nullptr;
        window.reset();
        // The window's session and its connections went with it: nothing is
        // left to raise an event or say anything.
        QApplication::processEvents();
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral("table_marc")), 0);
}

// 选择性导出记录 (文件 menu) of nine marked rows from a UTF-8 MARC 21 host
// into a GBK file (.opl), the third holding "ñ", which GBK cannot hold: the
// run stops there with one message that names the row's record and the
// character, the status line says it stopped, the file keeps what it held
// (none of the first two records), and the next export asks for its file
// again.  With the third row left out, the same file gets the eight.
TEST_F(Transfers, AnExportThatStopsSaysSoLeavesTheFileAndAsksForItsFileNextTime) {
    QByteArray all;
    for (int k = 1; k <= 9; ++k) {
        // Only the third title gets the Spanish word. The first two can be written in GBK, so the
        // run has fetched good records by the time it meets the bad one.
        const QString title = kWord + QStringLiteral(" %1").arg(k) + (k == 3 ? QStringLiteral(" España") : QString());
        all += stest::Iso2709({{QStringLiteral("001"), QStringLiteral("us%1").arg(k, 4, 10, QLatin1Char('0'))},
                               {QStringLiteral("245"), QStringLiteral("10$a") + title}},
                              false);
    }
    const QString file = Path(QStringLiteral("us.mrc"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(all);
    out.close();
    StartServer(QStringLiteral("demo_us=%1,syntax=usmarc,charset=utf-8").arg(file));
    stest::WriteHost(QStringLiteral("UnionCN"), server.port(), QStringLiteral("demo_us"),
                     {{QStringLiteral("language"), QStringLiteral("unicode(UTF-8)")}});
    stest::WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("demo_us")}}});
    OpenWindow();
    // UnionCN searches the seeded demo_cn beside demo_us, over a connection
    // of its own.
    ConnectDefault(2);
    SearchTitle(kWord, QStringLiteral("127.0.0.1返回9条/9条记录;"));
    run = &WindowTransferRun(*window);
    ASSERT_EQ(Cell(3, 0), QStringLiteral("3"));
    Mark({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const QString path = Path(QStringLiteral("marked.opl"));
    // The temporary closes again at the end of the statement and leaves an empty file. As the file
    // exists, the export does not ask whether to create it, so the file name is the only answer
    // scripted below.
    ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));  // there, empty
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(path);
        ASSERT_TRUE(ChooseMenuItem(window->mnuExport));
        ASSERT_TRUE(WaitForEnd());
        const QStringList said = prompts.messages();
        ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("第3条记录不能以GBK编码导出"))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("ñ"))) << said[0].toStdString();
        EXPECT_TRUE(said[0].endsWith(QStringLiteral("导出已停止，文件没有改动。"))) << said[0].toStdString();
    }
    // The status line has to end on the stop and not on the progress text of the second record.
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("导出已停止，文件没有改动"));
    EXPECT_TRUE(ReadAll(path).isEmpty());
    EXPECT_EQ(window->session().n_presentmode, 0);
    EXPECT_TRUE(window->mnuSearch->isEnabled());

    Mark({3}, false);
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(path);
        ASSERT_TRUE(ChooseMenuItem(window->mnuExport));
        ASSERT_TRUE(WaitForEnd());
        ASSERT_FALSE(prompts.asked().isEmpty());
        EXPECT_EQ(prompts.asked().first().kind, AskedPrompt::SaveFile);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("共导出8记录， 存入文件") + path});
    }
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("已导出8条记录"));
    const QList<QByteArray> records = SplitRecords(ReadAll(path));
    ASSERT_EQ(records.size(), 8);
    // With the third row left out, the third record in the file is the fourth of the grid: 1, 2, 4
    // and so on.
    EXPECT_TRUE(records[2].contains("us0004"));
}

// 存入临时库 of three rows as the server sends them: a clean record, one
// whose directory holds tags that are not numbers (2X5, CID) and one with a
// subfield code beyond ASCII ("á"), which no save or export can write.  The
// local table keeps what every path can write back: the clean record as it
// came, the second without its illegal fields, each said once naming its
// row; the third is not stored, named with its field and code, and the run
// goes on.  Every row stored exports.
TEST_F(Transfers, SaveStoresOnlyWhatEveryPathCanWriteBackAndNamesWhatItLeavesOut) {
    const auto title = [](int k) { return QStringLiteral("1 $a") + kWord + QStringLiteral(" %1").arg(k); };
    // GBK does have "á", as a two-byte character, so the third record can be built and sent. What
    // makes it unwritable is that the character stands where a subfield code belongs.
    const QByteArray records =
        stest::Iso2709({{"001", "cn0001"}, {"200", title(1)}}, true) +
        stest::Iso2709({{"001", "cn0002"}, {"200", title(2)}, {"2X5", "  $afoo"}, {"CID", "bar"}}, true) +
        stest::Iso2709({{"001", "cn0003"}, {"200", title(3) + QStringLiteral("$\u00E1bar")}}, true);
    const QString path = Path(QStringLiteral("unwritable_cn.mrc"));
    {
        // The file is closed at the end of this block, so that all of it is on disk before the
        // server is started on it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(records);
    }
    Search(3, {}, {}, QStringLiteral("demo_cn=%1,syntax=unimarc,charset=gbk,class=5").arg(path));
    Mark({1, 2, 3});
    {
        ScopedScriptedPrompts prompts;
        window->mnusavetodb->trigger();
        ASSERT_TRUE(WaitForEnd());
        const QStringList said = prompts.messages();
        // One message for the second row, one for the third, and the summary, in that order.
        ASSERT_EQ(said.size(), 3) << said.join('|').toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("第2条记录存在非法字段"))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("2X5")) && said[0].contains(QStringLiteral("CID"))) << said[0].toStdString();
        EXPECT_TRUE(said[1].startsWith(QStringLiteral("第3条记录中"))) << said[1].toStdString();
        EXPECT_TRUE(said[1].contains(QStringLiteral("200")) && said[1].contains(QStringLiteral("|\u00E1")) &&
                    said[1].endsWith(QStringLiteral("不存入临时库")))
            << said[1].toStdString();
        // The refused row uses up no control number: two records stored, numbered 1 and 2.
        EXPECT_EQ(said[2], QStringLiteral("临时库共存入2记录,记录控制号从1到2"));
    }
    const QList<QByteArray> sent = SplitRecords(records);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(AppState().db_local->Scalar(QStringLiteral("select editmarc from table_marc where recordid = 1")).toByteArray(),
              sent[0]);
    const QByteArray second =
        AppState().db_local->Scalar(QStringLiteral("select editmarc from table_marc where recordid = 2")).toByteArray();
    Iso2709ReadResult read;
    const colfield kept = ParseIso2709Record(QStringLiteral("GBK"), QStringLiteral("cnmarc"), -1, second, &read);
    // The second record was rebuilt without its two fields. Reading it again finds no illegal tag
    // in its directory, so they are gone from there as well and not merely from the data.
    EXPECT_TRUE(read.illegalTags.isEmpty());
    QStringList tags;
    for (int i = 1; i <= kept.count(); ++i) tags << kept.Item(i).id;
    // The parser hands out the leader as a first field "000", which is why three tags are expected
    // for a record with two fields.
    EXPECT_EQ(tags, (QStringList{"000", "001", "200"}));
    EXPECT_EQ(Rows(QStringLiteral("table_marc")), 2);
    // Read by a reader that is not the one under test: the stored row holds
    // 001 and 200 as the server sent them, and neither illegal field.
    const QString storedFile = Path(QStringLiteral("stored_second.mrc"));
    {
        QFile f(storedFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(second);
    }
    const QString dumped = RunTool(QStringLiteral("yaz-marcdump"), {QStringLiteral("-f"), QStringLiteral("GBK"),
                                                                    QStringLiteral("-t"), QStringLiteral("UTF-8"), storedFile});
    EXPECT_TRUE(dumped.contains(QStringLiteral("001 cn0002"))) << dumped.toStdString();
    // The tool prints a blank between the subfield code and its text, hence "$a " here against
    // "$a" in the record.
    EXPECT_TRUE(dumped.contains(QStringLiteral("$a ") + kWord + QStringLiteral(" 2"))) << dumped.toStdString();
    EXPECT_FALSE(dumped.contains(QStringLiteral("2X5")) || dumped.contains(QStringLiteral("CID"))) << dumped.toStdString();

    // Every row stored is written again by the local records' export, in
    // each character set, with nothing passed over.
    for (const char* charset : {"GBK", "utf-8", "ucs-2"}) {
        SCOPED_TRACE(charset);
        LocalExportFilter everything;
        everything.everything = true;
        LocalExportOptions options;
        options.targetCharset = QString::fromLatin1(charset);
        const QString out = Path(QStringLiteral("stored_%1.iso").arg(QString::fromLatin1(charset)));
        // No answers are scripted, because this export gets its file as an argument. The summary
        // is the only message expected, so a complaint about either record would show up in the
        // last check.
        ScopedScriptedPrompts prompts;
        const LocalExportResult r = ExportLocalRecords(*AppState().db_local, everything, out, options);
        EXPECT_TRUE(r.ok) << prompts.messages().join('|').toStdString();
        EXPECT_EQ(r.written, 2);
        EXPECT_TRUE(r.unwritableCodes.isEmpty());
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("共导出2记录， 存入文件%1").arg(out)});
    }
}
