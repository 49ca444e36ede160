// The authority upload without widgets: an authority editor's record sent to
// the test union catalogue server (--demo) through AuthorityUpload, with the
// seeded settings pointing the authority host at the server.
#include "authority/authority_upload.h"
#include "authority_fixture.h"
#include "records/upload_wire.h"
#include "search/notification_service.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <QProcess>
#include <QTcpServer>
#include <QTimer>


namespace {

using ztest::Settle;
using ztest::WaitFor;

class AuthorityUploadTest : public AuthorityFixture {
protected:
    void SetUp() override {
        AuthorityFixture::SetUp();
        host = GetSetting(kAppMain, QStringLiteral("normhost"), QStringLiteral("hostname"));
        ASSERT_EQ(host, "UnionGF");
        timer.setInterval(20);  // the 5-second tick, shortened
    }

    void PointHostAt(int port, const QString& language) {
        SaveSetting(kAppMain, "Hosts\\" + host, QStringLiteral("port"), QString::number(port));
        SaveSetting(kAppMain, "Hosts\\" + host, QStringLiteral("language"), language);
    }

    // An upload of the loaded record with the given dialog answer.
    AuthorityUpload& MakeUpload(AuthorityUploadChoice choice) {
        AuthorityUploadWindow w;
        w.askUploadOptions = [this, choice] {
            ++dialogs;
            return choice;
        };
        w.setStatusText = [this](int panel, const QString& text) { panels[panel] = text; };
        w.notifications = &notifications;
        upload = std::make_unique<AuthorityUpload>(*ed, std::move(w), nullptr, &timer);
        return *upload;
    }

    static AuthorityUploadChoice Choice(int editStatus, int languageFlag) {
        AuthorityUploadChoice c;
        c.ok = true;
        c.editStatus = editStatus;
        c.languageFlag = languageFlag;
        return c;
    }

    // Runs until one of the outcome boxes is shown; returns the messages.
    QStringList RunToOutcome(int ms = 20000) {
        const QStringList outcomes = {"提交完成", "上载失败", "上载部分成功", "连接失败", "连接中断"};
        WaitFor([&] {
            for (const QString& m : prompts.messages())
                if (outcomes.contains(m)) return true;
            return false;
        }, ms);
        return prompts.messages();
    }

    static std::vector<AuthField> LuXunWithout001() {
        return {{"000", "", "00000nz  2200000   450 "},
                {"100", "  ", "|a20011111acHIS"},
                {"200", " 0", "|a鲁迅|f1881-1936"},
                {"400", " 0", "|a周树人|c作家"}};
    }

    QString host;
    QTimer timer;
    ScopedScriptedPrompts prompts;
    std::unique_ptr<AuthorityUpload> upload;
    int dialogs = 0;
    std::map<int, QString> panels;
    // The notification check: the texts it was handed; `whileListOpen` runs
    // as the list it shows is read.
    struct Notifications : NotificationService {
        AuthorityUploadTest& test;
        explicit Notifications(AuthorityUploadTest& t) : test(t) {}
        void CheckInitAnswer(ZClient&, const QString& info, NotificationPurpose purpose) override {
            test.notices << info;
            EXPECT_EQ(purpose, NotificationPurpose::Ordinary);
            if (test.whileListOpen) test.whileListOpen();
        }
    } notifications{*this};
    QStringList notices;
    std::function<void()> whileListOpen;
};

// A CNMARC authority record without 001, sent as a new record in GBK: the
// server logs the update into cnmarc-authority, the record goes with the
// placeholder 001 that grid, tree and record now show, and the outcome is
// shown in the panels and the box.
TEST_F(AuthorityUploadTest, NewCnmarcRecordInGbkGoesWithItsPlaceholderNumber) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    PointHostAt(server.port(), "GBK");
    Load(LuXunWithout001());
    AuthorityUpload& up = MakeUpload(Choice(0, 0));
    prompts.answer(vbYes);
    ASSERT_TRUE(up.Submit());
    EXPECT_EQ(panels[1], "正在上载");
    const QStringList messages = RunToOutcome();
    EXPECT_EQ(messages, QStringList({"是否提交记录?", "提交完成"})) << server.log().join('\n').toStdString();
    EXPECT_EQ(prompts.asked().first().style, vbYesNo);
    EXPECT_EQ(prompts.asked().first().title, "Brelmio");
    EXPECT_EQ(dialogs, 1);

