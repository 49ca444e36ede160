// The record-file import against a real SQLite file: encodings and
// separators, byte-for-byte rows with their numbers, records that fail,
// the first-record check and its question, the current-user check, the
// batches (committed before the event loop runs, numbered inside their
// transaction), the status line, and a storing error answered both ways.
#include "localdb/local_schema.h"
#include "localdb/record_import.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "records/code_pages.h"
#include "records/iso2709_reader.h"
#include "records/record_file_charset.h"
#include "records/utf8_evidence.h"
#include "import_records.h"
#include "overlong_records.h"
#include "raw_marc21.h"
#include "test_env.h"
#include "wait_limits.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString kAskFormat = QStringLiteral("是否是usmarc记录？");

class RecordImportTest : public testing::Test {
protected:
    void SetUp() override {
        db = LocalDatabaseWithAdministrator(TestTempDir() + QStringLiteral("/ravodad.mdb"));
    }
    QString File(const QString& name, const QByteArray& bytes) {
        const QString path = TestTempDir() + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }
    QList<LocalRecordRow> Rows() {
        QList<LocalRecordRow> rows;
        LocalRecordStore store(*db);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT recordid FROM table_marc ORDER BY recordid"));
        for (; !rs->IsEOF(); rs->MoveNext()) rows << *store.ReadRecord(rs->Fields(0).toInt());
        return rows;
    }
    // A row of another user that sets the table's largest number.
    void Base(int base) {
        LocalRecordRow r;
        r.editid = QStringLiteral("9");
        r.marctype = QStringLiteral("usmarc");
        ASSERT_EQ(LocalRecordStore(*db).AddRecord(r, base - 1), base);
    }
    // The bytes a row of a record of this charset holds.
    static QByteArray Stored(const QByteArray& record, const QString& charset) {
        return charset == QLatin1String("ucs-2") ? record : record + QByteArray(1, '\0');
    }
    std::shared_ptr<Database> db;
};

TEST_F(RecordImportTest, StoresEveryRecordByteForByteWithItsNumber) {
    const struct Case {
        const char* what;
        const char* fileName;
        const char* charset;  // of the records, and the row's language
        bool bom;
        QByteArray separator;
        int base;
    } cases[] = {
        {"GBK, CR LF, empty table", "recs.iso", "GBK", false, "\r\n", 0},
        {"UTF-8 by .umf (a UTF-8 template's name), LF CR", "recs.umf", "utf-8", false, "\n\r", 0},
        {"GBK, nothing between", "recs.mrc", "GBK", false, "", 0},
        {"GBK, past 16 bits", "recs.iso", "GBK", false, "\r\n", 32766},
        {"UTF-8 by .OPF in capitals", "RECS.OPF", "utf-8", false, "\r\n", 0},
        {"UTF-8 by .usf, LF", "recs.usf", "utf-8", false, "\n", 5},
        {"UCS-2 by FF FE, CR LF", "recs.iso", "ucs-2", true, Utf16Le("\r\n"), 0},
        {"UCS-2 by FF FE before the extension", "recs.opf", "ucs-2", true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->Execute(QStringLiteral("DELETE FROM table_marc"));
        if (c.base) Base(c.base);
        const QString charset = QLatin1String(c.charset);
        QList<QByteArray> records;
        for (int n = 1; n <= 3; ++n) records << ImportTestRecord(charset, n);
        const QString path = File(QLatin1String(c.fileName), ImportTestFile(records, c.separator, c.bom));

        ScopedScriptedPrompts prompts;
        prompts.answer(vbNo);  // cnmarc
        const RecordImportResult r = ImportRecordFile(*db, path);
        const int first = c.base + 1;
        EXPECT_EQ(prompts.messages(), (QStringList{kAskFormat, QStringLiteral("共导入3记录,序号从%1到%2")
                                                                   .arg(first)
                                                                   .arg(first + 2)}));
        EXPECT_EQ(r.imported(), 3);
        QList<LocalRecordRow> rows = Rows();
        if (c.base) rows.removeFirst();
        ASSERT_EQ(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i].recordid, first + i);
            EXPECT_EQ(rows[i].editmarc, Stored(records[i], charset)) << i;
            EXPECT_EQ(rows[i].language, charset);
            EXPECT_EQ(rows[i].marctype, "cnmarc");
            EXPECT_EQ(rows[i].editid, "1");
            EXPECT_EQ(rows[i].editstatus, 0);
            EXPECT_EQ(rows[i].checkid, "");
            EXPECT_EQ(rows[i].edittime, "");
            // The row reads back as the record it was.
            const colfield parsed = ParseIso2709Record(charset, QStringLiteral("cnmarc"), 0, rows[i].editmarc);
            EXPECT_TRUE(parsed.Item(parsed.count()).content.contains(QStringLiteral("中国图书馆%1").arg(i + 1)));
        }
    }
}

TEST_F(RecordImportTest, AtMostTwoLineBreaksSeparateRecords) {
    for (const char* charset : {"GBK", "ucs-2"}) {
        for (int breaks = 0; breaks <= 3; ++breaks) {
            SCOPED_TRACE(QStringLiteral("%1, %2 line breaks").arg(QLatin1String(charset)).arg(breaks).toStdString());
            db->Execute(QStringLiteral("DELETE FROM table_marc"));
            const bool ucs2 = QLatin1String(charset) == QLatin1String("ucs-2");
            const QString text = QStringLiteral("\r\n\n").left(breaks);
            const QByteArray separator = ucs2 ? Utf16Le(text) : text.toLatin1();
            const QList<QByteArray> records{ImportTestRecord(QLatin1String(charset), 1),
                                            ImportTestRecord(QLatin1String(charset), 2)};
            const QString path = File(QStringLiteral("sep.iso"), ImportTestFile(records, separator, ucs2));
            ScopedScriptedPrompts prompts;
            prompts.answer(vbNo);
            const RecordImportResult r = ImportRecordFile(*db, path);
            const QList<LocalRecordRow> rows = Rows();
            if (breaks <= 2) {
                EXPECT_EQ(r.imported(), 2);
                ASSERT_EQ(rows.size(), 2);
                EXPECT_EQ(rows[1].editmarc, Stored(records[1], QLatin1String(charset)));
            } else {
                // The third line break begins the second record, which then
                // reads as no record: it fails and uses its number up, and
                // the summary names it.
                const QStringList messages = prompts.messages();
                ASSERT_GE(messages.size(), 2);
                EXPECT_EQ(messages.mid(messages.size() - 2),
                          (QStringList{QStringLiteral("共导入1记录,序号从1到2"), QStringLiteral("1记录未导入：第2记录")}));
                EXPECT_EQ(rows.size(), 1);
            }
        }
    }
}

TEST_F(RecordImportTest, SplitterGivesTheSameRecordsWhateverTheBlocks) {
    // A UCS-2 record whose text holds U+1D2C before U+4E00: the bytes
    // 2C 1D 00 4E hold the pair 1D 00 across two characters, which is data.
    const QByteArray tricky = ImportTestRecord(QStringLiteral("ucs-2"), 1, QStringLiteral("\u1d2c\u4e00"));
    const qsizetype odd = tricky.indexOf(QByteArray("\x1d\x00", 2));
    ASSERT_TRUE(odd > 0 && odd % 2 == 1 && odd < tricky.size() - 2) << "the record must hold 1D 00 at an odd offset";
    const QByteArray plain = ImportTestRecord(QStringLiteral("ucs-2"), 2);
    const QByteArray stream = tricky + Utf16Le(QStringLiteral("\r\n")) + plain + Utf16Le(QStringLiteral("\n")) +
                              tricky + QByteArray("\x30\x00\x31", 3);  // a fragment without terminator
    const QList<QByteArray> expected{tricky, plain, tricky};
    const QByteArray gbk = ImportTestRecord(QStringLiteral("GBK"), 3);
    const QByteArray gbkStream = gbk + "\n\r" + gbk + "\n\n\n" + gbk + "0012";
    const QList<QByteArray> gbkExpected{gbk + '\0', gbk + '\0', "\n" + gbk + '\0'};
    for (qsizetype blockSize : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), stream.size()}) {
        QList<QByteArray> got, gotGbk;
        RecordFileSplitter ucs2(2, [&](QByteArray r) { got << r; });
        RecordFileSplitter bytes(1, [&](QByteArray r) { gotGbk << r; });
        for (qsizetype at = 0; at < stream.size(); at += blockSize) ucs2.Feed(stream.mid(at, blockSize));
        for (qsizetype at = 0; at < gbkStream.size(); at += blockSize) bytes.Feed(gbkStream.mid(at, blockSize));
        EXPECT_EQ(got, expected) << "block size " << blockSize;
        EXPECT_EQ(gotGbk, gbkExpected) << "block size " << blockSize;
    }
}

TEST_F(RecordImportTest, Ucs2RecordIsNotSplitInsideACharacter) {
    const QByteArray tricky = ImportTestRecord(QStringLiteral("ucs-2"), 1, QStringLiteral("\u1d2c\u4e00"));
    const QString path = File(QStringLiteral("tricky.iso"), ImportTestFile({tricky, tricky}, {}, true));
    ScopedScriptedPrompts prompts;
    prompts.answer(vbNo);
    ImportRecordFile(*db, path);
    EXPECT_EQ(prompts.messages(), (QStringList{kAskFormat, QStringLiteral("共导入2记录,序号从1到2")}));
    const QList<LocalRecordRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].editmarc, tricky);
    EXPECT_EQ(rows[1].editmarc, tricky);
}

