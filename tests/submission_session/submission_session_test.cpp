// The upload conversation of an editor window without its widgets: the
// session against the test union catalogue server, a silent listener and a
// closed port, with a window stand-in that records what the window was told.
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "query/search_history.h"
#include "records/iso2709_reader.h"
#include "search/search_session.h"
#include "submission/drop_empty_fields.h"
#include "submission/duplicate_answer.h"
#include "submission/submission_session.h"
#include "validation/record_validator.h"
#include "submission_session_support.h"
#include "wait_limits.h"

#include <QDir>
#include <QSignalSpy>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/mount.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

using ztest::TestServer;
using ztest::WaitFor;

namespace {

// The tag is text the session keeps on its union link. In these tests it reads "2" after an upload
// that leaves the link open for the next record, and "0" once the link was closed or lost.
QString ZClient1Tag(const SubmissionSession& s) { return s.ZClient1->Tag(); }

// The first character is the status. The control number is normally the next 16 characters, as
// "CAL 012005000009" is, and the rest is the message. A refusal has no number, so its text of
// eight characters lands in the number part and the message stays empty.
TEST(SubmissionAnswerParts, ControlNumberAndMessage) {
    struct Case {
        const char* text;
        const char* status;
        const char* number;
        const char* message;
    } cases[] = {
        {"1CAL 012005000009记录上载成功", "1", "CAL 012005000009", "记录上载成功"},
        {"1VSK 100000000001记录更新成功", "1", "VSK 100000000001", "记录更新成功"},
        {"1VSK 0000001234m合并成功", "1", "VSK 0000001234m", "合并成功"},   // an "m" within 20 characters ends the number
        {"1CAL 0120050000000000000m", "1", "CAL 012005000000", "0000000m"},  // past the 20th: 16 characters
        {"1short", "1", "short", ""},
        {"0库中已有相同记录", "0", "库中已有相同记录", ""},
        {"", "", "", ""},
    };
    // In "1VSK 0000001234m合并成功" the "m" is the 15th character after the status, so the number is
    // 15 long. In the long CAL text it is the 24th, too far on, and the cut falls back to 16
    // characters.
    for (const Case& c : cases) {
        const UpdateAnswerParts p = SplitUpdateAnswer(QString::fromUtf8(c.text));
        EXPECT_EQ(p.status, QString::fromUtf8(c.status)) << c.text;
        EXPECT_EQ(p.controlNumber, QString::fromUtf8(c.number)) << c.text;
        EXPECT_EQ(p.message, QString::fromUtf8(c.message)) << c.text;
    }
}

// The window's own number survives only when 099 has $b "u" and an $a that starts with "VSK "
// including the space. "VSKS45" therefore does not count, whether it stands before or after the
// real number. Otherwise the number from the answer is taken.
TEST(SubmissionAnswerParts, ControlNumberIn099) {
    struct Case {
        const char* f099;  // nullptr: no 099
        const char* expected;
    } cases[] = {
        {nullptr, "|aVSK 100000000009"},
        {"|aVSK 0123|bn", "|aVSK 100000000009"},
        {"|aVSK 0123|aVSKS45|bu", "|aVSK 0123"},
        {"|aVSKS45|aVSK 0123|bu", "|aVSK 0123"},
        {"|aVSK 0123|bu", "|aVSK 0123"},
        {"|aCAL 012005000001|bu", "|aVSK 100000000009"},  // not a union number: the new one
        {"|aVSK 0123|bd", "|aVSK 100000000009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f099 ? c.f099 : "none");
        // A null f099 builds a record without the field, which is a different input from an empty
        // field. The trace line above needs its own text for that case, because it cannot print a
        // null pointer.
        const colfield r = c.f099 ? MakeRecord("cnmarc", {{"000", "", "nam0   "}, {"099", "  ", c.f099}})
                                  : MakeRecord("cnmarc", {{"000", "", "nam0   "}});
        EXPECT_EQ(ControlNumber099(r, "VSK 100000000009"), QString::fromUtf8(c.expected));
    }
}

TEST(SubmissionAnswerParts, InfoTextDatabaseKeyAndWireForm) {
    // In these pairs the second digit is the second argument plus one: 0 gives 1 and 3 gives 4.
    // The first digit is 1 for the actions 1 and 11, and 0 for 0 and 2.
    EXPECT_EQ(UploadInfoText(0, 0), "01");
    EXPECT_EQ(UploadInfoText(1, 1), "12");
    EXPECT_EQ(UploadInfoText(11, 2), "13");
    EXPECT_EQ(UploadInfoText(2, 3), "04");
    // The first argument picks the host section and the other two the database. Language 2 leads
    // to the Japanese database only with cnmarc; with usmarc the same 2 stays in the Western one,
    // while 3 leads to the Russian one. A format without databases leaves the bare host section.
    EXPECT_EQ(UploadDatabaseSection(1, "cnmarc", 2), "defaulthost1\\jpdatabase");
    EXPECT_EQ(UploadDatabaseSection(1, "cnmarc", 0), "defaulthost1\\cndatabase");
    EXPECT_EQ(UploadDatabaseSection(1, "usmarc", 2), "defaulthost1\\usdatabase");
    EXPECT_EQ(UploadDatabaseSection(2, "usmarc", 3), "localehost\\rudatabase");
    EXPECT_EQ(UploadDatabaseSection(1, "mckmarc", 0), "defaulthost1\\");

    // UCS-2 goes as FE FF and big-endian pairs; read back it is the same record.
    const colfield book = ChineseBook();
    const QByteArray gbk = EncodeUploadRecord("GBK", "cnmarc", book);
    const QByteArray ucs = EncodeUploadRecord("ucs-2", "cnmarc", book);
    // An ISO 2709 record opens with a leader of 24 bytes, so anything that short would hold no
    // fields at all.
    ASSERT_GT(gbk.size(), 24);
    ASSERT_GE(ucs.size(), 2);
    EXPECT_EQ(ucs.left(2), QByteArray("\xFE\xFF", 2));
    EXPECT_EQ(ucs.at(2), 0);  // high byte of the first digit of the record length
    QByteArray le;
    // The reader is given little-endian text without a mark, so the loop starts behind FE FF and
    // swaps each pair. The bound i + 1 keeps it inside the buffer if the byte count were odd.
    for (qsizetype i = 2; i + 1 < ucs.size(); i += 2) le.append(ucs[i + 1]).append(ucs[i]);
    const colfield back = ParseIso2709Record("ucs-2", "cnmarc", -1, le);
    EXPECT_EQ(Lines(back), Lines(book));
}

// Covers a whole successful conversation and then a second one on the same session, because the
// state the first one leaves behind (open link, tag, number) is what the second one builds on.
TEST_F(SubmissionSessionTest, NewRecordThenUpdateOnTheOpenLink) {
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(StartUpload({"--demo"}));

    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    // The flag is up as soon as the call returns, before the event loop has run: sending only
    // starts the conversation, and the answer is handled later.
    EXPECT_EQ(uploadSession->state.flag_session1, -1);
    EXPECT_EQ(window.panel1, "正在上载");
    // Idle means that both link flags are 0 and the watchdog is stopped. The checks below read
    // what the answer handling wrote, so they would race with it without this wait.
    ASSERT_TRUE(WaitIdle(*uploadSession));
    EXPECT_TRUE(unionServer->waitForLine("update db=demo_cn action=1 syntax=1.2.840.10003.5.1 info=01").size() > 0)
        << unionServer->log().join('\n').toStdString();
    ASSERT_EQ(window.numbers.size(), 1);
    const QString number = window.numbers.first();
    EXPECT_TRUE(number.startsWith("VSK 01")) << number.toStdString();
    // Sixteen characters are "VSK " and twelve digits, the same length the answer is cut by.
    EXPECT_EQ(number.size(), 16);
    EXPECT_EQ(Messages(prompts), QStringList{"记录上载成功|| 记录控制号" + number});
    // The number is written into the working record, and the server copy is brought level with it,
    // so the window has no difference left to submit.
    EXPECT_EQ(Lines(window.server), Lines(window.record));
    EXPECT_EQ(StatRows(), QStringList{"127.0.0.1:demo_cn up_success cat01"});
    EXPECT_EQ(ZClient1Tag(*uploadSession), "2");
    EXPECT_TRUE(window.controls);
    EXPECT_EQ(window.panel1, "浏览状态");
    EXPECT_EQ(window.icons.last(), "ravozo.ico");
    EXPECT_EQ(window.flag_editing, 0);

    // The next submission to the same host goes on the open association.
    uploadSession->state.n_updateaction = 2;
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    ASSERT_TRUE(WaitIdle(*uploadSession));
    // The log keeps growing through the test, so a count of 1 here covers both uploads: the second
    // one did not log in again.
    EXPECT_EQ(InitLines(*unionServer), 1);
    // The update comes back with the number the first upload was given, not with a new one.
    EXPECT_EQ(Messages(prompts).last(), "记录更新成功|| 记录控制号" + number);
    EXPECT_EQ(StatRows().size(), 2);
}

TEST_F(SubmissionSessionTest, RefusedUpdateIsShownAndLoggedRecordUnchanged) {
    ScopedScriptedPrompts prompts;
    // The server takes the record and answers with a failure. This is a refusal inside a working
    // conversation, unlike a lost link, so a row is still written to the statistics.
    ASSERT_TRUE(StartUpload({"--demo", "--update", "failure"}));
    const QStringList before = Lines(window.record);
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    ASSERT_TRUE(WaitIdle(*uploadSession));
    // The text before "||" is the server's. Nothing follows the bars because a refusal brings no
    // control number.
    EXPECT_EQ(Messages(prompts), QStringList{"记录格式错误，上载失败||"});
    EXPECT_EQ(StatRows(), QStringList{"127.0.0.1:demo_cn up_failed cat01"});
    EXPECT_EQ(Lines(window.record), before);
    EXPECT_TRUE(window.numbers.isEmpty());
    EXPECT_TRUE(window.controls);
}

TEST_F(SubmissionSessionTest, DuplicateOfABookReconnectsAndSearchesItsNumber) {
    // The number is searched as quoted GBK text, or as UTF-8 hex on a Unicode host.
    for (const auto& [language, charset] : {std::pair<const char*, const char*>{"", "GBK"}, {"unicode(utf-8)", "utf-8"}}) {
        SCOPED_TRACE(charset);
        TestServer server;
        ASSERT_TRUE(server.start({"--demo"}));
        // The port changes with each round's server, and SetHost writes an empty language before
        // it applies the values given, so nothing of the previous round's host remains.
        SetHost(QStringLiteral("Union"), server.port(), {{"checkuser", "True"}, {"language", language}});
        ScopedScriptedPrompts prompts;
        // The local database lasts for the whole test, so the first round's row would be counted
        // again in the second.
        db->Execute(QStringLiteral("delete from table_stat"));
        window.record = ChineseBook("|a978-7-02-000220-7");
        window.duplicateQuestions.clear();
        // The charset is set by hand to the one the host's language stands for, since the record
        // is encoded in it and the number search is written in it.
        vars.str_hostcharset = QString::fromLatin1(charset);
        vars.str_submitmode.clear();
        // Declared after the server, so it is destroyed first and never outlives the other end of
        // its link.
        SubmissionSession session(window);
        session.state = vars;
        ASSERT_TRUE(session.SendPreparedRecord(window.record));
        // The question is the last step of the chain: duplicate answer, new connection, search,
        // fetch, dialog. Once it was asked, the log lines of the earlier steps are there to be
        // checked.
        ASSERT_TRUE(WaitFor([&] { return !window.duplicateQuestions.isEmpty(); }))
            << server.log().join('\n').toStdString() << Messages(prompts).join('/').toStdString();
        EXPECT_EQ(session.state.str_hostcharset, charset);
        // "r1" is the phase in which the duplicate is searched and shown. Its number comes from
        // the server's answer, and the search further down must carry that same number.
        EXPECT_EQ(session.state.str_submitmode, "r1");
        EXPECT_EQ(session.state.str_dupnumber, "VSK 012005000001");
        EXPECT_TRUE(Messages(prompts).isEmpty());  // the duplicate answer itself shows nothing
        // The second Init shows that the duplicate is looked up on a new association and not on
        // the one that carried the update.
        EXPECT_EQ(InitLines(server), 2);
        const QString search = server.waitForLine("search set=");
        EXPECT_TRUE(search.contains("db=demo_cn")) << search.toStdString();
        // Use attribute 12 of the Bib-1 set is the local number, so the search goes to the control
        // number and not to a title or ISBN.
        EXPECT_TRUE(search.contains("@attr 1=12") && search.contains("VSK 012005000001")) << search.toStdString();
        EXPECT_EQ(server.waitForLine("search hits"), "search hits 1");
        // The duplicate answer is logged as a completed upload, and the search that follows it
        // adds no row of its own.
        EXPECT_EQ(StatRows(), QStringList{"127.0.0.1:demo_cn up_success cat01"});
        ASSERT_TRUE(WaitIdle(session));
        EXPECT_TRUE(window.controls);
    }
}

// Counts the log lines that begin with the prefix at this moment. It does not wait, so the caller
// must first be sure that the requests in question have arrived.
int LogCount(const TestServer& s, const QString& prefix) {
    int n = 0;
    for (const QString& l : s.log())
        if (l.startsWith(prefix)) ++n;
    return n;
}

// The duplicate dialog's three ways out, on a duplicate of 红楼梦.
TEST_F(SubmissionSessionTest, DuplicateDialogDownloadsResubmitsOrCloses) {
    // Has to come before the loop: it writes the union host with port 0, and UseServer then puts
    // each round's real port over it.
    SeedWithUnionHost();
    struct Case {
        const char* name;
        // The choice is 1 for yes, 0 for no and -1 for cancel, followed by the address typed in
        // the dialog. The address matters only with "no", where it becomes $b of field 997.
        DuplicateChoice answer;
        const char* mode;   // the mode the conversation ends in
        int presents;       // present requests the server saw
        const char* f997;   // the 997 of the record sent again, "" when none went
    } cases[] = {
        {"是: the duplicate is fetched again and opened", {1, ""}, "r2", 2, ""},
        {"否 with an address: the own record goes for manual handling", {0, "a@b.cn"}, "r3", 1, "|au|ba@b.cn"},
        {"否 without an address", {0, ""}, "r3", 1, "|au"},
        {"取消: the link is closed", {-1, ""}, "r1", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server;
        ASSERT_TRUE(server.start({"--demo", "--manual-handling"}));
        UseServer(server);
        ScopedScriptedPrompts prompts;
        window.record = ChineseBook("|a978-7-02-000220-7");
        window.duplicateQuestions.clear();
        window.downloads.clear();
        window.numbers.clear();
        window.duplicateAnswer = c.answer;
        vars.str_submitmode.clear();
        window.n_language = 0;
        // Taken before sending, to show afterwards that a downloaded or cancelled duplicate left
        // the cataloguer's own record alone.
        const QStringList own = Lines(window.record);
        db->Execute(QStringLiteral("delete from table_stat"));
        SubmissionSession session(window);
        session.state = vars;
        ASSERT_TRUE(session.SendPreparedRecord(window.record));
        ASSERT_TRUE(WaitFor([&] { return !window.duplicateQuestions.isEmpty(); }));
        // The question alone is not the end: yes and no both start another exchange. The wait goes
        // on until the union link is free and its watchdog is stopped.
        ASSERT_TRUE(WaitFor([&] { return session.state.flag_session1 == 0 && !session.Timer1->isActive(); }, kWaitLimitMs));
        // Leaves time for a request that should not come, so that the counts below are final and
        // not merely early.
        ztest::Settle(100);

        EXPECT_EQ(window.duplicateQuestions,
                  QStringList{"系统判断VESKA库中已有相同记录VSK 012005000001（请见下方简单MARC），是否下载维护该记录？"});
        ASSERT_FALSE(window.duplicateRows.isEmpty());
        EXPECT_EQ(window.duplicateRows.first().tag, "000");
        // Field 200 shows that the dialog lists the record found in the catalogue; the record
        // being uploaded has another title.
        EXPECT_TRUE(std::any_of(window.duplicateRows.begin(), window.duplicateRows.end(),
                                [](const DuplicateDialogRow& r) { return r.tag == "200" && r.content.contains("红楼梦"); }));
        EXPECT_EQ(session.n_repanswer, c.answer.n_repanswer);
        EXPECT_EQ(session.str_repemail, c.answer.str_repemail);
        EXPECT_EQ(session.state.str_submitmode, QString::fromUtf8(c.mode));
        // One fetch fills the dialog. A yes causes a second one, because the record to be opened
        // is fetched again instead of being taken from the dialog's rows.
        EXPECT_EQ(LogCount(server, "present"), c.presents) << server.log().join('\n').toStdString();
        EXPECT_TRUE(window.controls);
        EXPECT_FALSE(session.timepic.isActive());

        if (c.answer.n_repanswer == 1) {
            ASSERT_EQ(window.downloads.size(), 1);
            // Lines writes a field as tag, indicators in brackets and content. A control field
            // such as 001 has no indicators, hence the empty brackets.
            EXPECT_TRUE(Lines(window.downloads.first().record).contains("001[]VSK 012005000001"));
            EXPECT_EQ(window.downloads.first().host, "127.0.0.1");
            EXPECT_EQ(window.downloads.first().database, "demo_cn");
        } else {
            EXPECT_TRUE(window.downloads.isEmpty());
        }
        if (c.answer.n_repanswer == 0) {
            // The copy sent again carries 997; the server stored it under a new number.
            EXPECT_EQ(LogCount(server, "update db=demo_cn"), 2);
            // Only the first n_uploadlen bytes of the buffer belong to the record sent last, so
            // the buffer is cut there before it is parsed.
            const colfield sent = ParseIso2709Record("GBK", "cnmarc", -1, session.state.buf_upload.left(session.state.n_uploadlen));
            EXPECT_TRUE(Lines(sent).contains(QStringLiteral("997[  ]") + QString::fromUtf8(c.f997))) << Lines(sent).join('/').toStdString();
            ASSERT_EQ(window.numbers.size(), 1);
            EXPECT_NE(window.numbers.first(), "VSK 012005000001");
            EXPECT_FALSE(Lines(window.record).join('/').contains("997")) << "the working record is not changed";
            // Two updates were answered, the duplicate one and the one for manual handling, and
            // each has its own row.
            EXPECT_EQ(StatRows().size(), 2);
        } else {
            EXPECT_EQ(LogCount(server, "update db=demo_cn"), 1);
            EXPECT_EQ(Lines(window.record), own) << "the own window keeps its record";
            EXPECT_TRUE(window.numbers.isEmpty());
            // Both a download and a cancel end with the link dropped, and the server's log
            // confirms it with a close.
            EXPECT_EQ(ZClient1Tag(session), "0");
            EXPECT_FALSE(server.waitForLine("close").isEmpty());
            EXPECT_TRUE(Messages(prompts).isEmpty()) << Messages(prompts).join('/').toStdString();
        }
    }
}

// A duplicate answer whose record the server cannot deliver: its refusal is
// shown rather than nothing.
TEST_F(SubmissionSessionTest, DuplicateWithoutItsRecordShowsTheServersAnswer) {
    ScopedScriptedPrompts prompts;
    // The server answers every update with a duplicate, while its only database is empty. The
    // search for the number therefore finds nothing, and there is no record to put into a dialog.
    ASSERT_TRUE(StartUpload({"--empty-db", "demo_cn,syntax=unimarc,charset=gbk", "--anonymous", "--update", "duplicate"}));
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    ASSERT_TRUE(WaitFor([&] { return !Messages(prompts).isEmpty(); }));
    ASSERT_TRUE(WaitIdle(*uploadSession));
    // The refusal is shown with the number it names. In the ordinary duplicate case this text is
    // held back, because the dialog takes its place.
    EXPECT_EQ(Messages(prompts), QStringList{"库中已有相同记录，请下载和维护库中的相同记录［CAL 000000000000］||"});
    EXPECT_TRUE(window.duplicateQuestions.isEmpty());
    EXPECT_EQ(unionServer->waitForLine("search hits"), "search hits 0");
    EXPECT_TRUE(window.controls);
    EXPECT_EQ(ZClient1Tag(*uploadSession), "0");
}

// The time-out drops the link while the duplicate dialog is open: whatever
// the answer, nothing more goes to the server and "连接失败" is said once.
TEST_F(SubmissionSessionTest, DuplicateDialogAnsweredAfterTheTimeOutSendsNothing) {
    SeedWithUnionHost();
    // Yes and no are the two answers that would send something more, a fetch or a second update.
    // Cancel sends nothing anyway and is not tried.
    for (const int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        TestServer server;
        ASSERT_TRUE(server.start({"--demo", "--manual-handling"}));
        UseServer(server);
        ScopedScriptedPrompts prompts;
        window.record = ChineseBook("|a978-7-02-000220-7");
        window.duplicateQuestions.clear();
        window.duplicateAnswer = {answer, ""};
        vars.str_submitmode.clear();
        SubmissionSession session(window);
        session.state = vars;
        window.whileOpen = [&] {
            session.SetIntervals(20, 5);
            WaitFor([&] { return !Messages(prompts).isEmpty(); }, kWaitLimitMs);
        };
        ASSERT_TRUE(session.SendPreparedRecord(window.record));
        ASSERT_TRUE(WaitFor([&] { return !window.duplicateQuestions.isEmpty(); }));
        ztest::Settle(300);
        // The hook refers to this round's session and prompts. It is taken off the window, which
        // lives on, before those two are destroyed.
        window.whileOpen = nullptr;
        EXPECT_EQ(Messages(prompts), QStringList{"连接失败"});
        // The one fetch is the one that filled the dialog. An answer acted on after the time-out
        // would show here as a second fetch, or below as a second update.
        EXPECT_EQ(LogCount(server, "present"), 1);
        EXPECT_EQ(LogCount(server, "update db="), 1);
        // The mode stays at the search phase; "r2" or "r3" would mean that the late answer had
        // been carried out.
        EXPECT_EQ(session.state.str_submitmode, "r1");
        EXPECT_FALSE(session.Timer1->isActive());
        EXPECT_FALSE(session.timepic.isActive());
        EXPECT_EQ(ZClient1Tag(session), "0");
        EXPECT_TRUE(window.controls);
    }
}

// A merge: the first phase's answer, then the merged record fetched back
// replaces the working record, the restore copy and the server copy.
TEST_F(SubmissionSessionTest, MergedRecordReplacesTheThreeCopies) {
    // The database holds the record to be merged into, under the number that the working record
    // names in its 099.
    const QString file = WriteServerDatabaseFile("merge.mrc", {MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                                                  {"001", "", "VSK 100000000007"},
                                                                  {"200", "1 ", "|a合并前的题名"}})});
    ASSERT_FALSE(file.isEmpty());
    TestServer server;
    ASSERT_TRUE(StartMergingServer(server, file));
    ScopedScriptedPrompts prompts;
    window.record = MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                          {"099", "  ", "|aVSK 100000000007|bm"},
                                          {"200", "1 ", "|a合并后的题名"}});
    // This is the restore copy. It starts out different from the working record, so its equality
    // at the end can come only from the replacement.
    window.original = MakeRecord("cnmarc", {{"000", "", "nam0   "}});
    // Submit sets the mode and the number from 099 $b "m". This test begins at SendPreparedRecord,
    // behind that step, and has to supply both itself.
    vars.str_submitmode = "m1";
    vars.str_dupnumber = "VSK 100000000007";
    SubmissionSession session(window);
    session.state = vars;
    ASSERT_TRUE(session.SendPreparedRecord(window.record));
    // Waits for the replacement and not for idle, because a merge has two phases and the session
    // could look idle between them.
    ASSERT_TRUE(WaitFor([&] { return window.replaced > 0; })) << server.log().join('\n').toStdString();
    ASSERT_TRUE(WaitIdle(session));
    EXPECT_EQ(Messages(prompts), QStringList{"记录合并成功|| 记录控制号VSK 100000000007"});
    // "m2" is the phase that fetches the merged record, which the session enters by itself after
    // the answer to "m1".
    EXPECT_EQ(session.state.str_submitmode, "m2");
    EXPECT_EQ(window.replaced, 1);
    // The merged record has the database's number and the sent title. Its 099 has lost $b "m", so
    // another submission would not ask for a merge again.
    const QStringList merged = Lines(window.record);
    EXPECT_TRUE(merged.contains("001[]VSK 100000000007")) << merged.join('/').toStdString();
    EXPECT_TRUE(merged.contains("099[  ]|aVSK 100000000007")) << merged.join('/').toStdString();
    EXPECT_TRUE(merged.contains("200[1 ]|a合并后的题名")) << merged.join('/').toStdString();
    EXPECT_EQ(Lines(window.original), merged);
    EXPECT_EQ(Lines(window.server), merged);
    EXPECT_TRUE(server.waitForLine("search set=").contains("VSK 100000000007"));
    EXPECT_EQ(LogCount(server, "present"), 1);
    EXPECT_TRUE(window.controls);
    // Unlike a plain upload, a merge ends with the link dropped, so the next submission has to
    // connect anew.
    EXPECT_EQ(ZClient1Tag(session), "0");
}