    const QString update = server.waitForLine("update db=cnmarc-authority");
    EXPECT_TRUE(update.startsWith("update db=cnmarc-authority action=1 syntax=1.2.840.10003.5.1 ")) << update.toStdString();
    EXPECT_TRUE(update.endsWith(QStringLiteral("length=%1").arg(up.n_uploadlen))) << update.toStdString();
    EXPECT_EQ(server.waitForLine("update stored"),
              "update stored db=cnmarc-authority syntax=unimarc charset=gbk heading=鲁迅");
    // The built-in account went to the init request, and nowhere else.
    EXPECT_TRUE(server.waitForLine("init user=").startsWith("init user=gfadmin "));
    EXPECT_TRUE(AppState().str_remoteuser.isEmpty());
    EXPECT_TRUE(AppState().str_remotepassword.isEmpty());
    EXPECT_TRUE(up.ZClient1->UserName().isEmpty());
    EXPECT_TRUE(up.ZClient1->Password().isEmpty());

    // The bytes: GBK, the CNMARC leader, the placeholder as 001.
    EXPECT_EQ(up.n_uploadlen, up.buf_upload.size());
    EXPECT_EQ(up.buf_upload.mid(22, 2), QByteArray("0 "));
    EXPECT_TRUE(up.buf_upload.contains(QByteArray("||||\x1E")));
    EXPECT_TRUE(up.buf_upload.contains(QByteArray("\xC2\xB3\xD1\xB8")));  // 鲁迅 in GBK
    EXPECT_EQ(up.n_updateaction, 1);

    // Record, tree and grid agree on the new 001, placed after the leader.
    EXPECT_EQ(RecordTags(), QStringList({"000", "001", "100", "200", "400"}));
    EXPECT_EQ(TreeTags(), RecordTags());
    EXPECT_EQ(GridTags(), RecordTags());
    ASSERT_NE(FieldNode("001"), nullptr);
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("001")), 5), "||||");
    EXPECT_EQ(RecordField("001")->content, "||||");
    ExpectInStep();

    EXPECT_EQ(panels[2], "127.0.0.1初始化成功");
    EXPECT_EQ(panels[1], "浏览状态");
    EXPECT_EQ(up.ZClient1->Tag(), "1");
    EXPECT_FALSE(timer.isActive());
    // The demo server's notification went to the check once, not manual.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains("欢迎使用")) << notices.first().toStdString();
}

// An empty 001 takes the placeholder in record and grid; a 001 with content
// is sent as it is.
TEST_F(AuthorityUploadTest, ControlNumberPlaceholderFillsOnlyAnEmpty001) {
    Load({{"000", "", "00000nz  2200000   450 "}, {"001", "", ""}, {"200", " 0", "|a鲁迅"}});
    EXPECT_TRUE(SetControlNumberPlaceholder(*ed));
    EXPECT_EQ(RecordField("001")->content, "||||");
    EXPECT_EQ(grid().TextMatrix(RowOf(FieldNode("001")), 5), "||||");
    EXPECT_EQ(RecordTags(), QStringList({"000", "001", "200"}));
    ExpectInStep();

    Load(LuXun());
    EXPECT_FALSE(SetControlNumberPlaceholder(*ed));
    EXPECT_EQ(RecordField("001")->content, "CAL n2001000001");
    EXPECT_EQ(TreeTags(), RecordTags());
}

// A USMARC authority record the server holds, sent as a modified record in
// UCS-2 to a host whose language is "unicode": USMARC syntax, action 2, FE FF
// and then every UTF-16 code unit high byte first; the server replaces its
// record and holds the heading as sent.
TEST_F(AuthorityUploadTest, ModifiedUsmarcRecordInUcs2ReplacesTheHeldRecord) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    PointHostAt(server.port(), "unicode");
    Load({{"000", "", "00000cz  a2200000n  4500"},
          {"001", "", "n  79021164"},
          {"100", "1 ", "|aTwain, Mark,|d1835-1910, 马克·吐温"}},
         "usmarc");
    AuthorityUpload& up = MakeUpload(Choice(1, 1));
    prompts.answer(vbYes);
    ASSERT_TRUE(up.Submit());
    EXPECT_EQ(RunToOutcome(), QStringList({"是否提交记录?", "提交完成"})) << server.log().join('\n').toStdString();
    const QString update = server.waitForLine("update db=");
    EXPECT_TRUE(update.startsWith("update db=cnmarc-authority action=2 syntax=1.2.840.10003.5.10 ")) << update.toStdString();
    EXPECT_EQ(server.waitForLine("update answer"), "update answer 1n  79021164记录更新成功");
    EXPECT_EQ(server.waitForLine("update stored"),
              "update stored db=cnmarc-authority syntax=usmarc charset=utf-8 heading=Twain, Mark,");

    ASSERT_GE(up.buf_upload.size(), 26);
    EXPECT_EQ(up.buf_upload.left(2), QByteArray("\xFE\xFF"));
    EXPECT_EQ(up.n_uploadlen % 2, 0);
    // 2 + 2n bytes: the code units read back high byte first give the record,
    // whose leader counts its 2n bytes.
    QString text;
    for (qsizetype i = 2; i + 1 < up.n_uploadlen; i += 2)
        text += QChar(char16_t((uchar(up.buf_upload[i]) << 8) | uchar(up.buf_upload[i + 1])));
    EXPECT_EQ(qsizetype(text.size()) * 2 + 2, up.n_uploadlen);
    EXPECT_EQ(text.left(5).toInt(), text.size() * 2);
    EXPECT_TRUE(text.endsWith(QChar(0x1D)));
    EXPECT_TRUE(text.contains("马克·吐温"));
    EXPECT_EQ(RecordField("001")->content, "n  79021164");
}

