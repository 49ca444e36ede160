// The seeded random-input run (common/editor_monkey.h) over the editor
// windows: a few seeds of a thousand events each, on a CNMARC and a MARC 21
// record.  Each seed is printed with its figures; a failing one prints its
// fault and the events that led to it, and tools/monkey_editors runs it
// again (--first SEED --seeds 1 --case NAME, with --trace or --shrink).
#include "editor_monkey.h"

#include "app/app_wiring.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "seed/seed_defaults.h"
#include "ui_frame.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>

namespace {

// Seeds run on every case, each for kEvents events.  A run is the same
// every time.
constexpr quint32 kSeeds[] = {1, 2, 3, 4};
constexpr int kEvents = 1000;

class EditorMonkey : public testing::TestWithParam<const char*> {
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
};

}  // namespace

TEST_P(EditorMonkey, RandomInputLeavesGridRecordAndFileInStep) {
    const monkey::Case* c = CaseNamed(GetParam());
    ASSERT_TRUE(c) << GetParam();
    const QString folder = ProgramFolder() + QStringLiteral("monkey");
    QDir().mkpath(folder);
    for (quint32 seed : kSeeds) {
        SCOPED_TRACE(seed);
        auto frame = ShowLoadedFrame(QSize(1280, 800));
        ASSERT_TRUE(frame);
        const monkey::Report report = monkey::RunCase(*c, seed, kEvents, folder);
        std::printf("%s %s\n", c->name, qPrintable(report.Describe().section(QLatin1Char('\n'), 0, 0)));
        EXPECT_TRUE(report.ok()) << c->name << ' ' << report.Describe().toStdString();
        EXPECT_GE(report.events, kEvents);
        frame.reset();
    }
}

// The authority window on both formats.
INSTANTIATE_TEST_SUITE_P(AuthorityWindow, EditorMonkey, testing::Values("AuthorityCnmarc", "AuthorityMarc21"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The bibliographic editor on both formats.
INSTANTIATE_TEST_SUITE_P(BibliographicEditor, EditorMonkey,
                         testing::Values("BibliographicCnmarc", "BibliographicMarc21"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Seeds that once failed, run to 2,000 events, well past their fault.  The
// bibliographic editor on CNMARC: seed 8 deleted a subfield from the popup
// while the cursor stood on its field's row, and the node clicked next had
// been freed; seed 4 typed a tag over the leader's, which made the leader a
// data field; seeds 6 and 9 left an inserted row with a typed tag by a
// click on the tree, and it stayed without a field while other cells were
// edited; seed 17 typed after a right click beside the open cell, and the
// keys went nowhere; seed 9 (again) opened a cell where Ctrl+P had left the
// cursor, and the edit went into the current subfield instead; seed 28
// gave 010 another tag, and its rows kept the old parse; seed 49 pressed
// Esc after Ctrl+A had committed the open cell and a letter was typed, and
// the cell went back to the text it opened with.  On MARC 21:
// seed 3 moved the cursor with a key while leaving the cell took an
// inserted row away (error 9, "Subscript out of range"); seeds 4, 5 and 9
// left an inserted row as seeds 6 and 9 above; seed 8 typed over the
// leader's tag; seed 29 gave 010 another tag, and its rows kept a trailing
// blank the record dropped; seed 31 gave the control number a tag that
// takes subfields, and its data was read as a subfield code; seed 38
// pressed Ctrl+Z on such a refused tag, and a subfield row went in under it;
// seed 58 had a code refused after the tree moved the cursor, and the code
// put back was another cell's; seed 60 pressed Ctrl+D with the tree's root
// current, and every row and node went.
TEST_F(EditorMonkey, SeedsThatFoundFaultsRunClean) {
    struct Fixed {
        const char* caseName;
        quint32 seed;
        int events;
    };
    const QString folder = ProgramFolder() + QStringLiteral("monkey");
    QDir().mkpath(folder);
    const Fixed fixed[] = {
        {"BibliographicCnmarc", 4, 2000},  {"BibliographicCnmarc", 6, 2000},  {"BibliographicCnmarc", 8, 2000},
        {"BibliographicCnmarc", 9, 2000},  {"BibliographicCnmarc", 17, 2000}, {"BibliographicCnmarc", 28, 2000},
        {"BibliographicCnmarc", 49, 2000},
        {"BibliographicMarc21", 3, 2000},  {"BibliographicMarc21", 4, 2000},  {"BibliographicMarc21", 5, 2000},
        {"BibliographicMarc21", 8, 2000},  {"BibliographicMarc21", 9, 2000},  {"BibliographicMarc21", 29, 2000},
        {"BibliographicMarc21", 31, 2000}, {"BibliographicMarc21", 38, 2000}, {"BibliographicMarc21", 58, 2000},
        {"BibliographicMarc21", 60, 2000},
    };
    for (const Fixed& f : fixed) {
        SCOPED_TRACE(f.caseName);
        SCOPED_TRACE(f.seed);
        const monkey::Case* c = CaseNamed(f.caseName);
        ASSERT_TRUE(c);
        auto frame = ShowLoadedFrame(QSize(1280, 800));
        ASSERT_TRUE(frame);
        const monkey::Report report = monkey::RunCase(*c, f.seed, f.events, folder);
        std::printf("%s %s\n", c->name, qPrintable(report.Describe().section(QLatin1Char('\n'), 0, 0)));
        EXPECT_TRUE(report.ok()) << c->name << ' ' << report.Describe().toStdString();
        EXPECT_GE(report.events, f.events);
        frame.reset();
    }
}
