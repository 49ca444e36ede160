// The notification check and the notification list over a real
// table_Notify.
#include "update/notifications.h"
#include "update/notify_list_model.h"

#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "test_env.h"
#include "wait_limits.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

const QChar RS(30), US(31);

QString Text(const QList<QPair<QString, QString>>& entries) {
    QStringList records;
    for (const auto& e : entries) records << (e.second.isNull() ? e.first : e.first + US + e.second);
    return records.join(RS);
}

class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::Create(TestHome() + "/ravodad.mdb");
        CreateLocalDatabaseSchema(*db);
        AppState().db_local = db;
        previous = SetNotifyWindowShower([this](NotifyCheckResult& r) {
            ++shown;
            remindSeen << (r.offerReminder ? -1 : 0);
            if (loadOnShow) model.Load(r.entries);
        });
    }
    void TearDown() override { SetNotifyWindowShower(previous); }

    int State(const QString& name, const QString& url) {
        const QVariant v = db->Scalar("select NewsState from table_Notify where NewsName=? and URL=?", {name, url});
        return v.isValid() ? v.toInt() : -9;
    }
    QString Setting(const char* key) { return GetSetting(kAppMain, kNotifySection, key); }
    NotifyCheckResult Check(const NotifySource& from, const QString& text, bool manual) {
        return checker.Check(from, text, manual ? NotificationPurpose::Requested : NotificationPurpose::Ordinary);
    }
    QStringList Names() const {
        QStringList out;
        for (const NotifyEntry& e : checker.LastList()) out << e.name;
        return out;
    }
    QStringList Urls() const {
        QStringList out;
        for (const NotifyEntry& e : checker.LastList()) out << e.url;
        return out;
    }

    NotificationChecker checker;
    std::shared_ptr<Database> db;
    NotifyWindowShower previous;
    NotifyListModel model;
    bool loadOnShow = true;
    int shown = 0;
    QList<int> remindSeen;
    NotifySource source{"z.example.org", 21210, "reader", "pw-of-reader"};
};