// The seeded authority host ("unicode(UTF-8)") takes a UTF-8 record end to
// end, of either kind: the heading arrives as typed in the database of the
// record's syntax.
TEST_F(AuthorityUploadTest, SeededHostTakesUtf8RecordsOfBothKinds) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    SaveSetting(kAppMain, "Hosts\\" + host, QStringLiteral("port"), QString::number(server.port()));
    ASSERT_EQ(GetSetting(kAppMain, "Hosts\\" + host, QStringLiteral("language")), "unicode(UTF-8)");
    struct Case {
        const char* marcType;
        std::vector<AuthField> fields;
        const char* stored;
    };
    const Case cases[] = {
        {"cnmarc", LuXunWithout001(), "update stored db=cnmarc-authority syntax=unimarc charset=gbk heading=鲁迅"},
        {"usmarc",
         {{"000", "", "00000nz  a2200000n  4500"}, {"100", "1 ", "|a曹雪芹,|d约1715-约1763"}},
         "update stored db=cnmarc-authority syntax=usmarc charset=utf-8 heading=曹雪芹,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marcType);
        prompts.clear();
        Load(c.fields, c.marcType);
        AuthorityUpload& up = MakeUpload(Choice(0, 2));
        prompts.answer(vbYes);
        ASSERT_TRUE(up.Submit());
        EXPECT_EQ(RunToOutcome(), QStringList({"是否提交记录?", "提交完成"})) << server.log().join('\n').toStdString();
        EXPECT_FALSE(server.waitForLine(c.stored).isEmpty()) << server.log().join('\n').toStdString();
        EXPECT_EQ(up.str_uploadcharset, "utf-8");
        EXPECT_FALSE(up.buf_upload.startsWith("\xFE\xFF"));
    }
}

// A data bar in the data of a CNMARC authority 400 (a tracing, which
// embeds no field) goes out as data, 0x7C in its subfield, in GBK and in
// UTF-8, whatever the record's leader says (here a leader whose /06 was
// never set): the upload gives the writer the record's kind.  The bytes
// sent are read back by yaz-marcdump.  Before, the bar went out as a
// subfield delimiter (400 $a "周" $树 "人" ...).
TEST_F(AuthorityUploadTest, ADataBarInATracingGoesOutAsData) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    const struct {
        const char* hostLanguage;
        int languageFlag;
        const char* yazCharset;
    } cases[] = {{"GBK", 0, "GBK"}, {"unicode(UTF-8)", 2, "utf-8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostLanguage);
        prompts.clear();
        PointHostAt(server.port(), QString::fromLatin1(c.hostLanguage));
        Load(LuXunWithout001());
        field* tracing = nullptr;
        for (int i = 1; i <= ed->col_record.count() && !tracing; ++i)
            if (ed->col_record.Item(i).id == QLatin1String("400")) tracing = &ed->col_record.Item(i);
        ASSERT_TRUE(tracing && tracing->subfields);
        tracing->subfields->Item(1).subcontent = QStringLiteral("周|树人");  // as the window stores a typed "¦"
        tracing->content = tracing->contentrefresh();
        AuthorityUpload& up = MakeUpload(Choice(0, c.languageFlag));
        prompts.answer(vbYes);
        ASSERT_TRUE(up.Submit());
        EXPECT_EQ(RunToOutcome(), QStringList({"是否提交记录?", "提交完成"})) << server.log().join('\n').toStdString();
        const QString file = TestTempDir() + QStringLiteral("/sent.mrc");
        ASSERT_TRUE(WriteFileBytes(file, up.buf_upload));
        QProcess dump;
        dump.start("yaz-marcdump", {"-f", c.yazCharset, "-t", "utf-8", "-o", "line", file});
        ASSERT_TRUE(dump.waitForFinished(kWaitLimitMs));
        const QStringList lines = QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("400  0 $a 周|树人 $c 作家"))) << lines.join('\n').toStdString();
    }
}