TEST_F(SubmissionSessionTest, SilentListenerTimesOutAtTheEleventhTick) {
    // The listener accepts the connection but never answers, so connecting succeeds and only the
    // watchdog can end the wait.
    ASSERT_TRUE(UseSilentListener());
    // The duplicate and merge searches wait five ticks, everything else eleven.
    for (const auto& [mode, ticks] : {std::pair<QString, int>{"", 10}, {"r1", 4}, {"m2", 4}}) {
        SCOPED_TRACE(mode.toStdString());
        ScopedScriptedPrompts prompts;
        window.record = ChineseBook();
        window.icons.clear();
        vars.str_submitmode = mode;
        SubmissionSession session(window);
        session.state = vars;
        // Milliseconds in place of the working intervals: even eleven ticks of 20 take only 220
        // ms.
        session.SetIntervals(20, 5);
        ASSERT_TRUE(session.SendPreparedRecord(window.record));
        ASSERT_TRUE(WaitFor([&] { return !Messages(prompts).isEmpty(); }, kWaitLimitMs));
        // A second time-out, or an icon timer left running, would have shown itself by the end of
        // this pause.
        ztest::Settle(150);
        EXPECT_EQ(Messages(prompts), QStringList{"连接失败"});
        EXPECT_EQ(session.Conversation(1).n_ticks, ticks);  // the counter stands at the limit; the next tick ended the wait
        EXPECT_EQ(ZClient1Tag(session), "0");
        EXPECT_EQ(session.state.flag_session1, 0);
        EXPECT_TRUE(window.controls);
        EXPECT_FALSE(session.timepic.isActive());
        EXPECT_EQ(window.icons.last(), "ravozo.ico");
        // The busy icon was shown during the wait, and the idle one came last; the blinking must
        // not stop on the busy picture.
        EXPECT_TRUE(window.icons.contains("dnet.ico"));
    }
}

