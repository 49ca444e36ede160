// Authority record files (read back with yaz-marcdump) and the template
// commands' files: switching templates, the default template, UTF-16
// templates with and without their byte-order mark.
#include "authority_fixture.h"

#include "authority/authority_files.h"
#include "platform/rule_tree.h"
#include "records/iso2709_reader.h"
#include "test_env.h"
#include "wait_limits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>

#include <csignal>
#include <sys/resource.h>

namespace {

QString Temp(const QString& name) { return TestTempDir() + "/" + name; }

// yaz-marcdump's line listing of an ISO 2709 file, converted to UTF-8.
QString MarcDump(const QString& path, const QString& from) {
    QProcess p;
    p.start("yaz-marcdump", {"-f", from, "-t", "utf-8", "-o", "line", path});
    if (!p.waitForFinished(kWaitLimitMs)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList DumpTags(const QString& dump) {
    QStringList tags;
    for (const QString& line : dump.split('\n'))
        if (line.size() >= 4 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit() && line[3] == ' ')
            tags << line.left(3);
    return tags;
}

QByteArray Utf16Le(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

}  // namespace

class AuthorityFiles : public AuthorityFixture {
protected:
    void SetUp() override {
        AuthorityFixture::SetUp();
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedTemplates(o);
    }
};

TEST_F(AuthorityFiles, CodePageAndUtf16FilesHoldOneRecordOfItsOwnType) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;

    ASSERT_TRUE(SaveRecordFile(e, Temp("a.csl")));
    const QByteArray gbk = ReadFileBytes(Temp("a.csl"));
    ASSERT_GT(gbk.size(), 24);
    EXPECT_FALSE(gbk.startsWith("\xFF\xFE"));
    // A CNMARC record, whatever the authority kind: leader/20-23 "450 ".
    EXPECT_EQ(gbk.mid(20, 4), QByteArray("450 "));
    EXPECT_EQ(gbk.left(5).toInt(), gbk.size());
    EXPECT_TRUE(gbk.contains(QByteArray("\xC2\xB3\xD1\xB8")));  // 鲁迅 in GBK
    const QString dump = MarcDump(Temp("a.csl"), "GBK");
    EXPECT_EQ(DumpTags(dump), (QStringList{"001", "100", "200", "400", "810"})) << dump.toStdString();
    EXPECT_TRUE(dump.contains("鲁迅")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("周树人")) << dump.toStdString();

    ASSERT_TRUE(SaveRecordFile(e, Temp("a.csu")));
    const QByteArray utf16 = ReadFileBytes(Temp("a.csu"));
    ASSERT_TRUE(utf16.startsWith("\xFF\xFE"));
    const QString text = QStringDecoder(QStringDecoder::Utf16LE).decode(utf16.mid(2));
    // One record: two bytes a character, ending with the record terminator.
    EXPECT_EQ(utf16.size(), 2 + 2 * text.size());
    EXPECT_EQ(text.count(QChar(0x1D)), 1);
    EXPECT_TRUE(text.endsWith(QChar(0x1D)));
    // The program's own reader takes it back whole: the fields as saved.
    Iso2709ReadResult read;
    const colfield back = ParseIso2709Record("ucs-2", "cnmarc", 0, utf16.mid(2), &read);
    EXPECT_TRUE(read.ok()) << read.errorText.toStdString();
    QStringList backTags;
    for (int i = 1; i <= back.count(); ++i) backTags << back.Item(i).id;
    EXPECT_EQ(backTags, (QStringList{"000", "001", "100", "200", "400", "810"}));
    ASSERT_EQ(back.count(), 6);
    EXPECT_EQ(back.Item(4).content, "|a鲁迅|f1881-1936");
    EXPECT_EQ(text.mid(20, 4), "450 ");
    EXPECT_TRUE(text.contains("鲁迅"));

    // A CNMARC record saved under a MARC 21 name stays CNMARC.
    ASSERT_TRUE(SaveRecordFile(e, Temp("x.usu")));
    const QString us = QStringDecoder(QStringDecoder::Utf16LE).decode(ReadFileBytes(Temp("x.usu")).mid(2));
    EXPECT_EQ(us.mid(20, 4), "450 ");
    EXPECT_EQ(us, text);
    // Nothing is said about a file written.
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
}

// A MARC 21 authority record whose leader/09 says Unicode: its .usl file
// holds GBK bytes (鲁迅 C2B3 D1B8) under a blank leader/09, its .usu file
// UCS-2 under "a"; the window's record keeps its own leader.
TEST_F(AuthorityFiles, AMarc21RecordFilesLeaderSaysWhatItsBytesAre) {
    AuthorityEditor& e = Load({{"000", "", "nz  a n"},
                               {"001", "", "n2001000001"},
                               {"100", "0 ", "|a鲁迅,|d1881-1936"}},
                              QStringLiteral("usmarc"));
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(SaveRecordFile(e, Temp("luxun.usl")));
    const QByteArray gbk = ReadFileBytes(Temp("luxun.usl"));
    ASSERT_GT(gbk.size(), 24);
    EXPECT_EQ(gbk.at(9), ' ');
    EXPECT_TRUE(gbk.contains(QByteArray("\xC2\xB3\xD1\xB8")));
    ASSERT_TRUE(SaveRecordFile(e, Temp("luxun.usu")));
    const QByteArray utf16 = ReadFileBytes(Temp("luxun.usu"));
    ASSERT_GT(utf16.size(), 48);
    EXPECT_EQ(utf16.at(2 + 18), 'a');
    EXPECT_TRUE(utf16.contains(QByteArray("\x81\x9C\xC5\x8F", 4)));
    EXPECT_EQ(e.col_record.Item(1).content.at(4), QLatin1Char('a'));
}

TEST_F(AuthorityFiles, SaveAsRefusesOtherNamesAndAsksBeforeReplacing) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    // Names whose last character is not "u" or "l": the message, the dialog
    // again, nothing written.
    prompts.answerText(Temp("a.USU")).answer(vbOK).answerText(Temp("a.CSL")).answer(vbOK).answerCancel();
    EXPECT_FALSE(SaveRecordFileAs(e));
    EXPECT_EQ(prompts.messages(), (QStringList{"文件名有误，请重新选择！", "文件名有误，请重新选择！"}));
    EXPECT_TRUE(QDir(TestTempDir()).entryList(QDir::Files).isEmpty());
    ASSERT_FALSE(prompts.asked().isEmpty());
    EXPECT_EQ(prompts.asked()[0].kind, AskedPrompt::SaveFile);
    EXPECT_TRUE(prompts.asked()[0].extra.contains("(*.csu)"));

    // An existing file: No keeps it (and asks for a name again), Yes replaces it.
    ASSERT_TRUE(WriteFileBytes(Temp("old.csl"), QByteArray(300, 'o')));
    prompts.clear();
    prompts.answerText(Temp("old.csl")).answer(vbNo).answerCancel();
    EXPECT_FALSE(SaveRecordFileAs(e));
    EXPECT_EQ(prompts.messages(), QStringList{"文件" + Temp("old.csl") + "已存在，是否替换？"});
    EXPECT_EQ(ReadFileBytes(Temp("old.csl")), QByteArray(300, 'o'));
    prompts.clear();
    prompts.answerText(Temp("old.csl")).answer(vbYes);
    EXPECT_TRUE(SaveRecordFileAs(e));
    EXPECT_EQ(prompts.messages(), QStringList{"文件" + Temp("old.csl") + "已存在，是否替换？"});
    const QByteArray now = ReadFileBytes(Temp("old.csl"));
    EXPECT_EQ(now.left(5).toInt(), now.size());
    EXPECT_EQ(now.mid(20, 4), QByteArray("450 "));
}

TEST_F(AuthorityFiles, AFailedReplaceKeepsTheOldFileAndSaysWhy) {
    AuthorityEditor& e = Load(LuXun());
    ASSERT_TRUE(WriteFileBytes(Temp("kept.csu"), QByteArray(120, 'k')));
    ScopedScriptedPrompts prompts;
    // The disk "fills up" after 150 bytes: the record needs more.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 150;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveRecordFile(e, Temp("kept.csu"));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileBytes(Temp("kept.csu")), QByteArray(120, 'k'));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith("不能写入文件")) << prompts.messages()[0].toStdString();
}

TEST_F(AuthorityFiles, SwitchingTemplatesBuildsAsideAndKeepsTheKind) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    const QStringList before = RecordTags();
    // A template that yields nothing changes nothing: record, rows, kind.
    ASSERT_TRUE(WriteFileBytes(Temp("empty.cml"), QByteArray("no separator here")));
    for (const QString& path : {Temp("empty.cml"), Temp("missing.cml"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(e.SwitchToTemplate(path));
        EXPECT_EQ(RecordTags(), before);
        EXPECT_EQ(GridTags(), before);
        EXPECT_EQ(e.str_gfmarc, "gfcnmarc");
        ExpectInStep();
    }
    EXPECT_EQ(prompts.messages(), (QStringList{"没有模板文件", "文件格式不对"}));

    // 西文 / 图书(BK): the MARC 21 template's fields, in the window's own
    // (CNMARC) kind.
    const QString usbk = ProgramFolder() + BuiltInAuthorityTemplate(1, 0);
    EXPECT_TRUE(usbk.endsWith("module/usbk.uml"));
    ASSERT_TRUE(e.SwitchToTemplate(usbk));
    const QStringList built{"000", "008", "040", "100", "400", "670"};
    EXPECT_EQ(RecordTags(), built);
    EXPECT_EQ(GridTags(), built);
    EXPECT_EQ(e.str_gfmarc, "gfcnmarc");
    EXPECT_EQ(e.str_marctype, "cnmarc");
    EXPECT_EQ(e.col_record.marctype, "cnmarc");
    EXPECT_EQ(e.str_template, usbk);
    EXPECT_TRUE(e.col_template.isEmpty());
    // Every row has its node.  (The MARC 21 control field 008, read by the
    // CNMARC rules as a field with indicators, shows its first characters
    // as a subfield code, so the rows are not compared with ExpectInStep.)
    for (int r = 2; r < grid().Rows(); ++r) EXPECT_NE(grid().NodeOfRow(r), nullptr) << "row " << r;

    // A reset afterwards shows every field it puts into the record.
    e.ResetRecord();
    EXPECT_EQ(GridTags(), RecordTags());
    ExpectInStep();
}

TEST_F(AuthorityFiles, BuiltInTemplatesByChooserResult) {
    struct Case {
        int language;
        int material;
        const char* path;
    } cases[] = {
        {1, 0, "module/usbk.uml"}, {1, 3, "module/usmp.uml"}, {0, 1, "module/cnse.cml"},
        {2, 2, "module/cnmu.cml"}, {3, 0, ""},                {1, 6, ""},
        {0, 9, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuiltInAuthorityTemplate(c.language, c.material), QString::fromUtf8(c.path))
            << c.language << "/" << c.material;
        if (*c.path) EXPECT_TRUE(QFile::exists(ProgramFolder() + QString::fromUtf8(c.path)));
    }
}

TEST_F(AuthorityFiles, DefaultTemplateIsTheWindowsTemplate) {
    AuthorityEditor& e = Load(LuXun());
    ScopedScriptedPrompts prompts;
    // A window on a handed-over record has no template file.
    EXPECT_FALSE(SetDefaultAuthorityTemplate(e));
    EXPECT_EQ(prompts.messages(), QStringList{"没有模板文件"});
    const QString usbk = ProgramFolder() + "module/usbk.uml";
    ASSERT_TRUE(e.SwitchToTemplate(usbk));
    EXPECT_TRUE(SetDefaultAuthorityTemplate(e));
    EXPECT_EQ(GetSetting(AppState().str_appname, "defaultmodule\\gfdefaultmodule", "filename"), usbk);
}

TEST_F(AuthorityFiles, Utf16TemplateSkipsTheByteOrderMarkOnlyWhenThere) {
    const QString text = QString("100, 0,|a作者") + QChar(28) + "400,1 ,|a上海" + QChar(28);
    ASSERT_TRUE(WriteFileBytes(Temp("with.umu"), QByteArray("\xFF\xFE", 2) + Utf16Le(text)));
    ASSERT_TRUE(WriteFileBytes(Temp("without.umu"), Utf16Le(text)));
    for (const char* name : {"with.umu", "without.umu"}) {
        SCOPED_TRACE(name);
        AuthorityEditor& e = Load(LuXun());
        e.ReadTemplateFile(Temp(QString::fromUtf8(name)));
        ASSERT_EQ(e.col_template.size(), 2);
        EXPECT_EQ(e.col_template[0].part1, "100");
        EXPECT_EQ(e.col_template[0].part3, "|a作者");
        EXPECT_EQ(e.col_template[1].part3, "|a上海");
    }
}

TEST_F(AuthorityFiles, LastHandedOverRecordIsRemembered) {
    ForgetHandedOverAuthorityRecord();
    EXPECT_EQ(LastHandedOverAuthorityRecord().record, nullptr);
    auto first = std::make_shared<colfield>();
    auto second = std::make_shared<colfield>();
    RememberHandedOverAuthorityRecord(first, "cnmarc");
    RememberHandedOverAuthorityRecord(nullptr, "usmarc");  // no record: the last one stays
    EXPECT_EQ(LastHandedOverAuthorityRecord().record, first);
    RememberHandedOverAuthorityRecord(second, "usmarc");
    EXPECT_EQ(LastHandedOverAuthorityRecord().record, second);
    EXPECT_EQ(LastHandedOverAuthorityRecord().marcType, "usmarc");
}
