// The demo union catalogue that scripts/run.sh starts (brelmio-testserver
// --demo) on the default set-up, through the program's own Z39.50 client
// and upload conversation: its records are union records, and what an
// editor sends back is answered as the union catalogue answers it.
#include "demo_records.h"
#include "default_answers.h"
#include "editor/cell_events_keys.h"
#include "platform/database.h"
#include "query/search_history.h"
#include "query/term_quoting.h"
#include "records/iso2709_reader.h"
#include "records/marc_view.h"
#include "submission/submission_session.h"
#include "submission/ui/FormRepDlg.h"
#include "submission/ui/submission_window.h"
#include "submission_ui_support.h"
#include "validation/record_classification.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

#include "../searchwindow_ui/menu_input.h"

namespace {

using demotest::DemoRecord;
using demotest::kHongLouMeng;
using demotest::kKnuth;

// The content of the first field `tag`, "" when there is none.
QString Content(const colfield& r, const QString& tag) {
    for (int i = 1; i <= r.count(); ++i)
        if (r.Item(i).id == tag) return r.Item(i).content;
    return {};
}

// Gives the first field `tag` the display content, or adds the field.
void SetField(colfield& r, const QString& tag, const QString& content) {
    for (int i = 1; i <= r.count(); ++i)
        if (r.Item(i).id == tag) return r.RebuildSubfields(r.Item(i), content);
    r.insert(tag, QStringLiteral("  "), content, -1);
}

// Gives subfield `n` of the first field `tag` the data `data` as the editor
// keeps it (a typed data bar is a "|" in the data), the field's display
// text written from its subfields.
void SetSubfieldData(colfield& r, const QString& tag, int n, const QString& data) {
    for (int i = 1; i <= r.count(); ++i) {
        field& f = r.Item(i);
        if (f.id != tag || !f.subfields) continue;
        f.subfields->Item(n).subcontent = data;
        f.content = f.contentrefresh();
        return;
    }
    ADD_FAILURE() << "no field " << tag.toStdString();
}

class DemoCatalogueTest : public subtest::SubmissionWindowTest {
protected:
    void SetUp() override {
        subtest::SubmissionWindowTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterSubmitCommand();
        ASSERT_TRUE(server.start({"--demo"}));
        // The one change to the default set-up: the demo answers on a free port.
        const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1"), QStringLiteral("hostname"));
        SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("port"), QString::number(server.port()));
        AppState().db_local = Database::Open(ProgramFolder() + kLocalDbFile);
    }
    void TearDown() override {
        AppState().db_local.reset();
        subtest::SubmissionWindowTest::TearDown();
    }

    QList<colfield> Search(const DemoRecord& r, const QString& query) { return demotest::Search(server.port(), r, query); }
    colfield Fetch(const DemoRecord& r, const QString& number) { return demotest::Fetch(server.port(), r, number); }

    // Sends `record` from an editor that holds `opened` (downloaded from the
    // union host when `fromUnion`), as 提交 sends it once its checks are
    // done, to the union host alone; returns the messages shown until the
    // conversation ended.
    QStringList Submit(const DemoRecord& r, const colfield& opened, bool fromUnion, const colfield& record) {
        const QString type = QString::fromUtf8(r.type);
        Formbm* w = fromUnion ? OpenUnion(opened, type) : OpenRecord(opened, type);
        if (!w) return {QStringLiteral("no editor")};
        editor = w;
        SubmissionSessionOf(*w).state.flag_uploadtarget = {-1, 0, 0, 0, 0};
        SubmissionSessionOf(*w).state.n_updateaction = 1;
        w->state.n_language = type == QLatin1String("cnmarc") ? 0 : 1;
        prompts.clear();
        if (!SubmissionSessionOf(*w).SendPreparedRecord(record)) return {QStringLiteral("not sent")};
        ztest::WaitFor([&] { return !prompts.messages().isEmpty() && w->mnuSubmit->isVisible(); }, kWaitLimitMs);
        ztest::Settle(200);
        return prompts.messages();
    }

    ztest::TestServer server;
    Formbm* editor = nullptr;
};

// Every bibliographic record of the demo is a union record: its union
// number in 001 and 099 $a, so that the editor sends it back as one.
TEST_F(DemoCatalogueTest, DownloadedRecordsAreUnionRecords) {
    for (const DemoRecord& r : {kHongLouMeng, kKnuth}) {
        SCOPED_TRACE(r.number);
        const colfield record = Fetch(r, QString::fromUtf8(r.number));
        ASSERT_GT(record.count(), 3);
        EXPECT_EQ(Content(record, "001"), r.number);
        EXPECT_EQ(Content(record, "099"), "|a" + QString::fromUtf8(r.number));
        EXPECT_TRUE(Lines(record).join('/').contains(QString::fromUtf8(r.title)));
        EXPECT_TRUE(IsUnionRecord(record));
        EXPECT_FALSE(IsNewRecord(record));
    }
}