// The same record goes to both hosts, so the local host has to use the charset already chosen for
// the union host. This configures the client only; nothing is ever connected to the port given.
TEST_F(SubmissionSessionTest, LocalHostOfAnotherCharsetIsRefused) {
    SetHost(QStringLiteral("Local"), 1, {{"checkuser", "True"}, {"language", "unicode(utf-8)"}});
    ScopedScriptedPrompts prompts;
    SubmissionSession session(window);
    session.state = vars;
    session.state.str_hostcharset = "GBK";
    // The result is 0 for a refusal and -1 for success, in line with the session's flags. On a
    // refusal the second link's flag must stay down, or the session would wait for a conversation
    // that never starts.
    EXPECT_EQ(session.ConfigureLocalClient("Local"), 0);
    EXPECT_EQ(Messages(prompts), QStringList{"主机不支持当前语言"});
    EXPECT_EQ(session.state.flag_session2, 0);
    session.state.str_hostcharset = "utf-8";
    EXPECT_EQ(session.ConfigureLocalClient("Local"), -1);
    EXPECT_EQ(session.state.str_localcharset, "utf-8");
    EXPECT_EQ(session.state.flag_session2, -1);
    // "unicode" and "ucs-2" are the same charset.
    SetHost(QStringLiteral("Local"), 1, {{"checkuser", "True"}, {"language", "unicode"}});
    session.state.str_hostcharset = "ucs-2";
    EXPECT_EQ(session.ConfigureLocalClient("Local"), -1);
}

// A login without an upload, followed by an upload that must reuse the account. The title's "only"
// means that the account is held in memory and leaves nothing in the settings.
TEST_F(SubmissionSessionTest, RemoteLogInKeepsTheAccountForTheNextUploadOnly) {
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    SetHost(QStringLiteral("Union"), server.port(), {{"checkuser", "False"}, {"checkpasswd", "False"}, {"mempasswd", "False"}});
    // Accounts typed in are remembered for the whole run, beyond one session. One left by another
    // test would keep the login box from appearing here.
    ForgetRunLogins();
    ScopedScriptedPrompts prompts;
    window.login = std::make_pair(QStringLiteral("demo"), QStringLiteral("demo"));
    SubmissionSession session(window);
    session.state = vars;
    // Marks the connection as made just to log in; the flag falls back to 0 when the server has
    // accepted the account. No record is sent in this conversation.
    session.state.flag_loginonly = -1;
    ASSERT_EQ(session.ConfigureUploadClient("Union"), -1);
    // The steps SendPreparedRecord otherwise takes are done by hand here: configure the client,
    // mark the link as not yet open, connect, start the watchdog.
    session.ZClient1->setTag("0");
    ASSERT_TRUE(session.ZClient1->Connect());
    session.Timer1->start();
    ASSERT_TRUE(WaitFor([&] { return session.state.flag_loginonly == 0; }));
    EXPECT_FALSE(session.Timer1->isActive());  // no late "连接失败"
    EXPECT_EQ(window.loginCaptions, QStringList{"请输入Union的用户名和口令:"});
    EXPECT_TRUE(Messages(prompts).isEmpty());

    // The next upload inits as demo without asking; nothing lands in the settings.
    window.loginCaptions.clear();
    // With no login left to give, the box could not be answered. If it were opened all the same,
    // its caption would turn up in the list checked below.
    window.login.reset();
    window.record = ChineseBook();
    ASSERT_TRUE(session.SendPreparedRecord(window.record));
    ASSERT_TRUE(WaitIdle(session));
    EXPECT_TRUE(window.loginCaptions.isEmpty());
    EXPECT_EQ(session.ZClient1->UserName(), "demo");
    EXPECT_EQ(window.numbers.size(), 1);
    // With mempasswd "False" the three entries stay empty, although the account was accepted and
    // used twice.
    EXPECT_TRUE(GetSetting(kAppMain, "Hosts\\Union", "passwd").isEmpty());
    EXPECT_TRUE(GetSetting(kAppMain, "Hosts\\Union", "NewPasswd").isEmpty());
    EXPECT_TRUE(GetSetting(kAppMain, "Hosts\\Union", "NewUser").isEmpty());
}

TEST_F(SubmissionSessionTest, ClosedPortSaysConnectionFailedAtOnce) {
    // Nothing listens on this port, so the connection is refused outright. That is a different
    // path from the silent listener, where the connection succeeds and the answer is missing.
    UsePort(ztest::FreePort());
    ScopedScriptedPrompts prompts;
    NewSession();
    // At once: before the link's watchdog ticks.
    QSignalSpy ticks(uploadSession->Timer1, &QTimer::timeout);
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    ASSERT_TRUE(WaitFor([&] { return !Messages(prompts).isEmpty(); }));
    // The failure has to come from the link's own error report. If it were found only by a tick,
    // the cataloguer would wait for the time-out although the refusal was known at once.
    EXPECT_EQ(ticks.count(), 0) << "the failure was found by the watchdog";
    EXPECT_EQ(Messages(prompts), QStringList{"连接失败"});
    EXPECT_EQ(uploadSession->state.flag_session1, 0);
    EXPECT_FALSE(uploadSession->Timer1->isActive());
    EXPECT_TRUE(window.controls);
}

TEST_F(SubmissionSessionTest, TypedAccountIsKeptInMemoryUnlessPasswordsAreRemembered) {
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    for (const bool remember : {false, true}) {
        SCOPED_TRACE(remember);
        // Without this the second round would find the first round's account in memory and skip
        // the login box that it is meant to check.
        ForgetRunLogins();
        SetHost(QStringLiteral("Union"), server.port(),
                {{"checkuser", "False"}, {"checkpasswd", "False"}, {"mempasswd", remember ? "True" : "False"}});
        ScopedScriptedPrompts prompts;
        window.record = ChineseBook();
        window.login = std::make_pair(QStringLiteral("demo"), QStringLiteral("demo"));
        window.loginCaptions.clear();
        SubmissionSession session(window);
        session.state = vars;
        ASSERT_TRUE(session.SendPreparedRecord(window.record));
        ASSERT_TRUE(WaitIdle(session));
        EXPECT_EQ(window.loginCaptions, QStringList{"请输入Union的用户名和口令:"});
        const QString stored = GetSetting(kAppMain, QStringLiteral("Hosts\\Union"), QStringLiteral("passwd"));
        // The password reaches the settings only when the host says so with mempasswd. In the
        // other round it is held in memory, and the entry reads back empty.
        EXPECT_EQ(stored, remember ? "demo" : "");
        // A second window uploads as demo without asking.
        window.loginCaptions.clear();
        window.login.reset();
        // A new session knows nothing of the first one, so an upload without a question shows that
        // the account is kept outside the session, for both values of `remember`.
        SubmissionSession second(window);
        second.state = vars;
        ASSERT_TRUE(second.SendPreparedRecord(window.record));
        ASSERT_TRUE(WaitIdle(second));
        EXPECT_TRUE(window.loginCaptions.isEmpty());
        EXPECT_EQ(second.ZClient1->UserName(), "demo");
    }
}

