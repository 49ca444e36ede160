// The seeded random-input run (common/editor_monkey.h) over the editor
// windows, two of a kind at a time: a few seeds of a thousand events each,
// on a CNMARC and a MARC 21 record.  Each seed is printed with its figures; a failing one prints its
// fault and the events that led to it, and tools/monkey_editors runs it
// again (--first SEED --seeds 1 --case NAME, with --trace or --shrink).
#include "editor_monkey.h"

#include "app/app_wiring.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "seed/seed_defaults.h"
#include "ui_frame.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>

namespace {

// Seeds of the wide mix run on each case, each for kEvents events (a few:
// tools/monkey_editors runs as many as asked).  A run is the same every
// time.
constexpr int kEvents = 1000;
QList<quint32> SeedsOf(const QString& caseName) {
    if (caseName == QLatin1String("BibliographicCnmarc")) return {2};
    if (caseName == QLatin1String("BibliographicMarc21")) return {1};
    if (caseName == QLatin1String("AuthorityCnmarc")) return {4};
    if (caseName == QLatin1String("AuthorityMarc21")) return {4, 6};
    return {};
}

// Seeds that found faults.  With the narrower mix of earlier runs (keys,
// input method, grid and tree clicks, the grid's popup, prompts answered
// behind the interface, one window) the bibliographic editor on CNMARC:
// seed 8 deleted a subfield from the popup while the cursor stood on its
// field's row, and the node clicked next had been freed; seed 4 typed a tag
// over the leader's, which made the leader a data field; seeds 6 and 9 left
// an inserted row with a typed tag by a click on the tree, and it stayed
// without a field while other cells were edited; seed 17 typed after a
// right click beside the open cell, and the keys went nowhere; seed 9
// (again) opened a cell where Ctrl+P had left the cursor, and the edit went
// into the current subfield instead; seed 28 gave 010 another tag, and its
// rows kept the old parse; seed 49 pressed Esc after Ctrl+A had committed
// the open cell and a letter was typed, and the cell went back to the text
// it opened with.  On MARC 21: seed 3 moved the cursor with a key while
// leaving the cell took an inserted row away (error 9, "Subscript out of
// range"); seeds 4, 5 and 9 left an inserted row as seeds 6 and 9 above;
// seed 8 typed over the leader's tag; seed 29 gave 010 another tag, and its
// rows kept a trailing blank the record dropped; seed 31 gave the control
// number a tag that takes subfields, and its data was read as a subfield
// code; seed 38 pressed Ctrl+Z on such a refused tag, and a subfield row
// went in under it; seed 58 had a code refused after the tree moved the
// cursor, and the code put back was another cell's; seed 60 pressed Ctrl+D
// with the tree's root current, and every row and node went.  They run in
// that mix, so that each draws the events that found its fault.
struct FixedSeed {
    const char* caseName;
    quint32 seed;
};
std::string FixedSeedName(const FixedSeed& f) { return std::string(f.caseName) + "_" + std::to_string(f.seed); }
constexpr FixedSeed kFixed[] = {
    {"BibliographicCnmarc", 4},  {"BibliographicCnmarc", 6},  {"BibliographicCnmarc", 8},
    {"BibliographicCnmarc", 9},  {"BibliographicCnmarc", 17}, {"BibliographicCnmarc", 28},
    {"BibliographicCnmarc", 49},
    {"BibliographicMarc21", 3},  {"BibliographicMarc21", 4},  {"BibliographicMarc21", 5},
    {"BibliographicMarc21", 8},  {"BibliographicMarc21", 9},  {"BibliographicMarc21", 29},
    {"BibliographicMarc21", 31}, {"BibliographicMarc21", 38}, {"BibliographicMarc21", 58},
    {"BibliographicMarc21", 60},
};

class MonkeyFixture : public testing::Test {
protected:
    void SetUp() override {
        SeedOptions o;
        o.passwordIterations = 1000;
        SeedDefaults(o);
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
        // Every command of the windows as the program registers them.
        WireApplication();
    }
    void TearDown() override { UnwireApplication(); }

    static const monkey::Case* CaseNamed(const char* name) {
        for (const monkey::Case& c : monkey::Cases())
            if (QLatin1String(c.name) == QLatin1String(name)) return &c;
        return nullptr;
    }

    // Runs `events` events of `seed` on the case's two windows in a fresh
    // frame; a fault fails the test with the seed and the events before it.
    static void RunSeed(const monkey::Case& c, quint32 seed, int events, monkey::Mix mix = monkey::Mix::Wide) {
        SCOPED_TRACE(seed);
        const QString folder = ProgramFolder() + QStringLiteral("monkey");
        QDir().mkpath(folder);
        auto frame = ShowLoadedFrame(QSize(1280, 800));
        ASSERT_TRUE(frame);
        const monkey::Report report = monkey::RunCase(c, seed, events, folder, nullptr, mix);
        std::printf("%s %s\n", c.name, qPrintable(report.Describe().section(QLatin1Char('\n'), 0, 0)));
        EXPECT_TRUE(report.ok()) << c.name << ' ' << report.Describe().toStdString();
        EXPECT_GE(report.events, events);
    }

