// The record tools read record files by the one rule the program reads them
// by: brelmio-marcdump without -f, and brelmio-roundtrip through the import
// and through the editor, on each kind of file found under names that say
// nothing of the encoding (".dat", ".mrc", ".iso"), against yaz-marcdump's
// reading of the file in the character set the file itself declares.  The
// round-trip tool compares what came out with the file as its name and
// records declare it, so a misreading is named field by field; it prints its
// usage on --help; padding after a file's last record is no record on any
// path; an import that stores nothing says so.
#include "record_tools_support.h"
#include "test_env.h"

#include <QFile>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace recordtools;

namespace {

QString Fixture(const QString& name) { return QStringLiteral(BRELMIO_TEST_DATA "/charset_cases/") + name; }

// A fixture copied into the test's folder under `name`.
QString Copy(const QString& fixture, const QString& name) {
    const QString path = TestTempDir() + QLatin1Char('/') + name;
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(Fixture(fixture), path)) << fixture.toStdString();
    return path;
}

// A file of each kind a name that says nothing may hold: how yaz-marcdump
// reads it (the character set it declares) and its MARC format.
struct Kind {
    const char* fixture;
    const char* yazCharset;
    const char* format;
};
const Kind kKinds[] = {
    {"marc8-diacritics.mrc", "marc8", "usmarc"},
    {"utf8-blank09-latin.mrc", "utf-8", "usmarc"},
    {"utf8-blank09.mrc", "utf-8", "usmarc"},
    {"eight-bad5.mrc", "marc8", "usmarc"},
    {"unimarc-nsb.mrc", "utf-8", "cnmarc"},
    {"unimarc-nsb-latin.mrc", "utf-8", "cnmarc"},
    {"cnmarc-gbk.mrc", "GBK", "cnmarc"},
    {"marc21-gbk.mrc", "GBK", "usmarc"},
    // Read both as MARC-8 and as GBK: the tools answer as the question's Yes,
    // MARC-8 as leader/09 says.
    {"marc21-gbk-both.mrc", "marc8", "usmarc"},
};

const char* const kNames[] = {"records.dat", "records.mrc", "records.iso"};

}  // namespace

// brelmio-marcdump without -f dumps every record as yaz-marcdump reads it in
// the character set the record declares; bytes that read both ways are read
// as UTF-8 and said so once.
TEST(MarcdumpTool, WithoutACharsetEachRecordReadsAsItDeclares) {
    for (const Kind& k : kKinds) {
        for (const char* name : kNames) {
            SCOPED_TRACE(std::string(k.fixture) + " as " + name);
            const QString path = Copy(QLatin1String(k.fixture), QLatin1String(name));
            const ProcessRun r = Start(Marcdump(), {QStringLiteral("-t"), QLatin1String(k.format), path});
            const QList<QStringList> ours = LineFormFields(r.out);
            const QList<QStringList> theirs = YazFields(path, QLatin1String(k.yazCharset));
            const bool damaged = QByteArray(k.fixture) == "eight-bad5.mrc";  // record 5 does not read
            EXPECT_EQ(r.exit, damaged ? 1 : 0) << r.err.constData();
            if (damaged) {
                ASSERT_EQ(ours.size(), 8);
                for (int i : {0, 1, 2, 3, 5, 6, 7}) EXPECT_EQ(ours[i], theirs[i]) << "record " << i + 1;
                continue;
            }
            EXPECT_EQ(ours, theirs);
            EXPECT_FALSE(r.out.contains("\xEF\xBF\xBD")) << "U+FFFD in the dump";
            const bool bothWays = QByteArray(k.fixture) == "unimarc-nsb-latin.mrc";
            EXPECT_EQ(r.err.contains("read both as UTF-8 and as GBK"), bothWays) << r.err.constData();
            const bool marc8OrGbk = QByteArray(k.fixture) == "marc21-gbk-both.mrc";
            EXPECT_EQ(r.err.contains("record 1: its bytes read both as MARC-8 and as GBK"), marc8OrGbk)
                << r.err.constData();
            EXPECT_EQ(r.err.count("read both as"), bothWays || marc8OrGbk ? 1 : 0) << r.err.constData();
        }
    }
    // The program's own names go by the name; -f still names the character
    // set of every record.
    const QString own = Copy(QStringLiteral("cnmarc-gbk.mrc"), QStringLiteral("records.csl"));
    EXPECT_EQ(LineFormFields(Start(Marcdump(), {QStringLiteral("-t"), QStringLiteral("cnmarc"), own}).out),
              YazFields(own, QStringLiteral("GBK")));
    const QString forced = Copy(QStringLiteral("marc8-diacritics.mrc"), QStringLiteral("forced.dat"));
    const ProcessRun asGbk = Start(Marcdump(), {QStringLiteral("-f"), QStringLiteral("GBK"), forced});
    EXPECT_TRUE(QString::fromUtf8(asGbk.out).contains(QStringLiteral("Le Cygne 醓 l'鈋tang")))
        << asGbk.out.constData();
}