// The questions of the operation choice, each answered No so that the command stops there.
TEST_F(SubmissionSessionTest, OperationIsChosenFrom099) {
    struct Case {
        const char* f099;
        int overwritten;
        const char* question;
        const char* mode;
    } cases[] = {
        {"|aVSK 0000000001|bu", 0, "是否要更新原记录？", ""},
        {"|aCAL 012005000001|bu", 0, "是否要新增记录？", ""},  // not a union number: a new record
        {"|aCAL 012005000001|bu", -1, "是否要覆盖简编记录？", ""},
        {"|aVSK 0000001234m|bu", -1, "是否要覆盖二级库记录？", ""},
        {"|bu", -1, "是否要覆盖简编记录？", ""},  // no $a: the brief-record question
        {"|aCAL 012005000001|bn", 0, "是否要新增记录？", ""},
        {"|aVSK 0000000007|bm", 0, "是否要合并记录？", "m1"},
        {"|aCAL 012005000001|bD", 0, "是否要删除记录？", ""},
        {"|aVSK 0000000007", 0, "是否要新增馆藏？", ""},
        {"|avskb000001|bx", 0, "是否要新增馆藏？", ""},
    };
    // The question follows from $b, from whether $a is a union number, and from the overwritten
    // flag. With $b "u" and flag 0, "VSK 0000000001" is an update while "CAL 012005000001" can
    // only be new. With the flag at -1 the CAL number is a brief record, and the VSK number ending
    // in "m" one of the second-level database.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f099);
        ScopedScriptedPrompts prompts;
        prompts.answer(vbNo);
        window.record = MakeRecord("cnmarc", {{"000", "", "nam0   "}, {"099", "  ", c.f099}, {"200", "1 ", "|a题名"}});
        window.flag_overwritten = c.overwritten;
        // A mode left over from an earlier duplicate. The expected modes show that Submit clears
        // it, or sets "m1" for a merge, even when the question is then answered with No.
        vars.str_submitmode = "r1";
        SubmissionSession session(window);
        session.state = vars;
        EXPECT_FALSE(session.Submit());
        EXPECT_EQ(Messages(prompts), QStringList{QString::fromUtf8(c.question)});
        EXPECT_EQ(session.state.str_submitmode, QString::fromUtf8(c.mode));
        // A merge also needs to know its target, which is taken from 099 $a before the question is
        // answered.
        if (QString::fromUtf8(c.mode) == "m1") EXPECT_EQ(session.state.str_dupnumber, "VSK 0000000007");
    }
}

// A merged record that does not read whole replaces none of the window's
// copies: the reader's messages are shown and the cataloguer keeps the
// record.  (The fetch names a record of the catalogue whose directory holds
// an illegal tag, as a merged record damaged on its way would.)
TEST_F(SubmissionSessionTest, DamagedMergedRecordReplacesNothing) {
    QByteArray damaged = EncodeUploadRecord("GBK", "cnmarc",
                                            MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                                                  {"001", "", "VSK 100000000008"},
                                                                  {"200", "1 ", "|a损坏的合并记录"},
                                                                  {"300", "  ", "|a附注"}}));
    // Bytes 12 to 16 of the leader hold the base address, the place where the field data begin.
    // The directory ends one byte earlier with its terminator.
    const int base = damaged.mid(12, 5).toInt();
    // Directory entries start at byte 24 and take 12 bytes each: three for the tag, four for the
    // length, five for the start. Only the tag of 300 is overwritten, with as many characters, so
    // the lengths and the base address stay right and the tag is the one fault in the record.
    for (int pos = 24; pos + 12 <= base - 1; pos += 12)
        if (damaged.mid(pos, 3) == "300") damaged.replace(pos, 3, "3#0");
    const QString file = TestTempDir() + "/merge-damaged.mrc";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(EncodeUploadRecord("GBK", "cnmarc",
                                   MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                                         {"001", "", "VSK 100000000007"},
                                                         {"200", "1 ", "|a合并前的题名"}})));
        // Both records go into one database file. The merge goes into the undamaged one, number 7,
        // and the fetch afterwards names the damaged one, number 8.
        f.write(damaged);
    }
    TestServer server;
    ASSERT_TRUE(StartMergingServer(server, file));
    ScopedScriptedPrompts prompts;
    window.record = MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                          {"099", "  ", "|aVSK 100000000007|bm"},
                                          {"200", "1 ", "|a合并后的题名"}});
    window.original = MakeRecord("cnmarc", {{"000", "", "nam0   "}, {"200", "1 ", "|a原来的题名"}});
    const QStringList original = Lines(window.original);
    vars.str_submitmode = "m1";
    // This number is what the second phase searches for. It differs from the 7 in the working
    // record's 099, and that is how the damaged record comes back as the merge result.
    vars.str_dupnumber = "VSK 100000000008";
    window.replaced = 0;
    SubmissionSession session(window);
    session.state = vars;
    ASSERT_TRUE(session.SendPreparedRecord(window.record));
    // Three messages are due: the merge answer, the illegal tag and the reader's error. The fetch
    // is counted too, so that the messages are known to stem from the record that came back.
    ASSERT_TRUE(WaitFor([&] { return LogCount(server, "present") == 1 && Messages(prompts).size() >= 3; }))
        << Messages(prompts).join('/').toStdString();
    ASSERT_TRUE(WaitIdle(session));
    // The merge itself succeeded on the server and is reported as such; only the copy that came
    // back is rejected.
    EXPECT_EQ(Messages(prompts).mid(0, 2), (QStringList{"记录合并成功|| 记录控制号VSK 100000000007",
                                                        "该记录存在非法字段，相应字段号为3#0,系统将丢失该字段的信息"}));
    EXPECT_TRUE(Messages(prompts).value(2).startsWith("marc记录出错")) << Messages(prompts).join('/').toStdString();
    EXPECT_EQ(window.replaced, 0);
    EXPECT_EQ(Lines(window.original), original);
    EXPECT_TRUE(Lines(window.record).contains("200[1 ]|a合并后的题名")) << Lines(window.record).join('/').toStdString();
    // The server copy is not compared with an earlier state, as the merge answer may touch it. It
    // only must not hold the damaged record.
    EXPECT_FALSE(Lines(window.server).join('/').contains("损坏的合并记录"));
    EXPECT_TRUE(window.controls);
}

// The upload targets of these tests: the union host only.
void UnionHostOnly() { SetUploadTargets("True", "False", "False", "", "GBK"); }

// An update keeps the language of the database its number names (099 $a,
// sixth character); the chooser comes only when the language holds.
TEST_F(SubmissionSessionTest, UpdateKeepsTheLanguageOfItsDatabase) {
    UnionHostOnly();
    const char* kChanged = "更新记录时不允许改变语种，提交无效！";
    struct Case {
        const char* name;
        const char* format;
        std::initializer_list<F> fields;
        // The answers in the order the boxes appear. The first belongs to "是否要更新原记录？", the second
        // to the language question where there is one.
        QList<MsgResult> answers;
        QStringList asked;  // after "是否要更新原记录？"
        int language;       // n_language afterwards (-1: not looked at)
        bool chooser;
    } cases[] = {
        {"Russian database, Western record", "usmarc",
         {{"000", "", "nam  a "}, {"008", "", "850101s1999    xx            000 0 eng d"}, {"040", "  ", "|aDLC|beng"},
          {"099", "  ", "|aVSK 0400000001|bu"}, {"245", "10", "|aTitle"}},
         {vbYes}, {kChanged}, -1, false},
        {"Western database, Russian record: asked, No", "usmarc",
         {{"000", "", "nam  a "}, {"008", "", "850101s1999    ru            000 0 rus d"},
          {"099", "  ", "|aVSK 0200000001|bu"}, {"245", "10", "|aTitle"}},
         {vbYes, vbNo}, {"更新外文库记录时，将008/35-37修改为rus,是否继续提交?"}, -1, false},
        {"Western database, Russian record: asked, Yes", "usmarc",
         {{"000", "", "nam  a "}, {"008", "", "850101s1999    ru            000 0 rus d"},
          {"099", "  ", "|aVSK 0200000001|bu"}, {"245", "10", "|aTitle"}},
         {vbYes, vbYes}, {"更新外文库记录时，将008/35-37修改为rus,是否继续提交?"}, 1, true},
        {"Russian database, Russian record", "usmarc",
         {{"000", "", "nam  a "}, {"008", "", "850101s1999    ru            000 0 rus d"},
          {"099", "  ", "|aVSK 0400000001|bu"}, {"245", "10", "|aTitle"}},
         {vbYes}, {}, 3, true},
        {"Chinese database, Japanese record", "cnmarc",
         {{"000", "", "nam0   "}, {"099", "  ", "|aVSK 0100000001|bu"}, {"100", "  ", "|a20050101d1996    em y0jpny50      ea"},
          {"200", "1 ", "|a题名"}},
         {vbYes}, {kChanged}, -1, false},
        {"Japanese database, Chinese record", "cnmarc",
         {{"000", "", "nam0   "}, {"099", "  ", "|aVSK 0300000001|bu"}, {"100", "  ", "|a20050101d1996    em y0chiy50      ea"},
          {"200", "1 ", "|a题名"}},
         {vbYes}, {kChanged}, -1, false},
        {"Japanese database, Japanese record", "cnmarc",
         {{"000", "", "nam0   "}, {"099", "  ", "|aVSK 0300000001|bu"}, {"100", "  ", "|a20050101d1996    em y0jpny50      ea"},
          {"200", "1 ", "|a题名"}},
         {vbYes}, {}, 2, true},
    };
    // In "VSK 0400000001" the sixth character is 4 and stands for the Russian database, in the
    // same way 1 is Chinese, 2 Western and 3 Japanese. n_language is one less, so 4 gives 3. The
    // record's own language is read from 008/35-37 in usmarc and from field 100 in cnmarc.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        for (MsgResult a : c.answers) prompts.answer(a);
        window.format = c.format;
        window.record = MakeRecord(c.format, c.fields);
        window.chooserFlags.clear();
        window.choice.reset();  // the chooser cancelled: the command ends there
        // Starts at -1, a value that is no language, so that the 1, 2 or 3 checked below must have
        // been set by the command.
        window.n_language = -1;
        SubmissionSession session(window);
        session.state = vars;
        EXPECT_FALSE(session.Submit());
        EXPECT_EQ(Messages(prompts), QStringList{"是否要更新原记录？"} + c.asked);
        // In the case answered with Yes the record is Russian and the database Western: the result
        // is 1, the language of the database, since an update must stay where its number is.
        if (c.language >= 0) EXPECT_EQ(window.n_language, c.language);
        // An empty list means that the command ended before the chooser, either by the refusal or
        // by the No to the language question.
        EXPECT_EQ(window.chooserFlags, c.chooser ? QStringList{"sel001"} : QStringList{});
    }
}

