// The default settings: what the seed writes, that it never overwrites the
// user's values, and that the windows find every section they read when
// they load.
#include "platform/rule_tree.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "seed/seed_defaults.h"
#include "seed/seed_files.h"
#include "seed_test_print.h"
#include "submission/record_requests.h"
#include "test_env.h"
#include "update/version_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// Either string is an application name as the settings calls take it, and a backslash in it goes
// one level deeper. The tests spell section names in mixed case, lstCustomDisplay here and
// lstcustomdisplay in the table of load sections, and expect both to find the same entries.
const QString kMy = QStringLiteral("d3950urodir\\myapp");
const QString kMain = QStringLiteral("D3950Urodir");

// Without force the seed fills in what is missing and leaves the user's values; with force it puts
// the defaults back over them. The low iteration count matters because a test may seed several
// times, and password hashing takes longer with each iteration.
SeedReport Seed(bool force = false) {
    SeedOptions o;
    o.force = force;
    o.passwordIterations = 1000;
    return SeedDefaults(o);
}

// The values come in the order the store returns them, and callers compare them with exact lists,
// so that order is part of what is tested. A section without values gives an empty list, and a
// loop over it then checks nothing.
QStringList Values(const QString& app, const QString& section) {
    QStringList out;
    for (const auto& p : GetAllSettings(app, section)) out << p.second;
    return out;
}

// The counterpart of Values for sections where the name carries the meaning: in Query_Points the
// names are numbers and the values captions, and in HostListing the names are the hosts.
QStringList Names(const QString& app, const QString& section) {
    QStringList out;
    for (const auto& p : GetAllSettings(app, section)) out << p.first;
    return out;
}

// Every stored value with its place in the order, read from the file itself.
QStringList DumpSettingsFile() {
    // The rows are read over a separate connection instead of through the settings calls, so the
    // comparison sees what is really in the file and not what the store object holds in memory.
    QStringList rows;
    // A connection name of its own keeps this connection apart from the default one and from
    // others in the process; adding a connection under a name in use would replace that one.
    const QString name = QStringLiteral("dump");
    {
        // The database handle and the query live in an inner block because Qt wants no object to
        // use a connection when it is removed. Without the block, removeDatabase below would warn
        // that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(SettingsStore::DefaultPath());
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        // Sorting by seq gives two dumps the same row order, and seq is also part of each row, so
        // an entry that was deleted and written again at another place shows as a difference even
        // when its value is the same.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT path, display_name, value, seq FROM setting ORDER BY seq")));
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}
                        .join(QLatin1Char('\x1f'));
    }
    // Removing the connection frees the name, so the second dump in the same test can add it
    // again.
    QSqlDatabase::removeDatabase(name);
    return rows;
}

TEST(SeedSettings, SecondRunChangesNothing) {
    const SeedReport first = Seed();
    // The lower bound makes sure the first run really wrote the defaults; otherwise a seed that
    // does nothing would pass the comparisons below.
    EXPECT_GT(first.settingsWritten, 10000);
    const QStringList before = DumpSettingsFile();
    const SeedReport second = Seed();
    EXPECT_TRUE(second.changedNothing()) << second.settingsWritten << " " << second.created.join(',')
                                         << second.updated.join(',');
    // Kept counts the user's values that differ from the defaults. Entries that still hold their
    // default are not counted, so an untouched store gives 0 here, while the next test expects at
    // least 3.
    EXPECT_EQ(second.settingsKept, 0);
    // The counters come from the seed itself; the dump checks them against the file, including the
    // order of the entries.
    EXPECT_EQ(DumpSettingsFile(), before);
}

TEST(SeedSettings, UserValuesAndListsSurviveAndForceRestoresThem) {
    Seed();
    // The user changes a value, a rule and reorders the display columns.
    SaveSetting(kMain, "batch", "batch", "50");
    // The caption is written straight to its section in the store and read back below through
    // GetRuleValue, so the test also ties the rule reader to the layout
    // configuration\format\field.
    SaveSetting(kMy, "configuration\\cnmarc\\200", "caption", "我的题名");
    // Without a name the call drops the whole section. The two columns saved next then form the
    // user's complete list, with ISBN first.
    DeleteSetting(kMain, "lstCustomDisplay");
    SaveSetting(kMain, "lstCustomDisplay", "ISBN", "ISBN");
    SaveSetting(kMain, "lstCustomDisplay", "题名", "题名");
    // The library code is a default (empty) the user fills in; a value the
    // seed does not know is left alone in every case.
    SaveSetting(kMain, "institution", "name", "110001");
    // NotifyURL is the value unknown to the seed. It has to outlast the forced run as well, which
    // shows that force rewrites known entries and does not clear the section first.
    SaveSetting(kMain, "institution", "NotifyURL", "127.0.0.1");

    const SeedReport again = Seed();
    // Nothing written also means that the four default columns the user left out were not added to
    // the shortened list.
    EXPECT_EQ(again.settingsWritten, 0);
    // The batch size, the caption and the institution name make three; the lower bound leaves open
    // how the changed column list is counted.
    EXPECT_GE(again.settingsKept, 3);
    EXPECT_EQ(GetSetting(kMain, "batch", "batch"), "50");
    EXPECT_EQ(GetRuleValue("cnmarc", "200", "caption"), "我的题名");
    // The user's order has to survive too: the same two columns the other way round would fail.
    EXPECT_EQ(Values(kMain, "lstCustomDisplay"), (QStringList{"ISBN", "题名"}));
    EXPECT_EQ(GetSetting(kMain, "institution", "name"), "110001");

    // A value the user deleted comes back as a default.
    DeleteSetting(kMain, "batch", "batch");
    // The batch entry is gone at this point, so an ordinary run treats it like an entry that was
    // never there and writes 10. The user's earlier 50 leaves no trace.
    Seed();
    EXPECT_EQ(GetSetting(kMain, "batch", "batch"), "10");

    const SeedReport forced = Seed(true);
    EXPECT_GT(forced.settingsWritten, 0);
    EXPECT_EQ(GetRuleValue("cnmarc", "200", "caption"), "题名与责任说明");
    // Force replaces the list as a whole: all six columns are back in the default order, and the
    // user's ISBN is not left in first place.
    EXPECT_EQ(Values(kMain, "lstCustomDisplay"),
              (QStringList{"题名", "责任者", "出版者", "出版日期", "ISBN", "分类号"}));
    // An empty default is a value like the others, so force sets 110001 back to an empty text.
    EXPECT_EQ(GetSetting(kMain, "institution", "name"), "");
    EXPECT_EQ(GetSetting(kMain, "institution", "NotifyURL"), "127.0.0.1");
    // Forcing twice changes nothing more.
    EXPECT_EQ(Seed(true).settingsWritten, 0);
}