TEST_F(RecordImportTest, RecordWithoutFieldsUsesItsNumberUp) {
    Base(10);
    const QByteArray good1 = ImportTestRecord(QStringLiteral("GBK"), 1);
    const QByteArray good2 = ImportTestRecord(QStringLiteral("GBK"), 2);
    // GBK records under a name that says GBK (a MARC 21 record under a
    // name that states no encoding is read by its leader/09).
    const QString path = File(QStringLiteral("gbg.usl"), good1 + "\r\nnot a record\x1d\r\n" + good2);
    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);  // usmarc
    // The rows read before the bad record's notice are committed before it
    // shows; every report of committed rows matches the table.
    QList<int> reported, inTable;
    RecordImportOptions options;
    options.afterBatch = [&](int committed) {
        reported << committed;
        inTable << db->Scalar(QStringLiteral("SELECT count(*) FROM table_marc WHERE editid = '1'")).toInt();
    };
    const RecordImportResult r = ImportRecordFile(*db, path, options);
    EXPECT_EQ(reported, (QList<int>{1, 2}));
    EXPECT_EQ(reported, inTable);
    EXPECT_EQ(r.read, 3);
    EXPECT_EQ(r.failed, 1);
    const QStringList messages = prompts.messages();
    EXPECT_TRUE(messages.contains(QStringLiteral("marc记录出错"))) << messages.join(" | ").toStdString();
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages.mid(messages.size() - 2),
              (QStringList{QStringLiteral("共导入2记录,序号从11到13"), QStringLiteral("1记录未导入：第2记录")}));
    const QList<LocalRecordRow> rows = Rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].recordid, 11);
    EXPECT_EQ(rows[1].editmarc, good1 + '\0');
    EXPECT_EQ(rows[1].marctype, "usmarc");
    EXPECT_EQ(rows[2].recordid, 13);
    EXPECT_EQ(rows[2].editmarc, good2 + '\0');
}

// Records longer than their leader can state (over 99,999 bytes), written
// as MARC::Record writes them and with a length cut to its low five
// digits: each is named by its number and its length, with what its leader
// says, and left out; the records around it are stored.  A file of one such
// record (as public test files are) is a record file all the same.
TEST_F(RecordImportTest, ARecordLongerThanItsLeaderCanStateIsNamedWithItsLength) {
    const QByteArray perl = overlong::PerlWrittenOverlongRecord(123375);
    ASSERT_GT(perl.size(), 99999) << "MARC::Record (libmarc-record-perl) wrote no record";
    const QByteArray big = overlong::OverlongRecord(1096887, "96887");
    const QString usmarc = QStringLiteral("usmarc");
    QList<QByteArray> good;
    for (int n = 1; n <= 3; ++n) good << ImportTestRecord(QStringLiteral("utf-8"), n, {}, usmarc);
    const auto tooLong = [](int number, qsizetype bytes, const char* leader) {
        return QStringLiteral("第%1记录长 %2 字节，超过记录头标中五位数字的记录长度所能表示的 99999 字节"
                              "（记录头标中的记录长度为“%3”），不导入该记录")
            .arg(number)
            .arg(bytes)
            .arg(QLatin1String(leader));
    };
    {
        ScopedScriptedPrompts prompts;
        prompts.answer(vbYes);  // usmarc
        const RecordImportResult r = ImportRecordFile(
            *db, File(QStringLiteral("big.mrc"), ImportTestFile({good[0], perl, good[1], big, good[2]}, "\r\n")));
        EXPECT_EQ(prompts.messages(),
                  (QStringList{kAskFormat, tooLong(2, perl.size(), "99999"), QStringLiteral("是否继续导入记录"),
                               tooLong(4, big.size(), "96887"), QStringLiteral("是否继续导入记录"),
                               QStringLiteral("共导入3记录,序号从1到5"), QStringLiteral("2记录未导入：第2、4记录")}));
        EXPECT_EQ(r.read, 5);
        EXPECT_EQ(r.imported(), 3);
        const QList<LocalRecordRow> rows = Rows();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].editmarc, good[0] + '\0');
        EXPECT_EQ(rows[1].recordid, 3);
        EXPECT_EQ(rows[1].editmarc, good[1] + '\0');
        EXPECT_EQ(rows[2].recordid, 5);
        EXPECT_EQ(rows[2].editmarc, good[2] + '\0');
    }
    db->Execute(QStringLiteral("DELETE FROM table_marc"));
    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);
    ImportRecordFile(*db, File(QStringLiteral("one.mrc"), overlong::OverlongRecord(123375, "99999")));
    EXPECT_EQ(prompts.messages(), (QStringList{kAskFormat, tooLong(1, 123375, "99999"), QStringLiteral("是否继续导入记录"),
                                               QStringLiteral("共导入0记录"), QStringLiteral("1记录未导入：第1记录")}));
    EXPECT_TRUE(Rows().isEmpty());
}

// Directory tags that are no tags: one notice for the record, naming it by
// its number in the file and every such tag, which says their fields are
// lost; the row holds the record without them, every other byte as the
// file holds it.
TEST_F(RecordImportTest, IllegalTagsAreNamedOnceForTheirRecordWithItsNumber) {
    const QByteArray odd = RawMarc21Record('a', {{"001", "rec-2"},
                                                 {"CID", "  \x1f" "a12"},
                                                 {"245", "10\x1f" "aTitle"},
                                                 {"SY5", "  \x1f" "aX"}});
    const QByteArray plain = RawMarc21Record('a', {{"001", "rec-3"}, {"245", "10\x1f" "aOther"}});
    const QByteArray first = RawMarc21Record('a', {{"001", "rec-1"}, {"245", "10\x1f" "aFirst"}});
    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);  // usmarc
    const RecordImportResult r = ImportRecordFile(*db, File(QStringLiteral("tags.mrc"), first + odd + plain + odd));
    EXPECT_EQ(prompts.messages(),
              (QStringList{kAskFormat, QStringLiteral("第2记录存在非法字段，相应字段号为CID、SY5,系统将丢失该字段的信息"),
                           QStringLiteral("第4记录存在非法字段，相应字段号为CID、SY5,系统将丢失该字段的信息"),
                           QStringLiteral("共导入4记录,序号从1到4")}));
    EXPECT_EQ(r.imported(), 4);
    const QList<LocalRecordRow> rows = Rows();
    ASSERT_EQ(rows.size(), 4);
    const QByteArray without = RawMarc21Record('a', {{"001", "rec-2"}, {"245", "10\x1f" "aTitle"}});
    EXPECT_EQ(rows[1].editmarc, without + '\0');
    EXPECT_EQ(rows[3].editmarc, without + '\0');
    EXPECT_EQ(rows[2].editmarc, plain + '\0');
}

// A record whose illegal-tag fields cannot be cut out without changing how
// the rest reads (the illegal field alone holds a MARC-8 escape, without it
// the UTF-8 of the others would read as UTF-8, not as MARC-8) is named and
// left out, never stored holding what the notice said is lost.
TEST_F(RecordImportTest, ARecordWhoseIllegalFieldsCannotBeCutOutIsLeftOut) {
    const QByteArray mixed = RawMarc21Record(' ', {{"001", "m-1"},
                                                   {"245", "10\x1f" "aCaf\xC3\xA9"},
                                                   {"CID", "  \x1f" "a\x1b(Bx"}});
    const QByteArray plain = RawMarc21Record(' ', {{"001", "p-1"}, {"245", "10\x1f" "aPlain"}});
    BoundedPrompts prompts(10);
    prompts.answer(vbYes);  // usmarc
    const RecordImportResult r = ImportRecordFile(*db, File(QStringLiteral("mixed.mrc"), plain + mixed + plain));
    EXPECT_EQ(prompts.messages(),
              (QStringList{kAskFormat, QStringLiteral("第2记录存在非法字段，相应字段号为CID,系统将丢失该字段的信息"),
                           QStringLiteral("第2记录的非法字段不能从记录中去掉，不导入该记录"),
                           QStringLiteral("共导入2记录,序号从1到3"), QStringLiteral("1记录未导入：第2记录")}));
    EXPECT_EQ(r.imported(), 2);
    const QList<LocalRecordRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].editmarc, plain + '\0');
    EXPECT_EQ(rows[1].editmarc, plain + '\0');
}