// A full-level union record (001 "VSK ") goes through the chooser and the
// material check; cancelling ends silently, an ERROR line ends with its
// text, and a record that passes goes on to the data check, whose ERROR
// lines stop it before anything is sent.
TEST_F(SubmissionSessionTest, ChooserMaterialCheckAndDataCheckBeforeSending) {
    SeedWithUnionHost();
    UnionHostOnly();
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    UseServer(server);
    struct Case {
        const char* name;
        // No value stands for a cancelled chooser. An answer whose last member is -1 ends the
        // command in the same silent way.
        std::optional<ChooserAnswer> choice;
        bool has105;
        const char* second;  // the second message ("" none)
        bool checked;        // the data check ran and showed its report
    } cases[] = {
        {"chooser cancelled", std::nullopt, false, "", false},
        {"subtype -1", ChooserAnswer{0, 0, -1}, false, "", false},
        {"a book without 105", ChooserAnswer{0, 0, 0}, false, "ERROR: 文献类型(图书)记录缺少105字段！", false},
        {"the material check passes", ChooserAnswer{0, 0, 0}, true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        prompts.answer(vbYes);
        window.format = "cnmarc";
        // The two records differ only in field 105, which the material check asks of a book. Its
        // absence is therefore the sole reason for the ERROR line.
        window.record = c.has105 ? MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                                         {"001", "", "VSK 1000000001"},
                                                         {"099", "  ", "|aVSK 1000000001|bu"},
                                                         {"100", "  ", "|a20050101d1996    em y0chiy50      ea"},
                                                         {"105", "  ", "|ay   z   000yy"},
                                                         {"200", "1 ", "|a题名"}})
                                 : MakeRecord("cnmarc", {{"000", "", "nam0 22     450 "},
                                                         {"001", "", "VSK 1000000001"},
                                                         {"099", "  ", "|aVSK 1000000001|bu"},
                                                         {"100", "  ", "|a20050101d1996    em y0chiy50      ea"},
                                                         {"200", "1 ", "|a题名"}});
        window.choice = c.choice;
        window.chooserFlags.clear();
        window.reports.clear();
        // The 5 and the 7 are marks that the chooser's answers do not contain. A 5 that is still
        // there at the end shows that the command did not take over the material.
        window.n_material = 5;
        window.n_subm = 7;
        SubmissionSession session(window);
        session.state = vars;
        EXPECT_FALSE(session.Submit());
        EXPECT_EQ(window.chooserFlags, QStringList{"sel001"});
        const QStringList asked = Messages(prompts);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.first(), "是否要更新原记录？");
        // An empty text means that no second message is looked for. value(1) gives an empty string
        // when there is only one message, so a missing one fails the check without reading past
        // the list.
        if (*c.second) EXPECT_TRUE(asked.value(1).startsWith(QString::fromUtf8(c.second))) << asked.join('/').toStdString();
        EXPECT_EQ(window.n_material, c.checked ? 0 : 5) << "the chooser's material is taken only when the check passes";
        if (c.checked) {
            // The data check reports in a window of its own and not in a message box, so its ERROR
            // lines are looked for among the reports.
            ASSERT_EQ(window.reports.size(), 1) << asked.join('/').toStdString();
            EXPECT_TRUE(window.reports.first().contains("ERROR")) << window.reports.first().toStdString();
            EXPECT_EQ(window.n_subm, 0);
        } else {
            EXPECT_TRUE(window.reports.isEmpty());
        }
        // The server was ready throughout, so the missing Init shows that the checks come before
        // the connection is made.
        EXPECT_EQ(InitLines(server), 0) << "nothing is sent";
    }
}

// A new record goes out only when it was searched in its database first.
TEST_F(SubmissionSessionTest, NewRecordStopsUnlessItWasSearched) {
    SeedWithUnionHost();
    UnionHostOnly();
    // The search history is what tells whether a record was looked up. It is emptied so that the
    // first attempt has no search to point to.
    db->Execute(QStringLiteral("delete from table_sHis"));
    const colfield book = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                {"100", "  ", "|a20050101d1996    em y0chiy50      ea"},
                                                {"200", "1 ", "|a未查重的书"}});
    {
        ScopedScriptedPrompts prompts;
        window.record = book;
        window.chooserFlags.clear();
        SubmissionSession session(window);
        session.state = vars;
        // The record has no 099, so it counts as new and no question about the operation is asked;
        // the missing search is the first thing said.
        EXPECT_FALSE(session.Submit());
        EXPECT_EQ(Messages(prompts), QStringList{"您没有在中文库中查重，请查重后再提交记录！"});
        EXPECT_TRUE(window.chooserFlags.isEmpty());
    }
    // Searched by its title in the Chinese database: on to the chooser.
    ASSERT_TRUE(SaveSearchHistory(*db, QStringLiteral("\"未查重的书\"/4////1/"), QStringLiteral("demo_cn"), QStringLiteral("GBK")));
    ScopedScriptedPrompts prompts;
    window.record = book;
    // The chooser is cancelled in the second part. That it was opened at all is enough to show
    // that the recorded search was accepted.
    window.choice.reset();
    SubmissionSession session(window);
    session.state = vars;
    EXPECT_FALSE(session.Submit());
    EXPECT_TRUE(Messages(prompts).isEmpty()) << Messages(prompts).join('/').toStdString();
    EXPECT_EQ(window.chooserFlags, QStringList{"sel001"});
}

// A host whose rights text names the record's language takes the record as a
// holdings update: what is sent is read back from the upload buffer and gets
// the working copy's source fields again.
TEST_F(SubmissionSessionTest, HoldingsUpdateRebuildsTheSentRecord) {
    TestServer server;
    // The user's third part is the rights text, "cataloger 1". Its 1 names the Chinese database,
    // the one that n_language 0 stands for, so the two agree.
    ASSERT_TRUE(server.start({"--demo", "--user", "lib:lib:cataloger 1"}));
    // The name and password come from the host's settings, so the login needs no box, and the
    // server answers the Init with the rights of this user.
    SetHost(QStringLiteral("Union"), server.port(), {{"checkuser", "False"}, {"checkpasswd", "True"}, {"username", "lib"}, {"passwd", "lib"}});
    ScopedScriptedPrompts prompts;
    // An update of a full-level union record whose title changed: the
    // working copy carries the source field that the prepared copy lacks.
    SetRegionCode(QStringLiteral("BJ"));
    window.record = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                          {"001", "", "VSK 0100000077"},
                                          {"099", "  ", "|aVSK 0100000077|bu"},
                                          {"200", "1 ", "|a馆藏更新（修订）"},
                                          {"801", " 0", "|aCN|bBJ|c20260101"}});
    // The server copy has the old title. The difference from the working record makes this a real
    // change to a union record, and the 801 of the working copy is what has to survive it.
    window.server = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                          {"001", "", "VSK 0100000077"},
                                          {"099", "  ", "|aVSK 0100000077"},
                                          {"200", "1 ", "|a馆藏更新"}});
    const colfield prepared = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                    {"001", "", "VSK 0100000077"},
                                                    {"099", "  ", "|aVSK 0100000077|bu"},
                                                    {"200", "1 ", "|a馆藏更新（修订）"}});
    window.n_language = 0;
    SubmissionSession session(window);
    session.state = vars;
    // The prepared copy is sent and not the window's record. It has no 801, so an 801 found in the
    // buffer afterwards can come only from the rebuilding.
    ASSERT_TRUE(session.SendPreparedRecord(prepared));
    ASSERT_TRUE(WaitIdle(session));
    EXPECT_EQ(session.state.flag_languageright, -1);
    EXPECT_EQ(session.state.flag_holdingsupdate, -1);
    // The buffer is read after the conversation, because the rights are known only from the Init
    // answer and the record is rebuilt after that.
    const colfield sent = ParseIso2709Record("GBK", "cnmarc", -1, session.state.buf_upload.left(session.state.n_uploadlen));
    EXPECT_TRUE(Lines(sent).contains("801[ 0]|aCN|bBJ|c20260101")) << Lines(sent).join('/').toStdString();
    // The length that the server logged has to be that of the rebuilt record. A stale n_uploadlen
    // would cut the longer record short or send bytes that are not part of it.
    EXPECT_EQ(server.waitForLine("update db=demo_cn").section("length=", 1).toInt(), session.state.n_uploadlen);
    EXPECT_EQ(StatRows(), QStringList{"127.0.0.1:demo_cn up_success cat01"});
}

// The rights are the server's, from the Init answer: on an association
// reused for the next record, the information text the last update wrote
// into the link ("01") is not taken for rights that name the Chinese
// database, so an update keeps the source mark it was prepared with.
TEST_F(SubmissionSessionTest, ReusedLinkKeepsTheRightsOfItsInit) {
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));  // anonymous rights "guest 3"
    // The fixture's host takes the user without a check, so the session gets the anonymous rights.
    // They do not name the Chinese database, and the holdings path must stay closed.
    UseServer(server);
    ScopedScriptedPrompts prompts;
    SetRegionCode(QStringLiteral("BJ"));
    const colfield working = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                   {"001", "", "VSK 0100000077"},
                                                   {"099", "  ", "|aVSK 0100000077|bu"},
                                                   {"200", "1 ", "|a源标记（修订）"}});
    const colfield serverCopy = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                      {"001", "", "VSK 0100000077"},
                                                      {"099", "  ", "|aVSK 0100000077"},
                                                      {"200", "1 ", "|a源标记"}});
    colfield prepared = working;
    // The second indicator 2 is the mark to be watched. A holdings update would put the working
    // copy's source fields in its place, and the working copy has none.
    prepared.append("801", " 2", "|aCN|bBJ|c20260101", "cnmarc", "nothing");
    window.n_language = 0;
    SubmissionSession session(window);
    session.state = vars;
    // The first round opens the link and leaves its information text in it; the second is the one
    // that could mistake that text for rights.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // The cataloguer's working copy, as edited before each submission.
        window.record = working;
        window.server = serverCopy;
        // The same prepared copy is sent twice, while the window's two records are set back before
        // each round because an answered upload writes into them.
        ASSERT_TRUE(session.SendPreparedRecord(prepared));
        ASSERT_TRUE(WaitIdle(session));
        EXPECT_EQ(session.state.flag_holdingsupdate, 0);
        const colfield sent = ParseIso2709Record("GBK", "cnmarc", -1, session.state.buf_upload.left(session.state.n_uploadlen));
        EXPECT_TRUE(Lines(sent).contains("801[ 2]|aCN|bBJ|c20260101")) << Lines(sent).join('/').toStdString();
    }
    // One Init for two uploads shows that the second really ran on the reused link, without which
    // the second round would prove nothing.
    EXPECT_EQ(InitLines(server), 1);
}

