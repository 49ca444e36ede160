// Real MARC 21 files that no one here wrote (Debian's idzebra-2.0-examples,
// fetched by tools/fetch_sample_records.sh), in MARC-8 and in UTF-8: imported
// under their own names and exported to UTF-8 through brelmio-roundtrip,
// every field's text equals yaz-marcdump's UTF-8 reading of the original.
// The same files and the small files of tests/data/charset_cases, through
// both paths into UTF-8, GBK and UCS-2: every record comes out as yaz reads
// the original, or is refused with a message naming it -- never different.
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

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

namespace {

// The 001 of a record in yaz-marcdump's line form (its first "001 " line).
QString ControlNumber(const QStringList& fields) {
    for (const QString& f : fields)
        if (f.startsWith(QStringLiteral("001 "))) return f.mid(4);
    return {};
}

// A UCS-2 record file (FF FE, then records whose leader and directory take
// two bytes a character) as a UTF-8 file yaz-marcdump can read: each record
// read by our reader and written again in UTF-8.
QString Ucs2AsUtf8(const QString& path) {
    const QByteArray all = ReadFileBytes(path).mid(2);
    QByteArray utf8;
    for (qsizetype at = 0; at < all.size();) {
        const qsizetype size = Iso2709RecordSize(all.constData() + at, all.size() - at, 2, true);
        if (size <= 0) break;
        const colfield record = ParseIso2709Record(QStringLiteral("ucs-2"), QStringLiteral("usmarc"), 0, all.mid(at, size));
        Iso2709WriteResult written;
        utf8 += EncodeIso2709Record(QStringLiteral("utf-8"), QStringLiteral("usmarc"), record, &written);
        EXPECT_TRUE(written.ok) << written.errorText.toStdString();
        at += size;
    }
    const QString out = path + QStringLiteral(".utf8.mrc");
    WriteFileBytes(out, utf8);
    return out;
}

}  // namespace

