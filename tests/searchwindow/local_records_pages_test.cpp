// The local-records list of a window without widgets: a window context over
// real rows and a real local database file; the list's pages coloured by
// status, paging, the jump and refresh, vanished rows, and the export of the
// marked rows, all through the context alone.
#include "../search/session_test_support.h"
#include "localdb/local_schema.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/iso2709_writer.h"
#include "raw_marc21.h"
#include "searchwindow/local_records_pages.h"
#include "searchwindow/search_rows.h"
#include "test_env.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A window as the local-records list sees it through its context.
class FakeWindow : public SearchWindowContext {
public:
    FakeWindow() : m_session(m_host) {
        m_rows.mapping.SetDisplayColumns({QStringLiteral("题名")}, false);
    }
    ~FakeWindow() override { m_attachments.Clear(); }

    SearchSession& session() override { return m_session; }
    SearchRows& rows() override { return m_rows; }
    SearchWindowMode mode() const override { return SearchWindowMode::LocalRecords; }
    bool ownRecords() const override { return own; }
    void SetOwnRecords(bool o) override { own = o; }
    QString& exportFile() override { return m_exportFile; }
    void SetStatusText(const QString& text) override { statuses << text; }
    void SetBatchText(const QString& text) override { batch = text; }
    QString JumpText() override { return jump; }
    void SetupRecordGrid(bool newResult) override {
        ++layouts;
        m_rows.StartRecordList(::SetupRecordGrid(m_rows.mapping.str_dispcols, 12000, true), true, newResult);
    }
    void ShowRow(int row) override {
        m_rows.Highlight(row);
        m_rows.SetCurrent(row);
        shown << row;
    }
    bool ItemEnabled(const QString&) const override { return true; }
    void SetItemEnabled(const QString&, bool) override {}
    QWidget* DialogParent() override { return nullptr; }
    NotificationService* Notifications() override { return nullptr; }

    bool own = true;
    QStringList statuses;
    QString batch, jump;
    QList<int> shown;
    int layouts = 0;

protected:
    WindowAttachments& Attachments() override { return m_attachments; }

private:
    stest::FakeHost m_host;
    SearchRows m_rows;
    SearchSession m_session;
    QString m_exportFile;
    WindowAttachments m_attachments;
};

QByteArray Record(const QString& type, const QString& title) {
    colfield r;
    r.marctype = type;
    r.submarclen = 1;
    r.append("001", {}, "L" + title, type, "nothing");
    r.append(type == QLatin1String("usmarc") ? "245" : "200", "10", "|a" + title, type, "nothing");
    return WriteIso2709Record("GBK", type, r);
}

class LocalPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SaveSetting(kAppMain, "tree_us", "题名", "245 |a");
        SaveSetting(kAppMain, "tree_cn", "题名", "200 |a");
        SaveSetting(kAppMain, "batch", "batch", "4");
        db = Database::Create(TestTempDir() + "/ravodad.mdb");
        CreateLocalDatabaseSchema(*db);
        AppState().db_local = db;
        AppState().n_userid = 7;
        AppState().n_selbackcolor = 0x00C0C0C0;  // silver, as 0x00BBGGRR
    }
    void TearDown() override { AppState().db_local.reset(); }

    int Add(int owner, const QString& title, int editstatus, const QString& type = "usmarc") {
        LocalRecordRow row;
        row.editid = QString::number(owner);
        row.editmarc = Record(type, title);
        row.editstatus = editstatus;
        row.marctype = type;
        row.language = "GBK";
        row.edittime = "20261213";
        return LocalRecordStore(*db).AddRecord(row);
    }
    QStringList Column(int column) const {
        QStringList out;
        for (int r = 1; r <= window.rows().RowCount(); ++r) out << window.rows().Text(r, column);
        return out;
    }

    std::shared_ptr<Database> db;
    mutable FakeWindow window;
    ScopedScriptedPrompts prompts;
};