// The user's tree has to be in the store before the first seed, so this test saves its entries
// first and does not begin with Seed as its neighbours do.
TEST(SeedSettings, UserRuleTreeKeepsItsShape) {
    // A user whose tree lacks a field the seed has: the field stays out,
    // and the fields the user has get their missing values.
    SaveSetting(kMy, "configuration\\usmarc\\member", "245", "245");
    // Only the caption of 245 is given. The missing repeat value is what the seed is expected to
    // add, without touching this caption.
    SaveSetting(kMy, "configuration\\usmarc\\245", "caption", "Mein Titel");
    // Field 999 stands for one the user added; it has to stay in the member list after the seed.
    SaveSetting(kMy, "configuration\\usmarc\\999", "field", "999");
    SaveSetting(kMy, "configuration\\usmarc\\member", "999", "999");
    Seed();
    // The member list decides which fields the format has. It was there before the seed, so it
    // stays at these two entries.
    EXPECT_EQ(RuleFieldMembers("usmarc"), (QStringList{"245", "999"}));
    EXPECT_EQ(GetRuleValue("usmarc", "245", "caption"), "Mein Titel");
    EXPECT_EQ(GetRuleValue("usmarc", "245", "repeat"), "NR");
    // Field 100 is not in the user's member list, so the seed must not leave values for it either;
    // the reader then answers with an empty text.
    EXPECT_EQ(GetRuleValue("usmarc", "100", "caption"), "");
    // The other formats were missing and come whole.
    EXPECT_GT(RuleFieldMembers("cnmarc").size(), 150);
}

TEST(SeedSettings, RuleTreeAnswers) {
    Seed();
    // MARC 21 245: not repeatable, with indicator rules.
    EXPECT_EQ(GetRuleValue("usmarc", "245", "repeat"), "NR");
    // An indicator rule is a set of permitted characters: "01" allows 0 or 1, and "0-9" on the
    // next line is a range. Separators such as commas are not part of the form, as the
    // well-formedness test checks.
    EXPECT_EQ(GetRuleValue("usmarc", "245", "indicator1"), "01");
    EXPECT_EQ(GetRuleValue("usmarc", "245", "indicator2"), "0-9");
    EXPECT_EQ(GetRuleValue("usmarc", "245", "field"), "245");
    // With a subfield key as the last argument the value comes from the subfield's section;
    // without it, from the field's own.
    EXPECT_EQ(GetRuleValue("usmarc", "245", "caption", "|a"), "Title");
    // The leading blank is itself one of the permitted indicator values, so it has to get through
    // the seed file and the store untrimmed.
    EXPECT_EQ(GetRuleValue("usmarc", "246", "indicator2"), " 012345678");
    EXPECT_EQ(GetRuleValue("usmarc", "001", "nosubfieldflag"), "True");
    EXPECT_EQ(GetRuleValue("usmarc", "020", "nosubfieldflag"), "False");
    EXPECT_EQ(GetRuleValue("usmarc", "008", "length"), "40");
    EXPECT_EQ(GetRuleValue("usmarc", "700", "authority_name"), "100");
    // CNMARC 200: mandatory, with a pinyin source and its upper-case twin.
    EXPECT_EQ(GetRuleValue("cnmarc", "200", "necessary"), "M");
    EXPECT_EQ(GetRuleValue("cnmarc", "200", "necessary", "|a"), "M");
    EXPECT_EQ(GetRuleValue("cnmarc", "200", "specialflag", "|a"), "P");
    EXPECT_EQ(GetRuleValue("cnmarc", "200", "caption", "|a"), "正题名");
    EXPECT_EQ(GetRuleValue("cnmarc", "200", "caption", "|A"), "正题名汉语拼音");
    // The upper-case code is stored under the key |A1, while callers may ask for |A as above. The
    // added 1 keeps its section apart from that of |a even where names are compared without regard
    // to case.
    EXPECT_EQ(GetSetting(kMy, "configuration\\cnmarc\\200\\|A1", "subfield"), "|A1");
    EXPECT_TRUE(RuleSubfieldMembers("cnmarc", "200").contains("|A1"));
    EXPECT_TRUE(RuleSubfieldMembers("cnmarc", "200").contains("|a"));
    EXPECT_EQ(GetRuleValue("cnmarc", "100", "length", "|a"), "36");
    EXPECT_EQ(GetRuleValue("cnmarc", "010", "specialflag", "|a"), "A");
    EXPECT_EQ(GetRuleValue("cnmarc", "701", "guifan_attr").isEmpty(), false);
    EXPECT_EQ(GetRuleValue("cnmarc", "701", "authority_name"), "200");
    EXPECT_EQ(GetRuleValue("gfcnmarc", "200", "caption"), "规范标目—个人名称");
    EXPECT_EQ(GetRuleValue("gfusmarc", "100", "caption"), "Heading—personal name");
    // Member lists come back in tag order.
    const QStringList cn = RuleFieldMembers("cnmarc");
    // Tags have three characters each, so sorting them as text gives the same order as sorting
    // them as numbers.
    QStringList sorted = cn;
    sorted.sort();
    EXPECT_EQ(cn, sorted);
    EXPECT_EQ(cn.first(), "000");
}