// What goes back is answered as the union catalogue answers: 099 $b "u"
// replaces the record of its $a and the editor keeps the 099; $b "m" merges
// into it; a union record without $b brings its holdings; a new record gets
// a union number.
TEST_F(DemoCatalogueTest, SentRecordsAreAnsweredAsTheUnionCatalogueAnswers) {
    struct Case {
        const char* name;
        DemoRecord record;
        bool downloaded;                       // false: a new record of the cataloguer's own
        std::function<void(colfield&)> edit;  // what the cataloguer did
        const char* answer;                    // the message before the number
        const char* changed;                   // a field as the demo holds it afterwards
        const char* changedContent;
    } cases[] = {
        {"更新记录 of a Chinese record", kHongLouMeng, true,
         [](colfield& r) {
             SetField(r, "215", "|a1606页|d20cm");
             SetField(r, "099", "|aVSK 012005000001|bu");
         },
         "记录更新成功", "215", "|a1606页|d20cm"},
        {"更新记录 of a Western record", kKnuth, true,
         [](colfield& r) {
             SetField(r, "300", "|a3 v. ;|c24 cm.");
             SetField(r, "099", "|aVSK 022005000001|bu");
         },
         "记录更新成功", "300", "|a3 v. ;|c24 cm."},
        {"合并 into a union record", kKnuth, true,
         [](colfield& r) {
             SetField(r, "500", "|aMerged copy.");
             SetField(r, "099", "|aVSK 022005000001|bm");
         },
         "记录合并成功", "500", "|aMerged copy."},
        {"holdings of a union record", kHongLouMeng, true,
         [](colfield& r) { SetField(r, "920", "|aDEMO|z1"); }, "馆藏上载成功", "920", "|aDEMO|z1"},
        {"a new record", kHongLouMeng, false,
         [](colfield& r) {
             SetField(r, "010", "|a978-7-5321-0000-1");
             SetField(r, "200", "|a演示新书");
         },
         "记录上载成功", "200", "|a演示新书"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const colfield opened = c.downloaded ? Fetch(c.record, QString::fromUtf8(c.record.number))
                                             : MakeRecord("cnmarc", {{"000", "", "nam0   "}, {"101", "0 ", "|achi"}});
        ASSERT_GT(opened.count(), 1);
        colfield sent = opened;
        c.edit(sent);
        const QStringList messages = Submit(c.record, opened, c.downloaded, sent);
        ASSERT_EQ(messages.size(), 1) << messages.join('/').toStdString() << server.log().join('\n').toStdString();
        const QString prefix = QString::fromUtf8(c.answer) + QStringLiteral("|| 记录控制号");
        ASSERT_TRUE(messages.first().startsWith(prefix)) << messages.first().toStdString();
        const QString number = messages.first().mid(prefix.size());
        if (c.downloaded) EXPECT_EQ(number, c.record.number);
        else EXPECT_TRUE(number.startsWith("VSK 01") && number.size() == 16) << number.toStdString();
        // The editor's record carries the union number, its 099 without $b.
        EXPECT_EQ(Content(editor->state.Mcolfield_allRecord, "001"), number);
        EXPECT_EQ(Content(editor->state.Mcolfield_allRecord, "099"), "|a" + number);

        const colfield held = Fetch(c.record, number);
        EXPECT_EQ(Content(held, c.changed), c.changedContent);
        EXPECT_EQ(Content(held, "099"), "|a" + number);
        EXPECT_TRUE(server.log().join('\n').contains("update answer 1" + number)) << server.log().join('\n').toStdString();
        editor->UnloadSelf();
        Settle();
    }
    // Nothing went in twice: one record still holds 红楼梦's ISBN.
    EXPECT_EQ(Search(kHongLouMeng, QuoteTerm("978-7-02-000220-7") + QStringLiteral("/7")).size(), 1);
}

// A new record with the ISBN of one the demo holds is a duplicate; 否 with an
// e-mail address sends it again with 997, and the demo's manual-handling
// answer is shown.
TEST_F(DemoCatalogueTest, DuplicateAnsweredNoGoesToManualHandling) {
    int dialogs = 0;
    QString question;
    std::function<void(FormRepDlg&)> answerNo = [&](FormRepDlg& d) {
        ++dialogs;
        question = d.Label1->text();
        QTest::mouseClick(d.OptRep[1], Qt::LeftButton);
        d.txtEmail->setFocus();
        QTest::keyClicks(d.txtEmail, QStringLiteral("cat@lib.example"));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    };
    subtest::AnswerModal<FormRepDlg>(answerNo);
    const colfield own = MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                               {"010", "  ", "|a978-7-02-000220-7"},
                                               {"101", "0 ", "|achi"},
                                               {"200", "1 ", "|a另一部红楼梦"}});
    Formbm* w = OpenRecord(own, "cnmarc");
    ASSERT_TRUE(w);
    SubmissionSessionOf(*w).state.flag_uploadtarget = {-1, 0, 0, 0, 0};
    SubmissionSessionOf(*w).state.n_updateaction = 1;
    ASSERT_TRUE(SubmissionSessionOf(*w).SendPreparedRecord(w->state.Mcolfield_allRecord));
    ASSERT_TRUE(ztest::WaitFor([&] { return !prompts.messages().isEmpty(); }, kWaitLimitMs)) << server.log().join('\n').toStdString();
    ztest::Settle(500);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(question, "系统判断VESKA库中已有相同记录VSK 012005000001（请见下方简单MARC），是否下载维护该记录？");
    ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join('/').toStdString();
    EXPECT_TRUE(prompts.messages().first().startsWith(
        "记录上载成功，已进入人工干预库，处理结果将以Email通知cat@lib.example|| 记录控制号VSK 01"))
        << prompts.messages().first().toStdString();
    // The record went again, with 997 and the address, and is held for
    // manual handling under the number the answer gave.
    EXPECT_EQ(server.log().filter("update db=demo_cn").size(), 2) << server.log().join('\n').toStdString();
    const QString number = prompts.messages().first().section(QStringLiteral("记录控制号"), 1);
    const colfield held = Fetch(kHongLouMeng, number);
    EXPECT_EQ(Content(held, "997"), "|au|bcat@lib.example");
    EXPECT_EQ(Content(held, "200"), "|a另一部红楼梦");
}


