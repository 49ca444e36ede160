// Exporting local records: which rows a filter selects, the file the run
// leaves, and which rows "导出后删除" removes.
#include "localdb/record_export.h"

#include "export_fixture.h"
#include "raw_marc21.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "wait_limits.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace exporttest;

namespace {

const QString kToday = "20261213";
const QString kYesterday = "20261212";
const QByteArray kMark("\xFF\xFE", 2);

class LocalExport : public ::testing::Test {
protected:
    void SetUp() override { db = CreateLocalDb(TestTempDir() + "/ravodad.mdb"); }

    // Own user 7, "当天", cnmarc, "编辑状态的记录".
    static LocalExportFilter OwnEditedToday() {
        LocalExportFilter f;
        f.todayDate = kToday;
        f.userid = "7";
        f.type = LocalExportType::Edit;
        return f;
    }

    QList<int> Selected(const LocalExportFilter& f) {
        const LocalExportQuery q = BuildLocalExportQuery(f);
        QList<int> ids;
        auto rs = db->OpenRecordset(q.sql, RecordsetType::Snapshot, q.params);
        for (; !rs->IsEOF(); rs->MoveNext()) ids << rs->Fields("recordid").toInt();
        EXPECT_EQ(LocalExportHasRows(*db, f), !ids.isEmpty());
        return ids;
    }

    // Rows 1..n: own, edited today, GBK records titled "题名<n>".
    void AddOwnRows(int n) {
        for (int i = 1; i <= n; ++i) {
            Row r;
            r.recordid = i;
            r.editmarc = Encode("GBK", CnRecord(QString("题名%1").arg(i)));
            r.edittime = kToday;
            AddRow(*db, r);
        }
    }

    // A row of user 8, edited today.
    void AddOtherUsersRow(int recordid) {
        Row r;
        r.recordid = recordid;
        r.editid = "8";
        r.editmarc = Encode("GBK", CnRecord("别人"));
        r.edittime = kToday;
        AddRow(*db, r);
    }