// The rules every format must satisfy, for every field and subfield.
TEST(SeedSettings, RuleTreesAreWellFormed) {
    Seed();
    const QSet<QString> repeats{"R", "NR"};
    const QSet<QString> necessary{"M", "A", "O"};
    for (const QString format : {"usmarc", "cnmarc", "gfusmarc", "gfcnmarc"}) {
        const QStringList tags = RuleFieldMembers(format);
        // The loop below checks whatever tags it is given, so an empty or cut-off tree would pass
        // unnoticed without this bound.
        ASSERT_GT(tags.size(), 40) << format.toStdString();
        for (const QString& tag : tags) {
            SCOPED_TRACE((format + " " + tag).toStdString());
            EXPECT_EQ(GetRuleValue(format, tag, "field"), tag);
            EXPECT_FALSE(GetRuleValue(format, tag, "caption").isEmpty());
            EXPECT_TRUE(repeats.contains(GetRuleValue(format, tag, "repeat")));
            EXPECT_TRUE(necessary.contains(GetRuleValue(format, tag, "necessary")));
            const bool control = GetRuleValue(format, tag, "nosubfieldflag") == "True";
            const QStringList subs = RuleSubfieldMembers(format, tag);
            // The flag and the subfield list have to agree in both directions: a field marked as
            // having no subfields lists none, and every other field lists at least one.
            EXPECT_EQ(control, subs.isEmpty());
            // Comparing as text works because tags have equal length: "008" sorts before "010" and
            // counts as a control field, while "010" itself does not.
            EXPECT_EQ(control, tag < "010");
            for (const QString key : {"indicator1", "indicator2"}) {
                const QString rule = GetRuleValue(format, tag, key);
                if (control) {
                    EXPECT_TRUE(rule.isEmpty());
                } else {
                    EXPECT_FALSE(rule.isEmpty());
                    EXPECT_FALSE(rule.contains(',')) << rule.toStdString();
                }
            }
            for (const QString& key : subs) {
                // Keys in the member list are already in their stored form, so converting one
                // again must leave it alone. If it changed, the lookups by key below would go to
                // another section.
                EXPECT_EQ(ConvertSubfieldKey(0, key), key);
                EXPECT_EQ(GetSetting(kMy, RuleSection(format, tag, key), "subfield"), key);
                EXPECT_TRUE(repeats.contains(GetRuleValue(format, tag, "repeat", key)));
                EXPECT_FALSE(GetRuleValue(format, tag, "caption", key).isEmpty()) << key.toStdString();
                // A pinyin source has its upper-case twin right after it.
                if (GetRuleValue(format, tag, "specialflag", key) == "P") {
                    // For the key |a this takes "a", makes it "A", puts the bar back and converts
                    // "|A" to the stored form |A1.
                    const QString twin = ConvertSubfieldKey(0, "|" + key.mid(1).toUpper());
                    const qsizetype at = subs.indexOf(key);
                    // Stops the test when the source is the last subfield, since reading the entry
                    // after it would go past the end of the list.
                    ASSERT_LT(at + 1, subs.size());
                    EXPECT_EQ(subs[at + 1], twin);
                }
            }
        }
    }
}

// The first two members are passed to the settings calls as they stand; who appears just in the
// failure message, to tell which part of the program would miss the section.
struct SectionRead {
    const char* app;
    const char* section;
    const char* who;
};

