// The local temporary database opened by the program when it can only read
// the file: what the program records by itself while the cataloguer works
// (the download and upload statistics, the search history, the
// notifications listed and opened) is kept for the run and read back as
// usual; the cataloguer's own writes are refused as before; the file and
// its folder stay as they were, byte for byte, and the start's one notice
// says all this.  The mode holds for root too (file_permissions.h).
#include "localdb/local_database.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "query/search_history.h"
#include "submission/record_transfer_stat.h"
#include "update/notify_list_model.h"
#include "file_permissions.h"
#include "folder_snapshot.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

int Count(const QString& table, const QString& schema = QStringLiteral("main")) {
    return AppState().db_local->Scalar(QStringLiteral("SELECT count(*) FROM %1.%2").arg(schema, table)).toInt();
}

class LocalDatabaseReadOnly : public testing::Test {
protected:
    void SetUp() override {
        folder = TestTempDir() + "/db/";
        QDir().mkpath(folder);
        path = folder + kLocalDbFile;
        auto db = Database::Create(path);
        CreateLocalDatabaseSchema(*db);
        EnsureLocalAdministrator(*db, kDefaultLocalAdminName, kDefaultLocalAdminPassword, 1);
        // What earlier runs recorded.
        db->Execute("INSERT INTO table_stat (cur_date, cur_time, user, server, controlnum, status) "
                    "VALUES ('20240101', '09:00:00', 'admin', '127.0.0.1:demo_cn', 'VSK 1', 'down')");
        db->Execute("INSERT INTO table_sHis (stype, sword, dbname, cdate, ctime) VALUES ('4', 'OLD', 'demo_cn', "
                    "'20240101', '09:00:00')");
        db->Execute("INSERT INTO table_Notify (NewsName, URL, NewsState) VALUES ('旧通知', 'http://127.0.0.1:1/old', 1)");
        db->Close();
        AppState().str_dbpath = folder;
        AppState().str_username = kDefaultLocalAdminName;
    }
    void TearDown() override {
        AppState().db_local.reset();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Opens the file as the program's start opens it, the file's mode 0400
    // holding for the thread.
    void OpenReadOnly() {
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
        ThreadObeysFilePermissions obey;
        OpenLocalDatabase();
        ASSERT_FALSE(AppState().db_local->Writable());
    }

    QString folder, path;
};

TEST_F(LocalDatabaseReadOnly, WhatTheProgramRecordsByItselfIsKeptForTheRunAndTheFileStaysAsItWas) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    OpenReadOnly();
    if (HasFatalFailure()) return;
    const auto before = FolderSnapshot(folder);
    ScopedScriptedPrompts prompts;

    // A download, a search on a union host and a list of notifications, as
    // the search window and the notification window record them.
    EXPECT_TRUE(RecordTransferStat("VSK 2", "down", "127.0.0.1:demo_cn"));
    EXPECT_TRUE(SaveSearchHistory("\"红楼梦\"/4/////", "demo_cn", "GBK"));
    QList<NotifyEntry> entries{{"欢迎使用", "http://127.0.0.1:1/welcome"}, {"旧通知", "http://127.0.0.1:1/old"},
                               {"新书通报", "http://127.0.0.1:1/new"}};
    NotifyListModel list;
    EXPECT_NO_THROW(list.Load(entries, 3300, NotifyListModel::Recording::AllAtLoad));
    EXPECT_EQ(list.Icon(0), "new.gif");
    EXPECT_EQ(list.Icon(1), "dot.gif");  // opened in an earlier run
    EXPECT_EQ(list.Icon(2), "new.gif");
    EXPECT_EQ(list.OpenName(2), "http://127.0.0.1:1/new");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();

    // Read back as usual: the earlier runs' rows and this run's.
    EXPECT_EQ(AppState().db_local->Scalar("SELECT group_concat(controlnum, '/') FROM table_stat").toString(),
              "VSK 1/VSK 2");
    EXPECT_EQ(AppState().db_local->Scalar("SELECT group_concat(dbname || ':' || (sword = 'OLD'), '/') FROM table_sHis")
                  .toString(),
              "demo_cn:1/demo_cn:0");
    {
        StoredNotifications stored(*AppState().db_local);
        EXPECT_EQ(stored.State(entries[0]), 0);  // listed
        EXPECT_EQ(stored.State(entries[2]), 1);  // opened
    }
    // The file holds what it held.
    EXPECT_EQ(Count("table_stat"), 1);
    EXPECT_EQ(Count("table_sHis"), 1);
    EXPECT_EQ(Count("table_Notify"), 1);

    // A write the cataloguer asks for is refused, as the file can only be read.
    try {
        AppState().db_local->Execute("INSERT INTO table_marc (recordid, editid) VALUES (1, '1')");
        ADD_FAILURE() << "a record went into a file that can only be read";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrNo::DbReadOnly);
    }

    // Said once at the start: why, what cannot be saved, what is kept for
    // the run only, and that the rest works.
    const QString notice = [] {
        ThreadObeysFilePermissions obey;
        return LocalDatabaseReadOnlyNotice();
    }();
    EXPECT_TRUE(notice.contains(path)) << notice.toStdString();
    EXPECT_TRUE(notice.contains("文件的权限不允许写入")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("存入临时库、导入、删除等写入它的命令都不能保存")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("下载和上载的统计、检索历史和通知的阅读状态只记在这次运行中，程序结束后不保留；"
                                "检索、下载、编目和上载照常可用。"))
        << notice.toStdString();

    AppState().db_local->Close();
    EXPECT_EQ(FolderSnapshot(folder), before);
    // The next run finds the file's rows only.
    OpenReadOnly();
    EXPECT_EQ(Count("table_stat", "temp"), 1);
    EXPECT_EQ(Count("table_sHis", "temp"), 1);
}

// A file the program can write keeps every record in the file, and its
// start says nothing.
TEST_F(LocalDatabaseReadOnly, AFileThatCanBeWrittenKeepsTheRecordsInItself) {
    OpenLocalDatabase();
    ASSERT_TRUE(AppState().db_local->Writable());
    EXPECT_TRUE(RecordTransferStat("VSK 2", "down", "127.0.0.1:demo_cn"));
    EXPECT_EQ(Count("table_stat"), 2);
    EXPECT_EQ(LocalDatabaseReadOnlyNotice(), QString());
}

}  // namespace
