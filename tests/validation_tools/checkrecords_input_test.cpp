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

}  // namespace