TEST_F(LocalPagesTest, PagesOfTheOwnListColouredByStatusWithTheFirstRowShown) {
    for (int i = 1; i <= 6; ++i) Add(7, QString("Own %1").arg(i), i == 2 ? 2 : 1);
    Add(8, "Not mine", 1);
    LocalRecordsPages& pages = window.Attached<LocalRecordsPages>();
    pages.ListLocalRecords();
    // Newest first, four to a page; the number column shows record numbers.
    EXPECT_EQ(Column(0), (QStringList{"6", "5", "4", "3"}));
    EXPECT_EQ(Column(1), (QStringList{"Own 6", "Own 5", "Own 4", "Own 3"}));
    EXPECT_EQ(window.batch, "第1到4条/6条记录");
    EXPECT_EQ(window.shown, QList<int>{1});
    EXPECT_EQ(window.rows().highlighted(), 1);
    EXPECT_EQ(window.rows().Record(2)->editid, "7");
    // The selection in the colour of the settings, the others by status:
    // editing blue.
    EXPECT_EQ(window.rows().Paint(1, 1).rgb, 0xC0C0C0u);
    EXPECT_EQ(window.rows().Paint(2, 0).rgb, 0x0000FFu);

    pages.NextPage();
    EXPECT_EQ(Column(0), (QStringList{"2", "1"}));
    EXPECT_EQ(window.batch, "第5到6条/6条记录");
    // Finished (editstatus 2): green.
    EXPECT_EQ(window.rows().Paint(1, 0).rgb, 0x00FF00u);
    pages.NextPage();  // nothing after the last page
    EXPECT_EQ(Column(0), (QStringList{"2", "1"}));
    pages.PreviousPage();
    EXPECT_EQ(Column(0), (QStringList{"6", "5", "4", "3"}));

    // The jump takes a record number; refused ones say why and leave the page.
    const struct {
        const char* typed;
        const char* message;
        QStringList page;
    } jumps[] = {{"2", nullptr, {"2", "1"}},
                 {"abc", "输入的序号不是数字", {"2", "1"}},
                 {"9", "没找到该记录", {"2", "1"}},
                 {" ", nullptr, {"2", "1"}},
                 {"5", nullptr, {"5", "4", "3", "2"}}};
    for (const auto& j : jumps) {
        prompts.clear();
        window.jump = QString::fromUtf8(j.typed);
        pages.Jump();
        EXPECT_EQ(prompts.messages(), j.message ? QStringList{QString::fromUtf8(j.message)} : QStringList()) << j.typed;
        EXPECT_EQ(Column(0), j.page) << j.typed;
    }

    // A row deleted after the list was read: its page says so and shows the rest.
    LocalRecordStore(*db).DeleteOwnRecord("7", 4);
    prompts.clear();
    pages.Refresh();
    EXPECT_EQ(prompts.messages(), QStringList{"记录被删除"});
    EXPECT_EQ(Column(0), (QStringList{"5", "3", "2"}));
}

TEST_F(LocalPagesTest, TheProofReadingListAndAnEmptyOne) {
    Add(8, "Finished by 8", 2);
    Add(8, "Still editing", 1);
    window.own = false;
    LocalRecordsPages& pages = window.Attached<LocalRecordsPages>();
    EXPECT_EQ(pages.kind(), LocalListKind::Proof);
    pages.ListLocalRecords();
    EXPECT_EQ(Column(1), QStringList{"Finished by 8"});
    // Waiting for proof-reading: white.
    EXPECT_EQ(window.rows().Paint(1, 0).rgb, 0xFFFFFFu);

    window.own = true;
    prompts.clear();
    pages.ListLocalRecords();
    EXPECT_EQ(prompts.messages(), QStringList{"没有记录"});
    EXPECT_EQ(window.rows().RowCount(), 0);
    EXPECT_EQ(window.batch, QString());
    EXPECT_EQ(pages.list(), nullptr);
}