    // A seed that found a fault, run to 2,000 events, well past its fault.
    static void RunFixedSeed(const FixedSeed& f, monkey::Mix mix) {
        const monkey::Case* c = CaseNamed(f.caseName);
        ASSERT_TRUE(c) << f.caseName;
        RunSeed(*c, f.seed, 2000, mix);
    }
};

class EditorMonkey : public MonkeyFixture, public testing::WithParamInterface<const char*> {};
class EditorMonkeySeed : public MonkeyFixture, public testing::WithParamInterface<size_t> {};
class EditorMonkeyWideSeed : public MonkeyFixture, public testing::WithParamInterface<size_t> {};

// Runs drawn and then sent again, each in a program folder and frame of its
// own (monkey::RunInFreshProgram), a few hundred events: enough for a
// window switch, boxes, popups, tree clicks and a resize on every case.
struct ReplayedRun {
    const char* caseName;
    quint32 seed;
    monkey::Mix mix;
};
constexpr int kReplayEvents = 400;
constexpr ReplayedRun kReplayed[] = {
    {"BibliographicCnmarc", 3, monkey::Mix::Wide}, {"BibliographicMarc21", 5, monkey::Mix::Wide},
    {"AuthorityCnmarc", 2, monkey::Mix::Wide},     {"AuthorityMarc21", 3, monkey::Mix::Wide},
    // The narrow mix presses Ctrl+L: lookups whose host refuses them.
    {"BibliographicCnmarc", 4, monkey::Mix::Narrow},
};

class EditorMonkeyReplay : public testing::TestWithParam<size_t> {};

}  // namespace

// What the run counts as a fault among the boxes a handler shows: the
// reporter's numbered errors, whoever caught them; the writer's refusals of
// what was typed (a character the character set cannot hold, a field or
// record over the format's limits, a leader it cannot write) and the
// program's own messages are answers.
TEST(EditorMonkeyCheck, ErrorBoxesAreFaultsAndTheWritersRefusalsAnswers) {
    struct Row {
        const char* text;
        bool fault;
    };
    const Row rows[] = {
        {"错误 9", true},
        {"错误 9：Subscript out of range", true},
        {"错误 35601：Element not found", true},
        {"内存溢出", true},
        {"数据库路径有误，请重新选择", true},
        {"错误 5：字段号“5”不是三位数字", true},
        {"找不到该字段设置", false},
        {"不能添加重复子字段", false},
        {"保存到/tmp/x.usl", false},
        {"210指示符输入有误", false},
        {"ISBN号输入有误", false},
        {"错误 13：ISBN号输入有误: st978-7-02-000220-1", true},
    };
    for (const Row& r : rows) EXPECT_EQ(monkey::IsErrorBox(QString::fromUtf8(r.text)), r.fault) << r.text;

    // The writer's own refusals, as saving shows them.
    struct Refused {
        const char* charset;
        const char* tag;
        QString content;
    };
    const Refused refused[] = {
        {"gbk", "200", QStringLiteral("|a书😀")},
        {"utf-8", "330", QStringLiteral("|a") + QString(10000, QLatin1Char('w'))},
        {"utf-8", "000", QStringLiteral("长nam0 22")},
    };
    for (const Refused& r : refused) {
        colfield record;
        record.marctype = QStringLiteral("cnmarc");
        record.append(QStringLiteral("000"), {}, QStringLiteral("nam0 22"), record.marctype, QStringLiteral("nothing"));
        if (QLatin1String(r.tag) == QLatin1String("000")) record.Item(1).content = r.content;
        else record.append(QString::fromLatin1(r.tag), QStringLiteral("  "), r.content, record.marctype, QStringLiteral("nothing"));
        Iso2709WriteResult written;
        EncodeIso2709Record(QString::fromLatin1(r.charset), record.marctype, record, &written);
        ASSERT_FALSE(written.ok) << r.tag;
        const QString shown = ErrorMessageText(written.errorNumber, {}, written.errorText);
        EXPECT_FALSE(monkey::IsErrorBox(shown)) << shown.toStdString();
    }

}

TEST_P(EditorMonkey, RandomInputLeavesGridRecordAndFileInStep) {
    const monkey::Case* c = CaseNamed(GetParam());
    ASSERT_TRUE(c) << GetParam();
    const QList<quint32> seeds = SeedsOf(QLatin1String(c->name));
    ASSERT_FALSE(seeds.isEmpty()) << c->name;
    for (quint32 seed : seeds) RunSeed(*c, seed, kEvents);
}