// Records whose subfield codes no save or export can write (a MARC-8
// diacritic or U+FFFD where the code stands) are left out, the first named
// with its field and code, every one in the closing summary by its number;
// the records around them are stored, and every stored row writes in each
// character set an export offers.
TEST_F(RecordImportTest, ARecordWithASubfieldCodeNoWriteGivesBackIsLeftOutNamed) {
    const QByteArray marc8 = ReadFileBytes(QStringLiteral(BRELMIO_TEST_DATA "/import_cases/bad-code-marc8.dat"));
    const QByteArray fffd = ReadFileBytes(QStringLiteral(BRELMIO_TEST_DATA "/import_cases/bad-code-fffd.mrc"));
    ASSERT_FALSE(marc8.isEmpty());
    ASSERT_FALSE(fffd.isEmpty());
    const QString named = QStringLiteral("第%1记录中字段 %2 的子字段代码“|%3”（%4）不是单字节的 ASCII 字符，记录不能写出，不导入该记录");
    const struct {
        const char* what;
        QString name;
        QByteArray bytes;
        QStringList messages;  // after the format question
        int stored;
    } cases[] = {
        {"MARC-8", "bad_subfield_code.dat", marc8,
         {named.arg(2).arg("245", QStringLiteral("À"), "U+00C0"), QStringLiteral("是否继续导入记录"),
          QStringLiteral("共导入2记录,序号从1到3"),
          QStringLiteral("1记录未导入：第2记录，其中1记录的子字段代码不是单字节的 ASCII 字符，不能写出：第2记录")},
         2},
        {"U+FFFD in UTF-8", "utf8_invalid.mrc", fffd,
         {named.arg(2).arg("260", QStringLiteral("\uFFFD"), "U+FFFD"), QStringLiteral("是否继续导入记录"),
          QStringLiteral("共导入1记录,序号从1到2"),
          QStringLiteral("1记录未导入：第2记录，其中1记录的子字段代码不是单字节的 ASCII 字符，不能写出：第2记录")},
         1},
        {"asked once, the later ones in the summary", "both.mrc", fffd + marc8 + fffd,
         {named.arg(2).arg("260", QStringLiteral("\uFFFD"), "U+FFFD"), QStringLiteral("是否继续导入记录"),
          QStringLiteral("共导入4记录,序号从1到7"),
          QStringLiteral("3记录未导入：第2、4、7记录，其中3记录的子字段代码不是单字节的 ASCII 字符，不能写出：第2、4、7记录")},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db->Execute(QStringLiteral("DELETE FROM table_marc"));
        BoundedPrompts prompts(10);
        prompts.answer(vbYes);  // usmarc; every other box as it opens (go on: Yes)
        const RecordImportResult r = ImportRecordFile(*db, File(c.name, c.bytes));
        EXPECT_EQ(prompts.messages(), QStringList{kAskFormat} + c.messages);
        EXPECT_EQ(r.imported(), c.stored);
        const QList<LocalRecordRow> rows = Rows();
        ASSERT_EQ(rows.size(), c.stored);
        for (const LocalRecordRow& row : rows) {
            Iso2709ReadResult read;
            const colfield record = ParseIso2709Record(row.language, row.marctype, 0, row.editmarc, &read);
            EXPECT_TRUE(read.whole() && read.writable()) << row.recordid;
            for (const char* target : {"GBK", "ucs-2", "utf-8"}) {
                Iso2709WriteResult w;
                EncodeIso2709Record(target, row.marctype, record, &w);
                EXPECT_TRUE(w.ok) << row.recordid << " " << target << ": " << w.errorText.toStdString();
            }
        }
    }
    // No stops the run at the first such record: the one before it is stored.
    db->Execute(QStringLiteral("DELETE FROM table_marc"));
    BoundedPrompts prompts(10);
    prompts.answer(vbYes).answer(vbOK).answer(vbNo);  // usmarc, the record named, do not go on
    const RecordImportResult r = ImportRecordFile(*db, File(QStringLiteral("stop.mrc"), fffd + marc8));
    EXPECT_EQ(r.imported(), 1);
    EXPECT_EQ(prompts.messages().mid(prompts.messages().size() - 2),
              (QStringList{QStringLiteral("共导入1记录,序号从1到1"), QStringLiteral("导入已停止，第2记录起未导入")}));
}

TEST_F(RecordImportTest, EmptyFileAndTrailingFragment) {
    const struct {
        const char* what;
        QByteArray bytes;
        const char* closing;
    } cases[] = {
        {"empty file", "", "共导入0记录"},
        {"fragment only", "00042nam", "共导入0记录"},
        {"a record, then a fragment", ImportTestRecord(QStringLiteral("GBK"), 1) + "\r\n00042nam  22", "共导入1记录,序号从1到1"},
    };
    for (const auto& c : cases) {
        db->Execute(QStringLiteral("DELETE FROM table_marc"));
        ScopedScriptedPrompts prompts;
        prompts.answer(vbNo);
        ImportRecordFile(*db, File(QStringLiteral("f.iso"), c.bytes));
        EXPECT_EQ(prompts.messages().last(), QString::fromUtf8(c.closing)) << c.what;
    }
}

TEST_F(RecordImportTest, RecordsWrittenByYazMarcdumpImportWhole) {
    QString xml = QStringLiteral("<collection xmlns=\"http://www.loc.gov/MARC21/slim\">");
    for (int n = 1; n <= 3; ++n)
        xml += QStringLiteral("<record><leader>00000nam a2200000   4500</leader>"
                              "<controlfield tag=\"001\">yaz%1</controlfield>"
                              "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><subfield code=\"a\">题名 Título %1</subfield>"
                              "<subfield code=\"c\">作者</subfield></datafield></record>")
                   .arg(n);
    xml += QStringLiteral("</collection>");
    const QString xmlPath = File(QStringLiteral("in.xml"), xml.toUtf8());
    QProcess yaz;
    yaz.start(QStringLiteral("yaz-marcdump"), {QStringLiteral("-i"), QStringLiteral("marcxml"), QStringLiteral("-o"),
                                               QStringLiteral("marc"), xmlPath});
    ASSERT_TRUE(yaz.waitForFinished(kWaitLimitMs));
    const QByteArray file = yaz.readAllStandardOutput();
    ASSERT_EQ(file.count('\x1d'), 3);
    const QString path = File(QStringLiteral("yaz.usf"), file);
    ASSERT_TRUE(ToCheckFile(path));

    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);
    ImportRecordFile(*db, path);
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("共导入3记录,序号从1到3"));
    QByteArray joined;
    const QList<LocalRecordRow> rows = Rows();
    ASSERT_EQ(rows.size(), 3);
    for (const LocalRecordRow& row : rows) {
        ASSERT_TRUE(row.editmarc.endsWith(QByteArray("\x1d\0", 2)));
        joined += row.editmarc.chopped(1);
        const colfield parsed = ParseIso2709Record(row.language, row.marctype, 0, row.editmarc);
        EXPECT_TRUE(parsed.Item(parsed.count()).content.contains(QStringLiteral("题名 Título %1").arg(row.recordid)));
    }
    EXPECT_EQ(joined, file);
}

TEST_F(RecordImportTest, FirstRecordCheck) {
    const QByteArray gbk = ImportTestRecord(QStringLiteral("GBK"), 1);
    const QByteArray ucs2 = ImportTestRecord(QStringLiteral("ucs-2"), 1);
    QByteArray wrongEnd = gbk;
    wrongEnd[wrongEnd.size() - 1] = '\x1e';
    QByteArray letters = gbk;
    letters.replace(0, 5, "abcde");
    const struct {
        const char* what;
        QByteArray bytes;
        bool looksRight;
    } cases[] = {
        {"GBK record", gbk + "\r\n" + gbk, true},
        {"GBK length points past the terminator", wrongEnd + gbk, false},
        {"UCS-2 after FF FE", ImportTestFile({ucs2}, {}, true), true},
        {"UCS-2 without FF FE", ucs2, false},
        {"five letters", letters, false},
        {"shorter than its length", gbk.left(30), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ToCheckFile(File(QStringLiteral("check.iso"), c.bytes)), c.looksRight) << c.what;
    EXPECT_FALSE(ToCheckFile(TestTempDir() + QStringLiteral("/missing.iso")));
    // The leader's length of a UCS-2 record counts bytes: its terminator
    // unit begins at that offset after FF FE.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(ucs2.constData()), 5).toInt(), ucs2.size());
}

TEST_F(RecordImportTest, CommandAsksBeforeImportingAFileThatDoesNotLookRight) {
    QByteArray letters = ImportTestRecord(QStringLiteral("GBK"), 1);
    letters.replace(0, 5, "abcde");  // the reader does not need the length
    const QString odd = File(QStringLiteral("odd.iso"), letters);
    const QString good = File(QStringLiteral("good.iso"), ImportTestRecord(QStringLiteral("GBK"), 2));
    const QString question = QStringLiteral("不是标准的2709格式文件，是否继续导入?");
    {
        ScopedScriptedPrompts prompts;
        prompts.answerCancel();
        RunImportFileCommand();
        EXPECT_EQ(prompts.messages(), QStringList{});
        EXPECT_EQ(prompts.asked().size(), 1);
    }
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(odd).answer(vbNo);
        RunImportFileCommand();
        EXPECT_EQ(prompts.messages(), QStringList{question});
        EXPECT_EQ(Rows().size(), 0);
    }
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(odd).answer(vbYes).answer(vbNo);
        RunImportFileCommand();
        EXPECT_EQ(prompts.messages(), (QStringList{question, kAskFormat, QStringLiteral("共导入1记录,序号从1到1")}));
        ASSERT_EQ(Rows().size(), 1);
        EXPECT_EQ(Rows()[0].editmarc, letters + '\0');
    }
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(good).answer(vbNo);
        RunImportFileCommand();
        EXPECT_EQ(prompts.messages(), (QStringList{kAskFormat, QStringLiteral("共导入1记录,序号从2到2")}));
    }
}

TEST_F(RecordImportTest, CommandShowsADatabaseErrorBeforeTheRunStarts) {
    const QString good = File(QStringLiteral("good.iso"), ImportTestRecord(QStringLiteral("GBK"), 1));
    db->Execute(QStringLiteral("DROP TABLE table_user"));
    ScopedScriptedPrompts prompts;
    prompts.answerText(good).answer(vbNo);
    RunImportFileCommand();
    EXPECT_EQ(prompts.messages(), (QStringList{kAskFormat, QStringLiteral("数据库有误，没找到表")}));
}