// The sections that the program reads when it starts and when its windows
// load; without them the windows report an empty registry or lose
// function.
const SectionRead kLoadSections[] = {
    {"D3950Urodir", "ConOnline\\Version", "start-up: installed version"},
    {"D3950Urodir", "Hosts\\HostListing", "start-up passwords, host chooser, host dialog"},
    {"d3950urodir\\myapp", "colorset", "frame load: colours"},
    {"d3950urodir\\myapp", "localadmin", "frame load: the built-in administrator"},
    {"D3950Urodir", "lstcustomdisplay", "search window load: result columns"},
    {"D3950Urodir\\gf_tree", "lstcustomdisplay", "authority lookup load: columns"},
    {"D3950Urodir\\gf_tree", "tree_us", "authority lookup: column mapping"},
    {"D3950Urodir\\gf_tree", "tree_cn", "authority lookup: column mapping"},
    {"d3950urodir\\myapp", "treat920", "search window activate: holdings switch"},
    {"D3950Urodir", "Query_Points", "query dialog, search settings, display-rule editor, host dialog"},
    {"D3950Urodir", "query_points_property", "host dialog: query points"},
    {"D3950Urodir", "searchfield", "query dialog and search settings: the eight rows"},
    {"D3950Urodir", "titlefield", "query dialog: title alternatives"},
    {"D3950Urodir", "creatorfield", "query dialog: creator alternatives"},
    {"D3950Urodir", "institution", "query dialog: last title, creator and font"},
    {"D3950Urodir", "relation", "attribute dialog load"},
    {"D3950Urodir", "trunction", "attribute dialog load"},
    {"D3950Urodir", "structure", "attribute dialog"},
    {"D3950Urodir", "position", "attribute dialog"},
    {"D3950Urodir", "completeness", "attribute dialog"},
    {"D3950Urodir", "limit_field_selection", "limits panel"},
    {"D3950Urodir", "limit_field_selection\\54", "limits panel: language choices"},
    {"D3950Urodir", "rule", "search settings load: display rules"},
    {"D3950Urodir", "tree_us", "search settings load, result rows"},
    {"D3950Urodir", "tree_cn", "search settings load, result rows"},
    {"D3950Urodir", "lstCustomOrder", "search settings: sort order"},
    {"D3950Urodir", "batch", "search settings load, search command"},
    {"D3950Urodir", "searchhost\\member", "connect to the default hosts"},
    {"D3950Urodir", "proxy", "host dialog load, every connection"},
    {"d3950urodir\\myapp", "uploadtarget", "host dialog load: upload settings"},
    {"d3950urodir\\myapp", "loadtype", "host dialog load: loan type"},
    {"D3950Urodir", "defaulthost1", "editor load, host dialog upload tab"},
    {"D3950Urodir", "defaulthost1\\cndatabase", "editor load"},
    {"D3950Urodir", "defaulthost1\\usdatabase", "editor load"},
    {"D3950Urodir", "localehost", "host dialog upload tab, local-host connection"},
    {"D3950Urodir", "localehost\\cndatabase", "local-host connection"},
    {"D3950Urodir", "normhost", "authority lookup set-up"},
    {"D3950Urodir", "normhost\\cndatabase", "authority lookup set-up"},
    {"D3950Urodir", "normhost\\usdatabase", "authority lookup set-up"},
    {"D3950Urodir", "SpecialChar\\Member", "editor load: special-character commands"},
    {"D3950Urodir", "SpecialRep\\Member", "duplicate-search check"},
    {"D3950Urodir", "SpecialRep", "duplicate-search check"},
    {"d3950urodir\\myapp", "checkmarc", "submission and local save: rule checker switches"},
    {"d3950urodir\\myapp", "defaultmodule\\gfdefaultmodule", "authority editor load: default template"},
    {"d3950urodir\\myapp", "configuration\\usmarc\\member", "MARC settings, editors, rule checker"},
    {"d3950urodir\\myapp", "configuration\\cnmarc\\member", "MARC settings, editors, rule checker"},
    {"d3950urodir\\myapp", "configuration\\gfusmarc\\member", "authority editor and lookup"},
    {"d3950urodir\\myapp", "configuration\\gfcnmarc\\member", "authority editor and lookup"},
    {"d3950urodir\\myapp", "configuration\\usmarc\\seditfield", "editor display: system fields"},
    {"d3950urodir\\myapp", "configuration\\cnmarc\\seditfield", "editor display: system fields"},
    {"d3950urodir\\myapp", "configuration\\gfusmarc\\seditfield", "authority display"},
    {"d3950urodir\\myapp", "configuration\\gfcnmarc\\seditfield", "authority display"},
};

TEST(SeedSettings, EverySectionReadAtLoadExists) {
    // The store of a test starts empty.
    for (const SectionRead& s : kLoadSections) EXPECT_TRUE(GetAllSettings(s.app, s.section).isEmpty()) << s.section;
    // The loop before found all sections empty, so whatever the loop after this finds was written
    // by this one call.
    Seed();
    for (const SectionRead& s : kLoadSections) {
        EXPECT_TRUE(SettingKeyExists(s.app, s.section)) << s.section << " (" << s.who << ")";
        // That the key exists is not enough: a section without values would still leave its reader
        // with nothing, so values are asked for as well.
        EXPECT_FALSE(GetAllSettings(s.app, s.section).isEmpty()) << s.section << " (" << s.who << ")";
    }
}

