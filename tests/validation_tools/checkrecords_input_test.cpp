// brelmio-checkrecords on what it is given: wrong arguments and files give a
// clear message and a nonzero exit; a damaged record among good ones is
// reported and the good ones are still checked.
#include "tool_runs.h"

#include "platform/settings_store.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

colfield GoodRecord() {
    return Marc21Record({{"000", "", "nam a a"},
                         {"008", "", "880715s1988    mau           000 0 eng d"},
                         {"020", "  ", "|a0306406153"},
                         {"245", "10", "|aCollected works /|cJohn Smith."}});
}

TEST(CheckRecordsInput, BadArgumentsAndFilesAreRefusedClearly) {
    const QString good = WriteMarc21File({GoodRecord()}, QStringLiteral("good.mrc"));
    ASSERT_FALSE(good.isEmpty());
    const QString missing = TestTempDir() + QStringLiteral("/no-such.mrc");
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;  // part of standard error
    };
    const Case cases[] = {
        {{}, 2, "usage:"},
        {{good, good}, 2, "usage:"},
        {{QStringLiteral("--rules=7"), good}, 2, "usage:"},
        {{QStringLiteral("--rules="), good}, 2, "usage:"},
        {{QStringLiteral("--check"), good}, 2, "usage:"},
        {{QStringLiteral("-t"), QStringLiteral("unimarc"), good}, 2, "unknown record type \"unimarc\""},
        {{QStringLiteral("-f"), QStringLiteral("no-such-charset"), good}, 2, "no-such-charset"},
        {{missing}, 2, "no-such.mrc: No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProgramRun r = RunProgram(CheckRecordsProgram(), c.args);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST(CheckRecordsInput, DamagedRecordIsReportedAndTheOthersChecked) {
    Iso2709WriteResult w;
    const QByteArray record =
        EncodeIso2709Record(QStringLiteral("utf-8"), QStringLiteral("usmarc"), GoodRecord(), &w);
    ASSERT_TRUE(w.ok);
    // The second record's directory points past its data and its leader's
    // base address is not a number.
    QByteArray broken = record;
    broken.replace(12, 5, "x1y2z");
    const QString path = TestTempDir() + QStringLiteral("/mixed.mrc");
    ASSERT_TRUE(WriteFileBytes(path, record + "\r\n" + broken + record));

    const ProgramRun r = RunProgram(CheckRecordsProgram(), {path});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("record 2 at byte %1:").arg(record.size() + 2))) << r.err.toStdString();
    const QMap<int, QStringList> lines = LinesByRecord(r.out);
    ASSERT_EQ(lines.keys(), (QList<int>{1, 2, 3})) << r.out.toStdString();
    // The good records are checked (their wrong ISBN found), the broken one is not.
    for (int n : {1, 3}) EXPECT_TRUE(lines[n].contains(QStringLiteral("(4)Warning:\t020字段：ISBN错误;"))) << n;
    EXPECT_TRUE(lines[2].isEmpty());

    // A file of no records at all is refused; an empty one holds nothing to check.
    const QString text = TestTempDir() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(WriteFileBytes(text, "just some notes\n"));
    const ProgramRun t = RunProgram(CheckRecordsProgram(), {text});
    EXPECT_EQ(t.exitCode, 1);
    EXPECT_FALSE(t.err.isEmpty());
    const QString empty = TestTempDir() + QStringLiteral("/empty.mrc");
    ASSERT_TRUE(WriteFileBytes(empty, QByteArray()));
    const ProgramRun e = RunProgram(CheckRecordsProgram(), {empty});
    EXPECT_EQ(e.exitCode, 0) << e.err.toStdString();
    EXPECT_TRUE(e.out.isEmpty());

    // With no rule tree in the user's settings the delivered rules are read
    // into memory: the settings folder stays as it was (no file is made).
    const QString settings = SettingsStore::DefaultPath();
    SettingsStore::resetInstance();
    QFile::remove(settings);
    const ProgramRun d = RunProgram(CheckRecordsProgram(), {QStringLiteral("-t"), QStringLiteral("cnmarc"), empty});
    EXPECT_EQ(d.exitCode, 0) << d.err.toStdString();
    EXPECT_TRUE(d.err.contains(QLatin1String("checking against the delivered rules"))) << d.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(settings));
}