TEST_F(RecordImportTest, CurrentUserMustBeALocalUser) {
    const QString path = File(QStringLiteral("one.iso"), ImportTestRecord(QStringLiteral("GBK"), 1));
    const QString missing = QStringLiteral("当前用户不在本地用户表中，不能导入。");
    const struct {
        const char* what;
        const char* name;
        const char* password;
        int userid;
        bool imports;
    } cases[] = {
        {"name and password of a row", "admin", "1", 1, true},
        {"wrong password", "admin", "2", 1, false},
        {"no such name", "nobody", "1", 1, false},
        {"automatic login: the row of that name", "admin", "", 1, true},
        {"automatic login of another id", "admin", "", 5, false},
        {"nobody logged in", "", "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db->Execute(QStringLiteral("DELETE FROM table_marc"));
        ProcessState& s = AppState();
        s.str_username = QString::fromUtf8(c.name);
        s.str_password = QString::fromUtf8(c.password);
        s.n_userid = c.userid;
        ScopedScriptedPrompts prompts;
        prompts.answer(vbNo);
        const RecordImportResult r = ImportRecordFile(*db, path);
        EXPECT_EQ(r.ran, c.imports);
        EXPECT_EQ(Rows().size(), c.imports ? 1 : 0);
        EXPECT_EQ(prompts.messages().last(), c.imports ? QStringLiteral("共导入1记录,序号从1到1") : missing);
    }
}

TEST_F(RecordImportTest, EachBatchIsCommittedBeforeTheLoopRuns) {
    QList<QByteArray> records;
    for (int n = 1; n <= 5; ++n) records << ImportTestRecord(QStringLiteral("GBK"), n);
    const QString path = File(QStringLiteral("five.iso"), ImportTestFile(records, "\r\n"));
    auto other = Database::Open(db->Path());
    other->Execute(QStringLiteral("PRAGMA busy_timeout = 100"));
    LocalRecordStore otherStore(*other);
    QList<int> committed, seen;
    QStringList status;
    RecordImportOptions options;
    options.maxBatchRecords = 2;
    options.batchMillis = 60000;
    options.status = [&](const QString& text) { status << text; };
    options.afterBatch = [&](int n) {
        committed << n;
        // No transaction is open while the loop runs: another connection
        // takes the write lock at once and sees the rows of the batches.
        seen << other->Scalar(QStringLiteral("SELECT count(*) FROM table_marc WHERE editid = '1'")).toInt();
        // A save meanwhile takes the next number; the run goes on after it.
        if (committed.size() == 1) {
            LocalRecordRow saved;
            saved.editid = QStringLiteral("2");
            EXPECT_EQ(otherStore.AddRecord(saved), 3);
        }
    };
    ScopedScriptedPrompts prompts;
    prompts.answer(vbNo);
    ImportRecordFile(*db, path, options);
    EXPECT_EQ(committed, (QList<int>{2, 4, 5}));
    EXPECT_EQ(seen, (QList<int>{2, 4, 5}));
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("共导入5记录,序号从1到6"));
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.first(), QStringLiteral("已导入2记录"));
    EXPECT_EQ(status.last(), QStringLiteral("已导入5记录"));
    QList<int> ids;
    for (const LocalRecordRow& row : Rows()) ids << row.recordid;
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(RecordImportTest, StatusLineChangesAtMostTenTimesASecond) {
    QList<QByteArray> records;
    for (int n = 1; n <= 400; ++n) records << ImportTestRecord(QStringLiteral("GBK"), n);
    const QString path = File(QStringLiteral("many.iso"), ImportTestFile(records, "\r\n"));
    // The run's clock moves 30 ms with each batch of one record, so the
    // line may change every fourth batch (120 ms on), never sooner.
    qint64 now = 0;
    QList<qint64> at;
    QStringList texts;
    RecordImportOptions options;
    options.maxBatchRecords = 1;
    options.statusClock = [&] { return now; };
    options.afterBatch = [&](int) { now += 30; };
    options.status = [&](const QString& text) {
        at << now;
        texts << text;
    };
    ScopedScriptedPrompts prompts;
    prompts.answer(vbNo);
    ImportRecordFile(*db, path, options);
    QStringList expected;
    for (int n = 1; n <= 397; n += 4) expected << QStringLiteral("已导入%1记录").arg(n);
    expected << QStringLiteral("已导入400记录");  // the closing change
    EXPECT_EQ(texts, expected);
    // Every change but the closing one comes 100 ms or more after the one before.
    for (int i = 1; i + 1 < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 100) << i;
}

TEST_F(RecordImportTest, StoringErrorIsReportedAndAnswered) {
    // A trigger refuses the second record, as a failing disk or a lock held
    // too long would.
    const QByteArray r1 = ImportTestRecord(QStringLiteral("GBK"), 1);
    const QByteArray r2 = ImportTestRecord(QStringLiteral("GBK"), 2, QStringLiteral("refuse"));
    const QByteArray r3 = ImportTestRecord(QStringLiteral("GBK"), 3);
    db->Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON table_marc"
                               " WHEN instr(NEW.editmarc, CAST('refuse' AS BLOB)) > 0"
                               " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString path = File(QStringLiteral("three.iso"), ImportTestFile({r1, r2, r3}, "\r\n"));
    const struct {
        MsgResult goOn;
        QList<int> stored;
        const char* closing;
        const char* leftOut;
    } cases[] = {
        {vbYes, {1, 3}, "共导入2记录,序号从1到3", "1记录未导入：第2记录"},
        {vbNo, {1}, "共导入1记录,序号从1到1", "2记录未导入：第2到3记录"},
    };
    for (const auto& c : cases) {
        db->Execute(QStringLiteral("DELETE FROM table_marc"));
        ScopedScriptedPrompts prompts;
        prompts.answer(vbNo).answer(vbOK).answer(vbOK).answer(c.goOn);
        ImportRecordFile(*db, path);
        const QStringList messages = prompts.messages();
        ASSERT_GE(messages.size(), 3);
        EXPECT_EQ(messages[1], QStringLiteral("第2记录出错"));
        EXPECT_TRUE(messages.contains(QStringLiteral("是否继续导入记录")));
        // The run closes with its summary, which names the file records
        // left out (a run the user ended too).
        EXPECT_EQ(messages[messages.size() - 2], QString::fromUtf8(c.closing));
        EXPECT_EQ(messages.last(), QString::fromUtf8(c.leftOut));
        QList<int> ids;
        for (const LocalRecordRow& row : Rows()) ids << row.recordid;
        EXPECT_EQ(ids, c.stored) << (c.goOn == vbYes ? "yes" : "no");
        EXPECT_EQ(Rows().value(0).editmarc, r1 + '\0');
    }
}

}  // namespace

namespace {

int Count(const QStringList& messages, const QString& text) { return int(messages.count(text)); }

// The rows of the table, by number.
int RowCount(Database& db) { return db.Scalar(QStringLiteral("SELECT count(*) FROM table_marc")).toInt(); }

// The two closing lines: how many records were stored, then how many were
// not, and which.
void ExpectSummary(const QStringList& messages, const RecordImportResult& r, int stored) {
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(r.imported(), stored);
    EXPECT_TRUE(messages[messages.size() - 2].startsWith(QStringLiteral("共导入%1记录").arg(stored)))
        << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("%1记录未导入：第").arg(r.read - stored)))
        << messages.join(" | ").toStdString();
}

}  // namespace

// A database failure before a batch gets its numbers (table_marc is gone):
// each Yes leaves out the record named and moves on to the next one, so the
// run ends; No ends it at once.  The counts say that nothing was stored.
TEST_F(RecordImportTest, FailureBeforeNumberingMovesOnAndTheRunEnds) {
    QList<QByteArray> records;
    for (int n = 1; n <= 3; ++n) records << ImportTestRecord(QStringLiteral("GBK"), n);
    const QString path = File(QStringLiteral("three.col"), ImportTestFile(records, "\r\n"));
    db->Execute(QStringLiteral("DROP TABLE table_marc"));
    for (MsgResult goOn : {vbYes, vbNo}) {
        SCOPED_TRACE(goOn == vbYes ? "yes" : "no");
        BoundedPrompts prompts(40);
        prompts.answer(vbNo);  // cnmarc; every later box gets its first button
        for (int i = 0; i < 3; ++i) prompts.answer(vbOK).answer(vbOK).answer(goOn);
        RecordImportResult r;
        ASSERT_NO_THROW(r = ImportRecordFile(*db, path)) << prompts.messages().join(" | ").toStdString();
        const QStringList messages = prompts.messages();
        const int asked = goOn == vbYes ? 3 : 1;
        EXPECT_EQ(Count(messages, QStringLiteral("是否继续导入记录")), asked) << messages.join(" | ").toStdString();
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(Count(messages, QStringLiteral("第%1记录出错").arg(n)), n <= asked ? 1 : 0) << n;
        EXPECT_EQ(r.read, 3);
        EXPECT_EQ(r.failed, 3);
        ExpectSummary(messages, r, 0);
    }
}