// A CNMARC authority record's 4xx are tracings with subfields of their own:
// brelmio-marcdump lists a "|" in their data as data, as yaz-marcdump does,
// both for a record in tag order and for one whose tags go down (which the
// dump reads through the program's reader); a bibliographic record's 461
// still lists its embedded field.  Before, an authority 400 $a "a|b" was
// listed as $a "a" $b "".
TEST(MarcdumpTool, AnAuthorityRecordsTracingsKeepTheirDataBars) {
    const auto record = [](const char* leader0506, const std::vector<std::pair<QByteArray, QByteArray>>& fields) {
        QByteArray dir, data;
        for (const auto& [tag, body] : fields) {
            const QByteArray field = body + "\x1e";
            dir += tag + QByteArray::number(field.size()).rightJustified(4, '0') +
                   QByteArray::number(data.size()).rightJustified(5, '0');
            data += field;
        }
        dir += "\x1e";
        const int base = 24 + dir.size();
        return QByteArray::number(base + data.size() + 1).rightJustified(5, '0') + leader0506 + "   22" +
               QByteArray::number(base).rightJustified(5, '0') + "   450 " + dir + data + "\x1d";
    };
    const QByteArray inOrder = record("nx", {{"001", "a1"},
                                             {"200", " 0\x1f" "aLu Xun"},
                                             {"400", " 0\x1f" "aZhou|Shuren\x1f" "cwriter"},
                                             {"500", " 0\x1f" "a|Xu\x1f" "xwife|"}});
    const QByteArray tagsGoDown = record("nx", {{"001", "a2"},
                                                {"500", " 0\x1f" "aXu|Guangping"},
                                                {"400", " 0\x1f" "a|Zhou|\x1f" "cwriter"}});
    const QByteArray bibliographic =
        record("am", {{"001", "b1"}, {"461", " 0\x1f" "12001 \x1f" "aTitle of the set\x1f" "v3"}});
    const QString path = TestTempDir() + QStringLiteral("/authority.mrc");
    ASSERT_TRUE(WriteFileBytes(path, inOrder + tagsGoDown + bibliographic));
    const ProcessRun r = Start(Marcdump(), {QStringLiteral("-f"), QStringLiteral("utf-8"), QStringLiteral("-t"),
                                            QStringLiteral("cnmarc"), path});
    EXPECT_EQ(r.exit, 0) << r.err.constData();
    const QList<QStringList> ours = LineFormFields(r.out);
    const QList<QStringList> theirs = YazFields(path, QStringLiteral("utf-8"));
    ASSERT_EQ(ours.size(), 3) << r.out.constData();
    EXPECT_EQ(ours[0], theirs[0]);
    EXPECT_EQ(ours[1], theirs[1]);
    EXPECT_TRUE(ours[0].contains(QStringLiteral("400  0 $a Zhou|Shuren $c writer"))) << r.out.constData();
    EXPECT_TRUE(ours[1].contains(QStringLiteral("400  0 $a |Zhou| $c writer"))) << r.out.constData();
    EXPECT_TRUE(ours[2].contains(QStringLiteral("461  0 $1 2001  $a Title of the set $v 3"))) << r.out.constData();
}