TEST(SeedSettings, SearchConfigurationHangsTogether) {
    Seed();
    // Names here are numbers and values are captions. Most of the checks below look a caption up
    // in this list; the limits use the number instead.
    const QStringList points = Values(kMain, "Query_Points");
    for (const QString& name : Names(kMain, "Query_Points")) {
        bool ok = false;
        name.toInt(&ok);
        EXPECT_TRUE(ok) << name.toStdString();
    }
    // The eight rows, the title and creator alternatives, the display rules
    // and the limits all name access points.
    const QStringList rows = Values(kMain, "searchfield");
    // A fixed count, because the query dialog has eight rows; the names belong to its controls and
    // begin with cboCustomKey1.
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(Names(kMain, "searchfield").first(), "cboCustomKey1");
    EXPECT_TRUE(rows.contains("题名") && rows.contains("责任者"));
    for (const QString& caption : rows + Values(kMain, "titlefield") + Values(kMain, "creatorfield") +
                                      Values(kMain, "rule"))
        EXPECT_TRUE(points.contains(caption)) << caption.toStdString();
    // The creator alternatives have their "(含规范)" variants.
    for (const QString& creator : Values(kMain, "creatorfield"))
        EXPECT_TRUE(points.contains(creator + "(含规范)")) << creator.toStdString();
    // The member entry is a comma-separated list of numbers, and each serves twice: as a name in
    // Query_Points and as the last part of a section. For 54 the choices are in
    // limit_field_selection\54.
    for (const QString& use : GetSetting(kMain, "limit_field_selection", "member").split(',')) {
        EXPECT_FALSE(GetSetting(kMain, "Query_Points", use).isEmpty()) << use.toStdString();
        EXPECT_FALSE(GetAllSettings(kMain, "limit_field_selection\\" + use).isEmpty());
        for (const QString& choice : Values(kMain, "limit_field_selection\\" + use))
            EXPECT_TRUE(choice.contains("--")) << choice.toStdString();
    }
    // Every display column has a rule for both formats; the creator rule is
    // the name-heading form, the others name a tag and subfield codes.
    for (const QString& column : Values(kMain, "lstCustomDisplay")) {
        EXPECT_TRUE(Values(kMain, "rule").contains(column));
        for (const QString tree : {"tree_us", "tree_cn"}) {
            const QString spec = GetSetting(kMain, tree, column);
            ASSERT_FALSE(spec.isEmpty()) << column.toStdString();
            // The rule starts with a three-character tag, a blank and a subfield code. In "701 |a
            // 702 |a" the first blank is at index 3 and the bar at index 4.
            EXPECT_EQ(spec.indexOf(' '), 3) << spec.toStdString();
            EXPECT_EQ(spec.mid(4, 1), "|") << spec.toStdString();
        }
    }
    // A column can be sorted by only if it is displayed, so the names in the sort order have to be
    // values of the display list.
    for (const QString& sorted : Names(kMain, "lstCustomOrder"))
        EXPECT_TRUE(Values(kMain, "lstCustomDisplay").contains(sorted));
    EXPECT_EQ(GetSetting(kMain, "tree_cn", "责任者"), "701 |a 702 |a");
    EXPECT_EQ(Values(kMain, "relation").size(), 6);
    EXPECT_EQ(GetSetting(kMain, "relation", "not equal"), "6");
    EXPECT_EQ(GetSetting(kMain, "trunction", "right truncation"), "1");
    // The authority columns are in a tree of their own, reached by lengthening the application
    // name and not the section.
    EXPECT_EQ(Values(kMain + "\\gf_tree", "lstcustomdisplay").size(), 3);
}

TEST(SeedSettings, HostsPointAtTheLocalDemoServer) {
    Seed();
    const QStringList hosts = Names(kMain, "Hosts\\HostListing");
    ASSERT_GE(hosts.size(), 3);
    // Filled while the hosts are checked, then used to see whether the stored choices name a
    // database their host really has.
    QHash<QString, QStringList> databases;
    for (const QString& host : hosts) {
        SCOPED_TRACE(host.toStdString());
        const QString section = "Hosts\\" + host;
        EXPECT_EQ(GetSetting(kMain, "Hosts\\HostListing", host), host);
        EXPECT_EQ(GetSetting(kMain, section, "URL"), "127.0.0.1");
        EXPECT_EQ(GetSetting(kMain, section, "port"), "9999");
        EXPECT_TRUE(QStringList({"GBK", "unicode(UCS-2)", "unicode(UTF-8)"})
                        .contains(GetSetting(kMain, section, "language")));
        EXPECT_EQ(GetSetting(kMain, section, "checkuser"), "True");
        EXPECT_EQ(GetSetting(kMain, section, "version"), "3");
        databases[host] = GetSetting(kMain, section, "database").split(',');
    }
    // The demo databases keep their charsets: Chinese records in GBK,
    // Western ones in UTF-8.
    EXPECT_EQ(GetSetting(kMain, "Hosts\\UnionCN", "database"), "demo_cn");
    EXPECT_EQ(GetSetting(kMain, "Hosts\\UnionCN", "language"), "GBK");
    EXPECT_EQ(GetSetting(kMain, "Hosts\\UnionUS", "database"), "demo_us");
    EXPECT_EQ(GetSetting(kMain, "Hosts\\UnionUS", "language"), "unicode(UTF-8)");
    EXPECT_EQ(GetSetting(kMain, "Hosts\\UnionGF", "database"), "demo_gf");

    // Every stored choice names a listed host and one of its databases (the
    // host dialog reports "设置出错" otherwise).
    for (const QString& host : Names(kMain, "searchhost\\member")) {
        // The test stops at an unlisted host, because looking it up in the hash would quietly add
        // an empty database list and the failures after it would point at the wrong cause.
        ASSERT_TRUE(hosts.contains(host));
        for (const QString& db : Names(kMain, "searchhost\\" + host)) EXPECT_TRUE(databases[host].contains(db));
    }
    for (const QString top : {"defaulthost1", "localehost"}) {
        const QString host = GetSetting(kMain, top, "hostname");
        ASSERT_TRUE(hosts.contains(host)) << top.toStdString();
        for (const QString lang : {"cndatabase", "usdatabase", "rudatabase", "jpdatabase"}) {
            const QString db = GetSetting(kMain, top + "\\" + lang, "databasename");
            // A language may be left without a database, but a name that is given has to belong to
            // the host. The check after the loops then demands one for Western records on the
            // default host.
            EXPECT_TRUE(db.isEmpty() || databases[host].contains(db)) << top.toStdString() << lang.toStdString();
        }
    }
    EXPECT_FALSE(GetSetting(kMain, "defaulthost1\\usdatabase", "databasename").isEmpty());
    const QString norm = GetSetting(kMain, "normhost", "hostname");
    ASSERT_TRUE(hosts.contains(norm));
    // Unlike the databases above, the name and title databases may not be left empty: an empty
    // name is not among the databases of the host.
    for (const QString lang : {"cndatabase", "usdatabase"})
        for (const QString key : {"namedb", "titledb"})
            EXPECT_TRUE(databases[norm].contains(GetSetting(kMain, "normhost\\" + lang, key)));
    EXPECT_EQ(GetSetting(kMy, "uploadtarget", "defaultlan"), "utf-8");
    EXPECT_EQ(GetSetting(kMain, "proxy", "Proxy Protocal"), "Not");
}

