// Real MARC 21 files that no one here wrote (Debian's idzebra-2.0-examples,
// fetched by tools/fetch_sample_records.sh), in MARC-8 and in UTF-8: imported
// under their own names and exported to UTF-8 through brelmio-roundtrip,
// every field's text equals yaz-marcdump's UTF-8 reading of the original.
// The same files and the small files of tests/data/charset_cases, through
// both paths into UTF-8, GBK and UCS-2: every record comes out as yaz reads
// the original, or is refused with a message naming it -- never different.
// The tool itself reports every byte that differs between what went in and
// what came out: a MARC 21 leader/19 goes through every path, and a planted
// difference is named where it stands.
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "record_tools_support.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace recordtools;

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
          << Case{fixtures + "utf8-named.opl", "utf-8", "utf8-named.opl"}
          << Case{fixtures + "leader19.mrc", "utf-8", "leader19.usf"};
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

namespace {

// The leader of the n-th record (from 0) of a file of one-byte units.
QByteArray LeaderOf(const QByteArray& file, int n) {
    qsizetype at = 0;
    for (int i = 0; i < n; ++i) at += file.mid(at, 5).toInt();
    return file.mid(at, 24);
}

}  // namespace

// A set and one of its parts (MARC 21 leader/19 "a" and "b"), through the
// editor and the import, in UTF-8 and in GBK: /19 is what the file had, and
// the tool's comparison names every other difference -- the part, read from
// MARC-8, says Unicode at leader/09 in UTF-8; the set says MARC-8 there in
// GBK -- and nothing else.
TEST(RoundtripTool, Leader19GoesThroughEveryPathAndEachDifferenceIsNamed) {
    const QString fixture = QStringLiteral(BRELMIO_TEST_DATA "/charset_cases/leader19.mrc");
    struct Case {
        const char* via;
        const char* in;      // the name the input goes by
        const char* target;  // -t, or "" for the editor (OUT's ending names it)
        const char* out;
        QStringList differences;
    };
    const QString tag09 = QStringLiteral("头标/09");
    const Case cases[] = {
        {"editor", "leader19.usf", "", "saved.usf", {QStringLiteral("第2记录头标/09：输入“ ”，输出“a”")}},
        {"import", "leader19.mrc", "utf-8", "out.uof", {QStringLiteral("第2记录头标/09：输入“ ”，输出“a”")}},
        {"import", "leader19.mrc", "gbk", "out.uol", {QStringLiteral("第1记录头标/09：输入“a”，输出“ ”")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.via) + " " + c.target);
        const QString in = TestTempDir() + QLatin1Char('/') + QLatin1String(c.in);
        const QString out = TestTempDir() + QLatin1Char('/') + QLatin1String(c.out);
        QFile::remove(in);
        QFile::remove(out);
        ASSERT_TRUE(QFile::copy(fixture, in));
        QStringList args{QStringLiteral("--via"), QLatin1String(c.via)};
        if (*c.target) args << QStringLiteral("-t") << QLatin1String(c.target);
        const ProcessRun r = Start(Roundtrip(), args << in << out);
        const QString said = QString::fromUtf8(r.out);
        ASSERT_EQ(r.exit, 0) << said.toStdString() << r.err.constData();
        EXPECT_EQ(Differences(said), c.differences) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("比较了2条记录：1条输出与输入不同"))) << said.toStdString();
        const QByteArray written = ReadFileBytes(out);
        EXPECT_EQ(LeaderOf(written, 0).mid(17, 7), " aa4500");
        EXPECT_EQ(LeaderOf(written, 1).mid(17, 7), " ab4500");
    }
}

// --compare names each byte that differs where it stands: a leader position,
// a run of bytes in a field with its directory entry, a field only one side
// has.  The same file gives no line but the count, and exit status 0.
TEST(RoundtripTool, CompareNamesEveryDifference) {
    const QByteArray original = ReadFileBytes(QStringLiteral(BRELMIO_TEST_DATA "/charset_cases/leader19.mrc"));
    ASSERT_FALSE(original.isEmpty());
    const QString in = TestTempDir() + QStringLiteral("/in.mrc");
    ASSERT_TRUE(WriteFileBytes(in, original));
    auto compare = [&](const QByteArray& other) {
        const QString out = TestTempDir() + QStringLiteral("/other.mrc");
        EXPECT_TRUE(WriteFileBytes(out, other));
        return Start(Roundtrip(), {QStringLiteral("--compare"), in, out});
    };
    const ProcessRun same = compare(original);
    EXPECT_EQ(same.exit, 0);
    EXPECT_EQ(QString::fromUtf8(same.out).trimmed(), QStringLiteral("比较了2条记录：输出与输入相同"));

    // Leader/19 blanked, as the program wrote it before it kept the position.
    QByteArray blanked = original;
    blanked[19] = ' ';
    const ProcessRun lost = compare(blanked);
    EXPECT_EQ(lost.exit, 1);
    EXPECT_EQ(Differences(QString::fromUtf8(lost.out)), QStringList{QStringLiteral("第1记录头标/19：输入“a”，输出“ ”")});

    // One byte of 505 $a in the first record changed, and the second
    // record's 773 given up (its directory and data cut, lengths fixed).
    QByteArray changed = original;
    const qsizetype v = changed.indexOf("v. 1-4");
    ASSERT_GT(v, 0);
    changed[v + 3] = '2';
    const qsizetype second = changed.left(5).toInt();
    QByteArray part = changed.mid(second);
    const qsizetype base = part.mid(12, 5).toInt();
    const qsizetype entry773 = part.indexOf("773", 24);
    ASSERT_GT(entry773, 0);
    const qsizetype start773 = base + part.mid(entry773 + 7, 5).toInt();
    part = part.left(start773) + "\x1d";
    part.remove(entry773, 12);
    part.replace(0, 5, QByteArray::number(part.size()).rightJustified(5, '0'));
    part.replace(12, 5, QByteArray::number(base - 12).rightJustified(5, '0'));
    const ProcessRun r = compare(changed.left(second) + part);
    EXPECT_EQ(r.exit, 1);
    // Byte 8 of 505 is the "1" of "v. 1-4" (indicators, delimiter, code, "v. ").
    QStringList expected{QStringLiteral("第1记录字段 505：第8字节不同：输入 31，输出 32")};
    // The second record's length and base address are 12 + 9 bytes shorter.
    const QByteArray before = original.mid(second, 24), after = part.left(24);
    for (int p = 0; p < 24; ++p)
        if (before[p] != after[p])
            expected << QStringLiteral("第2记录头标/%1：输入“%2”，输出“%3”")
                            .arg(p, 2, 10, QLatin1Char('0'))
                            .arg(QChar(before[p]))
                            .arg(QChar(after[p]));
    ASSERT_GE(expected.size(), 3);
    expected << QStringLiteral("第2记录目次的字段不同：输入 001 245 773，输出 001 245")
             << QStringLiteral("第2记录字段 773只在输入中");
    EXPECT_EQ(Differences(QString::fromUtf8(r.out)), expected) << r.out.constData();
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("比较了2条记录：2条输出与输入不同")));
    EXPECT_EQ(Start(Roundtrip(), {QStringLiteral("--compare"), QStringLiteral("-t"), QStringLiteral("gbk"), in, in}).exit,
              2);
}