// Without -t the dump takes the MARC format as 打开记录 does: from the
// program's own record-file names, which say it; of a name that says
// nothing 打开记录 asks, which the dump cannot, so it reads MARC 21 and says
// once that -t names the format -- never a refusal for every record of a
// CNMARC file in GBK.
TEST(MarcdumpTool, WithoutAFormatTheNameGivesItOrTheDumpSaysSoOnce) {
    const QByteArray record = ReadFileBytes(Fixture(QStringLiteral("cnmarc-gbk.mrc")));
    QByteArray many;
    for (int i = 0; i < 40; ++i) many += record;
    for (const char* name : {"cn.mrc", "cn.iso", "cn"}) {
        SCOPED_TRACE(name);
        const QString path = TestTempDir() + QLatin1Char('/') + QLatin1String(name);
        ASSERT_TRUE(WriteFileBytes(path, many));
        const ProcessRun r = Start(Marcdump(), {path});
        EXPECT_EQ(r.exit, 0) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(r.err.contains("does not say its MARC format") && r.err.contains("-t cnmarc")) << r.err.constData();
        EXPECT_EQ(LineFormFields(r.out), LineFormFields(Start(Marcdump(), {QStringLiteral("-t"), QStringLiteral("cnmarc"), path}).out));
        EXPECT_EQ(LineFormFields(r.out).size(), 40);
    }
    // The program's own names: the format and the encoding by the name,
    // nothing said.
    const struct {
        const char* fixture;
        const char* name;
        const char* format;
    } own[] = {{"cnmarc-gbk.mrc", "cn.csl", "cnmarc"}, {"marc8-diacritics.mrc", "us.usl", "usmarc"}};
    for (const auto& o : own) {
        SCOPED_TRACE(o.name);
        const QString path = Copy(QLatin1String(o.fixture), QLatin1String(o.name));
        const ProcessRun r = Start(Marcdump(), {path});
        EXPECT_EQ(r.exit, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        EXPECT_EQ(r.out, Start(Marcdump(), {QStringLiteral("-t"), QLatin1String(o.format), path}).out);
    }
}

// Through the import and through the editor, each file comes out as
// yaz-marcdump reads the file in the character set it declares, and the
// tool's comparison finds no field that differs.
TEST(RoundtripTool, FilesNamedByNoFormGoThroughBothPathsAsTheyDeclare) {
    for (const Kind& k : kKinds) {
        if (QByteArray(k.fixture) == "eight-bad5.mrc") continue;  // a record that does not read
        const QList<QStringList> original = YazFields(Fixture(QLatin1String(k.fixture)), QLatin1String(k.yazCharset));
        ASSERT_FALSE(original.isEmpty());
        const bool usmarc = QByteArray(k.format) == "usmarc";
        for (const char* name : kNames) {
            for (const char* via : {"import", "editor"}) {
                SCOPED_TRACE(std::string(k.fixture) + " as " + name + " via " + via);
                const QString in = Copy(QLatin1String(k.fixture), QLatin1String(name));
                const bool import = QByteArray(via) == "import";
                const QString out = TestTempDir() + (usmarc ? (import ? "/out.uof" : "/out.usf")
                                                            : (import ? "/out.cof" : "/out.csf"));
                QFile::remove(out);
                QStringList args{QStringLiteral("--via"), QLatin1String(via), QStringLiteral("-m"),
                                 QLatin1String(k.format)};
                if (import) args << QStringLiteral("-t") << QStringLiteral("utf-8");
                const ProcessRun r = Start(Roundtrip(), args << in << out);
                const QString said = QString::fromUtf8(r.out);
                ASSERT_EQ(r.exit, 0) << said.toStdString() << r.err.constData();
                EXPECT_EQ(YazFields(out, QStringLiteral("utf-8")), original) << said.toStdString();
                // What differs is the leader's word for the encoding at most
                // (MARC-8 or blank written as UTF-8 says "a" at leader/09);
                // the other lines are the notice of a blank leader/09 read as
                // UTF-8.
                for (const QString& line : Differences(said))
                    EXPECT_TRUE(line.contains(QStringLiteral("头标/09")) || line.contains(QStringLiteral("已按UTF-8")))
                        << line.toStdString();
                EXPECT_FALSE(said.contains(QStringLiteral("文件名说明是GBK编码"))) << said.toStdString();
                if (QByteArray(k.fixture) == "unimarc-nsb-latin.mrc")
                    EXPECT_TRUE(said.contains(QStringLiteral("文件名和记录都没有说明编码"))) << said.toStdString();
                // Asked once for the file through the import, once for each
                // record through the editor (a file of its own each).
                const bool marc8OrGbk = QByteArray(k.fixture) == "marc21-gbk-both.mrc";
                EXPECT_EQ(said.count(QStringLiteral("其字节按MARC-8和GBK都能读出")), marc8OrGbk ? (import ? 1 : 2) : 0)
                    << said.toStdString();
            }
        }
    }
}

// The comparison reads what went in as the file's name and records declare
// it, not as the path under test read it: a file written from the MARC-8
// record read as GBK (the bytes GBK gives back unchanged, "à" and "é" read as
// "醓" and "鈋") differs from the original field by field, and a file
// written from it read as MARC-8 does not.
TEST(RoundtripTool, CompareNamesAMisreadingFieldByField) {
    const QString in = Copy(QStringLiteral("marc8-diacritics.mrc"), QStringLiteral("title.dat"));
    const QString misread = Copy(QStringLiteral("marc8-diacritics.mrc"), QStringLiteral("misread.usl"));
    const ProcessRun r = Start(Roundtrip(), {QStringLiteral("--compare"), in, misread});
    const QString said = QString::fromUtf8(r.out);
    EXPECT_EQ(r.exit, 1) << said.toStdString();
    const QStringList lines = Differences(said);
    ASSERT_EQ(lines.size(), 2) << said.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("第1记录字段 100："))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("第1记录字段 245："))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("输入“à l'é”，输出“醓 l'鈋”"))) << lines[1].toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("比较了1条记录：1条输出与输入不同")));

    // The editor's path from the same file, saved as UTF-8: the same text.
    const QString saved = TestTempDir() + QStringLiteral("/saved.usf");
    const ProcessRun through = Start(Roundtrip(), {QStringLiteral("--via"), QStringLiteral("editor"), in, saved});
    ASSERT_EQ(through.exit, 0) << through.out.constData();
    const ProcessRun same = Start(Roundtrip(), {QStringLiteral("--compare"), in, saved});
    EXPECT_EQ(Differences(QString::fromUtf8(same.out)), QStringList{QStringLiteral("第1记录头标/09：输入“ ”，输出“a”")})
        << same.out.constData();
}