// A full database (SQLite's page limit stands in for a full disk) and a
// commit the engine refuses: each failing batch is reported once and left
// out whole; Yes moves on to the next batch, No ends the run.  The table
// holds exactly the rows the result and the summary count.
TEST_F(RecordImportTest, FullDatabaseAndRefusedCommitAreReportedOncePerBatch) {
    QList<QByteArray> records;
    for (int n = 1; n <= 3000; ++n)
        records << ImportTestRecord(QStringLiteral("GBK"), n, n % 700 == 0 ? QStringLiteral("late") : QString());
    const QString path = File(QStringLiteral("many.col"), ImportTestFile(records, "\r\n"));
    struct Case {
        const char* what;
        bool full;  // else: a commit refused by a deferred constraint
        MsgResult goOn;
    };
    for (const Case c : {Case{"full, yes", true, vbYes}, Case{"full, no", true, vbNo},
                         Case{"commit refused, yes", false, vbYes}, Case{"commit refused, no", false, vbNo}}) {
        SCOPED_TRACE(c.what);
        db.reset();
        AppState().db_local.reset();
        QFile::remove(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        db = LocalDatabaseWithAdministrator(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        if (c.full) {
            const int pages = db->Scalar(QStringLiteral("PRAGMA page_count")).toInt();
            db->Scalar(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 60));
        } else {
            db->Execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            db->Execute(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
            db->Execute(QStringLiteral("CREATE TABLE child (pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
            db->Execute(QStringLiteral("CREATE TRIGGER late AFTER INSERT ON table_marc"
                                       " WHEN instr(NEW.editmarc, CAST('late' AS BLOB)) > 0"
                                       " BEGIN INSERT INTO child VALUES (42); END"));
        }
        BoundedPrompts prompts(100);
        prompts.answer(vbNo);  // cnmarc
        for (int i = 0; i < 20; ++i) prompts.answer(vbOK).answer(vbOK).answer(c.goOn);
        RecordImportOptions options;
        options.maxBatchRecords = 250;
        options.batchMillis = 1 << 30;
        RecordImportResult r;
        ASSERT_NO_THROW(r = ImportRecordFile(*db, path, options)) << prompts.messages().mid(0, 12).join(" | ").toStdString();
        const QStringList messages = prompts.messages();
        const int stored = RowCount(*db);
        const int asked = Count(messages, QStringLiteral("是否继续导入记录"));
        EXPECT_GT(stored, 0);
        EXPECT_LT(stored, 3000);
        EXPECT_EQ(stored % 250, 0) << "whole batches are stored or left out";
        if (c.goOn == vbNo) {
            EXPECT_EQ(asked, 1);
        } else {
            EXPECT_GE(asked, 1);
            EXPECT_LE(asked, 3000 / 250);
            EXPECT_EQ(r.read, 3000);
            if (!c.full) EXPECT_EQ(stored, 3000 - 4 * 250) << "the four batches holding a refused record";
        }
        int reported = 0;
        for (const QString& m : messages) reported += m.endsWith(QStringLiteral("记录出错")) ? 1 : 0;
        EXPECT_EQ(reported, asked) << "each failure is reported once";
        ExpectSummary(messages, r, stored);
    }
}

// A database that fills up in the middle of a file (SQLite's page limit
// gives the engine's real "database or disk is full"): the batches of large
// records do not fit and are left out whole, the small ones after them do.
// Each failed batch's box names its file records, first to last; the
// closing summary names every file record not stored, so that together
// with the stored rows they are the whole file.  No ends the run at the
// first failed batch and the summary says where the reading stopped.
TEST_F(RecordImportTest, AFullDatabaseNamesEveryFileRecordNotStored) {
    QList<QByteArray> records;
    const QString large(1500, QChar(u'字'));
    for (int n = 1; n <= 500; ++n)
        records << ImportTestRecord(QStringLiteral("GBK"), n, (n - 1) / 100 % 2 == 1 ? large : QString());
    const QString path = File(QStringLiteral("filling.col"), ImportTestFile(records, "\r\n"));
    struct Case {
        MsgResult goOn;
        QStringList boxes;  // the boxes that name failed records
        QStringList closing;
        QList<int> stored;  // file records stored
    };
    QList<int> yesStored;
    for (int n = 1; n <= 500; ++n)
        if ((n - 1) / 100 % 2 == 0) yesStored << n;
    QList<int> noStored;
    for (int n = 1; n <= 100; ++n) noStored << n;
    const Case cases[] = {
        {vbYes,
         {QStringLiteral("第101到200记录出错"), QStringLiteral("第301到400记录出错")},
         {QStringLiteral("共导入300记录,序号从1到300"), QStringLiteral("200记录未导入：第101到200、301到400记录")},
         yesStored},
        {vbNo,
         {QStringLiteral("第101到200记录出错")},
         {QStringLiteral("共导入100记录,序号从1到100"),
          QStringLiteral("100记录未导入：第101到200记录；导入已停止，第201记录起未导入")},
         noStored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goOn == vbYes ? "yes" : "no");
        db.reset();
        AppState().db_local.reset();
        QFile::remove(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        db = LocalDatabaseWithAdministrator(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        const int pages = db->Scalar(QStringLiteral("PRAGMA page_count")).toInt();
        db->Scalar(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 40));
        BoundedPrompts prompts(40);
        prompts.answer(vbNo);  // cnmarc
        // Each failed batch: its box, the engine's message, the question.
        for (int i = 0; i < c.boxes.size(); ++i) prompts.answer(vbOK).answer(vbOK).answer(c.goOn);
        RecordImportOptions options;
        options.maxBatchRecords = 100;
        options.batchMillis = 1 << 30;
        RecordImportResult r;
        ASSERT_NO_THROW(r = ImportRecordFile(*db, path, options)) << prompts.messages().join(" | ").toStdString();
        const QStringList messages = prompts.messages();
        QStringList boxes;
        for (const QString& m : messages)
            if (m.endsWith(QStringLiteral("记录出错"))) boxes << m;
        EXPECT_EQ(boxes, c.boxes) << messages.join(" | ").toStdString();
        EXPECT_TRUE(messages.join(" ").contains(QStringLiteral("full"))) << messages.join(" | ").toStdString();
        EXPECT_EQ(Count(messages, QStringLiteral("是否继续导入记录")), c.boxes.size());
        ASSERT_GE(messages.size(), 2);
        EXPECT_EQ(messages.mid(messages.size() - 2), c.closing) << messages.join(" | ").toStdString();
        // The rows hold exactly the file records the summary does not name.
        QList<int> stored;
        for (const LocalRecordRow& row : Rows()) {
            const qsizetype at = row.editmarc.indexOf("REC");
            ASSERT_GE(at, 0);
            stored << row.editmarc.mid(at + 3, 6).toInt();
        }
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(r.imported(), int(c.stored.size()));
    }
}

// A file of noise is no record file: refused at once, nothing stored.  After
// a record the reader could not read, the user may end the run.
TEST_F(RecordImportTest, NoiseIsRefusedAndAReaderErrorLetsTheUserEnd) {
    QByteArray noise(1 << 20, Qt::Uninitialized);
    quint32 x = 12345;
    for (char& b : noise) {
        x = x * 1103515245u + 12345u;
        b = char(x >> 24);
    }
    ASSERT_GT(noise.count('\x1d'), 1000);
    {
        BoundedPrompts prompts(10);
        prompts.answer(vbYes);  // usmarc
        RecordImportResult r;
        const QString path = File(QStringLiteral("noise.dat"), noise);
        ASSERT_NO_THROW(r = ImportRecordFile(*db, path));
        EXPECT_EQ(prompts.messages(),
                  (QStringList{kAskFormat, QStringLiteral("文件%1的开头没有可读的记录，不是记录文件，不能导入。").arg(path)}));
        EXPECT_EQ(r.imported(), 0);
        EXPECT_EQ(RowCount(*db), 0);
    }
    // A good record, then noise: the reader's error is shown, the record
    // named and left out, and the user ends the run; the good record is
    // stored.
    const QByteArray good = ImportTestRecord(QStringLiteral("GBK"), 1);
    const QString path = File(QStringLiteral("then-noise.col"), good + "\r\n" + noise);
    BoundedPrompts prompts(10);
    prompts.answer(vbNo).answer(vbOK).answer(vbOK).answer(vbOK).answer(vbNo);
    RecordImportResult r;
    ASSERT_NO_THROW(r = ImportRecordFile(*db, path));
    const QStringList messages = prompts.messages();
    ASSERT_GE(messages.size(), 6);
    EXPECT_EQ(messages[1], QStringLiteral("marc记录出错"));
    EXPECT_EQ(messages[3], QStringLiteral("第2记录出错，不导入该记录"));
    EXPECT_EQ(messages[4], QStringLiteral("是否继续导入记录"));
    EXPECT_EQ(RowCount(*db), 1);
    EXPECT_EQ(r.imported(), 1);
    EXPECT_TRUE(messages[5].startsWith(QStringLiteral("共导入1记录"))) << messages.join(" | ").toStdString();
}

// A file that cannot be opened, or read: the error is shown and the import's
// own question asked, as after any record error, and the run ends.
TEST_F(RecordImportTest, OpenAndReadErrorsAskWhetherToGoOn) {
    {
        BoundedPrompts prompts(10);
        prompts.answer(vbNo);
        ImportRecordFile(*db, TestTempDir() + QStringLiteral("/missing.col"));
        const QStringList messages = prompts.messages();
        ASSERT_EQ(messages.size(), 4) << messages.join(" | ").toStdString();
        EXPECT_EQ(messages[1], QStringLiteral("第0记录出错"));
        EXPECT_EQ(messages[3], QStringLiteral("是否继续导入记录"));
    }
    // Reading the process's own memory at offset 0 fails (nothing is mapped
    // there): a real read error of an open file.
    BoundedPrompts prompts(10);
    prompts.answer(vbNo);
    RecordImportResult r;
    ASSERT_NO_THROW(r = ImportRecordFile(*db, QStringLiteral("/proc/self/mem")));
    const QStringList messages = prompts.messages();
    ASSERT_GE(messages.size(), 4) << messages.join(" | ").toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("第1记录出错"));
    EXPECT_EQ(messages[3], QStringLiteral("是否继续导入记录"));
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("共导入0记录"))) << messages.join(" | ").toStdString();
    EXPECT_EQ(RowCount(*db), 0);
}

namespace {

// MARC 21 records written by yaz-marcdump from MARC-XML: in UTF-8 (leader/09
// "a") or in MARC-8 (leader/09 blank), three of them.
QByteArray YazMarc21(const QString& dir, bool marc8) {
    QString xml = QStringLiteral("<collection xmlns=\"http://www.loc.gov/MARC21/slim\">");
    for (int n = 1; n <= 3; ++n)
        xml += QStringLiteral("<record><leader>00000nam a2200000   4500</leader>"
                              "<controlfield tag=\"001\">yaz%1</controlfield>"
                              "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><subfield code=\"a\">Straße Título "
                              "Ærø %1</subfield><subfield code=\"c\">Müller</subfield></datafield></record>")
                   .arg(n);
    xml += QStringLiteral("</collection>");
    const QString xmlPath = dir + QStringLiteral("/in.xml");
    WriteFileBytes(xmlPath, xml.toUtf8());
    QStringList args{QStringLiteral("-i"), QStringLiteral("marcxml"), QStringLiteral("-o"), QStringLiteral("marc")};
    if (marc8)
        args << QStringLiteral("-f") << QStringLiteral("utf-8") << QStringLiteral("-t") << QStringLiteral("marc8")
             << QStringLiteral("-l") << QStringLiteral("9=32");
    QProcess yaz;
    yaz.start(QStringLiteral("yaz-marcdump"), args << xmlPath);
    yaz.waitForFinished(kWaitLimitMs);
    return yaz.readAllStandardOutput();
}

}  // namespace

// A name that states no encoding (".mrc", ".dat", ".iso"): a MARC 21
// record's leader/09 decides, UTF-8 for "a", MARC-8 for blank; the rows read
// back as the text that was written.  A record that does not decode in the
// charset so chosen is named, left out, and asked about once for the file.
TEST_F(RecordImportTest, Marc21LeaderDecidesTheCharsetWhereTheNameSaysNothing) {
    for (bool marc8 : {false, true}) {
        const QByteArray file = YazMarc21(TestTempDir(), marc8);
        ASSERT_EQ(file.count('\x1d'), 3);
        ASSERT_EQ(file[9], marc8 ? ' ' : 'a');
        for (const char* name : {"records.mrc", "records.dat", "records.iso", "records"}) {
            SCOPED_TRACE(std::string(marc8 ? "MARC-8 " : "UTF-8 ") + name);
            db->Execute(QStringLiteral("DELETE FROM table_marc"));
            ScopedScriptedPrompts prompts;
            prompts.answer(vbYes);  // usmarc
            const RecordImportResult r = ImportRecordFile(*db, File(QLatin1String(name), file));
            EXPECT_EQ(r.imported(), 3);
            EXPECT_EQ(prompts.messages().last(), QStringLiteral("共导入3记录,序号从1到3"));
            const QList<LocalRecordRow> rows = Rows();
            ASSERT_EQ(rows.size(), 3);
            for (const LocalRecordRow& row : rows) {
                EXPECT_EQ(row.language, "utf-8");
                const colfield parsed = ParseIso2709Record(row.language, row.marctype, 0, row.editmarc);
                const QString title = parsed.Item(parsed.count()).content;
                EXPECT_TRUE(title.contains(QStringLiteral("Straße Título Ærø %1").arg(row.recordid)))
                    << title.toStdString();
                EXPECT_TRUE(title.contains(QStringLiteral("Müller"))) << title.toStdString();
                EXPECT_FALSE(title.contains(QChar::ReplacementCharacter));
            }
        }
    }
    // GBK bytes in a MARC 21 record marked UTF-8, under a name that states
    // no encoding: left out and named; the good records go in.
    const QByteArray utf8 = YazMarc21(TestTempDir(), false);
    const QList<QByteArray> good = utf8.split('\x1d');
    QByteArray gbk = ImportTestRecord(QStringLiteral("GBK"), 2, {}, QStringLiteral("usmarc"));
    gbk[9] = 'a';
    const QString path = File(QStringLiteral("mixed.mrc"), good[0] + '\x1d' + gbk + good[1] + '\x1d' + gbk);
    db->Execute(QStringLiteral("DELETE FROM table_marc"));
    BoundedPrompts prompts(12);
    prompts.answer(vbYes);
    RecordImportResult r;
    ASSERT_NO_THROW(r = ImportRecordFile(*db, path));
    const QStringList messages = prompts.messages();
    EXPECT_EQ(Count(messages, QStringLiteral("第2记录的字段 200 不能以utf-8编码读出，不导入该记录")), 1)
        << messages.join(" | ").toStdString();
    EXPECT_EQ(Count(messages, QStringLiteral("是否继续导入记录")), 1);
    EXPECT_EQ(r.read, 4);
    EXPECT_EQ(r.imported(), 2);
    EXPECT_EQ(RowCount(*db), 2);
    EXPECT_EQ(messages[messages.size() - 2], QStringLiteral("共导入2记录,序号从1到4"));
    EXPECT_EQ(messages.last(), QStringLiteral("2记录未导入：第2、4记录，其中2记录不能按其编码读出：第2、4记录"));
    // A name that states the encoding keeps it: GBK for the program's own.
    EXPECT_EQ(DetectRecordFileEncoding(QStringLiteral("a.usl"), {}).charset, QStringLiteral("GBK"));
    EXPECT_TRUE(DetectRecordFileEncoding(QStringLiteral("a.usl"), {}).named);
    EXPECT_TRUE(DetectRecordFileEncoding(QStringLiteral("a.usf"), {}).named);
    EXPECT_FALSE(DetectRecordFileEncoding(QStringLiteral("a.mrc"), {}).named);
}

namespace {

// A fixture file of tests/data/charset_cases copied into the test's folder
// under `name`.
QString CharsetCase(const QString& fixture, const QString& name) {
    const QString path = TestTempDir() + QLatin1Char('/') + name;
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(QStringLiteral(BRELMIO_TEST_DATA "/charset_cases/") + fixture, path)) << fixture.toStdString();
    return path;
}

}  // namespace

// A record the reader could not read to the end (record 5 of 8: a directory
// length that is not a number) is named and never stored half: it is left
// out, not counted, its number used up; the others go in.
TEST_F(RecordImportTest, ARecordThatFailsToReadIsNamedAndNotStored) {
    BoundedPrompts prompts(12);
    prompts.answer(vbYes);  // usmarc
    RecordImportResult r;
    ASSERT_NO_THROW(r = ImportRecordFile(*db, CharsetCase(QStringLiteral("eight-bad5.mrc"), QStringLiteral("eight.mrc"))));
    const QStringList messages = prompts.messages();
    EXPECT_EQ(Count(messages, QStringLiteral("第5记录出错，不导入该记录")), 1) << messages.join(" | ").toStdString();
    EXPECT_EQ(Count(messages, QStringLiteral("是否继续导入记录")), 1);
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages.mid(messages.size() - 2),
              (QStringList{QStringLiteral("共导入7记录,序号从1到8"), QStringLiteral("1记录未导入：第5记录")}));
    EXPECT_EQ(r.read, 8);
    EXPECT_EQ(r.imported(), 7);
    const QList<LocalRecordRow> rows = Rows();
    ASSERT_EQ(rows.size(), 7);
    for (const LocalRecordRow& row : rows) {
        EXPECT_NE(row.recordid, 5);
        Iso2709ReadResult read;
        const colfield parsed = ParseIso2709Record(row.language, row.marctype, 0, row.editmarc, &read);
        EXPECT_TRUE(read.whole()) << row.recordid;
        EXPECT_EQ(parsed.Item(2).content, QStringLiteral("rec-%1").arg(row.recordid));
        EXPECT_TRUE(parsed.Item(3).content.contains(QStringLiteral("Café")));
    }
}