// Every record of each file, through the import and the editor into each
// target, against yaz-marcdump's reading of the original: written as yaz
// reads it, or refused with a message naming it (the tool then exits 1 and
// leaves no empty file); never written different.  The counts are printed.
TEST(RealRecords, EveryRecordIsKeptWholeOrRefusedByNumberOnEveryPathAndTarget) {
    struct Case {
        QString file;        // the original
        QString yazCharset;  // how yaz-marcdump reads it
        QString editorName;  // the name the editor reads it under
    };
    QList<Case> cases;
    const QString fixtures = QStringLiteral(BRELMIO_TEST_DATA "/charset_cases/");
    cases << Case{fixtures + "utf8-blank09.mrc", "utf-8", "utf8-blank09.usf"}
          << Case{fixtures + "cp1251-blank09.mrc", "marc8", "cp1251-blank09.usf"}
          << Case{fixtures + "eacc-damaged.mrc", "marc8", "eacc-damaged.usf"}
          << Case{fixtures + "eight-bad5.mrc", "marc8", "eight-bad5.usf"}
          << Case{fixtures + "nsb-nse.mrc", "marc8", "nsb-nse.usf"}
          << Case{fixtures + "decomposed-gbk.mrc", "utf-8", "decomposed-gbk.usf"}
          << Case{fixtures + "utf8-named.opl", "utf-8", "utf8-named.opl"};
    bool samples = true;
    for (const char* name : {"marc8-sample.mrc", "utf8-opera.mrc"}) {
        const QString path = SampleDir() + QLatin1Char('/') + QLatin1String(name);
        if (!QFile::exists(path)) {
            samples = false;
            continue;
        }
        cases << Case{path, QLatin1String(name).startsWith(QLatin1String("marc8")) ? "marc8" : "utf-8",
                      QString::fromLatin1(name).replace(QStringLiteral(".mrc"), QStringLiteral(".usf"))};
    }
    struct Target {
        const char* charset;  // -t
        const char* editorEnding;
        const char* yazFrom;  // how yaz-marcdump reads our file ("" : UCS-2, read through ours)
    };
    const Target targets[] = {{"utf-8", ".usf", "utf-8"}, {"gbk", ".usl", "GBK"}, {"ucs-2", ".usu", ""}};
    std::printf("%-22s %-6s %-6s %7s %9s %8s %8s %9s\n", "file", "path", "target", "records", "identical",
                "refused", "stopped", "different");
    for (const Case& c : cases) {
        const QString base = QFileInfo(c.file).fileName();
        SCOPED_TRACE(base.toStdString());
        const QList<QStringList> originals = YazFields(c.file, c.yazCharset);
        ASSERT_FALSE(originals.isEmpty());
        for (const char* via : {"import", "editor"}) {
            const bool import = QByteArray(via) == "import";
            const QString in = TestTempDir() + QLatin1Char('/') + (import ? base : c.editorName);
            QFile::remove(in);
            ASSERT_TRUE(QFile::copy(c.file, in));
            for (const Target& t : targets) {
                SCOPED_TRACE(std::string(via) + " " + t.charset);
                const QString out = TestTempDir() + QStringLiteral("/out") + (import ? QStringLiteral(".uof") : QString()) +
                                    (import ? QString() : QLatin1String(t.editorEnding));
                QFile::remove(out);
                QStringList args{QStringLiteral("--via"), QLatin1String(via)};
                if (import) args << QStringLiteral("-t") << QLatin1String(t.charset);
                const ProcessRun r = Start(Roundtrip(), args << in << out);
                const QString said = QString::fromUtf8(r.out);
                ASSERT_TRUE(r.exit == 0 || r.exit == 1) << said.toStdString() << r.err.constData();
                std::map<QString, QStringList> written;
                if (QFile::exists(out)) {
                    EXPECT_GT(QFileInfo(out).size(), 2) << "an empty output file";
                    const QString readable = *t.yazFrom ? out : Ucs2AsUtf8(out);
                    for (const QStringList& fields : YazFields(readable, *t.yazFrom ? QLatin1String(t.yazFrom)
                                                                                   : QStringLiteral("utf-8")))
                        written[ControlNumber(fields)] = fields;
                }
                // Refused: named by its own number; stopped: not written
                // because the export stopped at another record ("导出已停止").
                int identical = 0, refused = 0, stopped = 0, different = 0;
                for (qsizetype i = 0; i < originals.size(); ++i) {
                    const QString number = ControlNumber(originals[i]);
                    const auto got = written.find(number);
                    if (got != written.end() && got->second == originals[i]) {
                        ++identical;
                        continue;
                    }
                    // Not written as it is: named in what the tool said --
                    // the record's number in the file, or the row of the
                    // export that stopped at it -- and the tool says it.
                    const bool named = said.contains(QStringLiteral("第%1记录").arg(i + 1)) ||
                                       said.contains(QStringLiteral("记录%1不能").arg(i + 1));
                    if (got == written.end() && named && r.exit == 1) {
                        ++refused;
                    } else if (got == written.end() && said.contains(QStringLiteral("导出已停止")) && r.exit == 1) {
                        ++stopped;
                    } else {
                        ++different;
                        ADD_FAILURE() << "record " << i + 1 << " (" << number.toStdString() << ") "
                                      << (got == written.end() ? "missing without a word"
                                                               : ("different: " + got->second.join(" | ") + " / yaz: " +
                                                                  originals[i].join(" | "))
                                                                     .toStdString())
                                      << "\n" << said.toStdString();
                    }
                }
                if (identical == originals.size()) EXPECT_EQ(r.exit, 0) << said.toStdString();
                std::printf("%-22s %-6s %-6s %7d %9d %8d %8d %9d\n", base.left(22).toUtf8().constData(), via,
                            t.charset, int(originals.size()), identical, refused, stopped, different);
            }
        }
    }
    std::fflush(stdout);
    if (!samples) GTEST_SKIP() << "the sample records are missing: run tools/fetch_sample_records.sh";
}
