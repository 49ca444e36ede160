#include "config/record_settings.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/iso2709_writer.h"
#include "records/record_file_writer.h"
#include "records/record_model.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <csignal>
#include <sys/resource.h>

namespace {

colfield Record(const QString& leader = "nam 2 a") {
    colfield r;
    r.marctype = "usmarc";
    r.append("000", "", leader, "usmarc", "nothing");
    r.append("001", "", "ocm123", "usmarc", "nothing");
    r.append("245", "10", "|a中文题名 :|bsubtitle", "usmarc", "nothing");
    return r;
}

QString Path(const QString& name) { return TestTempDir() + "/" + name; }

QByteArray Iso(const QString& charset, const colfield& r) {
    Iso2709WriteResult result;
    return EncodeIso2709Record(charset, "usmarc", r, &result);
}

TEST(RecordFile, CharsetFromTheExtension) {
    struct Case {
        const char* path;
        const char* charset;
    } cases[] = {
        {"a.usu", "ucs-2"}, {"a.usf", "utf-8"}, {"a.usl", "GBK"},  {"a.usg", "GBK"},
        {"a.usf.txt", "utf-8"}, {"a.usu.txt", "ucs-2"}, {"a.usx", ""}, {"a.USU", ""},
        {"a.txt", ""}, {".txt", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordFileCharset(c.path), c.charset) << c.path;
}

TEST(RecordFile, Utf16FileStartsWithOneByteOrderMark) {
    const colfield r = Record("nam a a");
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(SaveRecordFile(r, "usmarc", 1, Path("r.usu"), 0, false));
    const QByteArray one = Iso("ucs-2", r);
    ASSERT_FALSE(one.isEmpty());
    EXPECT_EQ(ReadFileBytes(Path("r.usu")), QByteArray("\xFF\xFE", 2) + one);
    ASSERT_TRUE(SaveRecordFile(r, "usmarc", 1, Path("r.usu"), -1, false));
    EXPECT_EQ(ReadFileBytes(Path("r.usu")), QByteArray("\xFF\xFE", 2) + one + one);
    // An empty file that is appended to gets the mark.
    ASSERT_TRUE(WriteFileBytes(Path("e.usu"), ""));
    ASSERT_TRUE(SaveRecordFile(r, "usmarc", 1, Path("e.usu"), -1, false));
    EXPECT_EQ(ReadFileBytes(Path("e.usu")), QByteArray("\xFF\xFE", 2) + one);
    EXPECT_EQ(prompts.messages(), (QStringList{"保存到" + Path("r.usu"), "保存到" + Path("r.usu"), "保存到" + Path("e.usu")}));
    EXPECT_EQ(prompts.asked()[0].title, "Brelmio");
    EXPECT_EQ(GetSetting(kAppMy, "lastfile", "lastfile1"), Path("e.usu"));
}

TEST(RecordFile, TextLinesWithCaptionsAndLfCr) {
    SaveSetting(kAppMy, "configuration\\usmarc\\001", "caption", "控制号12");       // 5 characters
    SaveSetting(kAppMy, "configuration\\usmarc\\245", "caption", "题名与责任说明");  // 7 characters
    const colfield r = Record("nam a a");
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(SaveRecordFile(r, "usmarc", 1, Path("r.usf.txt"), 0, true));
    const QByteArray expected = QString("\t\t000\t\tnam a a\n\r"
                                        "控制号12\t\t001\t\tocm123\n\r"
                                        "题名与责任说明\t245\t10\t|a中文题名 :|bsubtitle\n\r")
                                    .toUtf8();
    EXPECT_EQ(ReadFileBytes(Path("r.usf.txt")), expected);
}

TEST(RecordFile, SystemCodePageForLAndGAndUnknownLetters) {
    const colfield r = Record("nam a a");
    auto gbk = [](const QByteArray& b) { return QString(QStringDecoder("GB18030").decode(b)); };
    ScopedScriptedPrompts prompts;
    // A GBK file's leader/09 is never "a"; a name that names no encoding
    // changes nothing.
    const struct {
        const char* name;
        const char* leader;
    } texts[] = {{"r.usl.txt", "nam   a"}, {"r.usg.txt", "nam   a"}, {"r.usx.txt", "nam a a"}};
    for (const auto& t : texts) {
        ASSERT_TRUE(SaveRecordFile(r, "usmarc", 1, Path(t.name), 0, true)) << t.name;
        const QByteArray bytes = ReadFileBytes(Path(t.name));
        EXPECT_TRUE(bytes.contains("\xD6\xD0\xCE\xC4")) << t.name;  // 中文 in GBK
        EXPECT_EQ(gbk(bytes), QStringLiteral("\t\t000\t\t%1\n\r\t\t001\t\tocm123\n\r\t\t245\t10\t|a中文题名 :|bsubtitle\n\r")
                                  .arg(QLatin1String(t.leader)));
    }
    // ISO 2709 in GBK for .usl and .usg.
    const colfield asWritten = Record("nam   a");
    EXPECT_TRUE(SaveRecordFile(r, "usmarc", 1, Path("r.usl"), 0, false));
    EXPECT_EQ(ReadFileBytes(Path("r.usl")), Iso("GBK", asWritten));
    EXPECT_TRUE(SaveRecordFile(r, "usmarc", 1, Path("r.usg"), 0, false));
    EXPECT_EQ(ReadFileBytes(Path("r.usg")), Iso("GBK", asWritten));
    // An unknown letter gives the writer's message and no file.
    prompts.clear();
    EXPECT_FALSE(SaveRecordFile(r, "usmarc", 1, Path("r.usx"), 0, false));
    EXPECT_FALSE(QFile::exists(Path("r.usx")));
    ASSERT_FALSE(prompts.messages().isEmpty());
    EXPECT_EQ(prompts.messages()[0], "marc记录出错");
    EXPECT_FALSE(prompts.messages().join("").contains("保存到"));
}

TEST(RecordFile, RussianCaptions) {
    SaveSetting(kAppMy, "configuration\\usmarc\\001", "caption", "控制号");
    SaveSetting(kAppMy, "configuration\\usmarc\\001", "cncaption", "Контрольный номер");
    SaveSetting(kAppMy, "configuration\\usmarc\\245", "caption", "题名");
    SaveSetting(kAppMy, "configuration\\usmarc\\245", "cncaption", "Заглавие");
    SaveSetting(kAppMy, "configuration\\usmarc\\245", "Rusupdate", "True");
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(SaveRecordFile(Record("nam a a"), "usmarc", 3, Path("r.usf.txt"), 0, true));
    const QStringList lines = QString::fromUtf8(ReadFileBytes(Path("r.usf.txt"))).split("\n\r");
    EXPECT_EQ(lines[1], "\t\t001\t\tocm123");              // no Rusupdate/Rusdefine: no caption
    EXPECT_EQ(lines[2], "Заглавие\t245\t10\t|a中文题名 :|bsubtitle");
}

TEST(RecordFile, ForeignHoldingsLeftOutOfTheFileOnly) {
    SaveSetting(kAppMy, "treat920", "del920", "True");
    SaveSetting(kAppMain, "institution", "name", "ABC123");
    colfield r = Record("nam a a");
    r.append("920", "  ", "|aXYZ789|bshelf", "usmarc", "nothing");
    r.append("920", "  ", "|aABC123|bown", "usmarc", "nothing");
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(SaveRecordFile(r, "usmarc", 1, Path("r.usf.txt"), 0, true));
    const QString text = QString::fromUtf8(ReadFileBytes(Path("r.usf.txt")));
    EXPECT_FALSE(text.contains("XYZ789"));
    EXPECT_TRUE(text.contains("ABC123"));
    EXPECT_EQ(r.count(), 5);
}

TEST(RecordFile, UsmarcLeaderMarkedUnicodeInTheFileOnly) {
    const colfield r = Record("nam 2 a");
    ScopedScriptedPrompts prompts;
    // GBK bytes: leader/09 as the record has it.
    ASSERT_TRUE(SaveRecordFile(r, "usmarc", 1, Path("r.usl"), 0, false));
    QByteArray bytes = ReadFileBytes(Path("r.usl"));
    ASSERT_GT(bytes.size(), 24);
    EXPECT_EQ(bytes[9], '2');
    // UTF-8 bytes: marked Unicode in the file only.
    ASSERT_TRUE(SaveRecordFile(r, "usmarc", 1, Path("r.usf"), 0, false));
    bytes = ReadFileBytes(Path("r.usf"));
    ASSERT_GT(bytes.size(), 24);
    EXPECT_EQ(bytes[9], 'a');
    EXPECT_EQ(r.Item(1).content, "nam 2 a");
    // No encoding named: nothing is marked (the text form shows it).
    ASSERT_TRUE(SaveRecordFile(r, "usmarc", 1, Path("r.usx.txt"), 0, true));
    EXPECT_TRUE(ReadFileBytes(Path("r.usx.txt")).startsWith("\t\t000\t\tnam 2 a"));
}

TEST(RecordFile, FailuresSaySoAndChangeNothing) {
    ASSERT_TRUE(WriteFileBytes(Path("old.usl"), "old record"));
    colfield r = Record("nam a a");
    r.append("500", "  ", "|a😀 cannot be GBK", "usmarc", "nothing");
    ScopedScriptedPrompts prompts;
    // A character GBK cannot hold: the writer says so, the old file stays.
    EXPECT_FALSE(SaveRecordFile(r, "usmarc", 1, Path("old.usl"), 0, false));
    EXPECT_EQ(ReadFileBytes(Path("old.usl")), "old record");
    prompts.clear();
    EXPECT_FALSE(SaveRecordFile(r, "usmarc", 1, Path("old.usl.txt"), 0, true));
    EXPECT_FALSE(QFile::exists(Path("old.usl.txt")));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains("U+1F600")) << prompts.messages()[0].toStdString();
    // A folder that does not exist.
    prompts.clear();
    EXPECT_FALSE(SaveRecordFile(Record("nam a a"), "usmarc", 1, Path("none/r.usf"), 0, false));
    EXPECT_EQ(prompts.messages(), QStringList{"路径没找到"});
    EXPECT_TRUE(GetSetting(kAppMy, "lastfile", "lastfile1").isEmpty());
}

// A field holding U+FFFD (bytes a reading could not decode) is never written
// as the mark: every form and encoding refuses the record, naming the fields.
TEST(RecordFile, FieldsHoldingTheReplacementMarkAreNotWritten) {
    colfield r = Record("nam a a");
    r.append("500", "  ", "|aNote \uFFFD", "usmarc", "nothing");
    r.append("700", "1 ", "|aNa\uFFFDme", "usmarc", "nothing");
    for (const char* name : {"r.usf", "r.usu", "r.usl", "r.usf.txt", "r.usx.txt"}) {
        SCOPED_TRACE(name);
        ScopedScriptedPrompts prompts;
        EXPECT_FALSE(SaveRecordFile(r, "usmarc", 1, Path(name), 0, QString(name).endsWith(".txt")));
        EXPECT_EQ(prompts.messages(),
                  QStringList{"记录的字段 500、700 中有未能读出的字节（显示为 \uFFFD），不能保存；请先改正这些字段。"});
        EXPECT_FALSE(QFile::exists(Path(name)));
    }
}

TEST(RecordFile, WriteThatFailsHalfWayKeepsTheOldFile) {
    // The process may not write files beyond 200 bytes: the disk "fills up".
    colfield big = Record("nam a a");
    for (int i = 0; i < 20; ++i) big.append("500", "  ", "|a" + QString(40, QChar('x')), "usmarc", "nothing");
    ASSERT_TRUE(WriteFileBytes(Path("old.usf"), QByteArray(150, 'o')));
    ScopedScriptedPrompts prompts;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The writer itself, which reads no settings (a settings store could fail
    // under the limit first): the file is what fails.
    const bool replaced = WriteRecordFile(big, "usmarc", Path("old.usf"), 0, false, RecordFileSettings{});
    const bool appended = WriteRecordFile(big, "usmarc", Path("old.usf"), -1, false, RecordFileSettings{});
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(appended);
    EXPECT_EQ(ReadFileBytes(Path("old.usf")), QByteArray(150, 'o'));
    EXPECT_EQ(QDir(TestTempDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.usf"});
    // A failed write says that the file could not be written, never that it
    // could not be read.
    ASSERT_EQ(prompts.messages().size(), 2);
    for (const QString& m : prompts.messages())
        EXPECT_TRUE(m.startsWith("不能写入文件" + Path("old.usf"))) << m.toStdString();
}

// Names the system will not write -- too long, or a folder standing there --
// fail with a message that says the file could not be written; nothing is
// created or changed.
TEST(RecordFile, UnwritableNamesSayTheFileCouldNotBeWritten) {
    ASSERT_TRUE(QDir(TestTempDir()).mkdir("folder.usf"));
    const QString names[] = {Path(QString(300, QChar('n')) + ".usf"), Path("folder.usf")};
    for (const QString& path : names) {
        for (int append : {0, -1}) {
            SCOPED_TRACE(path.right(20).toStdString() + (append ? " append" : " replace"));
            ScopedScriptedPrompts prompts;
            EXPECT_FALSE(SaveRecordFile(Record("nam a a"), "usmarc", 1, path, append, false));
            ASSERT_EQ(prompts.messages().size(), 1);
            const QString m = prompts.messages()[0];
            EXPECT_TRUE(m.startsWith("不能写入文件" + path)) << m.toStdString();
            EXPECT_FALSE(m.contains("读取")) << m.toStdString();
            EXPECT_TRUE(GetSetting(kAppMy, "lastfile", "lastfile1").isEmpty());
        }
    }
    EXPECT_TRUE(QFileInfo(Path("folder.usf")).isDir());
    EXPECT_EQ(QDir(TestTempDir()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST(RecordFile, NoLimitAt32Kilobytes) {
    colfield big = Record("nam a a");
    for (int i = 0; i < 90; ++i) big.append("500", "  ", "|a" + QString(400, QChar(0x4E2D)), "usmarc", "nothing");
    const QByteArray one = Iso("ucs-2", big);
    ASSERT_GT(one.size(), 32767);
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(SaveRecordFile(big, "usmarc", 1, Path("big.usu"), 0, false));
    ASSERT_TRUE(SaveRecordFile(big, "usmarc", 1, Path("big.usu"), -1, false));
    EXPECT_EQ(ReadFileBytes(Path("big.usu")).size(), 2 + 2 * one.size());
}

TEST(RecordFile, TheWriterTakesCaptionsAndHoldingsFromItsCallerOnly) {
    // Settings that say otherwise are not read by the writer itself.
    SaveSetting(kAppMy, "configuration\\usmarc\\245", "caption", "from the store");
    SaveSetting(kAppMy, "treat920", "del920", "False");
    colfield r = Record("nam a a");
    r.append("920", "  ", "|aXYZ789|bshelf", "usmarc", "nothing");
    r.append("920", "  ", "|aABC123|bown", "usmarc", "nothing");
    RecordFileSettings settings;
    settings.holdings = {true, "ABC123"};
    settings.caption = [](const QString& tag) { return tag == "245" ? QStringLiteral("题名") : QString(); };
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(WriteRecordFile(r, "usmarc", Path("r.usf.txt"), 0, true, settings));
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(Path("r.usf.txt"))),
              "\t\t000\t\tnam a a\n\r\t\t001\t\tocm123\n\r"
              "题名\t\t245\t10\t|a中文题名 :|bsubtitle\n\r\t\t920\t  \t|aABC123|bown\n\r");
    EXPECT_EQ(prompts.messages(), QStringList{"保存到" + Path("r.usf.txt")});
    // Remembering the last file is the caller's part.
    EXPECT_TRUE(GetSetting(kAppMy, "lastfile", "lastfile1").isEmpty());
    // No captions given: none written.
    ASSERT_TRUE(WriteRecordFile(r, "usmarc", Path("r.usf.txt"), 0, true, RecordFileSettings{}));
    EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(Path("r.usf.txt"))).contains("\t\t245\t10\t"));
}

// A MARC 21 record file's leader/09 says what its bytes are: "a" over UTF-8
// and UCS-2, never "a" over GBK (a reader that follows leader/09 would read
// the GBK bytes of 鲁迅, C2B3 D1B8, as Unicode).  The editor's record keeps
// its own leader.
TEST(RecordFile, Marc21LeaderCodingSaysWhatTheFileBytesAre) {
    const QByteArray luxunGbk("\xC2\xB3\xD1\xB8");
    const QByteArray luxunUtf8 = QStringLiteral("鲁迅").toUtf8();
    const QByteArray luxunUtf16("\x81\x9C\xC5\x8F", 4);
    const struct {
        const char* name;
        char recordCoding;
        char fileCoding;
        int leaderAt;  // where leader/09 stands in the file
        QByteArray luxun;
    } cases[] = {
        {"blank.usl", ' ', ' ', 9, luxunGbk},        {"a.usl", 'a', ' ', 9, luxunGbk},
        {"blank.usu", ' ', 'a', 2 + 18, luxunUtf16}, {"a.usu", 'a', 'a', 2 + 18, luxunUtf16},
        {"blank.usf", ' ', 'a', 9, luxunUtf8},       {"a.usf", 'a', 'a', 9, luxunUtf8},
    };
    ScopedScriptedPrompts prompts;
    for (const auto& c : cases) {
        colfield r;
        r.marctype = "usmarc";
        r.append("000", "", QStringLiteral("nam ") + QLatin1Char(c.recordCoding) + QStringLiteral(" a"), "usmarc",
                 "nothing");
        r.append("001", "", "ocm1", "usmarc", "nothing");
        r.append("100", "1 ", "|a鲁迅", "usmarc", "nothing");
        ASSERT_TRUE(SaveRecordFile(r, "usmarc", 1, Path(c.name), 0, false)) << c.name;
        const QByteArray bytes = ReadFileBytes(Path(c.name));
        ASSERT_GT(bytes.size(), c.leaderAt) << c.name;
        EXPECT_EQ(bytes.at(c.leaderAt), c.fileCoding) << c.name;
        EXPECT_TRUE(bytes.contains(c.luxun)) << c.name;
        EXPECT_EQ(r.Item(1).content.at(4), QLatin1Char(c.recordCoding)) << c.name;
    }
}

}  // namespace

namespace {

// A subfield code of more than one byte (a bar and a Chinese character in
// the record): no ISO 2709 file gets the record.  The writer says which
// field and code, a file being replaced keeps its bytes and a file being
// added to gets nothing; the record stays as it was.
TEST(RecordFile, ACodeOfMoreThanOneByteIsRefusedAndTheFileKept) {
    colfield r = Record("nam a a");
    r.append("260", "  ", "|a北京|出版社", "usmarc", "nothing");
    const colfield before = r;
    for (const char* name : {"old.usl", "old.usf", "old.usu"}) {
        for (int append : {0, -1}) {
            SCOPED_TRACE(std::string(name) + (append ? " appended" : " replaced"));
            ASSERT_TRUE(WriteFileBytes(Path(name), "old record"));
            ScopedScriptedPrompts prompts;
            EXPECT_FALSE(SaveRecordFile(r, "usmarc", 1, Path(name), append, false));
            EXPECT_EQ(ReadFileBytes(Path(name)), "old record");
            ASSERT_EQ(prompts.messages().size(), 2);
            EXPECT_EQ(prompts.messages()[0], "marc记录出错");
            EXPECT_TRUE(prompts.messages()[1].contains(QStringLiteral("字段 260 的子字段代码“|出”")))
                << prompts.messages()[1].toStdString();
            EXPECT_EQ(r.Item(r.count()).content, before.Item(before.count()).content);
            EXPECT_TRUE(GetSetting(kAppMy, "lastfile", "lastfile1").isEmpty());
        }
    }
}

}  // namespace