// The authority window on both formats.
INSTANTIATE_TEST_SUITE_P(AuthorityWindow, EditorMonkey, testing::Values("AuthorityCnmarc", "AuthorityMarc21"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The bibliographic editor on both formats.
INSTANTIATE_TEST_SUITE_P(BibliographicEditor, EditorMonkey,
                         testing::Values("BibliographicCnmarc", "BibliographicMarc21"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Seeds that found faults (one test each, so that each has its own time).
TEST_P(EditorMonkeySeed, SeedsThatFoundFaultsRunClean) { RunFixedSeed(kFixed[GetParam()], monkey::Mix::Narrow); }

INSTANTIATE_TEST_SUITE_P(Fixed, EditorMonkeySeed, testing::Range(size_t(0), std::size(kFixed)),
                         [](const testing::TestParamInfo<size_t>& info) { return FixedSeedName(kFixed[info.param]); });

// Seeds of the wide mix (menus, toolbar, boxes clicked, the tree's popup,
// resizes, two windows) that found faults once their events could be sent
// again.  The authority window: on CNMARC seed 19 typed into the strip's
// content box and chose 全屏编辑, and 确定 to its question showed the typed
// data in the subfield's row while the record's subfield was emptied (seed
// 39 the same from the $a box); on MARC 21 seeds 26 and 28 cut a field whose
// subfields had been emptied in the strip and pasted it, and the record got
// a 400 whose content "z" no subfield held; seed 37 left full-screen editing
// while a field row Ctrl+A inserted waited for its tag, and the row stayed
// with no node.  The bibliographic editor on MARC 21: seed 16 emptied a tag
// in the cell a cancelled 打开记录 left the cursor on and clicked the tree,
// and the cell stayed empty over a record that kept 500; seed 17 typed on
// in the last row's content after Enter and took the letters out again, and
// cell and record parted when the cell was left; seed 76 brought the window
// back to the front after an inserted row had gone under the cursor, and
// Chinese typed into the tag cell left it empty over a record that kept
// 100.  On CNMARC: seed 6 typed a key on the grid after a commit that added
// a pinyin row, and the pinyin went into the source subfield; seed 36 left a
// refused tag to 生成拼音子字段, and the cell kept it over a record whose
// field is 200.
constexpr FixedSeed kFixedWide[] = {
    {"AuthorityCnmarc", 19},     {"AuthorityCnmarc", 39},     {"AuthorityMarc21", 26},
    {"AuthorityMarc21", 28},     {"AuthorityMarc21", 37},     {"BibliographicMarc21", 16},
    {"BibliographicMarc21", 17}, {"BibliographicMarc21", 76}, {"BibliographicCnmarc", 6},
    {"BibliographicCnmarc", 36},
};

TEST_P(EditorMonkeyWideSeed, SeedsThatFoundFaultsRunClean) { RunFixedSeed(kFixedWide[GetParam()], monkey::Mix::Wide); }

INSTANTIATE_TEST_SUITE_P(FixedWide, EditorMonkeyWideSeed, testing::Range(size_t(0), std::size(kFixedWide)),
                         [](const testing::TestParamInfo<size_t>& info) { return FixedSeedName(kFixedWide[info.param]); });

// The events a run kept, sent again in a fresh program and frame, leave the
// windows as they stood when the run was drawn -- every cell of each grid,
// each record, the cursor, the open cell and what it holds, the focus, the
// grid's and the tree's scroll -- after every event, and end with the same
// fault (or none).  What the drawn run decided at the time goes with the
// events (a window made active, the click into the grid a key needed, the
// answers given to boxes, dialogs, popups and prompts), or is settled the
// same way in both runs (a box answered once it is up, the tree's delayed
// scroll, a lookup's answer), so a failing seed's events give its fault
// again and can be cut down.
TEST_P(EditorMonkeyReplay, EventsSentAgainLeaveTheWindowsAsTheDrawnRunDid) {
    const ReplayedRun& run = kReplayed[GetParam()];
    const monkey::Case* c = nullptr;
    for (const monkey::Case& k : monkey::Cases())
        if (QLatin1String(k.name) == QLatin1String(run.caseName)) c = &k;
    ASSERT_TRUE(c) << run.caseName;
    const monkey::SeededProgram seeded;
    const monkey::Report drawn = monkey::RunInFreshProgram(seeded, *c, run.seed, kReplayEvents, run.mix);
    ASSERT_FALSE(drawn.sent.empty()) << drawn.fault.toStdString();
    std::printf("%s %s\n", c->name, qPrintable(drawn.Describe().section(QLatin1Char('\n'), 0, 1)));
    const monkey::Report again = monkey::RunInFreshProgram(seeded, *c, run.seed, int(drawn.sent.size()), run.mix, false, &drawn.sent);
    EXPECT_EQ(again.drift.toStdString(), "");
    EXPECT_EQ(again.events, drawn.events);
    EXPECT_EQ(again.fault.toStdString(), drawn.fault.toStdString());
    ASSERT_FALSE(again.sent.empty());
    EXPECT_EQ(again.sent.back().after.toStdString(), drawn.sent.back().after.toStdString());
    // Sent again, the events were given the answers they were given when drawn.
    ASSERT_EQ(again.sent.size(), drawn.sent.size());
    for (size_t i = 0; i < drawn.sent.size(); ++i)
        ASSERT_EQ(again.sent[i].answers, drawn.sent[i].answers) << "event " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Runs, EditorMonkeyReplay, testing::Range(size_t(0), std::size(kReplayed)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             const ReplayedRun& r = kReplayed[info.param];
                             return std::string(r.caseName) + (r.mix == monkey::Mix::Narrow ? "Narrow_" : "_") +
                                    std::to_string(r.seed);
                         });