    std::shared_ptr<Database> db;
    ScopedScriptedPrompts prompts;
};

TEST_F(LocalExport, FilterSelectsTheRowsItNames) {
    const QByteArray rec = Encode("GBK", CnRecord("甲"));
    auto row = [&](int id, QVariant editid, int status, QVariant time, QString type = "cnmarc") {
        Row r;
        r.recordid = id;
        r.editid = editid;
        r.editmarc = rec;
        r.editstatus = status;
        r.edittime = time;
        r.marctype = type;
        return r;
    };
    AddRow(*db, row(1, "7", 1, kToday));
    Row proofRead = row(2, "7", 2, kToday);
    proofRead.checkid = "9";
    proofRead.checkstatus = 2;
    proofRead.checktime = kToday;
    proofRead.checkmarc = rec;
    proofRead.checklan = "GBK";
    AddRow(*db, proofRead);
    AddRow(*db, row(3, "7", 3, kYesterday));
    AddRow(*db, row(4, "8", 1, kToday));
    AddRow(*db, row(5, "7", 1, kToday, "usmarc"));
    AddRow(*db, row(6, "7", 0, QVariant()));         // imported: no date
    AddRow(*db, row(7, "8", 2, kToday));             // finished, never proof-read
    AddRow(*db, row(8, "7", 0, QVariant(), "mckmarc"));

    struct Case {
        const char* what;
        std::function<void(LocalExportFilter&)> set;
        QList<int> expected;
    };
    const Case cases[] = {
        {"own, today, edited", [](LocalExportFilter&) {}, {1}},
        {"own, from yesterday, edited",
         [](LocalExportFilter& f) { f.today = false; f.periodStart = kYesterday; }, {1, 3}},
        {"own, until yesterday, edited",
         [](LocalExportFilter& f) { f.today = false; f.periodEnd = kYesterday; }, {3}},
        {"own, today, usmarc", [](LocalExportFilter& f) { f.marctype = "usmarc"; }, {5}},
        {"all users, today, any status",
         [](LocalExportFilter& f) { f.ownRecords = false; f.type = LocalExportType::All; }, {1, 2, 4, 7}},
        {"all users, empty period, any status",
         [](LocalExportFilter& f) { f.ownRecords = false; f.type = LocalExportType::All; f.today = false; },
         {1, 2, 3, 4, 6, 7}},
        {"period bounds not starting with a digit are no bounds",
         [](LocalExportFilter& f) {
             f.ownRecords = false; f.type = LocalExportType::All; f.today = false;
             f.periodStart = "x2026"; f.periodEnd = " 2026";
         },
         {1, 2, 3, 4, 6, 7}},
        {"all users, empty period, proof-read: only rows with a proof-read version",
         [](LocalExportFilter& f) { f.ownRecords = false; f.type = LocalExportType::Proof; f.today = false; },
         {2}},
        {"proof-reader 9's own, today", [](LocalExportFilter& f) { f.userid = "9"; f.type = LocalExportType::Proof; },
         {2}},
        {"proof-reader 7 has none", [](LocalExportFilter& f) { f.type = LocalExportType::Proof; }, {}},
        {"everything, whatever else is set",
         [](LocalExportFilter& f) { f.everything = true; f.marctype = "usmarc"; }, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        LocalExportFilter f = OwnEditedToday();
        c.set(f);
        EXPECT_EQ(Selected(f), c.expected) << c.what;
    }
}

// "无条件导出所有记录" exports every row's edited record whatever the record
// type list shows: rows never proof-read and rows with a proof-read version
// alike, each in its own stored charset.
TEST_F(LocalExport, EverythingExportsTheEditedRecordsEvenWhenProofIsChosen) {
    Row never;  // never proof-read: no checkmarc at all
    never.recordid = 1;
    never.editmarc = Encode("GBK", CnRecord("编辑一"));
    AddRow(*db, never);
    Row proofed;
    proofed.recordid = 2;
    proofed.editmarc = Encode("utf-8", CnRecord("编辑二"));
    proofed.language = "utf-8";
    proofed.editstatus = 2;
    proofed.checkid = "9";
    proofed.checkstatus = 2;
    proofed.checktime = kToday;
    proofed.checkmarc = Encode("GBK", CnRecord("校对二"));
    proofed.checklan = "GBK";
    AddRow(*db, proofed);
    for (LocalExportType type : {LocalExportType::Proof, LocalExportType::All, LocalExportType::Edit}) {
        SCOPED_TRACE(int(type));
        LocalExportFilter f;
        f.everything = true;
        f.type = type;
        const QString path = TestTempDir() + QString("/all%1.cof").arg(int(type));
        LocalExportOptions options;
        options.targetCharset = "utf-8";
        prompts.clear();
        const LocalExportResult r = ExportLocalRecords(*db, f, path, options);
        ASSERT_TRUE(r.ok) << r.error.toStdString() << " / " << prompts.messages().join('|').toStdString();
        EXPECT_EQ(r.written, 2);
        EXPECT_EQ(ReadFileBytes(path), Encode("utf-8", CnRecord("编辑一")) + Encode("utf-8", CnRecord("编辑二")));
        EXPECT_EQ(prompts.messages(), QStringList{QString("共导出2记录， 存入文件%1").arg(path)});
    }
}

// A stored record with bytes its charset cannot decode is never written as
// U+FFFD: the run stops at it, says why, and the file stays as it was.
TEST_F(LocalExport, UndecodableBytesStopTheRunInsteadOfWritingReplacementCharacters) {
    AddOwnRows(2);
    QByteArray bad = Encode("GBK", CnRecord("坏字节"));
    const qsizetype at = bad.indexOf(QByteArray("\xBB\xB5", 2));  // GBK 坏
    ASSERT_GT(at, 0);
    bad[at] = '\xFF';  // no GBK character starts with FF
    db->Execute("UPDATE table_marc SET editmarc = ? WHERE recordid = 2", {bad});
    const QString path = TestTempDir() + "/out.cof";
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    LocalExportOptions options;
    options.targetCharset = "utf-8";
    const LocalExportResult r = ExportLocalRecords(*db, OwnEditedToday(), path, options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedRecord, 2);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
    // One message names the record and the charset it was read in, not the
    // target's.
    ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join('|').toStdString();
    const QString last = prompts.messages().back();
    EXPECT_TRUE(last.startsWith("记录2不能导出（") && last.contains("不能以GBK编码读出") &&
                last.endsWith("导出已停止，文件没有改动。"))
        << last.toStdString();
    // A U+FFFD the record itself holds is text and is written.
    db->Execute("UPDATE table_marc SET editmarc = ?, language = 'utf-8' WHERE recordid = 2",
                {Encode("utf-8", CnRecord(QString("替换") + QChar(0xFFFD)))});
    const LocalExportResult again = ExportLocalRecords(*db, OwnEditedToday(), path, options);
    EXPECT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_TRUE(ReadFileBytes(path).contains(QByteArray("\xEF\xBF\xBD")));
}

TEST_F(LocalExport, TwoUcs2RunsIntoOneFileGiveOneMarkAndBothRuns) {
    AddOwnRows(2);
    const QString path = TestTempDir() + "/out.cou";
    LocalExportOptions options;
    options.targetCharset = "ucs-2";
    for (int run = 0; run < 2; ++run) {
        const LocalExportResult r = RunLocalExport(*db, OwnEditedToday(), path, options);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.written, 2);
    }
    const QByteArray one = Encode("ucs-2", CnRecord("题名1")) + Encode("ucs-2", CnRecord("题名2"));
    ASSERT_FALSE(one.isEmpty());
    EXPECT_EQ(ReadFileBytes(path), kMark + one + one);
    EXPECT_EQ(RecordIds(*db), (QList<int>{1, 2})) << "nothing is deleted without the choice";
}

TEST_F(LocalExport, ImportedRowsExportWithoutTheirTrailingZeroByte) {
    // An import stores each record with a zero byte after its terminator;
    // rows in every stored charset name are converted to the target.
    struct Stored {
        const char* language;
        const char* encodeAs;
    } stored[] = {{"GBK", "GBK"}, {"default", "GBK"}, {"unicode", "ucs-2"}, {"ucs-2", "ucs-2"}, {"utf-8", "utf-8"}};
    int id = 0;
    QByteArray expected;
    for (const Stored& s : stored) {
        Row r;
        r.recordid = ++id;
        r.editstatus = 0;
        r.language = s.language;
        r.editmarc = Encode(s.encodeAs, CnRecord(QString("题名%1").arg(id))) + QByteArray(1, '\0');
        AddRow(*db, r);
        expected += Encode("utf-8", CnRecord(QString("题名%1").arg(id)));
    }
    LocalExportFilter f;
    f.ownRecords = false;
    f.today = false;
    LocalExportOptions options;
    options.targetCharset = "utf-8";
    const QString path = TestTempDir() + "/imported.cof";
    const LocalExportResult r = RunLocalExport(*db, f, path, options);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.written, id);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("|").toStdString();
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(LocalExport, Utf8ExportReadsBackWithYazMarcdump) {
    AddOwnRows(2);
    const QString path = TestTempDir() + "/out.cof";
    LocalExportOptions options;
    options.targetCharset = "utf-8";
    ASSERT_TRUE(RunLocalExport(*db, OwnEditedToday(), path, options).ok);

    QProcess dump;
    dump.start("yaz-marcdump", {"-f", "UTF-8", "-t", "UTF-8", path});
    ASSERT_TRUE(dump.waitForFinished(kWaitLimitMs));
    ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(dump.readAllStandardOutput());
    for (const char* expected : {"001 CAL题名1", "200 1  $a 题名1 $f 张三著", "001 CAL题名2", "$a 题名2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(LocalExport, DeleteAfterExportKeepsRowsSavedAgainOrAddedMeanwhile) {
    // The save during the run comes from another handler of the database
    // (another window or program) or through the export's own connection.
    for (const bool sameConnection : {false, true}) {
        SCOPED_TRACE(sameConnection ? "same connection" : "other connection");
        db->Execute("DELETE FROM table_marc");
        prompts.clear();
        AddOwnRows(5);
        AddOtherUsersRow(50);

        auto second = Database::Open(db->Path());
        Database& saver = sameConnection ? *db : *second;
        const QString path = TestTempDir() + "/out.col";
        ASSERT_TRUE(WriteFileBytes(path, "old"));
        LocalExportOptions options;
        options.deleteAfter = true;
        options.progress = [&](int written) {
            if (written != 3) return;
            // Row 2 is written already and is saved again; row 0 is new,
            // matches the choice and is never written.
            saver.Execute("UPDATE table_marc SET editmarc = ?, Message = ? WHERE recordid = 2",
                          {Encode("GBK", CnRecord("改过")), QString("memo")});
            Row fresh;
            fresh.recordid = 0;
            fresh.editmarc = Encode("GBK", CnRecord("新的"));
            fresh.edittime = kToday;
            AddRow(saver, fresh);
        };
        const LocalExportResult r = ExportLocalRecords(*db, OwnEditedToday(), path, options);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(prompts.messages(),
                  (QStringList{"共导出5记录， 存入文件" + path, "1条记录导出后已被修改，未删除"}));
        EXPECT_EQ(r.written, 5);
        EXPECT_EQ(r.deleted, 4);
        EXPECT_EQ(r.keptChanged, 1);
        EXPECT_EQ(RecordIds(*db), (QList<int>{0, 2, 50}));
        QByteArray expected = "old";
        for (int i = 1; i <= 5; ++i) expected += Encode("GBK", CnRecord(QString("题名%1").arg(i)));
        EXPECT_EQ(ReadFileBytes(path), expected);
    }
}

TEST_F(LocalExport, DeleteAfterExportOfUnchangedRowsLeavesOthers) {
    AddOwnRows(4);
    AddOtherUsersRow(9);
    LocalExportOptions options;
    options.deleteAfter = true;
    const LocalExportResult r = ExportLocalRecords(*db, OwnEditedToday(), TestTempDir() + "/out.col", options);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.deleted, 4);
    EXPECT_EQ(r.keptChanged, 0);
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(RecordIds(*db), QList<int>{9});
}

TEST_F(LocalExport, RecordTheTargetCannotHoldStopsTheRun) {
    AddOwnRows(3);
    // Row 2 holds a Thai letter, which GBK cannot hold.
    db->Execute("UPDATE table_marc SET editmarc = ?, language = 'utf-8' WHERE recordid = 2",
                {Encode("utf-8", CnRecord("泰文ก"))});
    const QString path = TestTempDir() + "/out.col";
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    LocalExportOptions options;
    options.deleteAfter = true;
    const LocalExportResult r = ExportLocalRecords(*db, OwnEditedToday(), path, options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedRecord, 2);
    EXPECT_EQ(r.deleted, 0);
    // One message: the record, the field and the character, and the stop.
    const QStringList said = prompts.messages();
    ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
    EXPECT_TRUE(said[0].startsWith("记录2不能以GBK编码导出（字段 ") && said[0].contains("ก") &&
                said[0].endsWith("无法用字符集 GBK 表示），导出已停止，文件没有改动。"))
        << said[0].toStdString();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
    EXPECT_EQ(RecordIds(*db), (QList<int>{1, 2, 3}));
}

// A row whose record holds nothing besides its leader -- stored so by an
// older save (the leader, an empty directory and the terminator), or left
// so once the holdings filter has taken its foreign 920s -- has nothing a
// file could hold: it is passed over, named, and kept, while the rows
// around it are written and deleted as asked.
TEST_F(LocalExport, RowOfNothingButItsLeaderIsPassedOverNamedAndKept) {
    AddOwnRows(5);
    db->Execute("UPDATE table_marc SET editmarc = ? WHERE recordid = 2",
                {QByteArray("00026nam0 2200025   450 \x1e\x1d", 27)});
    colfield foreign;
    foreign.marctype = "cnmarc";
    foreign.append("000", "", "00000nam0 2200000   450 ", "cnmarc", "nothing");
    foreign.append("920", "  ", "|aB00002|b别馆", "cnmarc", "nothing");
    db->Execute("UPDATE table_marc SET editmarc = ? WHERE recordid = 4", {Encode("GBK", foreign)});
    const QString path = TestTempDir() + "/out.col";
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    LocalExportOptions options;
    options.deleteAfter = true;
    options.holdings.removeForeign = true;
    options.holdings.ownLibrary = "A00001";
    const LocalExportResult r = ExportLocalRecords(*db, OwnEditedToday(), path, options);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(prompts.messages(), (QStringList{"共导出3记录， 存入文件" + path,
                                               "记录2、记录4中除记录头标外没有字段，没有导出。"}));
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(r.nothingButLeader, (QList<int>{2, 4}));
    EXPECT_EQ(r.deleted, 3);
    EXPECT_EQ(RecordIds(*db), (QList<int>{2, 4}));
    QByteArray expected = "old";
    for (int i : {1, 3, 5}) expected += Encode("GBK", CnRecord(QString("题名%1").arg(i)));
    EXPECT_EQ(ReadFileBytes(path), expected);
}

// Rows an older import stored as the file held them: one whose subfield
// code no character set writes (U+FFFD, a MARC-8 diacritic) is passed over,
// named with its field and code, and kept, in every character set, while
// the rows around it are written and deleted as asked; one with illegal
// tags is written without their fields and named once.  A row that only
// the chosen set cannot hold still stops the run.
TEST_F(LocalExport, RowWithACodeNoSetWritesIsPassedOverNamedAndKept) {
    // As the import stored rows: the record, then a zero byte.
    auto raw = [](char leader09, const std::vector<std::pair<QByteArray, QByteArray>>& fields) {
        return RawMarc21Record(leader09, fields) + '\0';
    };
    const QByteArray badFffd =
        raw('a', {{"001", "ff-2"}, {"260", "  \x1f" "aD.C.:\x1f" + QString(QChar(0xFFFD)).toUtf8() + "bAssociation"}});
    const QByteArray badMarc8 = raw(' ', {{"001", "bc-2"}, {"245", "10\x1f\xE1" "ActivePerl"}});
    const QByteArray illegal = raw('a', {{"001", "ht-1"}, {"245", "10\x1f" "aReport"}, {"CID", "  \x1f" "a000001"},
                                         {"2X5", "10\x1f" "aLost"}});
    const QByteArray good = raw('a', {{"001", "ok"}, {"245", "10\x1f" "aGood"}});
    for (const char* target : {"GBK", "ucs-2", "utf-8"}) {
        SCOPED_TRACE(target);
        db->Execute("DELETE FROM table_marc");
        prompts.clear();
        const QList<QByteArray> records = {good, badFffd, illegal, badMarc8, good};
        for (int i = 0; i < records.size(); ++i) {
            Row r;
            r.recordid = i + 1;
            r.editmarc = records[i];
            r.marctype = "usmarc";
            r.language = "utf-8";
            r.edittime = kToday;
            AddRow(*db, r);
        }
        LocalExportFilter f = OwnEditedToday();
        f.marctype = "usmarc";
        const QString path = TestTempDir() + "/out." + target;
        LocalExportOptions options;
        options.targetCharset = target;
        options.deleteAfter = true;
        const LocalExportResult r = ExportLocalRecords(*db, f, path, options);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.written, 3);
        EXPECT_EQ(r.deleted, 3);
        EXPECT_EQ(RecordIds(*db), (QList<int>{2, 4}));
        EXPECT_EQ(prompts.messages(),
                  (QStringList{"共导出3记录， 存入文件" + path,
                               QStringLiteral("记录2中字段 260 的子字段代码“|\uFFFD”（U+FFFD）、"
                                              "记录4中字段 245 的子字段代码“|À”（U+00C0）"
                                              "不是单字节的 ASCII 字符，这些记录不能写出，没有导出。"),
                               QStringLiteral("记录3存在非法字段（字段号CID、2X5），这些字段没有导出。")}));
        // The file holds the three records, the second without its illegal
        // fields.
        const bool wide = QString(target) == "ucs-2";
        QByteArray file = ReadFileBytes(path);
        if (wide) file.remove(0, 2);  // FF FE
        QList<colfield> back;
        for (qsizetype at = 0; at < file.size();) {
            const qsizetype n = Iso2709RecordSize(file.constData() + at, file.size() - at, wide ? 2 : 1, true);
            ASSERT_GT(n, 0);
            Iso2709ReadResult read;
            back << ParseIso2709Record(target, "usmarc", 0, file.mid(at, n), &read);
            EXPECT_TRUE(read.whole()) << read.errorText.toStdString();
            at += n;
        }
        ASSERT_EQ(back.size(), 3);
        ASSERT_EQ(back[1].count(), 3);
        EXPECT_EQ(back[1].Item(2).content, "ht-1");
        EXPECT_EQ(back[1].Item(3).content, "|aReport");
    }
    // One message for a single row.
    EXPECT_EQ(UnwritableRowsMessage({{7, "字段 245 的子字段代码“|é”（U+00E9）"}}),
              QStringLiteral("记录7中字段 245 的子字段代码“|é”（U+00E9）不是单字节的 ASCII 字符，该记录不能写出，没有导出。"));

    // A row GBK cannot hold, after a row no set writes: the run stops on it.
    db->Execute("DELETE FROM table_marc");
    prompts.clear();
    const QList<QByteArray> records = {badFffd,
                                       raw('a', {{"001", "th"}, {"245", "10\x1f" "a" + QString("ก").toUtf8()}})};
    for (int i = 0; i < records.size(); ++i) {
        Row r;
        r.recordid = i + 1;
        r.editmarc = records[i];
        r.marctype = "usmarc";
        r.language = "utf-8";
        r.edittime = kToday;
        AddRow(*db, r);
    }
    LocalExportFilter f = OwnEditedToday();
    f.marctype = "usmarc";
    const QString path = TestTempDir() + "/stop.uol";
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    const LocalExportResult r = ExportLocalRecords(*db, f, path, LocalExportOptions{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedRecord, 2);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith("记录2不能以GBK编码导出（")) << prompts.messages()[0].toStdString();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
}

TEST_F(LocalExport, QuoteInPeriodTextIsOnlyAValue) {
    AddOwnRows(3);
    LocalExportFilter f = OwnEditedToday();
    f.today = false;
    f.periodStart = "2026' OR '1'='1";
    f.periodEnd = "1' OR '1'='1";
    EXPECT_FALSE(LocalExportHasRows(*db, f));
    LocalExportOptions options;
    options.deleteAfter = true;
    const LocalExportResult r = RunLocalExport(*db, f, TestTempDir() + "/q.col", options);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(RecordIds(*db), (QList<int>{1, 2, 3}));
}

TEST_F(LocalExport, MissingFolderStopsBeforeAnything) {
    AddOwnRows(2);
    LocalExportOptions options;
    options.deleteAfter = true;
    const LocalExportResult r = ExportLocalRecords(*db, OwnEditedToday(), TestTempDir() + "/gone/out.col", options);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("gone")) << r.error.toStdString();
    EXPECT_EQ(prompts.messages(), QStringList{r.error});
    EXPECT_EQ(RecordIds(*db), (QList<int>{1, 2}));
}

