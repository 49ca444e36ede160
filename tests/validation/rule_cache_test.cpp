// The rule checker keeps what it has read of a rule tree from one run to the
// next: a change of the settings between two runs -- a written or deleted
// value, a section written under another spelling, another process's write,
// another store opened -- must show in the second run, never the tree the
// first run read.
#include "validation/rule_checker.h"

#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "seed/seed_defaults.h"
#include "test_env.h"
#include "validation/rule_check_run.h"
#include "validation_fixture.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <sqlite3.h>

namespace {

// A MARC 21 record without 008 (family 1 reports it) whose 245 has no
// subfield b, twice.
colfield Record() {
    return MakeRecord(QStringLiteral("usmarc"), {{"000", "", "00000nam a2200000 a 4500"},
                                                 {"001", "", "ocm00000001"},
                                                 {"040", "  ", "|aDLC|cDLC"},
                                                 {"245", "10", "|aA title /|cby someone."},
                                                 {"245", "10", "|aAnother title."},
                                                 {"650", " 0", "|aCataloging."}});
}

const QString kRules = QStringLiteral("configuration\\usmarc");

void SeedInto(const QString& configHome) {
    QDir().mkpath(configHome);
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    SettingsStore::resetInstance();
    SeedOptions o;
    o.passwordIterations = 1000;
    SeedSettings(o);
}

// Rewrites a stored value through a connection of its own, as another
// program sharing the settings file does.
void WriteAsAnotherProcess(const QString& app, const QString& section, const char* key, const char* value) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(SettingsStore::instance().fileName().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE setting SET value = ?1 WHERE path = ?2 AND name = ?3", -1, &st, nullptr),
              SQLITE_OK);
    const QByteArray path = SettingsStore::NormalizePath(app, section).toUtf8();
    sqlite3_bind_text(st, 1, value, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, path.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, key, -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The message list of one run of the given families (empty when clean).
std::string RunFamilies(const char* families) {
    CheckMarc(Record(), QStringLiteral("usmarc"), 0, QString::fromUtf8(families));
    return LastRuleCheck().str_errorlist.toStdString();
}

TEST(RuleTreeBetweenRuns, ASettingsChangeShowsInTheNextRun) {
    ScopedScriptedPrompts prompts;
    const std::string missing008 = "必备字段 008 不存在.\n";
    const std::string repeated245 = "字段 245 是不可重复的.\n";
    struct Case {
        const char* name;
        const char* families;
        std::string before;
        std::function<void()> change;
        std::string after;
    } cases[] = {
        {"a mandatory field no longer mandatory", "1", missing008,
         [] { SaveSetting(kAppMy, kRules + QStringLiteral("\\008"), QStringLiteral("necessary"), QString()); }, ""},
        {"a field made mandatory", "1", missing008,
         [] { SaveSetting(kAppMy, kRules + QStringLiteral("\\250"), QStringLiteral("necessary"), QStringLiteral("M")); },
         missing008 + "必备字段 250 不存在.\n"},
        {"a subfield made mandatory, reported for each 245", "1", missing008,
         [] {
             SaveSetting(kAppMy, kRules + QStringLiteral("\\245\\|b"), QStringLiteral("necessary"), QStringLiteral("M"));
         },
         missing008 + "必备字段 245|b 不存在.\n必备字段 245|b 不存在.\n"},
        {"written under another spelling", "1", missing008,
         [] {
             SaveSetting(QStringLiteral("D3950URODIR\\MyApp"), QStringLiteral("CONFIGURATION\\USMARC\\008"),
                         QStringLiteral("NECESSARY"), QStringLiteral("O"));
         },
         ""},
        {"an indicator rule changed", "01", repeated245,
         [] { SaveSetting(kAppMy, kRules + QStringLiteral("\\245"), QStringLiteral("indicator1"), QStringLiteral("0")); },
         "字段 245的指示符1 的取值范围是 0,所以 1 是错误的.\n" + repeated245},
        {"a field made repeatable", "01", repeated245,
         [] { SaveSetting(kAppMy, kRules + QStringLiteral("\\245"), QStringLiteral("repeat"), QStringLiteral("R")); }, ""},
        {"a field rule deleted", "01", repeated245,
         [] { DeleteSetting(kAppMy, kRules + QStringLiteral("\\650")); }, repeated245 + "字段 650 在规则中不存在.\n"},
        {"the member list deleted", "1", missing008,
         [] { DeleteSetting(kAppMy, kRules + QStringLiteral("\\member")); }, ""},
        {"another process writes", "1", missing008,
         [] {
             WriteAsAnotherProcess(kAppMy, kRules + QStringLiteral("\\008"), "necessary", "");
             // Reads look for another process's writes at most every 200 ms.
             QThread::msleep(300);
         },
         ""},
        {"the store opened again after another process wrote", "1", missing008,
         [] {
             WriteAsAnotherProcess(kAppMy, kRules + QStringLiteral("\\008"), "necessary", "");
             SettingsStore::resetInstance();
         },
         ""},
    };
    int row = 0;
    for (const Case& c : cases) {
        SeedInto(TestTempDir() + QStringLiteral("/config%1").arg(++row));
        EXPECT_EQ(RunFamilies(c.families), c.before) << c.name;
        // A second run on the unchanged tree reads the same.
        EXPECT_EQ(RunFamilies(c.families), c.before) << c.name;
        c.change();
        prompts.clear();
        EXPECT_EQ(RunFamilies(c.families), c.after) << c.name;
        if (std::string(c.name) == "the member list deleted")
            EXPECT_EQ(prompts.messages().join(QLatin1Char('/')).toStdString(), "注册表出错") << c.name;
    }
}

// The same tree under two formats and two settings applications: what one
// reads is never served to the other.
TEST(RuleTreeBetweenRuns, EachFormatAndApplicationReadsItsOwnTree) {
    ScopedScriptedPrompts prompts;
    SeedInto(TestTempDir() + QStringLiteral("/config"));
    EXPECT_EQ(RunFamilies("1"), "必备字段 008 不存在.\n");
    CheckMarc(Record(), QStringLiteral("cnmarc"), 0, QStringLiteral("1"));
    const std::string cnmarc = LastRuleCheck().str_errorlist.toStdString();
    EXPECT_NE(cnmarc, "必备字段 008 不存在.\n");
    EXPECT_EQ(RunFamilies("1"), "必备字段 008 不存在.\n");

    RuleCheckRun run(QStringLiteral("usmarc"));
    EXPECT_TRUE(run.SectionExists(QStringLiteral("member")));
    EXPECT_EQ(run.RuleValue(QStringLiteral("008"), QStringLiteral("necessary")), QStringLiteral("M"));
    run.str_ruleapp = QStringLiteral("d3950urodir\\elsewhere");
    EXPECT_FALSE(run.SectionExists(QStringLiteral("member")));
}

}  // namespace
