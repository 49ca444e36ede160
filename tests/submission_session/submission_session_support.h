#pragma once
// The upload session's tests: a fresh local database with the union host
// "Union" in the settings, the window stand-in, and the start most of them
// share (the test union catalogue server or a silent listener, the Chinese
// book in the window and a session on it).
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "submission/submission_session.h"
#include "submission_records.h"
#include "window_stand_in.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <QTcpServer>

#include <optional>

#include <gtest/gtest.h>

// A Chinese book, with an ISBN field when `isbnField` is given.
inline colfield ChineseBook(const char* isbnField = nullptr) {
    return isbnField ? MakeRecord(QStringLiteral("cnmarc"), {{"000", "", "nam0   "},
                                                             {"010", "  ", isbnField},
                                                             {"200", "1 ", "|a上载测试|f编者"}})
                     : MakeRecord(QStringLiteral("cnmarc"), {{"000", "", "nam0   "}, {"200", "1 ", "|a上载测试|f编者"}});
}

class SubmissionSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = UseFreshLocalDatabase();
        SaveSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"), QStringLiteral("Union"));
        SaveSetting(kAppMain, QStringLiteral("defaulthost1\\cndatabase"), QStringLiteral("databasename"), QStringLiteral("demo_cn"));
        SetHost(QStringLiteral("Union"), 0, {{"checkuser", "True"}});
    }
    void TearDown() override {
        // The session goes before its server and the local database.
        uploadSession.reset();
        unionServer.reset();
        silent.close();
        AppState().db_local.reset();
    }

    // The settings of a fresh installation (rule tree, validation tables),
    // with the union host of these tests.
    static void SeedWithUnionHost() {
        SeedTestSettings();
        SaveSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"), QStringLiteral("Union"));
        SaveSetting(kAppMain, QStringLiteral("defaulthost1\\cndatabase"), QStringLiteral("databasename"), QStringLiteral("demo_cn"));
        SetHost(QStringLiteral("Union"), 0, {{"checkuser", "True"}});
    }

    static void SetHost(const QString& name, int port, std::initializer_list<std::pair<const char*, const char*>> values) {
        const QString section = QStringLiteral("Hosts\\") + name;
        SaveSetting(kAppMain, section, QStringLiteral("URL"), QStringLiteral("127.0.0.1"));
        SaveSetting(kAppMain, section, QStringLiteral("port"), QString::number(port));
        SaveSetting(kAppMain, section, QStringLiteral("version"), QStringLiteral("3"));
        SaveSetting(kAppMain, section, QStringLiteral("language"), QString());
        for (const auto& [k, v] : values) SaveSetting(kAppMain, section, QString::fromUtf8(k), QString::fromUtf8(v));
    }
    static void UsePort(int port) {
        SaveSetting(kAppMain, QStringLiteral("Hosts\\Union"), QStringLiteral("port"), QString::number(port));
    }
    static void UseServer(const ztest::TestServer& s) { UsePort(s.port()); }
    // The union server over a GBK CNMARC database file, merging the records
    // sent with 099 $b "m", and the session pointed at it.
    static bool StartMergingServer(ztest::TestServer& s, const QString& file) {
        if (!s.start({"--db", "demo_cn=" + file + ",syntax=unimarc,charset=gbk", "--anonymous", "--number-prefix",
                      "VSK 1", "--merge"}))
            return false;
        UseServer(s);
        return true;
    }

    // The start most upload tests share: `unionServer` run with `serverArgs`
    // and the union host pointed at it, then NewSession().
    ::testing::AssertionResult StartUpload(const QStringList& serverArgs) {
        unionServer.emplace();
        if (!unionServer->start(serverArgs))
            return ::testing::AssertionFailure() << "the test server did not start with " << serverArgs.join(' ').toStdString();
        UseServer(*unionServer);
        NewSession();
        return ::testing::AssertionSuccess();
    }
    // The union host pointed at `silent`, a listener on loopback that takes
    // the connection and never answers.
    ::testing::AssertionResult UseSilentListener() {
        if (!silent.listen(QHostAddress::LocalHost))
            return ::testing::AssertionFailure() << "no listener: " << silent.errorString().toStdString();
        UsePort(silent.serverPort());
        return ::testing::AssertionSuccess();
    }
    // The Chinese book in the window and `uploadSession` on the window,
    // starting from `vars`.
    void NewSession() {
        window.record = ChineseBook();
        uploadSession.emplace(window);
        uploadSession->state = vars;
    }

    QStringList StatRows() {
        QStringList rows;
        auto rs = db->OpenRecordset(QStringLiteral("select server, status, user, controlnum from table_stat order by statid"));
        for (; !rs->IsEOF(); rs->MoveNext())
            rows << rs->Fields(QStringLiteral("server")).toString() + QLatin1Char(' ') + rs->Fields(QStringLiteral("status")).toString() +
                        QLatin1Char(' ') + rs->Fields(QStringLiteral("user")).toString();
        return rows;
    }
    static int InitLines(const ztest::TestServer& s) {
        int n = 0;
        for (const QString& l : s.log())
            if (l.startsWith(QLatin1String("init"))) ++n;
        return n;
    }
    static bool WaitIdle(SubmissionSession& session, int ms = kWaitLimitMs) {
        return ztest::WaitFor(
            [&] { return session.state.flag_session1 == 0 && session.state.flag_session2 == 0 && !session.Timer1->isActive(); }, ms);
    }
    static QStringList Messages(const ScriptedPrompts& p) {
        QStringList out;
        for (const AskedPrompt& a : p.asked()) out << a.text;
        return out;
    }

    std::shared_ptr<Database> db;
    SubmissionState vars = StartingState();
    WindowStandIn window;
    // What StartUpload, UseSilentListener and NewSession set up.
    std::optional<ztest::TestServer> unionServer;
    QTcpServer silent;
    std::optional<SubmissionSession> uploadSession;
};