// The servers scripts/run.sh starts are where the default settings point:
// the demo catalogue at the union host's address and port, the web service
// pages on the port of the union host's service, the version server at
// the version update's address and port.
TEST(SeedSettings, TheDemoServersOfRunShAreWhereTheSettingsPoint) {
    Seed();
    // The address is found in two steps: defaulthost1 gives the name of a host, and the section of
    // that host gives its address and port. Changing either one moves what the script is compared
    // with.
    const QString host = GetSetting(kMain, "defaulthost1", "hostname");
    const QString address = GetSetting(kMain, "Hosts\\" + host, "URL");
    const VersionServer version = ReadVersionServer();
    EXPECT_EQ(GetSetting(kMain, "ConOnline\\Server", "Address"), "127.0.0.1");
    EXPECT_EQ(GetSetting(kMain, "ConOnline\\Server", "Port"), "10021");
    EXPECT_EQ(version.address, address);
    EXPECT_EQ(WebServiceBase(), "http://" + address + ":8012");

    // The path is put together from the source folder set at build time, so the test needs the
    // source tree on the machine where it runs.
    QFile script(QStringLiteral(BRELMIO_SOURCE_DIR "/scripts/run.sh"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    const struct {
        const char* server;
        QString port;
    } servers[] = {
        {"brelmio-testserver\" --demo", GetSetting(kMain, "Hosts\\" + host, "port")},
        {"tools/demo_webservice.py", "8012"},
        {"tools/demo_update_server.py", QString::number(version.port)},
    };
    // Each entry pairs a piece of text that marks the start command in the script with the port
    // the settings give for that server. Rewording the command in the script makes the search
    // fail, so both have to change together.
    for (const auto& s : servers) {
        const qsizetype at = text.indexOf(QString::fromUtf8(s.server));
        ASSERT_GE(at, 0) << s.server;
        // Takes the text from the match to the end of that line, so options of another server's
        // command on a different line are not mistaken for this one's.
        const QString line = text.mid(at, text.indexOf('\n', at) - at);
        // A command may leave out the host option, but one that has it must name the address from
        // the settings.
        EXPECT_TRUE(line.contains("--host " + address) || !line.contains("--host")) << line.toStdString();
        // The blank after the number keeps a longer port from matching: "--port 8012 " is not
        // found in "--port 80125 ". The port option therefore needs something after it on its
        // line.
        EXPECT_TRUE(line.contains("--port " + s.port + " ")) << line.toStdString();
    }
}

TEST(SeedSettings, GeneralValues) {
    Seed();
    EXPECT_EQ(GetSetting(kMain, "ConOnline\\Version", "Version"),
              QStringLiteral("%1.%2.%3").arg(BRELMIO_VERSION_MAJOR).arg(BRELMIO_VERSION_MINOR).arg(BRELMIO_VERSION_PATCH));
    // Colours are stored as decimal text, so 0xFDC7BB is kept as 16631739 and 0xC0C0C0 as
    // 12632256.
    EXPECT_EQ(GetSetting(kMy, "colorset", "unmodifycolor"), QString::number(0xFDC7BB));
    EXPECT_EQ(GetSetting(kMy, "colorset", "zdcolor"), QString::number(0xC0C0C0));
    EXPECT_EQ(GetAllSettings(kMy, "colorset").size(), 9);
    EXPECT_EQ(GetSetting(kMain, "institution", "name"), "");
    // Reading a missing value gives an empty text as well, so the check above cannot tell the two
    // apart; asking the store shows that the empty entry was really written.
    EXPECT_TRUE(SettingsStore::instance().contains(kMain, "institution", "name"));
    // The stored file name is a full path below the home folder of the test, not the relative path
    // module/cnbk.cml.
    EXPECT_EQ(GetSetting(kMy, "defaultmodule\\gfdefaultmodule", "filename"), TestHome() + "/module/cnbk.cml");
    EXPECT_EQ(GetSetting(kMy, "localadmin", "username"), "admin");
    // The built-in password is not written out; its default lives in code.
    EXPECT_FALSE(SettingsStore::instance().contains(kMy, "localadmin", "password"));
    // A registered character set has its characters in the first value.
    for (const QString& key : Names(kMain, "SpecialChar\\Member")) {
        const auto chars = GetAllSettings(kMain, "SpecialChar\\" + key);
        // Taking the first entry of an empty list is not allowed, so the test has to stop here and
        // not merely note the failure.
        ASSERT_FALSE(chars.isEmpty()) << key.toStdString();
        EXPECT_GT(chars.first().second.size(), 10);
    }
    // Checker switches as the dialog writes them.
    EXPECT_EQ(GetSetting(kMy, "checkmarc", "necessary"), "true");
    EXPECT_EQ(GetSetting(kMy, "checkmarc", "value"), "false");
    // A value that ends in a blank keeps it.
    EXPECT_EQ(GetSetting(kMy, "configuration\\cnmarc\\bitcurvalue\\0\\0", "identyvalue1"), " ");
}

// The character equivalences keep the invariants their reader relies on.
TEST(SeedSettings, CharacterEquivalencesAreConsistent) {
    Seed();
    const auto groups = GetAllSettings(kMain, "SpecialRep\\Member");
    ASSERT_FALSE(groups.isEmpty());
    for (const auto& g : groups) {
        SCOPED_TRACE(g.first.toStdString());
        bool ok = false;
        // The value of a group is the number that has to come second in every pair of its
        // character list.
        const int high = g.second.toInt(&ok);
        ASSERT_TRUE(ok);
        // CharList is a flat run of pairs, low number then high number, separated by commas.
        // RepList has one replacement per pair and uses a bar as its separator.
        const QStringList bytes = GetSetting(kMain, "SpecialRep\\" + g.first, "CharList").split(',');
        const QStringList reps = GetSetting(kMain, "SpecialRep\\" + g.first, "RepList").split('|');
        // An odd count would mean a pair without its second half, and the loop below would then
        // read past the end of the list.
        ASSERT_EQ(bytes.size() % 2, 0);
        ASSERT_GE(bytes.size(), 2);
        // Each pair takes up two entries, so six entries allow at most three replacements.
        EXPECT_LE(reps.size(), bytes.size() / 2);
        // Starting below zero lets a group begin with the low number 0.
        int previous = -1;
        for (int i = 0; i < bytes.size(); i += 2) {
            const int low = bytes[i].toInt(&ok);
            ASSERT_TRUE(ok);
            EXPECT_EQ(bytes[i + 1].toInt(), high);
            // Strictly rising low numbers mean that the list is sorted and no character occurs
            // twice in a group.
            EXPECT_GT(low, previous);
            previous = low;
        }
    }
    // Ä compares as a, ﬁrst fullwidth Ａ as a.
    const QStringList latin = GetSetting(kMain, "SpecialRep\\latin1", "CharList").split(',');
    const QStringList latinReps = GetSetting(kMain, "SpecialRep\\latin1", "RepList").split('|');
    // The position in the flat list is halved to get the number of the pair: a low number at index
    // 8 belongs to the fifth pair and so to replacement 4, counted from 0.
    EXPECT_EQ(latinReps[latin.indexOf(QString::number(0xC4)) / 2], "a");
    // The section SpecialRep itself also holds a character list and a replacement list, but both
    // are separated by commas and matched one to one, so the counts are compared without halving.
    const QStringList flatChars = GetSetting(kMain, "SpecialRep", "CharList").split(',');
    EXPECT_LE(flatChars.size(), GetSetting(kMain, "SpecialRep", "RepList").split(',').size());
}

// The validation sections count what they hold.
TEST(SeedSettings, ValidationSectionsCountTheirRules) {
    Seed();
    for (const QString format : {"usmarc", "cnmarc"}) {
        for (const QString family : {"bitvalue", "bitcurvalue", "corresp"}) {
            const QString base = "configuration\\" + format + "\\" + family;
            // The default "0" makes a missing section count as having no rules; the next line then
            // decides whether that is acceptable. Of the six combinations, only bitvalue for
            // cnmarc may be without rules.
            const int total = GetSetting(kMy, base, "total", "0").toInt();
            if (family != "bitvalue" || format == "usmarc") EXPECT_GT(total, 0) << base.toStdString();
            // A total that is larger than the number of stored rules leads to a section that does
            // not exist; its own total then reads as 0 and stops the test.
            for (int r = 0; r < total; ++r) {
                const QString rule = base + "\\" + QString::number(r);
                const int subs = GetSetting(kMy, rule, "total").toInt();
                ASSERT_GT(subs, 0) << rule.toStdString();
                if (family == "corresp") {
                    // The correspondence rules have no level below them: their total counts the
                    // values corval1, corval2 and so on, numbered from 1.
                    for (int k = 1; k <= subs; ++k)
                        EXPECT_FALSE(GetSetting(kMy, rule, "corval" + QString::number(k)).isEmpty());
                    continue;
                }
                EXPECT_FALSE(GetSetting(kMy, rule, "field").isEmpty());
                // Sections are numbered from 0 but the values in them from 1, so the first value
                // of the first rule is identyvalue1 in bitcurvalue\0\0. Mixing up the two would
                // miss the first entry or read one too many.
                for (int j = 0; j < subs; ++j) {
                    const QString sub = rule + "\\" + QString::number(j);
                    const int tests = GetSetting(kMy, sub, "total").toInt();
                    ASSERT_GT(tests, 0) << sub.toStdString();
                    // Both families have the same shape and differ in the names of their entries:
                    // value1 goes with position1, identyvalue1 with identy1.
                    const QString valueKey = family == "bitvalue" ? "value" : "identyvalue";
                    const QString rangeKey = family == "bitvalue" ? "position" : "identy";
                    for (int k = 1; k <= tests; ++k) {
                        // A single blank is a valid value and passes, since only a text of length
                        // 0 counts as empty.
                        EXPECT_FALSE(GetSetting(kMy, sub, valueKey + QString::number(k)).isEmpty());
                        EXPECT_FALSE(GetSetting(kMy, sub, rangeKey + QString::number(k)).isEmpty());
                    }
                }
            }
        }
    }
}

TEST(SeedFiles, MalformedLinesAreReportedWithTheirPlace) {
    struct Case {
        const char* text;
        const char* where;
    };
    const Case settings[] = {
        {"value=before any section\n", "第1行"},
        {"[D3950Urodir\\batch]\nbatch\n", "第2行"},
        {"[D3950Urodir\\batch] sorted\n", "第1行"},
        {"[D3950Urodir\\batch]\n=10\n", "第2行"},
        {"# fine\n[D3950Urodir\\batch]\nbatch=10\nBATCH=20\n", "第4行"},
        {"[]\n", "第1行"},
    };
    for (const Case& c : settings) {
        try {
            ParseSeedSettings(QString::fromUtf8(c.text), "x.txt");
            // Reached only when the parser accepted the text, because a rejected line leaves the
            // block through the exception.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RuntimeError& e) {
            EXPECT_TRUE(e.description().contains("x.txt")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.where))) << e.description().toStdString();
        }
    }
    // The cases cover lines whose parent is missing, such as a field before a format or a subfield
    // before a field, and lines that are badly formed: a tag of two digits, a code without its
    // bar, a starred entry without a value.
    const Case rules[] = {
        {"field 245\n", "第1行"},
        {"format usmarc\nfield 24\n", "第2行"},
        {"format usmarc\nsub |a\n", "第2行"},
        {"format usmarc\nfield 245\nsub a\n", "第3行"},
        {"format usmarc\ncaption=x\n", "第2行"},
        {"format usmarc\nfield 245\n*repeat\n", "第3行"},
    };
    for (const Case& c : rules) {
        // The parser adds to the list it is given, so each case gets a new one; formats left by an
        // earlier case could otherwise supply a parent that the case means to leave out.
        QList<SeedRuleFormat> formats;
        try {
            ParseSeedRules(QString::fromUtf8(c.text), "y.rules", formats);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RuntimeError& e) {
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.where))) << e.description().toStdString();
        }
    }
}