TEST_F(LocalExport, ChildKilledMidRunLeavesFileAndRows) {
    AddOwnRows(40);
    const QString path = TestTempDir() + "/out.col";
    const QByteArray old = Encode("GBK", CnRecord("旧"));
    ASSERT_TRUE(WriteFileBytes(path, old));
    db->Close();

    QProcess child;
    child.start(BuildPath("tests/localdb_export/localdb-export-child"),
                {TestTempDir() + "/ravodad.mdb", path, kToday});
    ASSERT_TRUE(child.waitForStarted(kWaitLimitMs));
    QByteArray out;
    while (!out.contains("written 5\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("written 5\n")) << out.toStdString() << child.readAllStandardError().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(kWaitLimitMs));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(ReadFileBytes(path), old);
    db = Database::Open(TestTempDir() + "/ravodad.mdb");
    EXPECT_EQ(db->Scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(RecordIds(*db).size(), 40);
    QStringList left = QDir(TestTempDir()).entryList(QDir::Files);
    left.removeIf([](const QString& n) { return n.startsWith("ravodad.mdb"); });
    EXPECT_EQ(left, QStringList{"out.col"});
}

// An exported MARC 21 record's leader/09 says what the file's bytes are:
// "a" over UTF-8 and UCS-2, never "a" over GBK, whatever the stored record
// said (a record saved from the editor is stored with "a" in every
// character set).  鲁迅 is C2B3 D1B8 in the GBK file.
TEST_F(LocalExport, Marc21LeaderCodingSaysWhatTheExportedBytesAre) {
    for (const char coding : {' ', 'a'}) {
        colfield r;
        r.marctype = "usmarc";
        r.append("000", "", QStringLiteral("nam ") + QLatin1Char(coding) + QStringLiteral(" a"), "usmarc", "nothing");
        r.append("001", "", "ocm1", "usmarc", "nothing");
        r.append("100", "1 ", "|a鲁迅", "usmarc", "nothing");
        Iso2709WriteResult written;
        Row row;
        row.recordid = coding == 'a' ? 2 : 1;
        row.editmarc = EncodeIso2709Record("GBK", "usmarc", r, &written);
        ASSERT_TRUE(written.ok);
        row.marctype = "usmarc";
        row.edittime = kToday;
        AddRow(*db, row);
    }
    LocalExportFilter f = OwnEditedToday();
    f.marctype = "usmarc";
    const struct {
        const char* charset;
        const char* name;
        char fileCoding;
        int leaderAt;  // leader/09 of the first record, in the file
        QByteArray luxun;
    } cases[] = {
        {"GBK", "x.uol", ' ', 9, QByteArray("\xC2\xB3\xD1\xB8")},
        {"utf-8", "x.uof", 'a', 9, QStringLiteral("鲁迅").toUtf8()},
        {"ucs-2", "x.uou", 'a', 2 + 18, QByteArray("\x81\x9C\xC5\x8F", 4)},
    };
    for (const auto& c : cases) {
        LocalExportOptions o;
        o.targetCharset = c.charset;
        const QString path = TestTempDir() + "/" + c.name;
        const LocalExportResult result = RunLocalExport(*db, f, path, o);
        ASSERT_TRUE(result.ok) << c.charset;
        ASSERT_EQ(result.written, 2) << c.charset;
        const QByteArray bytes = ReadFileBytes(path);
        // Two records, each with the leader the bytes call for.
        const int unit = c.leaderAt > 9 ? 2 : 1;
        const int start = c.leaderAt > 9 ? 2 : 0;
        // The leader's length counts the record's bytes in the file's encoding.
        const int first = bytes.mid(start, 5 * unit).replace('\0', "").toInt();
        ASSERT_GT(first, 0) << c.charset;
        EXPECT_EQ(bytes.at(c.leaderAt), c.fileCoding) << c.charset;
        const int second = start + first + 9 * unit;
        ASSERT_GT(bytes.size(), second) << c.charset;
        EXPECT_EQ(bytes.at(second), c.fileCoding) << c.charset;
        EXPECT_EQ(bytes.count(c.luxun), 2) << c.charset;
    }
}

}  // namespace