// MARC 21 records whose leader/09 says MARC-8 (blank): UTF-8 text that is
// no MARC-8 is read and stored as UTF-8 and named once for the file; text
// that is neither (Windows-1251) is named with the charset it was read in
// (MARC-8) and left out, and so are damaged MARC-8 escapes.
TEST_F(RecordImportTest, ABlankLeaderGivesWayToUtf8AndOtherwiseTheRecordIsLeftOut) {
    const struct {
        const char* fixture;
        int imported;
        QStringList told;  // messages between the format question and the summary's lines
        QString last;
    } cases[] = {
        {"utf8-blank09.mrc", 2, {},
         QStringLiteral("第1、2记录的记录头标（leader/09 为空格）说明是MARC-8编码，其内容却不是MARC-8而是UTF-8，"
                        "已按UTF-8导入（共2记录）")},
        {"cp1251-blank09.mrc", 0,
         {QStringLiteral("第1记录的字段 245 不能以MARC-8编码读出，不导入该记录"), QStringLiteral("是否继续导入记录")},
         QStringLiteral("1记录未导入：第1记录，其中1记录不能按其编码读出：第1记录")},
        {"eacc-damaged.mrc", 1,
         {QStringLiteral("第2记录的字段 245 不能以MARC-8编码读出，不导入该记录"), QStringLiteral("是否继续导入记录")},
         QStringLiteral("1记录未导入：第2记录，其中1记录不能按其编码读出：第2记录")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        db->Execute(QStringLiteral("DELETE FROM table_marc"));
        BoundedPrompts prompts(12);
        prompts.answer(vbYes);  // usmarc
        const RecordImportResult r = ImportRecordFile(*db, CharsetCase(QLatin1String(c.fixture), QLatin1String(c.fixture)));
        EXPECT_EQ(r.imported(), c.imported);
        const QStringList messages = prompts.messages();
        ASSERT_GE(messages.size(), 3) << messages.join(" | ").toStdString();
        EXPECT_EQ(messages.mid(1, c.told.size()), c.told) << messages.join(" | ").toStdString();
        EXPECT_EQ(messages.last(), c.last) << messages.join(" | ").toStdString();
        // The summary names no rows where none was stored.
        const QString summary = messages[messages.size() - 2];
        if (c.imported == 0) EXPECT_EQ(summary, QStringLiteral("共导入0记录"));
        else EXPECT_TRUE(summary.startsWith(QStringLiteral("共导入%1记录,序号从").arg(c.imported))) << summary.toStdString();
        for (const LocalRecordRow& row : Rows()) {
            Iso2709ReadResult read;
            const colfield parsed = ParseIso2709Record(row.language, row.marctype, 0, row.editmarc, &read);
            EXPECT_TRUE(read.undecodedFields.isEmpty());
            for (int i = 1; i <= parsed.count(); ++i)
                EXPECT_FALSE(parsed.Item(i).content.contains(QChar::ReplacementCharacter));
        }
    }
    // The UTF-8 records read back as their text, their leader as it was.
    db->Execute(QStringLiteral("DELETE FROM table_marc"));
    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);
    ImportRecordFile(*db, CharsetCase(QStringLiteral("utf8-blank09.mrc"), QStringLiteral("again.mrc")));
    const QList<LocalRecordRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].language, "utf-8");
    EXPECT_EQ(rows[0].editmarc.at(9), ' ');
    const colfield first = ParseIso2709Record(rows[0].language, rows[0].marctype, 0, rows[0].editmarc);
    EXPECT_EQ(first.Item(3).content.normalized(QString::NormalizationForm_C),
              QStringLiteral("|a中文书名测试|bLe Cygne à l'étang"));
}