TEST(NotifyText, Parsing) {
    struct Case {
        QString text;
        QStringList names;
        QStringList urls;
    } cases[] = {
        {QString("第一条通知") + US + "http://a/1" + RS + "Second" + US + " http://b/2 ", {"第一条通知", "Second"},
         {"http://a/1", "http://b/2"}},
        {QString(" one ") + US + " u " + RS + "two", {"one", "two"}, {"u", ""}},
        {QString(RS) + "   " + RS + RS + "x" + US + "y" + US + "ignored" + RS, {"x"}, {"y"}},
        {"  ", {}, {}},
        {"", {}, {}},
        {QString("only") + US, {"only"}, {""}},
    };
    for (const Case& c : cases) {
        QStringList names, urls;
        for (const NotifyEntry& e : ParseNotifyText(c.text)) {
            names << e.name;
            urls << e.url;
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(urls, c.urls);
    }
}

TEST_F(Notifications, TwoNoticesAreListedAndRemembered) {
    const QString text = Text({{"系统维护通知 2025", "http://notify.example.org/1"}, {"新版本发布", "https://n/2"}});
    NotifyCheckResult r = Check(source, text, false);
    EXPECT_TRUE(r.isNew);
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(Names(), (QStringList{"系统维护通知 2025", "新版本发布"}));
    EXPECT_EQ(Urls(), (QStringList{"http://notify.example.org/1", "https://n/2"}));
    EXPECT_EQ(r.entries.size(), 2);
    EXPECT_EQ(remindSeen, QList<int>{-1});
    // The list: both new, both inserted with state 0.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.Icon(0), "new.gif");
    EXPECT_EQ(model.Icon(1), "new.gif");
    EXPECT_EQ(model.data(model.index(1, NotifyListModel::NameColumn)).toString(), "新版本发布");
    EXPECT_EQ(model.data(model.index(1, NotifyListModel::AddressColumn)).toString(), "https://n/2");
    EXPECT_EQ(model.data(model.index(1, NotifyListModel::IconColumn), NotifyListModel::IconRole).toString(), "new.gif");
    EXPECT_EQ(State("系统维护通知 2025", "http://notify.example.org/1"), 0);
    EXPECT_EQ(State("新版本发布", "https://n/2"), 0);
    // The server is remembered; the port as a whole number.
    EXPECT_EQ(Setting("NotifyRemin"), "False");
    EXPECT_EQ(Setting("NotifyURL"), "z.example.org");
    EXPECT_EQ(Setting("NotifyPort"), "21210");
    EXPECT_EQ(Setting("NotifyUsername"), "reader");

    // Opening the second: state 1, its icon "dot.gif".
    EXPECT_EQ(model.OpenName(1), "https://n/2");
    EXPECT_EQ(State("新版本发布", "https://n/2"), 1);
    EXPECT_EQ(model.Icon(1), "dot.gif");

    // The next listing marks entry 0 opened.
    QList<NotifyEntry> list = checker.LastList();
    model.Load(list);
    EXPECT_EQ(State("系统维护通知 2025", "http://notify.example.org/1"), 1);
    EXPECT_EQ(model.Icon(0), "dot.gif");
    EXPECT_EQ(model.Icon(1), "dot.gif");
    EXPECT_EQ(db->Scalar("select count(*) from table_Notify").toInt(), 2);
}

TEST_F(Notifications, ApostrophesAreStoredAndFound) {
    const QString text = Text({{"O'Brien's notice", "http://x/?q='1'"}, {"Robert'); drop table table_Notify;--", ""}});
    EXPECT_TRUE(Check(source, text, false).isNew);
    EXPECT_EQ(State("O'Brien's notice", "http://x/?q='1'"), 0);
    EXPECT_TRUE(db->TableExists("table_Notify"));
    EXPECT_EQ(db->Scalar("select count(*) from table_Notify where NewsName=?", {"Robert'); drop table table_Notify;--"}).toInt(), 1);
    // Known now: a second automatic check in another run finds nothing new.
    AppState().flag_notifyshown = 0;
    const NotifyCheckResult r = Check(source, text, false);
    EXPECT_FALSE(r.isNew);
}

TEST_F(Notifications, ANewListShowsOnceARun) {
    // The list comes with every connection's Init answer: shown for the
    // first, new; the connections after it in the run show nothing.
    const QString text = Text({{"n1", "http://a/1"}});
    AppState().flag_notifyshown = 0;
    EXPECT_TRUE(Check(source, text, false).shown);
    EXPECT_FALSE(Check(source, text, false).shown);
    EXPECT_FALSE(Check(source, text, false).shown);
    EXPECT_EQ(shown, 1);
}

TEST_F(Notifications, WhenTheWindowShows) {
    const QString text = Text({{"n1", "http://a/1"}, {"n2", "http://a/2"}});
    struct Case {
        const char* what;
        bool known;        // both rows already in table_Notify
        QString remin;     // NotifyRemin before
        int shownBefore;   // flag_notifyshown before
        bool manual;
        bool shows;
        int remind;        // -1: the window offers the reminder; 0: only "关闭"
        QString reminAfter;
    } cases[] = {
        {"new, automatic", false, "True", -1, false, true, -1, "False"},
        {"new, manual", false, "True", 0, true, true, -1, "False"},
        {"known, automatic, remind off", true, "True", 0, false, false, 0, "True"},
        {"known, automatic, shown this run", true, "False", -1, false, false, 0, "False"},
        {"known, automatic, first time", true, "False", 0, false, true, -1, "False"},
        {"known, automatic, no setting", true, "", 0, false, true, -1, ""},
        {"known, manual, remind off", true, "True", -1, true, true, 0, "True"},
        {"known, manual, remind on", true, "False", -1, true, true, -1, "False"},
    };
    loadOnShow = false;
    for (const Case& c : cases) {
        db->Execute("delete from table_Notify");
        if (c.known) {
            db->Execute("insert into table_Notify values('n1','http://a/1',1)");
            db->Execute("insert into table_Notify values('n2','http://a/2',0)");
        }
        DeleteSetting(kAppMain, kNotifySection);
        if (!c.remin.isEmpty()) SaveSetting(kAppMain, kNotifySection, "NotifyRemin", c.remin);
        AppState().flag_notifyshown = c.shownBefore;
        shown = 0;
        remindSeen.clear();
        const NotifyCheckResult r = Check(source, text, c.manual);
        EXPECT_EQ(r.shown, c.shows) << c.what;
        EXPECT_EQ(shown, c.shows ? 1 : 0) << c.what;
        if (c.shows) EXPECT_EQ(remindSeen.value(0), c.remind) << c.what;
        EXPECT_EQ(Setting("NotifyRemin"), c.reminAfter) << c.what;
        // A manual check with nothing new does not remember the server.
        const bool remembers = c.shows && !(c.known && c.manual);
        EXPECT_EQ(Setting("NotifyURL").isEmpty(), !remembers) << c.what;
        // A showing, for something new or not, is the run's showing.
        EXPECT_EQ(AppState().flag_notifyshown, c.shows ? -1 : c.shownBefore) << c.what;
    }
}

TEST_F(Notifications, APasswordIsKeptOnlyWhenTheHostKeepsPasswords) {
    // Host "a" keeps passwords, host "b" does not; "c" is not listed.
    for (const auto& h : QList<QStringList>{{"a", "z.example.org", "21210", "True"}, {"b", "y.example.org", "210", "False"}}) {
        SaveSetting(kAppMain, "Hosts\\HostListing", h[0], h[0]);
        SaveSetting(kAppMain, "Hosts\\" + h[0], "URL", h[1]);
        SaveSetting(kAppMain, "Hosts\\" + h[0], "port", h[2]);
        SaveSetting(kAppMain, "Hosts\\" + h[0], "mempasswd", h[3]);
    }
    struct Case {
        NotifySource source;
        bool stored;
    } cases[] = {
        {{"z.example.org", 21210, "u1", "secret-1"}, true},
        {{"Y.example.org", 210, "u2", "secret-2"}, false},
        {{"c.example.org", 210, "u3", "secret-3"}, false},
        {{"z.example.org", 210, "u4", "secret-4"}, false},  // another port: another server
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString text = Text({{QString("fresh %1").arg(++n), "http://x"}});
        Check(c.source, text, false);
        EXPECT_EQ(SettingsStore::instance().contains(kAppMain, kNotifySection, "NotifyPasswd"), c.stored)
            << c.source.hostAddress.toStdString();
        if (c.stored) EXPECT_EQ(Setting("NotifyPasswd"), c.source.password);
        const NotifyServer server = ReadNotifyServer();
        EXPECT_EQ(server.url, c.source.hostAddress);
        EXPECT_EQ(server.port, QString::number(c.source.port));
        EXPECT_EQ(server.userName, c.source.userName);
        EXPECT_EQ(server.password, c.source.password);
    }
    // Nothing held is ever written.
    for (const auto& p : GetAllSettings(kAppMain, kNotifySection))
        for (const char* secret : {"secret-2", "secret-3", "secret-4"}) EXPECT_NE(p.second, secret);
}

TEST_F(Notifications, TheFirstEntryWithoutAnAddressAndEmptyTexts) {
    const QString text = Text({{"通知：本周六系统维护，暂停服务", QString()}, {"second", QString()}});
    Check(source, text, false);
    // Entry 0 takes its name from the ninth character on as its address; later entries stay without one.
    EXPECT_EQ(Urls(), (QStringList{"维护，暂停服务", ""}));
    EXPECT_EQ(model.Address(0), "维护，暂停服务");
    EXPECT_EQ(State("second", ""), 0);
    EXPECT_EQ(db->Scalar("select count(*) from table_Notify where URL is null").toInt(), 0);
    // A text without records keeps the previous list.
    loadOnShow = false;
    Check(source, " \x1e ", true);
    EXPECT_EQ(Names(), (QStringList{"通知：本周六系统维护，暂停服务", "second"}));
    EXPECT_EQ(Urls(), (QStringList{"维护，暂停服务", ""}));
    // Before any list there is nothing to show.
    NotificationChecker fresh;
    shown = 0;
    EXPECT_FALSE(fresh.Check(source, "", NotificationPurpose::Requested).shown);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(fresh.LastList().isEmpty());
}

// The list against what table_Notify already holds: a notification
// without an address is known by its name (the first stored row of the
// name, in name and address order), one listed twice is inserted once.
TEST_F(Notifications, ListedAgainstTheStoredStates) {
    db->Execute("insert into table_Notify values('乙','http://b2',1)");
    db->Execute("insert into table_Notify values('乙','http://b1',0)");
    db->Execute("insert into table_Notify values('丁',NULL,1)");
    QList<NotifyEntry> list = {{"甲", "http://a"}, {"乙", ""}, {"丙", "http://c"},
                               {"丙", "http://c"}, {"丁", ""},  {"乙", "http://b2"}};
    model.Load(list);
    EXPECT_EQ(model.Icon(0), "new.gif");  // marked opened only once it is stored
    EXPECT_EQ(model.Icon(1), "new.gif");  // 乙 by its name: the row of http://b1
    EXPECT_EQ(model.Icon(2), "new.gif");
    EXPECT_EQ(model.Icon(3), "new.gif");
    EXPECT_EQ(model.Icon(4), "dot.gif");  // 丁 by its name, its stored address NULL
    EXPECT_EQ(model.Icon(5), "dot.gif");
    EXPECT_EQ(db->Scalar("select count(*) from table_Notify where NewsName='丙'").toInt(), 1);
    EXPECT_EQ(db->Scalar("select count(*) from table_Notify").toInt(), 5);
    EXPECT_EQ(State("甲", "http://a"), 0);
}

// A long list loaded in slices, as the window loads it: the first rows are
// recorded at once, the rest from the event loop in list order; every row
// shows its stored state before its turn comes; a check made while the
// recording is still going finishes it first, and so finds nothing new.
TEST_F(Notifications, AListRecordedInSlicesShowsItsStatesAndIsFinishedBeforeTheNextCheck) {
    const int count = 1500;
    QList<NotifyEntry> list;
    QStringList records;
    // Stored before: every fifth from 2 opened, every fifth from 4 not; a
    // name without an address, known by its name; one notice listed twice.
    auto expectedState = [](int i) { return i % 5 == 2 || i == 900 ? 1 : 0; };
    RunInTransaction(*db, [&] {
        for (int i = 0; i < count; ++i) {
            NotifyEntry e{QString("通知第%1号").arg(i), i == 900 ? QString() : QString("http://n/%1").arg(i)};
            if (i == 1001) e = list.at(1000);
            if (i % 5 == 2 || i % 5 == 4)
                db->Execute("insert into table_Notify values(?,?,?)", {e.name, e.url, expectedState(i)});
            list << e;
            records << (e.url.isEmpty() ? e.name : e.name + US + e.url);
        }
        db->Execute("insert into table_Notify values(?,?,1)", {list.at(900).name, "http://elsewhere/900"});
    });
    const int storedBefore = db->Scalar("select count(*) from table_Notify").toInt();

    NotifyListModel shown;
    QList<NotifyEntry> shownList = list;
    shown.Load(shownList, NotifyListModel::kLoadNameColumnTwips, NotifyListModel::Recording::InSlices);
    ASSERT_EQ(shown.rowCount(), count);
    EXPECT_EQ(shown.RecordedRows(), NotifyListModel::kRecordedAtLoad);
    EXPECT_EQ(db->Scalar("select count(*) from table_Notify").toInt(),
              storedBefore + NotifyListModel::kRecordedAtLoad * 3 / 5);
    // Rows not recorded yet show what is stored.
    for (int i : {0, 2, 4, 5, 898, 899, 900, 1000, 1001, 1497, 1499})
        EXPECT_EQ(shown.Icon(i), expectedState(i) ? "dot.gif" : "new.gif") << i;

    // The next check finds every notice recorded: nothing new.
    loadOnShow = false;
    const NotifyCheckResult r = Check(source, records.join(RS), true);
    EXPECT_FALSE(r.isNew);
    EXPECT_TRUE(r.allRecorded);
    EXPECT_EQ(shown.RecordedRows(), count);
    // Each listed notice once (the one listed twice, and the one known by
    // its name, not again), with its state.
    EXPECT_EQ(db->Scalar("select count(*) from table_Notify").toInt(), storedBefore + (count * 3 / 5 - 2));
    for (int i = 0; i < count; i += 7)
        if (i != 900) EXPECT_EQ(State(list.at(i).name, list.at(i).url), expectedState(i)) << i;

    // Left to itself, a list loaded in slices is recorded from the event loop.
    db->Execute("delete from table_Notify");
    NotifyListModel later;
    later.Load(shownList, NotifyListModel::kLoadNameColumnTwips, NotifyListModel::Recording::InSlices);
    EXPECT_LT(later.RecordedRows(), count);
    QElapsedTimer clock;
    clock.start();
    while (later.RecordedRows() < count && clock.elapsed() < kWaitLimitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(later.RecordedRows(), count);
    EXPECT_EQ(db->Scalar("select count(*) from table_Notify").toInt(), count - 1);
}

TEST_F(Notifications, ADatabaseFailureIsReported) {
    AppState().db_local.reset();
    ScopedScriptedPrompts prompts;
    const NotifyCheckResult r = Check(source, Text({{"n", "http://n"}}), false);
    EXPECT_FALSE(r.shown);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(prompts.messages().size(), 1);
}

TEST(NotifyList, RowHeightsAndAddresses) {
    struct Case {
        int length;
        int height;
    } cases[] = {{0, 300}, {20, 300}, {21, 560}, {39, 560}, {40, 840}, {41, 840}, {200, 3080}, {201, 3000}, {5000, 3000}};
    for (const Case& c : cases) EXPECT_EQ(NotifyRowHeight(c.length, 3300), c.height) << c.length;
    EXPECT_EQ(NotifyRowHeight(5, 0), NotifyRowHeight(5, 160));  // no division by a zero width
    struct Address {
        const char* text;
        bool opens;
    } addresses[] = {
        {"http://notify.example.org/a?b=1", true}, {"https://n.example.org/", true}, {"HTTPS://N.EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},              {"javascript:alert(1)", false}, {"ftp://h/x", false},
        {"维护，暂停服务", false},                 {"", false},                     {"http://", false},
        {"data:text/html,<b>x</b>", false},
    };
    for (const Address& a : addresses) EXPECT_EQ(IsOpenableNotifyAddress(a.text), a.opens) << a.text;
}

}  // namespace