TEST(SeedFiles, RuleFilesMergeInOrder) {
    QList<SeedRuleFormat> formats;
    // Field 701 comes before 200 on purpose, to show that the result is sorted by tag and not kept
    // in the order of the file.
    ParseSeedRules("format cnmarc\nfield 701\ncaption=A\nsub |a\ncaption=x\nfield 200\nsub |a\n", "1", formats);
    // The second text goes into the same list, so its 701 meets the one already there: caption B
    // replaces A, and |A is added next to |a.
    ParseSeedRules("format cnmarc\nfield 701\ncaption=B\n*Rusupdate=True\nsub |A\ncaption=y\n", "2", formats);
    ASSERT_EQ(formats.size(), 1);
    const SeedRuleFormat& f = formats[0];
    ASSERT_EQ(f.fields.size(), 2);
    EXPECT_EQ(f.fields[0].tag, "200");  // sorted by tag
    const SeedFieldRule& r = f.fields[1];
    EXPECT_EQ(SeedValue(r.values, "caption"), "B");
    // The entry was written as Rusupdate and is found as rusupdate, so names are looked up without
    // regard to case, unlike subfield codes.
    EXPECT_EQ(SeedValue(r.values, "rusupdate"), "True");
    ASSERT_EQ(r.subfields.size(), 2);  // "|a" and "|A" are two codes
    // A starred entry goes to the field and to the subfields it has at that moment. |a came with
    // the first text and gets it; |A follows the starred line and stays without, as the next check
    // shows.
    EXPECT_EQ(SeedValue(r.subfields[0].values, "Rusupdate"), "True");
    EXPECT_EQ(SeedValue(r.subfields[1].values, "Rusupdate"), "");
    EXPECT_EQ(SeedValue(r.subfields[1].values, "caption"), "y");
    // Read for one format only: the other format's lines are passed over,
    // and the format asked for reads as it does alone.
    QList<SeedRuleFormat> only;
    // The format left out stands before and after the wanted one, so the parser has to stop
    // skipping at cnmarc and start again at the second usmarc; otherwise field 100 would end up in
    // the cnmarc rules.
    ParseSeedRules("format usmarc\nfield 245\ncaption=T\nformat cnmarc\nfield 200\ncaption=Z\nsub |a\n"
                   "format usmarc\nfield 100\n",
                   "3", only, {"cnmarc"});
    ASSERT_EQ(only.size(), 1);
    EXPECT_EQ(only[0].name, "cnmarc");
    ASSERT_EQ(only[0].fields.size(), 1);
    EXPECT_EQ(SeedValue(only[0].fields[0].values, "caption"), "Z");
    EXPECT_EQ(only[0].fields[0].subfields.size(), 1);
    // Values keep their blanks.
    const auto sections = ParseSeedSettings("[a\\b] list\nx= 0-8 \n", "z");
    ASSERT_EQ(sections.size(), 1);
    EXPECT_TRUE(sections[0].list);
    // The value is everything after the equals sign, with the blank on either side of 0-8 kept.
    // Indicator rules depend on this, since a blank can be a permitted character.
    EXPECT_EQ(sections[0].values[0].second, " 0-8 ");
}

TEST(SeedFiles, TheCompiledCopyMatchesTheSourceTree) {
    const QString source = QStringLiteral(BRELMIO_SOURCE_DIR "/resources/seed");
    QStringList files;
    QDir dir(source);
    for (const QString sub : {"settings", "rules", "reference", "reference/codes", "templates/authority"})
        for (const QString& name : QDir(source + "/" + sub).entryList(QDir::Files, QDir::Name))
            files << sub + "/" + name;
    // Guards against a wrong source path: a folder that does not exist lists no files, and the
    // comparison below would then pass without comparing anything.
    ASSERT_GT(files.size(), 15);
    for (const QString& f : files)
        EXPECT_EQ(ReadSeedText(CompiledSeedFolder() + "/" + f), ReadSeedText(source + "/" + f)) << f.toStdString();
}

}  // namespace