TEST_F(LocalPagesTest, MarkedRowsAreExportedWholeOrNotAtAll) {
    Add(7, "First", 1);
    Add(7, "中文", 1, "cnmarc");
    Add(7, "Third", 1);
    LocalRecordsPages& pages = window.Attached<LocalRecordsPages>();
    pages.ListLocalRecords();
    window.rows().SetMarked(1, true);  // Third
    window.rows().SetMarked(3, true);  // First
    const QString path = TestTempDir() + "/out.opf";
    // The new file is made when the user agrees; its name is the window's
    // export file, which the remote export shares.
    prompts.answerText(path).answer(vbYes);
    pages.ExportMarkedRows();
    EXPECT_EQ(prompts.messages(), (QStringList{path + "\n该文件不存在。\n要创建该文件吗？", "共导出2记录， 存入文件" + path}));
    EXPECT_EQ(window.exportFile(), path);
    EXPECT_EQ(pages.n_transfercount, 2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.count('\x1D'), 2);
    EXPECT_TRUE(bytes.contains("Third"));
    EXPECT_FALSE(bytes.contains("中文"));

    // A change of type with "Yes" stops the export; what was written stays.
    window.rows().SetMarked(2, true);
    prompts.clear();
    prompts.answerText(path).answer(vbYes);
    pages.ExportMarkedRows();
    EXPECT_EQ(prompts.messages(), (QStringList{"marc类型不同，是否停止导出", "共导出1记录， 存入文件" + path}));
}

// Rows an older version stored: a record with illegal tags, one with a
// subfield code no character set writes, one that does not read.  The page
// shows them all with one box only, for the record that fails, naming it; the
// export of the marked rows writes what it can and names, once, the rows it
// passed over and the rows written without their illegal fields.
TEST_F(LocalPagesTest, BoxesAboutStoredRowsNameThemAndIllegalTagsBringNone) {
    const auto stored = [this](const QByteArray& record) {
        LocalRecordRow row;
        row.editid = "7";
        row.editmarc = record + '\0';
        row.editstatus = 1;
        row.marctype = "usmarc";
        row.language = "utf-8";
        row.edittime = "20261213";
        return LocalRecordStore(*db).AddRecord(row);
    };
    const int illegal =
        stored(RawMarc21Record('a', {{"001", "h1"}, {"CID", "  \x1f" "a1"}, {"245", "10\x1f" "aKept"}}));
    const int code = stored(RawMarc21Record('a', {{"001", "c1"}, {"245", "10\x1f\xEF\xBF\xBD" "bX"}}));
    const int broken = stored("00099nam a2200037   4500245001");
    const int good = Add(7, "Good", 1);
    LocalRecordsPages& pages = window.Attached<LocalRecordsPages>();
    pages.ListLocalRecords();
    ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join(" | ").toStdString();
    EXPECT_TRUE(prompts.messages()[0].startsWith(QStringLiteral("记录%1出错（").arg(broken)))
        << prompts.messages()[0].toStdString();
    EXPECT_EQ(Column(0), (QStringList{QString::number(good), QString::number(broken), QString::number(code),
                                      QString::number(illegal)}));

    for (int r = 1; r <= 4; ++r) window.rows().SetMarked(r, true);
    const QString path = TestTempDir() + "/marked.opf";
    prompts.clear();
    prompts.answerText(path).answer(vbYes);
    pages.ExportMarkedRows();
    EXPECT_EQ(prompts.messages(),
              (QStringList{path + "\n该文件不存在。\n要创建该文件吗？", "共导出2记录， 存入文件" + path,
                           QStringLiteral("记录%1（目次超出记录数据）、"
                                          "记录%2（字段 245 的子字段代码“|\uFFFD”（U+FFFD）不是单字节的 ASCII 字符）没有导出。")
                               .arg(broken)
                               .arg(code),
                           QStringLiteral("记录%1存在非法字段（字段号CID），这些字段没有导出。").arg(illegal)}));
    EXPECT_EQ(pages.n_transfercount, 2);
}

}  // namespace