// Without -f the tool reads a file as every path reads a record file: the
// program's own names by their name (a UCS-2 CNMARC file named ".csu"), any
// other name by what each record declares and its bytes, and padding after
// the last record is no record.
TEST(CheckRecordsInput, WithoutACharsetTheFileIsReadAsItsNameAndRecordsSay) {
    colfield cn;
    cn.marctype = QStringLiteral("cnmarc");
    for (const auto& f : std::initializer_list<std::array<QString, 3>>{
             {"000", "", "nam0 2"}, {"010", "  ", "|a7-02-000220-X"}, {"200", "1 ", "|a红楼梦|f曹雪芹著"}})
        cn.append(f[0], f[1], f[2], cn.marctype, QStringLiteral("nothing"));
    Iso2709WriteResult w;
    const QByteArray ucs2 = EncodeIso2709Record(QStringLiteral("ucs-2"), QStringLiteral("cnmarc"), cn, &w);
    ASSERT_TRUE(w.ok);
    const QByteArray utf8 = EncodeIso2709Record(QStringLiteral("utf-8"), QStringLiteral("usmarc"), GoodRecord(), &w);
    ASSERT_TRUE(w.ok);
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList type;
        int records;
    };
    const Case cases[] = {
        {"own-form.csu", QByteArray("\xFF\xFE", 2) + ucs2, {QStringLiteral("-t"), QStringLiteral("cnmarc")}, 1},
        {"padded.mrc", utf8 + utf8 + QByteArray(821, ' '), {}, 2},
        {"padded.dat", utf8 + QByteArray("\r\n  \0\0", 6), {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TestTempDir() + u'/' + QLatin1String(c.name);
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        const ProgramRun r = RunProgram(CheckRecordsProgram(), c.type + QStringList{path});
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("record "))) << r.err.toStdString();
        EXPECT_EQ(LinesByRecord(r.out).size(), c.records) << r.out.toStdString();
    }
    // The UCS-2 file's ISBN is read and checked as its name says (its check
    // digit is right, so nothing is said of it).
    const QString csu = TestTempDir() + QStringLiteral("/own-form.csu");
    const ProgramRun r = RunProgram(CheckRecordsProgram(), {QStringLiteral("-t"), QStringLiteral("cnmarc"), csu});
    EXPECT_FALSE(r.out.contains(QLatin1String("ISBN"))) << r.out.toStdString();
}

// Without -t the check takes the MARC format as 打开记录 does: the
// program's own names say it (a CNMARC file named ".csl" is checked as
// CNMARC); of a name that says nothing it checks MARC 21 and says once that
// -t names the format.
TEST(CheckRecordsInput, WithoutAFormatTheNameGivesItOrTheCheckSaysSoOnce) {
    const QByteArray record = ReadFileBytes(QStringLiteral(BRELMIO_TEST_DATA "/charset_cases/cnmarc-gbk.mrc"));
    const QString own = TestTempDir() + QStringLiteral("/cn.csl");
    const QString unnamed = TestTempDir() + QStringLiteral("/cn.mrc");
    ASSERT_TRUE(WriteFileBytes(own, record + record));
    ASSERT_TRUE(WriteFileBytes(unnamed, record + record));
    const ProgramRun byName = RunProgram(CheckRecordsProgram(), {own});
    const ProgramRun asCnmarc = RunProgram(CheckRecordsProgram(), {QStringLiteral("-t"), QStringLiteral("cnmarc"), own});
    const ProgramRun asUsmarc = RunProgram(CheckRecordsProgram(), {QStringLiteral("-t"), QStringLiteral("usmarc"), own});
    ASSERT_TRUE(byName.started);
    EXPECT_EQ(byName.exitCode, 0) << byName.err.toStdString();
    EXPECT_EQ(byName.out, asCnmarc.out);
    EXPECT_NE(byName.out, asUsmarc.out);
    EXPECT_FALSE(byName.err.contains(QLatin1String("MARC format"))) << byName.err.toStdString();

    const ProgramRun asked = RunProgram(CheckRecordsProgram(), {unnamed});
    EXPECT_EQ(asked.exitCode, 0) << asked.err.toStdString();
    EXPECT_EQ(asked.err.count(QLatin1String("does not say its MARC format")), 1) << asked.err.toStdString();
    EXPECT_TRUE(asked.err.contains(QLatin1String("-t cnmarc"))) << asked.err.toStdString();
    EXPECT_EQ(LinesByRecord(asked.out).size(), 2) << asked.out.toStdString();
}

}  // namespace