// A run-time error ends the submission command: a row the local database
// no longer holds is said as "没找到记录，不可修改", a cancelled file dialog
// is passed over, any other error goes to the error reporter; each time the
// keyboard is back on the grid.
TEST_F(SubmissionSessionTest, SubmitErrorsEndTheCommandOnTheGrid) {
    struct Case {
        int number;
        QStringList said;
    } cases[] = {
        {3021, {"没找到记录，不可修改"}},
        {32755, {}},
        {3022, {"关键字重复"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ScopedScriptedPrompts prompts;
        window.record = ChineseBook();
        window.focused = 0;
        // Submit first ends the edit in the open cell. The hook raises the error there, before any
        // question is asked or anything is sent, so the messages come from the error handling
        // alone.
        window.finishCellEdit = [&] { throw RuntimeError(c.number, QStringLiteral("error")); };
        SubmissionSession session(window);
        session.state = vars;
        EXPECT_FALSE(session.Submit());
        EXPECT_EQ(Messages(prompts), c.said);
        // Counted from 0 in each round: the grid gets the keyboard exactly once, also in the
        // cancelled case that says nothing.
        EXPECT_EQ(window.focused, 1);
    }
}

// An error raised while the union catalogue's answer is handled ends that
// handling: it is said, the link is free and the command comes back.
TEST_F(SubmissionSessionTest, ErrorInTheUnionAnswerFreesTheLink) {
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(StartUpload({"--demo"}));
    // The hook runs while the number from the answer is being written into the window. The server
    // has stored the record by then, so the failure lies wholly on the window's side.
    window.beforeControlNumber = [] { throw RuntimeError(ErrNo::OutOfMemory, QStringLiteral("Out of memory")); };
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    // An error that escaped the handler would leave the flag up or the watchdog running, and this
    // wait would fail.
    ASSERT_TRUE(WaitIdle(*uploadSession));
    EXPECT_EQ(Messages(prompts).last(), "内存溢出");
    EXPECT_EQ(uploadSession->state.flag_session1, 0);
    EXPECT_TRUE(window.controls);
    EXPECT_GE(window.focused, 1);
}

TEST_F(SubmissionSessionTest, NumberTestsAskAndMoveAWrongIsbn) {
    struct Case {
        const char* format;
        const char* tag;
        const char* content;
        QStringList asked;
        QStringList moved;
    } cases[] = {
        {"cnmarc", "010", "|a978-7-02-000220-2|dCNY10", {"是否将错误的ISBN978-7-02-000220-2移至|z?", "是否继续提交数据？"}, {"0101"}},
        {"cnmarc", "010", "|a", {"ISBN为空", "是否继续提交数据？"}, {}},
        {"cnmarc", "011", "|a1234-5678", {"是否将错误的ISSN1234-5678移至|z?", "是否继续提交数据？"}, {"0111"}},
        {"cnmarc", "010", "|a978-7-02-000220-7|a123", {"请设置上载设置", "请设置上载目的地"}, {}},  // only the first $a
        {"mckmarc", "010", "|a123", {"请设置上载设置", "请设置上载目的地"}, {}},  // no number tags in that format
    };
    // The last digit of 978-7-02-000220 is a check digit: weighted with 1 and 3 in turn the digits
    // add up to 73, and 7 is missing to 80. So the form ending in 2 is wrong and the one ending in
    // 7 is right. For ISSN 1234-567 the weights 8 to 2 give 112, which needs a 9 and not an 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ScopedScriptedPrompts prompts;
        // Yes lets the wrong number be moved to $z, No then stops the command at the question
        // whether to go on.
        prompts.answer(vbYes).answer(vbNo);
        window.format = c.format;
        window.moved.clear();
        // No target is chosen, so a record whose number is accepted stops at the messages about
        // the upload settings. They are the sign that the number test was passed.
        vars.flag_uploadtarget = {0, 0, 0, 0, 0};
        window.record = MakeRecord(c.format, {{"000", "", "nam0   "}, {c.tag, "  ", c.content}, {"200", "1 ", "|a题名"}});
        SubmissionSession session(window);
        session.state = vars;
        EXPECT_FALSE(session.Submit());
        EXPECT_EQ(Messages(prompts), c.asked);
        EXPECT_EQ(window.moved, c.moved);
    }
}

TEST_F(SubmissionSessionTest, CommandDoesNothingWhileAConversationHidesIt) {
    ASSERT_TRUE(UseSilentListener());
    ScopedScriptedPrompts prompts;
    NewSession();
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    // The controls are taken away during a conversation. The listener never answers, so they stay
    // away while the second command is tried.
    ASSERT_TRUE(WaitFor([&] { return !window.controls; }));
    // A command that ran would begin by clearing the mode. An "m2" that is still there proves that
    // Submit returned before touching the state of the running conversation.
    uploadSession->state.str_submitmode = "m2";
    EXPECT_FALSE(uploadSession->Submit());
    EXPECT_EQ(uploadSession->state.str_submitmode, "m2");
    EXPECT_TRUE(Messages(prompts).isEmpty());
}

TEST(UploadCopyPreparation, PricesLeaveTheIsbnFields) {
    // Three ISBN fields: a number with a price, a price alone, and a number with a qualifier
    // behind the price.
    colfield r = MakeRecord("usmarc", {{"000", "", "nam  a "},
                                        {"020", "  ", "|a0306406152 :|cUSD10.00"},
                                        {"020", "  ", "|cGBP5"},
                                        {"020", "  ", "|a0306406152 ：  :|c$3|qpbk."},
                                        {"245", "10", "|aTitle"}});
    DropIsbnPrices(r);
    // With $c gone, the colon that led up to the price goes too, in its ASCII and its full-width
    // form, together with the spaces around it. The field that held only a price disappears, and
    // $q stays where it was.
    EXPECT_EQ(Lines(r), Lines({{"000", "", "nam  a "},
                               {"020", "  ", "|a0306406152"},
                               {"020", "  ", "|a0306406152|qpbk."},
                               {"245", "10", "|aTitle"}}));
}

TEST(UploadCopyPreparation, WithoutRuleTreeNothingGoes) {
    ScopedScriptedPrompts prompts;
    colfield r = ChineseBook();
    const QStringList before = Lines(r);
    // The refusal comes before any field is touched. Without rules each tag would count as
    // undefined, and going on would strip the record down to its leader.
    EXPECT_FALSE(DropNonUpdatableFields(r, "cnmarc", 0));
    EXPECT_EQ(Lines(r), before);
    ASSERT_EQ(prompts.asked().size(), 1);
    EXPECT_EQ(prompts.asked().first().text, "注册表为空，请运行注册表生成程序");
}

// The rule tree decides what leaves the client: a tag it does not define
// and a field or subfield marked "update" stay behind, and a Russian record
// sends only what is marked Russian.  A field that loses every subfield is
// gone once the empty fields are dropped after it; the leader always stays.
TEST(UploadCopyPreparation, RuleTreeDecidesWhatIsSent) {
    const QString app = AppState().str_appname;
    // Writes one node of the tree: an empty code addresses the field itself, a code such as "|a"
    // one of its subfields.
    const auto rule = [&](const char* tag, const char* code,
                          std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [k, v] : values)
            SaveSetting(app, RuleSection(QStringLiteral("cnmarc"), QString::fromLatin1(tag), QString::fromLatin1(code)),
                        QString::fromLatin1(k), QString::fromLatin1(v));
    };
    // The numbered member list, 1 to 4 here, names the tags the format defines. Field 999 is not
    // on it and is dropped for that reason alone, without a rule of its own.
    int member = 0;
    for (const char* tag : {"001", "010", "200", "920"})
        SaveSetting(app, QStringLiteral("configuration\\cnmarc\\member"), QString::number(++member), QString::fromLatin1(tag));
    rule("001", "", {{"field", "001"}, {"Rusdefine", "True"}});
    rule("010", "", {{"field", "010"}, {"Rusupdate", "True"}});
    // The field 010 may go but its only subfield may not. That leaves a bare field, the case for
    // which the empty fields are dropped afterwards.
    rule("010", "|a", {{"subfield", "a"}, {"update", "True"}});
    rule("200", "", {{"field", "200"}, {"Rusupdate", "True"}});
    rule("200", "|a", {{"subfield", "a"}, {"Rusdefine", "True"}});
    rule("200", "|f", {{"subfield", "f"}});
    // Here the mark is on the field and not on a subfield, so 920 goes as a whole.
    rule("920", "", {{"field", "920"}, {"update", "True"}});
    // In 200 the three subfields fare differently: $a is marked Russian, $f is defined without a
    // mark, and $x has no rule. Language 1 keeps $a and $f, language 3 keeps $a only, and $x never
    // goes.
    const colfield record = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                  {"001", "", "012005000001"},
                                                  {"010", "  ", "|a7-02-002345-6"},
                                                  {"200", "1 ", "|a上载测试|f编者|x未定义"},
                                                  {"920", "  ", "|a馆藏"},
                                                  {"999", "  ", "|a本地"}});
    const struct {
        int language;
        QStringList sent;
    } cases[] = {
        {1, Lines({{"000", "", "nam0   "}, {"001", "", "012005000001"}, {"200", "1 ", "|a上载测试|f编者"}})},
        {3, Lines({{"000", "", "nam0   "}, {"001", "", "012005000001"}, {"200", "1 ", "|a上载测试"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        colfield copy = record;
        // The order matters: the first call may leave fields without subfields, and the second
        // removes them. The other way round the emptied 010 would be sent.
        EXPECT_TRUE(DropNonUpdatableFields(copy, QStringLiteral("cnmarc"), c.language));
        EXPECT_TRUE(DropEmptyFields(copy));
        EXPECT_EQ(Lines(copy), c.sent);
    }
}

TEST_F(SubmissionSessionTest, HoldingsOfAUnionRecordGoThroughTheWholeCommand) {
    SeedTestSettings();
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    // Written after the seeding, so that this test's port and host entries are the ones in force
    // when the command reads them.
    SetHost(QStringLiteral("Union"), server.port(), {{"checkuser", "True"}});
    SaveSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"), QStringLiteral("Union"));
    SaveSetting(kAppMain, QStringLiteral("defaulthost1\\cndatabase"), QStringLiteral("databasename"), QStringLiteral("demo_cn"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaulthost1"), QStringLiteral("True"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("localehost"), QStringLiteral("False"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("localedb"), QStringLiteral("False"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"), QStringLiteral("GBK"));
    ScopedScriptedPrompts prompts;
    // One Yes is enough, since the holdings question is the only one with a choice on this path.
    prompts.answer(vbYes);
    // A 099 with a union number and no $b means holdings. Field 999 is local and has no part in
    // what the union catalogue should get.
    window.record = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                          {"099", "  ", "|aVSK 0000000077"},
                                          {"200", "1 ", "|a馆藏测试"},
                                          {"999", "  ", "|a本地字段"}});
    SubmissionSession session(window);
    session.state = vars;
    // The only test here in which Submit runs through to the sending. Its true result means that
    // the upload was started, not that it was answered, hence the wait after it.
    ASSERT_TRUE(session.Submit()) << Messages(prompts).join('/').toStdString();
    ASSERT_TRUE(WaitIdle(session));
    EXPECT_EQ(Messages(prompts).value(0), "是否要新增馆藏？");
    EXPECT_TRUE(window.chooserFlags.isEmpty());  // holdings: no chooser, no data check
    EXPECT_FALSE(server.waitForLine("update db=demo_cn action=1 syntax=1.2.840.10003.5.1").isEmpty())
        << server.log().join('\n').toStdString();
    // The charset was not set by the test's targets but by the command, from the upload settings
    // written above.
    EXPECT_EQ(session.state.str_hostcharset, "GBK");
    EXPECT_EQ(StatRows(), QStringList{"127.0.0.1:demo_cn up_success cat01"});
    // The registry rule check shows its findings and does not stop the upload.
    EXPECT_TRUE(Messages(prompts).value(1).contains("必备字段")) << Messages(prompts).join('/').toStdString();
    EXPECT_TRUE(Messages(prompts).last().startsWith("记录上载成功|| 记录控制号VSK 01")) << Messages(prompts).join('/').toStdString();
}

TEST_F(SubmissionSessionTest, NumberPrefixAndAnUpdateOfTheUnionRecord) {
    ScopedScriptedPrompts prompts;
    // With the prefix "VSK 1" the server counts from VSK 100000000001, so the numbers can be
    // written out in full instead of being checked by their beginning.
    ASSERT_TRUE(StartUpload({"--demo", "--number-prefix", "VSK 1"}));
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    ASSERT_TRUE(WaitIdle(*uploadSession));
    EXPECT_EQ(window.numbers, QStringList{"VSK 100000000001"});
    EXPECT_EQ(Messages(prompts), QStringList{"记录上载成功|| 记录控制号VSK 100000000001"});
    // The new number goes into two places: 001, which the record did not have before, and 099,
    // which later decides between an update and a new record.
    EXPECT_TRUE(Lines(window.record).contains("001[]VSK 100000000001")) << Lines(window.record).join('/').toStdString();
    EXPECT_TRUE(Lines(window.record).contains("099[  ]|aVSK 100000000001")) << Lines(window.record).join('/').toStdString();

    // Sent back with 099 $b "u": the server replaces its record and says so;
    // the window's 099 keeps its union number, without $b.
    window.record = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                          {"001", "", "VSK 100000000001"},
                                          {"099", "  ", "|aVSK 100000000001|bu"},
                                          {"200", "1 ", "|a上载测试（修订）"}});
    // The action was left as it was; the server recognises the update by the $b "u" in the record.
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    ASSERT_TRUE(WaitIdle(*uploadSession));
    EXPECT_EQ(InitLines(*unionServer), 1);
    EXPECT_EQ(Messages(prompts).last(), "记录更新成功|| 记录控制号VSK 100000000001");
    // $b "u" was an instruction for this one submission. Were it kept, the next one would start
    // from an update mark the cataloguer had not set.
    EXPECT_TRUE(Lines(window.record).contains("099[  ]|aVSK 100000000001")) << Lines(window.record).join('/').toStdString();
    EXPECT_EQ(StatRows().size(), 2);
}