// A MARC 21 record whose leader says Unicode in a file whose name says GBK:
// UTF-8 that GBK cannot be a reading of (a Chinese title) is stored as
// UTF-8 without a word; UTF-8 that reads alike in GBK (a breve: two bytes
// in either) is asked about once for the file, and the answer holds for
// the rest of it; plain ASCII stays GBK.
TEST_F(RecordImportTest, AUnicodeLeaderWinsOverAGbkNameWhereTheBytesSaySo) {
    for (const MsgResult answer : {vbYes, vbNo}) {
        SCOPED_TRACE(answer == vbYes ? "UTF-8" : "GBK");
        db->Execute(QStringLiteral("DELETE FROM table_marc"));
        const QString path = CharsetCase(QStringLiteral("utf8-named.opl"), QStringLiteral("named.opl"));
        BoundedPrompts prompts(12);
        prompts.answer(vbYes).answer(answer);  // usmarc, then the question
        const RecordImportResult r = ImportRecordFile(*db, path);
        EXPECT_EQ(r.imported(), 3);
        EXPECT_EQ(prompts.messages(),
                  (QStringList{kAskFormat, Utf8OrGbkQuestion(path, 1), QStringLiteral("共导入3记录,序号从1到3")}));
        const QList<LocalRecordRow> rows = Rows();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].language, answer == vbYes ? "utf-8" : "GBK");
        EXPECT_EQ(rows[1].language, "utf-8");
        EXPECT_EQ(rows[2].language, "GBK");
        const colfield name = ParseIso2709Record(rows[0].language, rows[0].marctype, 0, rows[0].editmarc);
        EXPECT_EQ(name.Item(3).content.normalized(QString::NormalizationForm_C) ==
                      QStringLiteral("|aChaĭkovskiĭ, Petr Ilʹich"),
                  answer == vbYes)
            << name.Item(3).content.toStdString();
        const colfield title = ParseIso2709Record(rows[1].language, rows[1].marctype, 0, rows[1].editmarc);
        EXPECT_EQ(title.Item(3).content, QStringLiteral("|a中文书名测试"));
    }
    // The program's own GBK records under leader/09 "a" stay GBK.
    const QByteArray own = ImportTestRecord(QStringLiteral("GBK"), 1, {}, QStringLiteral("usmarc"));
    EXPECT_EQ(RecordFileRecordCharset(DetectRecordFileEncoding(QStringLiteral("a.usl"), {}), QStringLiteral("usmarc"),
                                  QByteArray(own).replace(9, 1, "a")),
              QStringLiteral("GBK"));
}

// Each kind of record file found under a name that says nothing of its
// encoding (".dat", ".mrc", ".iso"): every record is stored in the character
// set it declares, and reads back from its row as the text it was written
// with.  Only bytes that read both as UTF-8 and as GBK are asked about,
// once, in words that do not claim the name says GBK.
TEST_F(RecordImportTest, FilesNamedByNoFormStoreEachRecordInTheCharsetItDeclares) {
    const struct {
        const char* fixture;
        bool usmarc;
        const char* tag;
        QString text;
        MsgResult answer;  // to the question where it is asked (vbOK: none)
        const char* language;
    } cases[] = {
        {"marc8-diacritics.mrc", true, "245", QStringLiteral("|aLe Cygne à l'étang"), vbOK, "utf-8"},
        {"utf8-blank09-latin.mrc", true, "245", QStringLiteral("|aCafé société / Müller"), vbOK, "utf-8"},
        {"unimarc-nsb.mrc", false, "200",
         QStringLiteral("|a\u0088Le \u0089petit prince — récit|fSaint-Exupéry, Antoine de"), vbOK, "utf-8"},
        {"unimarc-nsb-latin.mrc", false, "200", QStringLiteral("|a\u0088Le \u0089petit prince / Saint-Exupéry"),
         vbYes, "utf-8"},
        {"cnmarc-gbk.mrc", false, "200", QStringLiteral("|a红楼梦|f曹雪芹著"), vbOK, "GBK"},
    };
    for (const auto& c : cases) {
        for (const char* ending : {".dat", ".mrc", ".iso"}) {
            SCOPED_TRACE(std::string(c.fixture) + " as " + ending);
            db->Execute(QStringLiteral("DELETE FROM table_marc"));
            const QString path = CharsetCase(QLatin1String(c.fixture), QStringLiteral("records") + QLatin1String(ending));
            BoundedPrompts prompts(8);
            prompts.answer(c.usmarc ? vbYes : vbNo);
            if (c.answer != vbOK) prompts.answer(c.answer);
            const RecordImportResult r = ImportRecordFile(*db, path);
            EXPECT_EQ(r.imported(), 1);
            QStringList expected{kAskFormat};
            if (c.answer != vbOK)
                expected << QStringLiteral("文件%1的第1记录：文件名和记录都没有说明编码，其字节按UTF-8和GBK都能读出。"
                                           "是否按UTF-8读入该文件中这样的记录？")
                                .arg(path);
            expected << QStringLiteral("共导入1记录,序号从1到1");
            if (QByteArray(c.fixture) == "utf8-blank09-latin.mrc")
                expected << QStringLiteral("第1记录的记录头标（leader/09 为空格）说明是MARC-8编码，其内容却不是MARC-8而是UTF-8，"
                                           "已按UTF-8导入（共1记录）");
            EXPECT_EQ(prompts.messages(), expected);
            const QList<LocalRecordRow> rows = Rows();
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows[0].language, QLatin1String(c.language));
            Iso2709ReadResult read;
            const colfield parsed = ParseIso2709Record(rows[0].language, rows[0].marctype, 0, rows[0].editmarc, &read);
            EXPECT_TRUE(read.whole());
            QString text;
            for (int i = 1; i <= parsed.count(); ++i)
                if (parsed.Item(i).id == QLatin1String(c.tag)) text = parsed.Item(i).content;
            EXPECT_EQ(text.normalized(QString::NormalizationForm_C), c.text);
        }
    }
    // Answered No, bytes that read both ways are GBK.
    db->Execute(QStringLiteral("DELETE FROM table_marc"));
    ScopedScriptedPrompts prompts;
    prompts.answer(vbNo).answer(vbNo);
    ImportRecordFile(*db, CharsetCase(QStringLiteral("unimarc-nsb-latin.mrc"), QStringLiteral("latin.dat")));
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_EQ(Rows()[0].language, "GBK");
}

