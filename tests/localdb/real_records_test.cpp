// Real MARC 21 files that no one here wrote (Debian's idzebra-2.0-examples,
// fetched by tools/fetch_sample_records.sh), in MARC-8 and in UTF-8: imported
// under their own names and exported to UTF-8 through brelmio-roundtrip,
// every field's text equals yaz-marcdump's UTF-8 reading of the original.
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString SampleDir() {
    const QByteArray env = qgetenv("BRELMIO_SAMPLE_RECORDS");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.cache/brelmio/sample-records");
}

QString Roundtrip() { return BuildPath(QStringLiteral("tools/roundtrip/brelmio-roundtrip")); }

struct ProcessRun {
    int exit = -1;
    QByteArray out, err;
};

ProcessRun Start(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForFinished(120000)) return r;
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// yaz-marcdump's line form of a file: per record its field lines (the
// leader, which the export marks and renumbers, left out), in NFC and in
// tag order.
QList<QStringList> YazFields(const QString& path, const QString& from) {
    const ProcessRun r = Start(QStringLiteral("yaz-marcdump"), {QStringLiteral("-f"), from, QStringLiteral("-t"),
                                                         QStringLiteral("utf-8"), QStringLiteral("-o"),
                                                         QStringLiteral("line"), path});
    EXPECT_EQ(r.exit, 0) << r.err.constData();
    QList<QStringList> records;
    QStringList current;
    bool leader = true;
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
        if (line.isEmpty()) {
            if (!current.isEmpty()) {
                std::stable_sort(current.begin(), current.end(),
                                 [](const QString& a, const QString& b) { return a.left(3) < b.left(3); });
                records << current;
            }
            current.clear();
            leader = true;
            continue;
        }
        // yaz-marcdump's own notes about a record ("(Length implementation
        // at offset 22 should hold a number...)") are no fields.
        if (line.startsWith(QLatin1Char('('))) continue;
        if (leader) {
            leader = false;
            continue;
        }
        current << line.normalized(QString::NormalizationForm_C);
    }
    if (!current.isEmpty()) records << current;
    return records;
}

}  // namespace

TEST(RealRecords, ImportedAndExportedToUtf8TheyReadAsYazReadsTheOriginal) {
    struct Case {
        const char* file;
        const char* yazCharset;  // how yaz-marcdump reads the original
        int records;
    };
    const Case cases[] = {{"marc8-sample.mrc", "marc8", 24}, {"utf8-opera.mrc", "utf-8", 43}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString in = SampleDir() + QLatin1Char('/') + QLatin1String(c.file);
        if (!QFile::exists(in))
            GTEST_SKIP() << "the sample records are missing: run tools/fetch_sample_records.sh (" << in.toStdString()
                         << ")";
        // Under its own name in the test's folder.
        const QString local = TestTempDir() + QLatin1Char('/') + QLatin1String(c.file);
        ASSERT_TRUE(QFile::copy(in, local));
        const QString out = TestTempDir() + QStringLiteral("/out.uof");
        const ProcessRun r = Start(Roundtrip(), {QStringLiteral("--via"), QStringLiteral("import"), QStringLiteral("-t"),
                                          QStringLiteral("utf-8"), local, out});
        ASSERT_EQ(r.exit, 0) << r.out.constData() << r.err.constData();
        EXPECT_TRUE(r.out.contains(QStringLiteral("共导入%1记录").arg(c.records).toUtf8())) << r.out.constData();
        const QByteArray written = ReadFileBytes(out);
        EXPECT_FALSE(written.contains(QByteArray("\xEF\xBF\xBD"))) << "U+FFFD in the export";
        const QList<QStringList> theirs = YazFields(local, QLatin1String(c.yazCharset));
        const QList<QStringList> ours = YazFields(out, QStringLiteral("utf-8"));
        ASSERT_EQ(theirs.size(), c.records);
        ASSERT_EQ(ours.size(), theirs.size());
        for (qsizetype i = 0; i < ours.size(); ++i) {
            ASSERT_EQ(ours[i].size(), theirs[i].size()) << "record " << i + 1;
            for (qsizetype k = 0; k < ours[i].size(); ++k)
                EXPECT_EQ(ours[i][k], theirs[i][k]) << "record " << i + 1;
        }
    }
}

// The editor's path: each record of a UTF-8 file read as the editor reads a
// record file and saved as "save as" saves it, then compared the same way;
// bad options give 2.
TEST(RealRecords, ThroughTheEditorTheyReadAsYazReadsTheOriginal) {
    const QString in = SampleDir() + QStringLiteral("/utf8-opera.mrc");
    if (!QFile::exists(in)) GTEST_SKIP() << "the sample records are missing: run tools/fetch_sample_records.sh";
    const QString local = TestTempDir() + QStringLiteral("/opera.usf");  // a name the editor reads as UTF-8
    ASSERT_TRUE(QFile::copy(in, local));
    const QString out = TestTempDir() + QStringLiteral("/saved.usf");
    const ProcessRun r = Start(Roundtrip(), {QStringLiteral("--via"), QStringLiteral("editor"), local, out});
    ASSERT_EQ(r.exit, 0) << r.out.constData() << r.err.constData();
    const QList<QStringList> theirs = YazFields(local, QStringLiteral("utf-8"));
    const QList<QStringList> ours = YazFields(out, QStringLiteral("utf-8"));
    ASSERT_EQ(ours.size(), 43);
    ASSERT_EQ(ours.size(), theirs.size());
    for (qsizetype i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << "record " << i + 1;
    for (const QStringList& bad : {QStringList{QStringLiteral("--via"), QStringLiteral("nowhere"), local, out},
                                   QStringList{QStringLiteral("--via"), QStringLiteral("import"), local, out},
                                   QStringList{QStringLiteral("--via"), QStringLiteral("editor"), local}})
        EXPECT_EQ(Start(Roundtrip(), bad).exit, 2) << bad.join(' ').toStdString();
}