TEST_F(SubmissionSessionTest, RecordsPastThirtyTwoThousandBytesGoWhole) {
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(StartUpload({"--demo"}));
    // Forty characters take 80 bytes in GBK, so 400 fields bring 32000 bytes of text, and their
    // directory entries of 12 bytes another 4800. That alone is past 32768 and still fits the five
    // digits of the record length.
    for (int i = 0; i < 400; ++i)
        window.record.insert("300", "  ", QStringLiteral("|a附注%1：").arg(i) + QString(40, QChar(0x5B57)), window.record.count() - 1);
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    // 32768 is the first value a signed 16-bit length cannot hold. The size is checked so that the
    // test does not pass with a record too small to matter.
    ASSERT_GT(uploadSession->state.n_uploadlen, 32768);
    ASSERT_TRUE(WaitIdle(*uploadSession));
    const QString line = unionServer->waitForLine("update db=demo_cn");
    // The length logged by the server is compared with the length sent, so a record cut off on the
    // way would show even if the server accepted it.
    EXPECT_EQ(line.section("length=", 1).toInt(), uploadSession->state.n_uploadlen) << line.toStdString();
    EXPECT_EQ(window.numbers.size(), 1) << Messages(prompts).join('/').toStdString();
}

TEST_F(SubmissionSessionTest, ServerHangingUpSaysConnectionFailedAtOnce) {
    ScopedScriptedPrompts prompts;
    // The server breaks the connection when the update reaches it. By then the link is connected
    // and logged in, so this is a loss in mid-conversation.
    ASSERT_TRUE(StartUpload({"--demo", "--update", "hang-up"}));
    // At once: before the link's watchdog ticks.
    QSignalSpy ticks(uploadSession->Timer1, &QTimer::timeout);
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    ASSERT_TRUE(WaitFor([&] { return !Messages(prompts).isEmpty(); }));
    EXPECT_EQ(ticks.count(), 0) << "the failure was found by the watchdog";
    EXPECT_EQ(Messages(prompts), QStringList{"连接失败"});
    EXPECT_EQ(ZClient1Tag(*uploadSession), "0");
    EXPECT_EQ(uploadSession->state.flag_session1, 0);
    EXPECT_FALSE(uploadSession->Timer1->isActive());
    EXPECT_FALSE(uploadSession->timepic.isActive());
    EXPECT_TRUE(window.controls);
    // No answer came, so there is no outcome to log, neither up_success nor up_failed.
    EXPECT_TRUE(StatRows().isEmpty());
}

TEST_F(SubmissionSessionTest, BothHostsGetTheSameRecord) {
    TestServer local;
    ASSERT_TRUE(local.start({"--demo"}));
    SetHost(QStringLiteral("Local"), local.port(), {{"checkuser", "True"}});
    SaveSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"), QStringLiteral("Local"));
    SaveSetting(kAppMain, QStringLiteral("localehost\\cndatabase"), QStringLiteral("databasename"), QStringLiteral("demo_cn"));
    // The first two flags choose the union and the local host. They have to be set before
    // StartUpload, because NewSession copies `vars` into the session's state.
    vars.flag_uploadtarget = {-1, -1, 0, 0, 0};
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(StartUpload({"--demo"}));
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    // The wait covers both links: it looks at the two flags and at the watchdog, so it does not
    // end when only one host has answered.
    ASSERT_TRUE(WaitIdle(*uploadSession));
    const QString a = unionServer->waitForLine("update db=demo_cn action=1");
    const QString b = local.waitForLine("update db=demo_cn action=1");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    // Equal lengths are the test's measure of the same record having gone out twice; the union
    // answer must not have changed what the local host gets.
    EXPECT_EQ(a.section("length=", 1), b.section("length=", 1));
    EXPECT_EQ(StatRows().size(), 2);
    EXPECT_TRUE(window.controls);
    EXPECT_EQ(window.icons.last(), "ravozo.ico");
}

// A UCS-2 host's returned records go into one .opu file: the mark FF FE
// once, then each record little-endian after the one before; both read back.
TEST_F(SubmissionSessionTest, ReturnedRecordsOfAUnicodeHostAppendToOneFile) {
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    SetHost(QStringLiteral("Union"), server.port(), {{"checkuser", "True"}, {"language", "unicode"}});
    // The fourth flag asks for the stored record to be returned and saved to a file. The charset
    // is then emptied, so that the session has to take it from the host's settings.
    vars.flag_uploadtarget = {-1, 0, 0, -1, 0};
    vars.str_hostcharset.clear();
    const QString file = TestTempDir() + "/appended.opu";
    QFile::remove(file);
    QStringList titles;
    for (const char* title : {"|a第一本书", "|a第二本书"}) {
        ScopedScriptedPrompts prompts;
        // The answer for the save dialog; both rounds name the same file, and that is what makes
        // the second record an appended one.
        prompts.answerText(file);
        window.record = MakeRecord("cnmarc", {{"000", "", "nam0   "}, {"200", "1 ", title}});
        titles << QString::fromUtf8(title);
        // A new session for each record, so the file itself has to tell whether the mark is
        // already there; nothing carried over in memory could.
        SubmissionSession session(window);
        session.state = vars;
        ASSERT_TRUE(session.SendPreparedRecord(window.record));
        ASSERT_TRUE(WaitIdle(session));
        ASSERT_TRUE(WaitFor([&] { return Messages(prompts).size() >= 2; }));
        EXPECT_TRUE(Messages(prompts).contains("上载本地服务器")) << Messages(prompts).join('/').toStdString();
        EXPECT_EQ(session.state.str_hostcharset, "ucs-2");
    }
    ASSERT_EQ(window.numbers.size(), 2);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 4);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    // Two bytes are skipped for the mark, and the rest is counted in 16-bit units. A second mark
    // in the middle would stay in the text as a character before the second record.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // 0x1D ends an ISO 2709 record, so the text splits into one piece for each record. The empty
    // piece behind the last terminator is left out.
    QStringList records = text.split(QChar(0x1D), Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), 2) << text.toStdString();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The split took the terminator away, and the reader needs a whole record, so it is put
        // back.
        const QString one = records[i] + QChar(0x1D);
        const QByteArray le(reinterpret_cast<const char*>(one.utf16()), one.size() * 2);
        Iso2709ReadResult read;
        const colfield back = ParseIso2709Record("ucs-2", "cnmarc", -1, le, &read);
        EXPECT_TRUE(read.ok()) << read.errorText.toStdString() << " " << one.left(40).toStdString();
        // Number and title are checked by position: the second record stands behind the first, and
        // neither has been overwritten.
        EXPECT_TRUE(Lines(back).contains("001[]" + window.numbers[i])) << Lines(back).join('/').toStdString();
        EXPECT_TRUE(Lines(back).contains("200[1 ]" + titles[i])) << Lines(back).join('/').toStdString();
    }
}

TEST_F(SubmissionSessionTest, ReturnedRecordFileAndLocalHostAfterTheUnionAnswer) {
    TestServer union_, local;
    ASSERT_TRUE(union_.start({"--demo"}));
    ASSERT_TRUE(local.start({"--demo"}));
    SetHost(QStringLiteral("Union"), union_.port(), {{"checkuser", "True"}, {"language", "unicode"}});
    SetHost(QStringLiteral("Local"), local.port(), {{"checkuser", "True"}, {"language", "unicode"}});
    SaveSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"), QStringLiteral("Local"));
    SaveSetting(kAppMain, QStringLiteral("localehost\\cndatabase"), QStringLiteral("databasename"), QStringLiteral("demo_cn"));
    // The local host's own flag is 0. It gets a record all the same, namely the one the union host
    // returned, which is why its update comes after the union answer.
    vars.flag_uploadtarget = {-1, 0, 0, -1, 0};
    vars.str_hostcharset.clear();
    const QString file = TestTempDir() + "/back.opu";
    {
        ScopedScriptedPrompts prompts;
        prompts.answerText(file);
        window.record = ChineseBook();
        SubmissionSession session(window);
        session.state = vars;
        ASSERT_TRUE(session.SendPreparedRecord(window.record));
        ASSERT_TRUE(WaitIdle(session));
        EXPECT_EQ(session.state.str_hostcharset, "ucs-2");
        // The local upload begins only after the union one has ended, so the session may look idle
        // in between. The local server's log line shows that the second leg has begun, and the
        // wait after it covers its end.
        ASSERT_FALSE(local.waitForLine("update db=demo_cn").isEmpty()) << Messages(prompts).join('/').toStdString();
        ASSERT_TRUE(WaitIdle(session));
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 30);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    // The record as it arrived, little-endian behind the mark.
    const QByteArray le = bytes.mid(2);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(le.constData()), le.size() / 2);
    // The record length counts the record's bytes (two a character).
    EXPECT_EQ(text.left(5).toInt(), le.size()) << text.left(30).toStdString();
    ASSERT_EQ(window.numbers.size(), 1);
    EXPECT_TRUE(text.contains(window.numbers.first())) << text.toStdString();
    EXPECT_TRUE(text.contains("上载测试"));

    // The save dialog cancelled: only the file is skipped.
    ScopedScriptedPrompts prompts;
    // The file from the first part is still there, so its size can show afterwards whether the
    // cancelled dialog wrote anything.
    prompts.answerCancel();
    window.record = ChineseBook();
    window.numbers.clear();
    SubmissionSession session(window);
    session.state = vars;
    ASSERT_TRUE(session.SendPreparedRecord(window.record));
    // Either the closing message or a fourth message ends the wait, whichever the session reaches
    // first; the check for idle follows separately.
    ASSERT_TRUE(WaitFor([&] { return Messages(prompts).contains("提交完成") || Messages(prompts).size() >= 4; }));
    ASSERT_TRUE(WaitIdle(session));
    EXPECT_EQ(window.numbers.size(), 1);
    EXPECT_TRUE(Messages(prompts).contains("上载本地服务器")) << Messages(prompts).join('/').toStdString();
    EXPECT_EQ(StatRows().size(), 4);  // union and local, twice
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Same size as before: the record went to both hosts, and the file was left alone.
    EXPECT_EQ(again.size(), bytes.size());
    EXPECT_TRUE(window.controls);
}

// Scripted answers that also let a test look at the session while a
// message box or the save dialog is open.
class WatchingPrompts : public ScopedScriptedPrompts {
public:
    // Both hooks may stay empty and are then passed over, so a test sets just the one it needs.
    std::function<void(const QString&)> onMessage;
    std::function<void()> onSaveDialog;
    MsgResult MsgBox(const QString& text, int style, const QString& title) override {
        // The hook runs before the answer is given, thus while the box would be standing open, and
        // sees the session as it is at that moment.
        if (onMessage) onMessage(text);
        return ScopedScriptedPrompts::MsgBox(text, style, title);
    }
    std::optional<QString> SaveFileName(const QString& title, const QString& filter, const QString& initialPath,
                                        QString* chosenFilter) override {
        auto name = ScopedScriptedPrompts::SaveFileName(title, filter, initialPath, chosenFilter);
        // The name is already settled here but not yet returned, so the hook runs before the
        // session can open the file.
        if (onSaveDialog) onSaveDialog();
        return name;
    }
};

// The union host returns the stored record and no local host follows.
void ReturnRecordsFromUnion(SubmissionState& vars) {
    vars.flag_uploadtarget = {-1, 0, 0, -1, 0};
    vars.str_hostcharset.clear();
    // An empty host name ends the local leg with "没找到缺省主机名". That message comes after the file was
    // dealt with, and the tests below wait for it as the sign that this step is over.
    SaveSetting(kAppMain, QStringLiteral("localehost\\"), QStringLiteral("hostname"), QString());
}