// Which record character set a host takes, by its "language": one rule for
// every upload ("unicode" is UCS-2, "unicode(UTF-8)" UTF-8, anything else GBK).
TEST_F(AuthorityUploadTest, HostLanguageDecidesTheCharsetItTakes) {
    struct Case {
        const char* language;
        int languageFlag;
        bool takes;
    };
    const Case cases[] = {
        {"unicode(UTF-8)", 2, true},  {"unicode(UTF-8)", 1, false}, {"unicode(UTF-8)", 0, false},
        {"unicode", 1, true},         {"unicode(UCS-2)", 1, true},  {"unicode", 2, false},
        {"GBK", 0, true},             {"", 0, true},                {"", 1, false},
        {"GBK", 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostTakesCharset(c.language, AuthorityUploadCharset(c.languageFlag)), c.takes)
            << c.language << " / " << c.languageFlag;
}

// What ends an upload before anything is sent: No to the question, 取消 in
// the options, a host that does not take the record's charset, a record the
// writer refuses.  Nothing connects and the record stays as it was.
TEST_F(AuthorityUploadTest, UploadsThatEndBeforeSendingLeaveTheRecordAlone) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    struct Case {
        const char* name;
        MsgResult answer;
        bool ok;
        int languageFlag;
        const char* language;
        bool oversized;
        QStringList messages;
    };
    const Case cases[] = {
        {"no", vbNo, true, 0, "GBK", false, {"是否提交记录?"}},
        {"cancel", vbYes, false, 0, "GBK", false, {"是否提交记录?"}},
        {"seeded host, UCS-2", vbYes, true, 1, "unicode(UTF-8)", false, {"是否提交记录?", "主机不支持当前语言"}},
        {"GBK host, UTF-8", vbYes, true, 2, "GBK", false, {"是否提交记录?", "主机不支持当前语言"}},
        {"writer refuses", vbYes, true, 0, "GBK", true, {"是否提交记录?", "marc记录出错"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        PointHostAt(server.port(), c.language);
        std::vector<AuthField> fields = LuXunWithout001();
        if (c.oversized) fields.push_back({"810", "  ", "|a" + QString(10000, QLatin1Char('x'))});
        Load(fields);
        const QStringList before = RecordTags();
        AuthorityUpload& up = MakeUpload(AuthorityUploadChoice{c.ok, 0, c.languageFlag});
        prompts.answer(c.answer);
        EXPECT_FALSE(up.Submit());
        Settle(150);
        const QStringList shown = prompts.messages();
        ASSERT_GE(shown.size(), c.messages.size());
        EXPECT_EQ(shown.mid(0, c.messages.size()), c.messages);
        EXPECT_FALSE(shown.contains("连接失败"));
        EXPECT_EQ(RecordTags(), before);
        EXPECT_EQ(TreeTags(), before);
        EXPECT_FALSE(timer.isActive());
        EXPECT_TRUE(up.buf_upload.isEmpty());
    }
    for (const QString& line : server.log()) EXPECT_FALSE(line.startsWith("init")) << line.toStdString();
}

// The server's outcome: failure, partly done; a refused init (wrong account)
// is said once, the link dropped and the watchdog off.
TEST_F(AuthorityUploadTest, OutcomesOfTheServerAreEachSaidOnce) {
    struct Case {
        QStringList args;
        const char* password;
        QStringList messages;
    };
    const Case cases[] = {
        {{"--demo", "--update", "failure"}, "", {"是否提交记录?", "上载失败"}},
        {{"--demo", "--update", "partial"}, "", {"是否提交记录?", "上载部分成功"}},
        {{"--demo"}, "999", {"是否提交记录?", "连接中断"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + " " + c.password);
        ztest::TestServer server;
        ASSERT_TRUE(server.start(c.args));
        PointHostAt(server.port(), "GBK");
        if (*c.password) SaveSetting(kAppMain, QStringLiteral("normhost\\upload"), QStringLiteral("password"), c.password);
        prompts.clear();
        Load(LuXunWithout001());
        AuthorityUpload& up = MakeUpload(Choice(0, 0));
        prompts.answer(vbYes);
        ASSERT_TRUE(up.Submit());
        RunToOutcome();
        // Long past ten ticks: nothing more comes.
        Settle(400);
        EXPECT_EQ(prompts.messages(), c.messages) << server.log().join('\n').toStdString();
        EXPECT_EQ(panels[1], "浏览状态");
        EXPECT_FALSE(timer.isActive());
        if (*c.password) {
            EXPECT_FALSE(server.waitForLine("init refused gfadmin").isEmpty());
            EXPECT_FALSE(up.ZClient1->Init(QString(), QString(), QString(), true, 1));  // the link is gone
            for (const QString& line : server.log()) EXPECT_FALSE(line.startsWith("update")) << line.toStdString();
        }
    }
}

// A record of any length goes whole (beyond what a 16-bit count reaches).
TEST_F(AuthorityUploadTest, LongRecordGoesWhole) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    PointHostAt(server.port(), "GBK");
    std::vector<AuthField> fields = LuXunWithout001();
    // Nine fields of 8,000 GBK bytes: within the field and record limits of
    // ISO 2709, beyond 65,535 bytes.
    for (int i = 0; i < 9; ++i) fields.push_back({"810", "  ", "|a" + QString(4000, QChar(u'书'))});
    Load(fields);
    // The watchdog is not under test here: its tick is long enough for a
    // loaded machine to read and store the whole record before ten pass.
    timer.setInterval(3000);
    AuthorityUpload& up = MakeUpload(Choice(0, 0));
    prompts.answer(vbYes);
    ASSERT_TRUE(up.Submit());
    EXPECT_GT(up.n_uploadlen, 65536);
    EXPECT_EQ(RunToOutcome(60000), QStringList({"是否提交记录?", "提交完成"})) << server.log().join('\n').toStdString();
    const QString update = server.waitForLine("update db=");
    EXPECT_TRUE(update.endsWith(QStringLiteral("length=%1").arg(up.n_uploadlen))) << update.toStdString();
}

// The watchdog: a server that never answers is given up on the eleventh
// tick; an open notification list holds the conversation without the
// watchdog counting, and the record goes once the list closes.
TEST_F(AuthorityUploadTest, WatchdogCountsOnlyWhileAStepWaitsForItsAnswer) {
    {
        QTcpServer silent;  // accepts, never answers
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        PointHostAt(silent.serverPort(), "GBK");
        Load(LuXunWithout001());
        AuthorityUpload& up = MakeUpload(Choice(0, 0));
        // Ticks since the init request went out (ConnectDone restarts the count).
        int ticksAfterInit = 0;
        const auto probe = QObject::connect(&timer, &QTimer::timeout, [&] {
            if (panels[2].endsWith("连接成功")) ++ticksAfterInit;
        });
        prompts.answer(vbYes);
        ASSERT_TRUE(up.Submit());
        ASSERT_TRUE(WaitFor([&] { return prompts.messages().contains("连接失败"); }, kWaitLimitMs));
        Settle(300);
        QObject::disconnect(probe);
        EXPECT_EQ(panels[2], "127.0.0.1连接成功");
        EXPECT_EQ(prompts.messages(), QStringList({"是否提交记录?", "连接失败"}));
        EXPECT_EQ(ticksAfterInit, 11);  // ten counted, the eleventh gave up
        EXPECT_FALSE(timer.isActive());
        EXPECT_EQ(panels[1], "浏览状态");
    }
    {
        ztest::TestServer server;
        ASSERT_TRUE(server.start({"--demo"}));
        PointHostAt(server.port(), "GBK");
        prompts.clear();
        Load(LuXunWithout001());
        AuthorityUpload& up = MakeUpload(Choice(0, 0));
        bool countedWhileOpen = false;
        whileListOpen = [&] {
            // The list stays open for 30 ticks' time.
            EXPECT_TRUE(up.Busy());
            const auto probe = QObject::connect(&timer, &QTimer::timeout, [&] { countedWhileOpen = true; });
            Settle(600);
            QObject::disconnect(probe);
            EXPECT_TRUE(server.log().filter("update db=").isEmpty());
        };
        prompts.answer(vbYes);
        ASSERT_TRUE(up.Submit());
        EXPECT_EQ(RunToOutcome(), QStringList({"是否提交记录?", "提交完成"})) << server.log().join('\n').toStdString();
        EXPECT_FALSE(countedWhileOpen);
        EXPECT_FALSE(server.waitForLine("update db=cnmarc-authority action=1").isEmpty());
        EXPECT_FALSE(timer.isActive());
    }
}

}  // namespace
