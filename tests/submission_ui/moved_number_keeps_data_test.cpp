// 提交 (Ctrl+T) on a record whose ISSN fails its check: "是否将错误的ISSN…移至|z?"
// answered Yes rebuilds 011 with $z for $a.  The rest of the field goes
// back as the record held it, never as its row shows it (a TAB shows as
// "⇥", the non-sort marks as "⦃" "⦄", a bar in data as "¦").
#include "submission/ui/submission_commands.h"
#include "submission/ui/submission_window.h"
#include "submission_ui_support.h"
#include "ui_input.h"
#include "wait_limits.h"
#include "z_test_support.h"

#include "platform/process_state.h"

namespace {

class MovedNumberKeepsData : public subtest::SubmissionWindowTest {
protected:
    void SetUp() override {
        subtest::SubmissionWindowTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterSubmitCommand();
    }
    void TearDown() override {
        AppState().db_local.reset();
        subtest::SubmissionWindowTest::TearDown();
    }
};

TEST_F(MovedNumberKeepsData, TheRestOfTheFieldStaysAsRecorded) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("port"), QString::number(server.port()));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("checkuser"), QStringLiteral("True"));
    const QString data[] = {
        QStringLiteral("\u0088CNY\u0089\t10"),  // the non-sort marks and a TAB
        QStringLiteral("⦃CNY⦄⇥10"),             // the signs that show them, as data
        QStringLiteral("CNY|10¦"),              // a bar in data and a real broken bar
    };
    for (const QString& d : data) {
        SCOPED_TRACE(d.toStdString());
        colfield record = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                {"011", "  ", "|a1234-5678|dx"},
                                                {"099", "  ", "|aVSK 0000000079"},
                                                {"200", "1 ", "|a期刊测试"}});
        field& issn = record.Item(2);
        issn.subfields->Item(2).subcontent = d;
        issn.content = issn.contentrefresh();
        Formbm* w = OpenRecord(record, "cnmarc");
        ASSERT_TRUE(w);
        ActivateEditor(w);
        prompts.clear();
        prompts.answer(vbYes).answer(vbNo);  // move to $z; do not go on
        PressKey(w->fg3, Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(ztest::WaitFor([&] { return prompts.messages().size() >= 2; }, kWaitLimitMs))
            << prompts.messages().join('/').toStdString();
        EXPECT_EQ(prompts.messages().mid(0, 2), (QStringList{"是否将错误的ISSN1234-5678移至|z?", "是否继续提交数据？"}));
        const field& moved = w->state.Mcolfield_allRecord.Item(2);
        ASSERT_EQ(moved.id, "011");
        ASSERT_TRUE(moved.subfields);
        ASSERT_EQ(moved.subfields->count(), 2);
        EXPECT_EQ(moved.subfields->Item(1).subid, "|z");
        EXPECT_EQ(moved.subfields->Item(1).subcontent, "1234-5678");
        EXPECT_EQ(moved.subfields->Item(2).subid, "|d");
        EXPECT_EQ(moved.subfields->Item(2).subcontent, d);
        w->UnloadSelf();
        Settle();
    }
}

}  // namespace