TEST_F(SubmissionSessionTest, ANewReturnedRecordFileIsMadeOnlyWhenTheCataloguerAgrees) {
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    SetHost(QStringLiteral("Union"), server.port(), {{"checkuser", "True"}, {"language", "unicode"}});
    ReturnRecordsFromUnion(vars);
    const QString file = TestTempDir() + "/asked.opu";
    // A file left from an earlier run would be appended to without the question this test is
    // about.
    QFile::remove(file);
    const QString question = file + "\n该文件不存在。\n要创建该文件吗？";
    // The assertions leave only this function when they fail, not the test around it, which is why
    // it returns nothing and the checks after each call stand on their own.
    const auto upload = [&](ScriptedPrompts& prompts) {
        window.record = ChineseBook();
        SubmissionSession session(window);
        session.state = vars;
        ASSERT_TRUE(session.SendPreparedRecord(window.record));
        ASSERT_TRUE(WaitFor([&] { return Messages(prompts).contains("没找到缺省主机名"); }));
        ASSERT_TRUE(WaitIdle(session));
    };
    {
        // No: the dialog comes again; cancelled there, no file is made and
        // only the file is skipped.
        ScopedScriptedPrompts prompts;
        // Three answers in the order of the boxes: a name, No to creating the file, and a cancel
        // when the dialog returns.
        prompts.answerText(file).answer(vbNo).answerCancel();
        upload(prompts);
        QList<AskedPrompt> asked = prompts.asked();
        // The box with the control number is taken out, because only the order of the file's own
        // boxes is checked here and not where the union answer falls among them.
        asked.erase(std::remove_if(asked.begin(), asked.end(),
                                   [](const AskedPrompt& a) { return a.text.contains("记录控制号"); }),
                    asked.end());
        ASSERT_GE(asked.size(), 3);
        EXPECT_EQ(asked[0].kind, AskedPrompt::SaveFile);
        EXPECT_EQ(asked[0].text, "上载");
        EXPECT_EQ(asked[1].text, question);
        EXPECT_EQ(asked[1].title, "上载");
        // The style is part of the check: a Yes/No box with the exclamation sign, titled like the
        // save dialog it follows.
        EXPECT_EQ(asked[1].style, vbYesNo + vbExclamation);
        EXPECT_EQ(asked[2].kind, AskedPrompt::SaveFile);
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(window.numbers.size(), 1);
    }
    {
        // Yes: the file starts with the record.  A name typed without its
        // ending takes the offered type's, whose encoding the bytes are in.
        ScopedScriptedPrompts prompts;
        // Typed without an ending, the name becomes "asked.opu". The question names that full
        // path, so the ending is added before the session looks whether the file exists.
        prompts.answerText(TestTempDir() + "/asked").answer(vbYes);
        upload(prompts);
        EXPECT_TRUE(prompts.messages().contains(question));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(2), QByteArray("\xFF\xFE", 2));
    }
    {
        // A file that is there is appended to without a question.
        const qint64 before = QFileInfo(file).size();
        ScopedScriptedPrompts prompts;
        prompts.answerText(file);
        upload(prompts);
        EXPECT_FALSE(prompts.messages().contains(question));
        // The larger size shows that the third record went behind what was there; a file written
        // anew with one record of the same kind would not have grown like this.
        EXPECT_GT(QFileInfo(file).size(), before);
    }
}

TEST_F(SubmissionSessionTest, TheUploadLastsUntilItsAnswerHasBeenTold) {
    WatchingPrompts prompts;
    ASSERT_TRUE(StartUpload({"--demo"}));
    // Lists and not single flags, so that a second box with the number would be noticed as a
    // second entry.
    QList<bool> uploadingAtTheAnswer, controlsAtTheAnswer;
    prompts.onMessage = [&](const QString& text) {
        // Other messages may appear in the same conversation; only the one that tells the control
        // number marks the answer.
        if (!text.contains("记录控制号")) return;
        uploadingAtTheAnswer << uploadSession->Uploading();
        controlsAtTheAnswer << window.controls;
    };
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    // The box is waited for first, since the session could not be judged by idleness alone: the
    // lists are filled while the upload is still on.
    ASSERT_TRUE(WaitFor([&] { return !uploadingAtTheAnswer.isEmpty(); }));
    ASSERT_TRUE(WaitIdle(*uploadSession));
    // Closing the window during the answer's box would still ask; the
    // submission controls are back already.
    EXPECT_EQ(uploadingAtTheAnswer, QList<bool>{true});
    EXPECT_EQ(controlsAtTheAnswer, QList<bool>{true});
    EXPECT_FALSE(uploadSession->Uploading());
    EXPECT_EQ(uploadSession->state.flag_session1, 0);
    EXPECT_EQ(window.icons.last(), "ravozo.ico");
}

// An anonymous host has no account to remember: an accepted log-in writes
// none, so a host that later asks for one is asked with the log-in box.
TEST_F(SubmissionSessionTest, AnAnonymousHostKeepsNoAccount) {
    for (const char* key : {"checkpasswd", "username", "passwd"})
        SaveSetting(kAppMain, QStringLiteral("Hosts\\Union"), QString::fromUtf8(key), QString());
    // Remembering passwords is switched on, the setting under which a typed account is written
    // down. Empty entries at the end therefore mean that there was no account to write.
    SaveSetting(kAppMain, QStringLiteral("Hosts\\Union"), QStringLiteral("mempasswd"), QStringLiteral("True"));
    ScopedScriptedPrompts prompts;
    ASSERT_TRUE(StartUpload({"--demo"}));
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    ASSERT_TRUE(WaitIdle(*uploadSession));
    ASSERT_EQ(window.numbers.size(), 1) << Messages(prompts).join('/').toStdString();
    for (const char* key : {"checkpasswd", "username", "passwd"})
        EXPECT_TRUE(GetSetting(kAppMain, QStringLiteral("Hosts\\Union"), QString::fromUtf8(key)).isEmpty()) << key;
    // The entry is put back to empty, so that it does not bear on what is read for this host
    // later.
    SaveSetting(kAppMain, QStringLiteral("Hosts\\Union"), QStringLiteral("mempasswd"), QString());
}

TEST_F(SubmissionSessionTest, TheBlinkingStartsAgainFromTheIdleIconForTheInit) {
    ASSERT_TRUE(UseSilentListener());
    ScopedScriptedPrompts prompts;
    NewSession();
    window.icons.clear();
    // No tick of the icon or the link in this test's time.
    uploadSession->SetIntervals(600000, 600000);
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    // The silent listener lets the connection succeed and then keeps quiet, so the session stands
    // still right after it has started the Init, and that state can be looked at.
    ASSERT_TRUE(WaitFor([&] { return window.panel2.endsWith("连接成功"); }, kWaitLimitMs));
    // Only the idle icon was set, once, and the blinking timer runs: the first tick would bring
    // the busy one.
    EXPECT_EQ(window.icons, QStringList{"ravozo.ico"});
    EXPECT_TRUE(uploadSession->timepic.isActive());
    EXPECT_EQ(uploadSession->Image2Tag, "1");
}

// A full disk while the returned record is appended: a small file system
// of its own when this process may mount one, else a file-size limit that
// holds only while the file is written.
class FullDisk {
public:
    // Mounting needs rights that an ordinary test run lacks. A failure is no error here; m_mounted
    // stays false, and Limit takes over. The 16 KiB are four pages of 4 KiB, which FillAround
    // counts on.
    explicit FullDisk(const QString& folder) : m_folder(folder) {
        QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder);
        m_mounted = ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=16k") == 0;
    }
    // The limit goes first, since it applies to the whole process. The detached unmount takes the
    // folder away at once even if a file in it is still open.
    ~FullDisk() {
        Lift();
        if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    // Fills the disk around a file of `size` bytes: it can grow to the end
    // of its last page (4 KiB), and any byte past that fails.
    bool FillAround(const QString& file, qint64 size) {
        // Rounded up to whole pages: 4000 bytes give (4000 + 4095) / 4096 = 1 page, so 4096. The
        // old file can then grow by 96 bytes before writing fails.
        m_size = (size + 4095) / 4096 * 4096;
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(size, 'o')) != size) return false;
        f.close();
        if (!m_mounted) return true;
        QFile filler(m_folder + "/filler");
        if (!filler.open(QIODevice::WriteOnly)) return false;
        // Takes the pages that the old file does not use: 16384 - 4096 = 12288 bytes, three pages.
        // The result of flush tells whether they were really written.
        filler.write(QByteArray(16 * 1024 - m_size, 'f'));
        return filler.flush();
    }
    // Without a file system of its own: from now on no file may grow past
    // the end of the old file's last page.
    void Limit() {
        // Does nothing on a mounted disk, which is full already. A second call is passed over as
        // well, or it would save the small limit as the old one and Lift could not restore it.
        if (m_mounted || m_limited) return;
        // By default this signal ends the process when a write crosses the limit. Ignored, it lets
        // the write fail with an error that the session can report.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit small = m_old;
        // Only the soft limit is lowered; the hard one stays, so an ordinary process may raise the
        // soft one again in Lift.
        small.rlim_cur = rlim_t(m_size);
        m_limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    void Lift() {
        // May be called at any time and more than once; without a limit in force it changes
        // nothing.
        if (m_limited) setrlimit(RLIMIT_FSIZE, &m_old);
        m_limited = false;
    }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_limited = false;
    // End of the old file's last page, set by FillAround. Limit uses it, so FillAround has to be
    // called first.
    qint64 m_size = 0;
    rlimit m_old{};
};

TEST_F(SubmissionSessionTest, AFullDiskLeavesTheReturnedRecordFileAsItWasAndSaysSo) {
    ReturnRecordsFromUnion(vars);
    FullDisk disk(TestTempDir() + "/full");
    const QString file = TestTempDir() + "/full/returned.opl";
    // Part of the record fits: the file would be torn.
    ASSERT_TRUE(disk.FillAround(file, 4000));
    WatchingPrompts prompts;
    prompts.answerText(file);
    // The limit starts when the file name has been given and not sooner, because it would also hit
    // the other files this process writes, such as the local database.
    prompts.onSaveDialog = [&] { disk.Limit(); };
    // The first message means that the attempt to write is over. The limit is lifted before the
    // statistics and the settings are written.
    prompts.onMessage = [&](const QString&) { disk.Lift(); };
    ASSERT_TRUE(StartUpload({"--demo"}));
    ASSERT_TRUE(uploadSession->SendPreparedRecord(window.record));
    ASSERT_TRUE(WaitFor([&] { return prompts.messages().contains("没找到缺省主机名"); }));
    ASSERT_TRUE(WaitIdle(*uploadSession));
    // Covers a run in which no message came after the dialog; the file is then read without any
    // limit in force.
    disk.Lift();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole old content is compared, not just its size: the 96 bytes that did fit must have
    // been taken away again.
    EXPECT_EQ(f.readAll(), QByteArray(4000, 'o')) << (disk.mounted() ? "tmpfs" : "file-size limit");
    const QStringList messages = prompts.messages();
    ASSERT_FALSE(messages.isEmpty());
    // The failure to write is the first thing said, before the union answer with the number, and
    // it names the file in the platform's own path form.
    EXPECT_TRUE(messages.first().startsWith("不能写入文件" + QDir::toNativeSeparators(file)))
        << messages.join('/').toStdString();
    // The answer goes on as before: the number is written.
    EXPECT_EQ(window.numbers.size(), 1);
}

}  // namespace