// 提交 from the editor, every dialog answered as it opens: the record the
// union catalogue stores holds every subfield as the cataloguer had it, a
// data bar in the data and the fill character of coded data staying data,
// and a 461's embedded field staying an embedded field.
TEST_F(DemoCatalogueTest, SubmittedRecordKeepsDataBarsAsData) {
    struct Case {
        const char* name;
        std::function<void(colfield&)> edit;
        QStringList lines;  // as yaz-marcdump reads them in the stored record
    } cases[] = {
        {"data bar in 200 $a, fill in 100 $a",
         [](colfield& r) {
             SetSubfieldData(r, "200", 1, QStringLiteral("红楼梦|续"));
             SetSubfieldData(r, "100", 1, QStringLiteral("20050101d1996||||em y0chiy0110    ea"));
         },
         {QStringLiteral("100    $a 20050101d1996||||em y0chiy0110    ea"),
          QStringLiteral("200 1  $a 红楼梦|续 $f 曹雪芹, 高鹗著")}},
        {"461 with an embedded field",
         [](colfield& r) { r.insert(QStringLiteral("461"), QStringLiteral(" 0"), QStringLiteral("|12001 |a石头记|v1"), -1); },
         {QStringLiteral("461  0 $1 2001  $a 石头记 $v 1"), QStringLiteral("200 1  $a 红楼梦 $f 曹雪芹, 高鹗著")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colfield record = Fetch(kHongLouMeng, QString::fromUtf8(kHongLouMeng.number));
        ASSERT_GT(record.count(), 3);
        // A new record of the cataloguer's own: no union number, no ISBN
        // the catalogue holds.
        for (int i = record.count(); i >= 1; --i)
            if (record.Item(i).id == "001" || record.Item(i).id == "099" || record.Item(i).id == "010")
                record.Delete(i);
        ASSERT_NO_FATAL_FAILURE(c.edit(record));
        // The cataloguer searched the union catalogue for the title first.
        const QString title = MarcRecordView(record).field("200").subfields(u'a').value(0);
        ASSERT_TRUE(SaveSearchHistory(*AppState().db_local, QuoteTerm(title) + QStringLiteral("/4////1/"),
                                      QStringLiteral("demo_cn"), QStringLiteral("GBK")));

        Formbm* w = OpenRecord(record, QStringLiteral("cnmarc"));
        ASSERT_TRUE(w);
        ActivateEditor(w);
        DefaultAnswers answers;
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), w->mnuSubmit));
        const QString stored = QStringLiteral("记录上载成功");
        QString said;
        ztest::WaitFor(
            [&] {
                for (const QString& b : answers.boxes)
                    if (b.startsWith(stored)) said = b;
                return !said.isEmpty() && w->mnuSubmit->isVisible() && !QApplication::activeModalWidget();
            },
            kWaitLimitMs);
        ASSERT_FALSE(said.isEmpty()) << answers.seen.join(" | ").toStdString() << "\n"
                                     << server.log().join('\n').toStdString();
        const QString number = said.mid(said.indexOf(QStringLiteral("VSK ")), 16);

        const QList<QByteArray> held = demotest::SearchBytes(server.port(), kHongLouMeng, demotest::NumberQuery(number));
        ASSERT_EQ(held.size(), 1) << number.toStdString();
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("held.mrc")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(held.first());
        file.close();
        QProcess dump;
        dump.start(QStringLiteral("yaz-marcdump"), {"-f", "GBK", "-t", "utf-8", "-o", "line", file.fileName()});
        ASSERT_TRUE(dump.waitForFinished(kWaitLimitMs));
        const QStringList read = QString::fromUtf8(dump.readAllStandardOutput()).split('\n');
        for (const QString& line : c.lines)
            EXPECT_TRUE(read.contains(line)) << line.toStdString() << "\nread:\n" << read.join('\n').toStdString();
        w->UnloadSelf();
        Settle();
    }
}

}  // namespace