// MARC 21 in GBK under a blank leader/09, as Chinese systems exchange it,
// in a file whose name says nothing: stored as GBK without a word, every
// field read whole, where it used to be refused as MARC-8.  Records whose
// bytes read both as MARC-8 and as GBK are asked about once for the file,
// apart from the UTF-8 or GBK question, which a record of the same file
// whose leader/09 says nothing may need as well: each is asked once, at the
// first record that needs it, and its answer holds for the rest.
TEST_F(RecordImportTest, Marc21InGbkUnderABlankLeaderIsStoredAsGbkOrAskedAboutOnce) {
    for (const char* ending : {".mrc", ".iso", ".dat"}) {
        SCOPED_TRACE(ending);
        db->Execute(QStringLiteral("DELETE FROM table_marc"));
        BoundedPrompts prompts(8);
        prompts.answer(vbYes);  // usmarc
        const RecordImportResult r =
            ImportRecordFile(*db, CharsetCase(QStringLiteral("marc21-gbk.mrc"), QStringLiteral("gbk") + QLatin1String(ending)));
        EXPECT_EQ(r.imported(), 2);
        EXPECT_EQ(prompts.messages(), (QStringList{kAskFormat, QStringLiteral("共导入2记录,序号从1到2")}));
        const QList<LocalRecordRow> rows = Rows();
        ASSERT_EQ(rows.size(), 2);
        const QStringList names{QStringLiteral("|a鲁迅"), QStringLiteral("|a朱镕基")};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(rows[i].language, "GBK");
            Iso2709ReadResult read;
            const colfield parsed = ParseIso2709Record(rows[i].language, rows[i].marctype, 0, rows[i].editmarc, &read);
            EXPECT_TRUE(read.whole());
            EXPECT_EQ(parsed.Item(i == 0 ? 4 : 3).content, names[i]);
        }
    }

    // Both questions in one file: two records that read as MARC-8 and as GBK
    // around one whose leader/09 ("z") says nothing and whose bytes read as
    // UTF-8 and as GBK (a breve: two bytes either way).
    const QList<QByteArray> both = ReadFileBytes(QStringLiteral(BRELMIO_TEST_DATA "/charset_cases/marc21-gbk-both.mrc")).split('\x1d');
    QByteArray breve = ReadFileBytes(QStringLiteral(BRELMIO_TEST_DATA "/charset_cases/utf8-named.opl")).split('\x1d')[0] + '\x1d';
    breve[9] = 'z';
    const QString path = File(QStringLiteral("two-questions.mrc"), both[0] + '\x1d' + breve + both[1] + '\x1d');
    const RecordFileEncoding unnamed = DetectRecordFileEncoding(path, {});
    for (const MsgResult marc8 : {vbNo, vbYes}) {
        SCOPED_TRACE(marc8 == vbYes ? "MARC-8" : "GBK");
        db->Execute(QStringLiteral("DELETE FROM table_marc"));
        BoundedPrompts prompts(8);
        prompts.answer(vbYes).answer(marc8).answer(vbYes);  // usmarc, MARC-8 or GBK, UTF-8
        const RecordImportResult r = ImportRecordFile(*db, path);
        EXPECT_EQ(r.imported(), 3);
        EXPECT_EQ(prompts.messages(),
                  (QStringList{kAskFormat, RecordFileCharsetQuestion(unnamed, RecordFileQuestion::Marc8OrGbk, path, 1),
                               RecordFileCharsetQuestion(unnamed, RecordFileQuestion::Utf8OrGbk, path, 2),
                               QStringLiteral("共导入3记录,序号从1到3")}));
        const QList<LocalRecordRow> rows = Rows();
        ASSERT_EQ(rows.size(), 3);
        const char* chinese = marc8 == vbYes ? "utf-8" : "GBK";
        EXPECT_EQ(rows[0].language, chinese);
        EXPECT_EQ(rows[1].language, "utf-8");
        EXPECT_EQ(rows[2].language, chinese);
        const colfield title = ParseIso2709Record(rows[2].language, rows[2].marctype, 0, rows[2].editmarc);
        EXPECT_EQ(title.Item(3).content, marc8 == vbYes ? QStringLiteral("|ađÞđß") : QStringLiteral("|a长城"));
        const colfield name = ParseIso2709Record(rows[1].language, rows[1].marctype, 0, rows[1].editmarc);
        EXPECT_EQ(name.Item(3).content.normalized(QString::NormalizationForm_C), QStringLiteral("|aChaĭkovskiĭ, Petr Ilʹich"));
    }
}

// A file of MARC 21 records in GBK under a blank leader/09 whose Chinese
// names and titles happen to read whole as UTF-8 ("鲁迅" is "³Ѹ", "路遥"
// "·ң") or as MARC-8 (full-width punctuation: "《Hamlet》：" is
// "ŁœHamletŁʺĐð"), around one that reads as GBK alone: asked once for the
// file, at its first such record; No stores them all as GBK, Yes as UTF-8
// and MARC-8, and the closing notice names the records read as UTF-8 by the
// answer.  A file of European titles in UTF-8 and MARC-8 is stored unasked.
TEST_F(RecordImportTest, GbkNamesThatReadAsUtf8OrMarc8AreAskedAboutOnceAndEuropeanTitlesAreNot) {
    const auto gbk = [](const QString& text) {
        QByteArray bytes;
        EXPECT_EQ(CodePageCodec::ForCodePage(936)->encode(text, bytes), -1);
        return bytes;
    };
    const QByteArray lyell = " ; translated by William A. Lyell.";
    const QList<QByteArray> records{
        RawMarc21Record(' ', {{"001", "n1"}, {"245", "10\x1f" "aCall to arms /\x1f" "c" + gbk("鲁迅") + lyell}}),
        RawMarc21Record(' ', {{"001", "n2"}, {"100", "1 \x1f" "a" + gbk("周树人")}}),
        RawMarc21Record(' ', {{"001", "n3"}, {"245", "10\x1f" "a" + gbk("《Hamlet》：") + "\x1f" "bA tragedy"}}),
        RawMarc21Record(' ', {{"001", "n4"}, {"245", "10\x1f" "aLife /\x1f" "c" + gbk("路遥") + "."}}),
    };
    const QString path = File(QStringLiteral("names.mrc"), records.join(QByteArray()));
    const QString question = RecordFileCharsetQuestion(DetectRecordFileEncoding(path, {}),
                                                       RecordFileQuestion::Utf8OrGbkUnderBlankLeader, path, 1);
    EXPECT_EQ(question, QStringLiteral("文件%1的第1记录：记录头标（leader/09 为空格）说明是MARC-8编码，文件名没有说明编码，"
                                       "其字节按UTF-8和GBK都能读出。是否按UTF-8读入该文件中这样的记录？")
                            .arg(IsolatedText(path)));
    const struct {
        MsgResult answer;
        QStringList notices;  // after the summary
        QStringList languages;
        QStringList texts;  // the title or name field of each row
    } answers[] = {
        {vbNo,
         {},
         {"GBK", "GBK", "GBK", "GBK"},
         {"|aCall to arms /|c鲁迅" + lyell, "|a周树人", "|a《Hamlet》：|bA tragedy", "|aLife /|c路遥."}},
        {vbYes,
         {QStringLiteral("第1、4记录的记录头标（leader/09 为空格）说明是MARC-8编码，其字节按UTF-8和GBK都能读出，"
                         "已依您的选择按UTF-8导入（共2记录）")},
         {"utf-8", "GBK", "utf-8", "utf-8"},
         {"|aCall to arms /|c³Ѹ" + lyell, "|a周树人", "|aŁœHamletŁʺĐð|bA tragedy", "|aLife /|c·ң."}},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer == vbYes ? "Yes" : "No");
        db->Execute(QStringLiteral("DELETE FROM table_marc"));
        BoundedPrompts prompts(8);
        prompts.answer(vbYes).answer(a.answer);  // usmarc, the file's question
        const RecordImportResult r = ImportRecordFile(*db, path);
        EXPECT_EQ(r.imported(), 4);
        EXPECT_EQ(prompts.messages(),
                  QStringList({kAskFormat, question, QStringLiteral("共导入4记录,序号从1到4")}) + a.notices)
            << prompts.messages().join('|').toStdString();
        const QList<LocalRecordRow> rows = Rows();
        ASSERT_EQ(rows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[i].language, a.languages[i]) << i;
            EXPECT_EQ(rows[i].editmarc, records[i] + QByteArray(1, '\0')) << i;
            Iso2709ReadResult read;
            const colfield parsed = ParseIso2709Record(rows[i].language, rows[i].marctype, 0, rows[i].editmarc, &read);
            EXPECT_TRUE(read.whole()) << i;
            EXPECT_EQ(parsed.Item(3).content.normalized(QString::NormalizationForm_C), a.texts[i]) << i;
        }
    }

    // European titles: UTF-8 (records 1 and 2) and MARC-8, whose bytes GBK
    // reads too ("é" C3 A9 is "茅", "Война" is "袙芯泄薪邪", "łó" B1 E2 is
    // "扁").
    const QList<QByteArray> european{
        RawMarc21Record(' ', {{"001", "e1"}, {"245", "10\x1f" "aCafé société /\x1f" "cMüller."}}),
        RawMarc21Record(' ', {{"001", "e2"}, {"245", "10\x1f" "aВойна и мир"}}),
        RawMarc21Record(' ', {{"001", "e3"}, {"245", "10\x1f" "aG\xb1\xe2owny Urz\xf1" "ad Statystyczny"}}),
        RawMarc21Record(' ', {{"001", "e4"}, {"245", "10\x1f" "aS\xb2ren Kierkegaard"}}),
    };
    const QStringList titles{"|aCafé société /|cMüller.", "|aВойна и мир", "|aGłówny Urząd Statystyczny",
                             "|aSøren Kierkegaard"};
    db->Execute(QStringLiteral("DELETE FROM table_marc"));
    BoundedPrompts prompts(8);
    prompts.answer(vbYes);  // usmarc
    const RecordImportResult r =
        ImportRecordFile(*db, File(QStringLiteral("european.iso"), european.join(QByteArray())));
    EXPECT_EQ(r.imported(), 4);
    EXPECT_EQ(prompts.messages(),
              (QStringList{kAskFormat, QStringLiteral("共导入4记录,序号从1到4"),
                           QStringLiteral("第1、2记录的记录头标（leader/09 为空格）说明是MARC-8编码，其内容却不是MARC-8而是UTF-8，"
                                          "已按UTF-8导入（共2记录）")}))
        << prompts.messages().join('|').toStdString();
    const QList<LocalRecordRow> rows = Rows();
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].language, "utf-8") << i;
        const colfield parsed = ParseIso2709Record(rows[i].language, rows[i].marctype, 0, rows[i].editmarc);
        EXPECT_EQ(parsed.Item(3).content.normalized(QString::NormalizationForm_C), titles[i]) << i;
    }
}