// --help prints the usage on standard output and exits 0; an unknown option
// still exits 2 with the usage on standard error.
TEST(RoundtripTool, HelpPrintsTheUsage) {
    for (const char* help : {"--help", "-h"}) {
        const ProcessRun r = Start(Roundtrip(), {QLatin1String(help)});
        EXPECT_EQ(r.exit, 0) << help;
        EXPECT_TRUE(r.out.startsWith("usage: brelmio-roundtrip --via import|editor")) << r.out.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    }
    const ProcessRun bad = Start(Roundtrip(), {QStringLiteral("--nonsense")});
    EXPECT_EQ(bad.exit, 2);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_TRUE(bad.err.contains("unknown option")) << bad.err.constData();
    EXPECT_TRUE(bad.err.contains("usage: brelmio-roundtrip")) << bad.err.constData();
}

// Blanks after a file's last record (a real file was padded with 821 of
// them) are no record on any path: the import, the editor and the dump
// each take the file's two records and nothing else.  An import that
// stores nothing says so, and leaves no output.
TEST(RoundtripTool, PaddingAfterTheLastRecordIsNoRecord) {
    for (const QByteArray& padding : {QByteArray(821, ' '), QByteArray("\r\n") + QByteArray(100, '\0')}) {
        SCOPED_TRACE(padding.toHex().left(8).toStdString());
        const QString in = TestTempDir() + QStringLiteral("/padded.mrc");
        ASSERT_TRUE(WriteFileBytes(in, ReadFileBytes(Fixture(QStringLiteral("leader19.mrc"))) + padding));
        const QString out = TestTempDir() + QStringLiteral("/padded-out.usf");
        const ProcessRun editor = Start(Roundtrip(), {QStringLiteral("--via"), QStringLiteral("editor"), in, out});
        EXPECT_EQ(editor.exit, 0) << editor.out.constData();
        EXPECT_FALSE(editor.out.contains("没有读出")) << editor.out.constData();
        EXPECT_EQ(YazFields(out, QStringLiteral("utf-8")).size(), 2);
        const ProcessRun import = Start(Roundtrip(), {QStringLiteral("--via"), QStringLiteral("import"), QStringLiteral("-t"),
                                               QStringLiteral("utf-8"), in, TestTempDir() + QStringLiteral("/p.uof")});
        EXPECT_EQ(import.exit, 0) << import.out.constData();
        EXPECT_TRUE(import.out.contains(QStringLiteral("共导入2记录,序号从1到2").toUtf8())) << import.out.constData();
        const ProcessRun dump = Start(Marcdump(), {in});
        EXPECT_EQ(dump.exit, 0) << dump.err.constData();
        EXPECT_EQ(LineFormFields(dump.out).size(), 2);
    }
    const QString refused = Copy(QStringLiteral("cp1251-blank09.mrc"), QStringLiteral("refused.mrc"));
    const QString out = TestTempDir() + QStringLiteral("/none.uof");
    const ProcessRun none = Start(Roundtrip(), {QStringLiteral("--via"), QStringLiteral("import"), QStringLiteral("-t"),
                                         QStringLiteral("utf-8"), refused, out});
    EXPECT_EQ(none.exit, 1);
    const QStringList said = QString::fromUtf8(none.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(said.contains(QStringLiteral("共导入0记录"))) << none.out.constData();
    EXPECT_FALSE(QFile::exists(out));
}
