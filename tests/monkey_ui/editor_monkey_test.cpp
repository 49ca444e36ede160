// The seeded random-input run (common/editor_monkey.h) over the editor
// windows, two of a kind at a time: a few seeds of a thousand events each,
// on a CNMARC and a MARC 21 record.  Each seed is printed with its figures; a failing one prints its
// fault and the events that led to it, and tools/monkey_editors runs it
// again (--first SEED --seeds 1 --case NAME, with --trace or --shrink).
#include "monkey_fixture.h"

#include "app/app_wiring.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/shown_text.h"
#include "localdb/record_store.h"
#include "seed/seed_defaults.h"
#include "ui_frame.h"

#include <array>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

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

// Seeds that now stop at a fault of the program that is still open, found
// once the check looked at where typing lands and the grid said what an
// edit left behind: each such run must still stop at that fault (`found`,
// words of its report) and is then skipped, the fault named.  A run that
// goes clean, or stops at another fault, fails: a mend takes its seed off
// this list.
struct OpenFault {
    const char* caseName;
    quint32 seed;
    monkey::Mix mix;
    const char* found;
    const char* fault;
};
// None is open now.
constexpr std::array<OpenFault, 0> kOpenFaults{};

class MonkeyFixture : public MonkeyWindowFixture {
protected:
    // A seed that found a fault, run to 2,000 events, well past its fault;
    // one that stops at an open fault must still stop there.  It draws the
    // events it drew when it found the fault: no text that comes without a
    // key, which the runs drew only later.
    static void RunFixedSeed(const FixedSeed& f, monkey::Mix mix) {
        const monkey::Case* c = CaseNamed(f.caseName);
        ASSERT_TRUE(c) << f.caseName;
        const OpenFault* open = nullptr;
        for (const OpenFault& o : kOpenFaults)
            if (qstrcmp(o.caseName, f.caseName) == 0 && o.seed == f.seed && o.mix == mix) open = &o;
        if (!open) {
            RunSeed(*c, f.seed, 2000, mix, false);
            return;
        }
        SCOPED_TRACE(f.seed);
        auto frame = ShowLoadedFrame(QSize(1280, 800));
        ASSERT_TRUE(frame);
        const monkey::Report report = monkey::RunCase(*c, f.seed, 2000, RunFolder(), nullptr, mix, false);
        std::printf("%s %s\n", c->name, qPrintable(report.Describe().section(QLatin1Char('\n'), 0, 0)));
        ASSERT_FALSE(report.ok()) << "the open fault is mended: take this seed off kOpenFaults";
        ASSERT_TRUE(report.fault.contains(QLatin1String(open->found))) << report.Describe().toStdString();
        GTEST_SKIP() << "open fault of the program: " << open->fault << " (" << report.fault.left(160).toStdString()
                     << ")";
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

// A box explains typing the record does not hold once its edit ended only
// when it answers that typing -- a commit's refusal as the program words
// it, the authority window's question about a changed cell -- and not when
// it is a save's word, a command's question or an error.
TEST(EditorMonkeyCheck, OnlyAnAnswerToTheTypingExplainsItsLoss) {
    struct Row {
        QString text;
        bool answersTyping;
    };
    const Row rows[] = {
        {Message(57), true},
        {Message(6), true},
        {Message(26), true},
        {IsolatedText(QStringLiteral("245")) + Message(17) + QStringLiteral("\n指示符1取值范围:01\n指示符2取值范围:0-9\n"), true},
        {kControlCharactersRefused, true},
        {kSubfieldCodeRefused.arg(QStringLiteral("|=")), true},
        {LeaderTooLongMessage(QStringLiteral("usmarc")), true},
        {QStringLiteral("字段内容有误，无法识别子字段"), true},
        {QStringLiteral("保存到客户端临时库成功"), false},
        {Message(35), false},
        {QStringLiteral("打开子字段展开功能"), false},
        {QStringLiteral("错误 9"), false},
    };
    for (const Row& r : rows) EXPECT_EQ(monkey::IsTypingRefusal(r.text), r.answersTyping) << r.text.toStdString();
}

// The check after each event sees every kind of disagreement between what
// a window shows or its 保存 writes and its record, one planted at a time
// in a window as the run opens it: each cell a grid row shows (the tag,
// indicator and content cells of a field row, the code and data cells of a
// subfield row, the cells a row leaves blank, the root row, the leader
// row), a row that shows no node, rows out of the tree's order, a record
// field or subfield no row shows, a field's content that is not its
// subfields, a record that does not come back from ISO 2709 as it went, the
// tree's line of the root, a field and a subfield, a leader the row shows
// beyond what a saved leader keeps, a file a save wrote that holds another
// record, and an open cell editor that shows no cell or lies over none.  Taken away
// again, the check is quiet, as it is over what the window drew itself, a
// file 保存 wrote through the window, and a cell under the open editor.
// The bibliographic editor on both formats, the authority window on both
// in full-screen editing and in the strip layout.
struct PlantedWindow {
    const char* caseName;
    bool strip;  // the authority window's layout with the tree and the strip
};
constexpr PlantedWindow kPlantedWindows[] = {
    {"BibliographicCnmarc", false}, {"BibliographicMarc21", false}, {"AuthorityCnmarc", false},
    {"AuthorityCnmarc", true},      {"AuthorityMarc21", false},     {"AuthorityMarc21", true},
};

class EditorMonkeyPlanted : public MonkeyFixture, public testing::WithParamInterface<size_t> {};

TEST_P(EditorMonkeyPlanted, EachKindOfDisagreementIsReported) {
    const PlantedWindow& pw = kPlantedWindows[GetParam()];
    std::unique_ptr<MDIMainForm> frame;
    const std::optional<monkey::Target> opened = OpenAlone(pw.caseName, &frame);
    ASSERT_TRUE(opened) << pw.caseName;
    const monkey::Target t = *opened;
    auto* authority = qobject_cast<Formgf*>(t.window);
    if (pw.strip) {
        ASSERT_TRUE(authority);
        authority->mnufullscreen_Click();
        QApplication::processEvents();
        ASSERT_TRUE(authority->frame1->isVisible());
    }
    const QString folder = ProgramFolder() + QStringLiteral("monkey");
    ASSERT_TRUE(QDir().mkpath(folder));
    monkey::Run run({t}, 1, folder);
    ASSERT_EQ(run.Check().toStdString(), "") << "the window as it drew the record";

    RecordGrid& g = t.model();
    colfield& rec = t.record();
    // The leader row, a field with subfields and blank indicators, and its
    // first subfield.
    const auto rowOf = [&](const GridNode* n) { return g.FindNodeRow(n->Key()); };
    GridNode* leader = nullptr;
    GridNode* data = nullptr;
    for (GridNode* n : g.Root()->children) {
        if (n->boundField == &rec.Item(1)) leader = n;
        else if (!data && n->boundField->subfields && n->boundField->indicator == QLatin1String("  ") && !n->children.empty())
            data = n;
    }
    ASSERT_TRUE(leader && data);
    GridNode* sub = data->children.front();
    const int leaderRow = rowOf(leader), fieldRow = rowOf(data), subRow = rowOf(sub);
    ASSERT_GT(leaderRow, 1);
    ASSERT_GT(fieldRow, 1);
    ASSERT_GT(subRow, fieldRow);

    // A cell planted with `text` (in a cell that shows the record, as the
    // text of an edit that never ended: the grid's edit moved to the cell,
    // no editor open), put back after.
    const auto cell = [&](int row, int col, const QString& text) {
        const QString was = g.TextMatrix(row, col);
        const bool recorded = g.ShowsRecord(row, col);
        if (recorded) g.SetEditCell(row, col);
        g.SetTextMatrix(row, col, text);
        return std::function<void()>([&g, row, col, was, recorded] {
            if (recorded) g.DropOwnText(row, col);
            else g.SetTextMatrix(row, col, was);
        });
    };
    // A tree line planted with `text`: a field's or subfield's line reads
    // its record object, so the node lets go of it and shows the text.
    const auto line = [&](GridNode* n, const QString& text) {
        const QString was = n->text;
        field* f = n->boundField;
        subfield* s = n->boundSubfield;
        if (n->Kind() == 3) n->boundSubfield = nullptr;
        else n->boundField = nullptr;
        g.SetNodeText(n, text, n->Tag);
        return std::function<void()>([&g, n, was, f, s] {
            g.SetNodeText(n, was, n->Tag);
            n->boundField = f;
            n->boundSubfield = s;
        });
    };
    // The field with blank indicators changed by `change`, its row showing
    // the content it then has; put back after (subfields added dropped).
    const auto fieldChanged = [&](const std::function<void(field&)>& change) {
        field& f = *data->boundField;
        const QString was = f.content;
        const int subfields = f.subfields->count();
        change(f);
        const auto back = cell(fieldRow, 5, g.ShownFieldContent(f));
        return std::function<void()>([&f, was, subfields, back] {
            while (f.subfields->count() > subfields) f.subfields->Delete(f.subfields->count(), true);
            f.content = was;
            back();
        });
    };
    // A record file of the window's format, ISO 2709 in GBK.
    const QString ending = t.marcType() == QLatin1String("cnmarc") ? QStringLiteral(".csl") : QStringLiteral(".usl");
    struct Planted {
        const char* what;
        std::function<std::function<void()>()> plant;  // plants, and gives what takes it away
        const char* reported;                           // how the report begins (a pattern)
    };
    const std::vector<Planted> planted = {
        {"a field row's tag", [&] { return cell(fieldRow, 2, QStringLiteral("199")); }, "tag cell of field row"},
        {"a field row's indicators, blanks recorded", [&] { return cell(fieldRow, 3, QStringLiteral("01")); },
         "indicator cell of field row"},
        {"a field row's content", [&] { return cell(fieldRow, 5, g.TextMatrix(fieldRow, 5) + QStringLiteral("x")); },
         "content cell of field row"},
        {"a subfield row's code", [&] { return cell(subRow, 4, QStringLiteral("|z")); }, "code cell of subfield row"},
        {"a subfield row's data", [&] { return cell(subRow, 5, g.TextMatrix(subRow, 5) + QStringLiteral("x")); },
         "data cell of subfield row"},
        {"the code cell a field row leaves blank", [&] { return cell(fieldRow, 4, QStringLiteral("|a")); },
         "code cell of field row"},
        {"the tag cell a subfield row leaves blank", [&] { return cell(subRow, 2, data->Tag); }, "tag cell of subfield row"},
        {"the root row", [&] { return cell(1, 5, QStringLiteral("x")); }, "content cell of the root row"},
        {"the leader row", [&] { return cell(leaderRow, 5, QStringLiteral("c8a") + g.TextMatrix(leaderRow, 5).mid(3)); },
         "content cell of the leader row"},
        {"a leader shown beyond what a saved leader keeps",
         [&] {
             field& l = rec.Item(1);
             const QString was = l.content;
             l.content = was.leftJustified(7, QLatin1Char(' ')) + QStringLiteral("c8a");
             const auto back = cell(leaderRow, 5, l.content);
             return std::function<void()>([&l, was, back] {
                 l.content = was;
                 back();
             });
         },
         "what 保存 writes, the leader row"},
        {"the blank cell of a field row", [&] { return cell(fieldRow, 0, QStringLiteral("x")); }, "blank cell of field row"},
        {"the indicator cell a subfield row leaves blank", [&] { return cell(subRow, 3, QStringLiteral("01")); },
         "indicator cell of subfield row"},
        {"the leader row's tag", [&] { return cell(leaderRow, 2, QStringLiteral("001")); }, "tag cell of the leader row"},
        {"a row that shows no node",
         [&] {
             g.SetRowData(subRow, 0);
             return std::function<void()>([&g, subRow, sub] { g.SetRowData(subRow, sub->number); });
         },
         "grid row \\d+ shows no node"},
        {"rows out of the tree's order (its first two fields swapped)",
         [&] {
             std::vector<GridNode*>& fields = g.Root()->children;
             std::swap(fields[0], fields[1]);
             return std::function<void()>([&fields] { std::swap(fields[0], fields[1]); });
         },
         "row order: "},
        {"a record field no row shows",
         [&] {
             const field* added = rec.append(QStringLiteral("999"), QStringLiteral("  "), QStringLiteral("|ax"), rec.marctype,
                                             QStringLiteral("nothing"));
             return std::function<void()>([&rec, &g, added] { rec.Delete(g.RecordIndexOf(added)); });
         },
         "\\d+ field nodes, \\d+ record fields"},
        {"a record subfield no row shows",
         [&] {
             return fieldChanged([](field& f) {
                 f.subfields->append(QStringLiteral("|z"), QStringLiteral("x"));
                 f.content = f.contentrefresh();
             });
         },
         "subfield \\|z of field \\d{3} \\(its \\d+th\\) has no row"},
        {"a field's content against its subfields",
         [&] { return fieldChanged([](field& f) { f.content += QStringLiteral("|zx"); }); }, "field \\d{3}: content "},
        {"a subfield that does not come back from ISO 2709 as it went",
         [&] {
             subfield& s = *sub->boundSubfield;
             field& f = *data->boundField;
             const QString was = s.subcontent, wasContent = f.content;
             // The delimiter in its data starts another subfield when read.
             s.subcontent += QStringLiteral("x\x1Fy");
             f.content = f.contentrefresh();
             const auto backData = cell(subRow, 5, s.subcontent);
             const auto backField = cell(fieldRow, 5, g.ShownFieldContent(f));
             return std::function<void()>([&s, &f, was, wasContent, backData, backField] {
                 s.subcontent = was;
                 f.content = wasContent;
                 backData();
                 backField();
             });
         },
         "field \\d{3} \\[.*reads back as "},
        {"a field's tree line", [&] { return line(data, QStringLiteral("199")); }, "tree line of field"},
        {"a subfield's tree line", [&] { return line(sub, QStringLiteral("|z")); }, "tree line of subfield"},
        {"the root's tree line", [&] { return line(g.Root(), QStringLiteral("x")); }, "tree line of the root"},
        // A command that writes record text into a cell, from a queued
        // call (the grid's refusal is what the check hears of it: the
        // settle step after the event leaves no trace in the cell).
        {"a queued write into a data cell no edit is under way on",
         [&] {
             QTimer::singleShot(0, [&g, subRow] { g.SetTextMatrix(subRow, 5, QStringLiteral("WRONG")); });
             for (int i = 0; i < 3; ++i) QApplication::processEvents();
             return std::function<void()>([] {});
         },
         "a write of \"WRONG\" into row \\d+ col 5, which shows the record's .*, was refused"},
        // The same write into the cell of the edit under way, its editor
        // closed: the settle step gives the text up, and says so.
        {"a queued write left in the edit's own cell after its editor closed",
         [&] {
             g.SetEditCell(subRow, 5);
             QTimer::singleShot(0, [&g, subRow] { g.SetTextMatrix(subRow, 5, QStringLiteral("WRONG")); });
             for (int i = 0; i < 3; ++i) QApplication::processEvents();
             return std::function<void()>([] {});
         },
         "the edit of row \\d+ col 5 left \"WRONG\" in it after its editor closed"},
        {"a saved file holding another record",
         [&] {
             colfield other = rec;
             other.Item(other.count()).content += QStringLiteral("|zx");
             other.Item(other.count()).subfields->append(QStringLiteral("|z"), QStringLiteral("x"));
             const QString path = folder + QStringLiteral("/planted") + ending;
             RecordFileSettings quiet;
             quiet.confirmSaved = false;
             WriteRecordFile(other, t.marcType(), path, 0, false, quiet);
             return std::function<void()>([path] { QFile::remove(path); });
         },
         "saved file planted"},
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.what);
        const std::function<void()> takeAway = p.plant();
        const QString fault = run.Check();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^(?:%1)").arg(QString::fromUtf8(p.reported))).match(fault).hasMatch())
            << fault.toStdString();
        takeAway();
        EXPECT_EQ(run.Check().toStdString(), "");
    }

    // A row of the local database that holds another record than the
    // window's, as if 存入客户端临时库 had stored it: reported.
    {
        colfield other = rec;
        other.Item(other.count()).subfields->append(QStringLiteral("|z"), QStringLiteral("x"));
        other.Item(other.count()).content = other.Item(other.count()).contentrefresh();
        Iso2709WriteResult written;
        LocalRecordRow row;
        row.editid = QStringLiteral("1");
        row.editmarc = EncodeIso2709Record(QStringLiteral("utf-8"), t.marcType(), other, &written);
        row.language = QStringLiteral("utf-8");
        row.marctype = t.marcType();
        ASSERT_TRUE(written.ok);
        ASSERT_TRUE(AppState().db_local);
        LocalRecordStore store(*AppState().db_local);
        const int id = store.AddRecord(row);
        const QString fault = run.Check();
        EXPECT_TRUE(fault.startsWith(QStringLiteral("the local database's row %1, ").arg(id))) << fault.toStdString();
        store.DeleteRecords({id});
        EXPECT_EQ(run.Check().toStdString(), "");
        // The window's own record stored: no disagreement.
        row.editmarc = EncodeIso2709Record(QStringLiteral("utf-8"), t.marcType(), rec, &written);
        const int same = store.AddRecord(row);
        EXPECT_EQ(run.Check().toStdString(), "");
        store.DeleteRecords({same});
        EXPECT_EQ(run.Check().toStdString(), "");
        // The store leaves out a subfield that holds nothing: a row that
        // holds one the window's record has not is reported as well.
        colfield blank = rec;
        blank.Item(blank.count()).subfields->append(QStringLiteral("|z"), QStringLiteral("  "));
        blank.Item(blank.count()).content = blank.Item(blank.count()).contentrefresh();
        row.editmarc = EncodeIso2709Record(QStringLiteral("utf-8"), t.marcType(), blank, &written);
        const int withBlank = store.AddRecord(row);
        const QString blankFault = run.Check();
        EXPECT_TRUE(blankFault.startsWith(QStringLiteral("the local database's row %1, ").arg(withBlank)))
            << blankFault.toStdString();
        store.DeleteRecords({withBlank});
        EXPECT_EQ(run.Check().toStdString(), "");
    }
    // A bibliographic window that takes an edited record for saved would
    // close without asking about its edits: reported.
    if (auto* bib = qobject_cast<Formbm*>(t.window)) {
        subfield& s = *sub->boundSubfield;
        field& f = *data->boundField;
        const QString was = s.subcontent, wasContent = f.content;
        const std::optional<colfield> savedWas = bib->state.col_savedrecord;
        s.subcontent += QStringLiteral("x");
        f.content = f.contentrefresh();
        EXPECT_EQ(run.Check().toStdString(), "") << "an edit the window knows of";
        bib->state.col_savedrecord = rec;
        EXPECT_TRUE(run.Check().startsWith(QLatin1String("the window takes its record for saved"))) << run.Check().toStdString();
        s.subcontent = was;
        f.content = wasContent;
        bib->state.col_savedrecord = savedWas;
        EXPECT_EQ(run.Check().toStdString(), "");
    }

    // A letter and its accent recorded as two characters, which 保存 writes
    // into GBK as the one character GBK holds: the same letter, no
    // disagreement.
    {
        const auto takeAway = fieldChanged([](field& f) {
            f.subfields->Item(1).subcontent += QStringLiteral("e\u0301");
            f.content = f.contentrefresh();
        });
        g.SetTextMatrix(subRow, 5, data->boundField->subfields->Item(1).subcontent);
        EXPECT_EQ(run.Check().toStdString(), "") << "an accent written composed";
        g.DropOwnText(subRow, 5);
        data->boundField->subfields->Item(1).subcontent.chop(2);
        takeAway();
        EXPECT_EQ(run.Check().toStdString(), "");
    }

    // The authority window's strip, where it is shown, against the record:
    // a box the window filled with another text than the record's is a
    // fault; one the cataloguer typed into (its marker "1") is not.
    if (pw.strip) {
        struct Box {
            const char* what;
            std::function<void(const QString&)> set;
            std::function<QString()> get;
            QString* marker;
            const char* reported;
        };
        const Box boxes[] = {
            {"the tag box", [&](const QString& x) { authority->maskedbox1->setText(x); },
             [&] { return authority->maskedbox1->text(); }, &authority->editor->maskedbox1Tag, "the strip's tag box"},
            {"the indicator box", [&](const QString& x) { authority->maskedbox2->setText(x); },
             [&] { return authority->maskedbox2->text(); }, &authority->editor->maskedbox2Tag, "the strip's indicator box"},
            {"the content box", [&](const QString& x) { authority->rtx1->setPlainText(x); },
             [&] { return authority->rtx1->toPlainText(); }, &authority->editor->rtx1Tag, "the strip's content box"},
        };
        // The field with blank indicators current, as a click on its tree
        // line makes it.
        authority->editor->editing().tvwdb_NodeClick(data);
        authority->ShowStrip();
        QApplication::processEvents();
        ASSERT_EQ(run.Check().toStdString(), "");
        for (const Box& b : boxes) {
            SCOPED_TRACE(b.what);
            const QString was = b.get();
            const QString marker = *b.marker;
            b.set(QStringLiteral("19"));
            *b.marker = QStringLiteral("0");
            EXPECT_TRUE(run.Check().startsWith(QLatin1String(b.reported))) << run.Check().toStdString();
            *b.marker = QStringLiteral("1");
            EXPECT_EQ(run.Check().toStdString(), "") << "what the cataloguer typed";
            b.set(was);
            *b.marker = marker;
            EXPECT_EQ(run.Check().toStdString(), "");
        }

        // The code list of a subfield the strip shows: another code than
        // the record's, the list neither focused nor dropped down, is a
        // fault, whichever window is left active; dropped down, it is the
        // choice under way.
        ASSERT_FALSE(data->children.empty());
        GridNode* sub = data->children.front();
        authority->editor->editing().tvwdb_NodeClick(sub);
        authority->ShowStrip();
        QApplication::processEvents();
        ASSERT_EQ(run.Check().toStdString(), "");
        // The list shown over the code box, as a choice of the code shows it,
        // then closed on the record's code.
        QComboBox* list = authority->Combo2;
        authority->ShowStripCodeList(true);
        authority->FillStripCodeList({sub->boundSubfield->subid, QStringLiteral("|z")});
        list->hidePopup();
        list->setCurrentIndex(0);
        // The window active again, as the window manager leaves it once the
        // list closed, and the focus elsewhere.
        authority->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(authority->window(), kWaitLimitMs));
        list->clearFocus();
        QApplication::processEvents();
        // The window takes such a list away once an event has passed: it
        // is planted again, with no event after it.
        // (Shown, the list takes the focus: the choice is under way until
        // the focus goes elsewhere.)
        authority->ShowStripCodeList(true);
        ASSERT_TRUE(list->isVisible());
        ASSERT_EQ(run.Check().toStdString(), "");
        list->clearFocus();
        const int was = 0, other = 1;
        list->setCurrentIndex(other);
        EXPECT_TRUE(run.Check().startsWith(QLatin1String("the strip's code list"))) << run.Check().toStdString();
        list->showPopup();
        QApplication::processEvents();
        EXPECT_EQ(run.Check().toStdString(), "") << "the list dropped down";
        // Closed again, the choice over, and the closed list's window left
        // the active one (as a platform without a window manager leaves
        // it): the list shows another code than the record's.
        QWidget* listWindow = list->view()->window();
        list->hidePopup();
        list->clearFocus();
        QApplication::processEvents();
        // (The event just passed took the list away: planted again.)
        authority->ShowStripCodeList(true);
        list->setCurrentIndex(other);
        list->clearFocus();
        if (QApplication::activeWindow() != listWindow) QApplication::setActiveWindow(listWindow);
        ASSERT_FALSE(listWindow->isVisible());
        EXPECT_TRUE(run.Check().startsWith(QLatin1String("the strip's code list"))) << run.Check().toStdString();
        authority->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(authority->window(), kWaitLimitMs));
        list->setCurrentIndex(was);
        authority->ShowStripCodeList(false);
        QApplication::processEvents();
        EXPECT_EQ(run.Check().toStdString(), "");
    }

    // 保存 through the window writes what the record holds (the
    // bibliographic editor's text form too): the check is quiet over the
    // file.
    const auto save = [&](const QString& command, const QString& name) {
        SCOPED_TRACE(command.toStdString());
        ScriptedPrompts answers;
        answers.answerText(folder + QLatin1Char('/') + name);
        UserPrompts* previous = SetPrompts(&answers);
        t.window->RunCommand(command);
        SetPrompts(previous);
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name));
        EXPECT_EQ(run.Check().toStdString(), "");
    };
    save(authority ? QStringLiteral("mnuFileSave") : QStringLiteral("mnusaveas1"), QStringLiteral("saved") + ending);
    if (!authority) save(QStringLiteral("mnusaveas2"), QStringLiteral("saved") + ending + QStringLiteral(".txt"));

    // An open cell editor: the cell under it shows what is typed, not yet
    // the record's; an editor that shows no cell is a fault.
    if (pw.strip) return;
    if (authority) {
        authority->ShowTextEditor(fieldRow, 5, 0, g.TextMatrix(fieldRow, 5));
        g.n_editrow = fieldRow;
        g.n_editcol = 5;
    } else {
        auto* control = qobject_cast<RecordGridControl*>(t.grid);
        ASSERT_TRUE(control);
        ASSERT_TRUE(control->MoveCursorTo(fieldRow, 5));
        control->EditCell();
    }
    QApplication::processEvents();
    ASSERT_FALSE(t.cellEditors().isEmpty());
    QWidget* editor = t.cellEditors().front();
    {
        const auto takeAway = cell(fieldRow, 5, QStringLiteral("|atyped"));
        EXPECT_EQ(run.Check().toStdString(), "") << "the cell under the open editor";
        takeAway();
    }
    const QRect placed = editor->geometry();
    // Laid over another cell than the one it belongs to (the leader row's
    // content): what is typed there would be stored where nobody sees it.
    {
        auto* view = qobject_cast<RecordGridView*>(t.grid);
        ASSERT_TRUE(view);
        editor->setGeometry(view->visualRect(view->GridIndex(leaderRow, 5)));
        EXPECT_TRUE(run.Check().contains(QStringLiteral("lies over row %1 col 5, it belongs to row %2 col 5").arg(leaderRow).arg(fieldRow)))
            << run.Check().toStdString();
        editor->setGeometry(placed);
        EXPECT_EQ(run.Check().toStdString(), "");
    }
    editor->setGeometry(0, 0, 1, 1);
    EXPECT_TRUE(run.Check().startsWith(QLatin1String("the cell editor"))) << run.Check().toStdString();
    editor->setGeometry(placed);
    EXPECT_EQ(run.Check().toStdString(), "");
    // Laid over the grid below its last row, where no cell is.
    QWidget* port = t.grid->viewport();
    const QPoint below(4, port->height() - 10);
    ASSERT_FALSE(t.grid->indexAt(below).isValid());
    editor->setGeometry(QRect(editor->parentWidget()->mapFromGlobal(port->mapToGlobal(below)) - QPoint(2, 2), QSize(40, 8)));
    EXPECT_TRUE(run.Check().startsWith(QLatin1String("the cell editor"))) << run.Check().toStdString();
    EXPECT_TRUE(run.Check().contains(QLatin1String("is open over no cell of the grid"))) << run.Check().toStdString();
    editor->setGeometry(placed);
    EXPECT_EQ(run.Check().toStdString(), "");
    // The editor belongs to the grid's one edit: the edit moved to another
    // cell (or past the grid) closes it, so no editor is left standing over
    // a cell that is not the one being edited.
    g.n_editrow = authority ? g.Rows() : leaderRow;
    QApplication::processEvents();
    EXPECT_TRUE(t.cellEditors().isEmpty()) << "the editor stays open after the edit moved";
    EXPECT_EQ(run.Check().toStdString(), "");
    g.n_editrow = fieldRow;
    if (authority) {
        authority->HideTextEditor();
    } else {
        qobject_cast<RecordGridControl*>(t.grid)->CancelCellEdit();
    }
    QApplication::processEvents();
    EXPECT_EQ(run.Check().toStdString(), "");
}

// What the grid shows by design is no disagreement: a bar typed into the
// leader and into a subfield's data (data throughout, shown as the broken
// bar "¦" once committed), indicators with a blank (shown "_"), subfield
// rows folded and unfolded, and the pinyin row a commit of 200 $a adds, on
// the bibliographic editor's CNMARC record, through the keys and clicks of
// a cataloguer; the check is quiet after each step, the record holding
// what was typed.
TEST_F(EditorMonkeyPlanted, TheGridsOwnFormsAreNoDisagreement) {
    std::unique_ptr<MDIMainForm> frame;
    const std::optional<monkey::Target> opened = OpenAlone("BibliographicCnmarc", &frame);
    ASSERT_TRUE(opened);
    const monkey::Target t = *opened;
    const QString folder = ProgramFolder() + QStringLiteral("monkey");
    ASSERT_TRUE(QDir().mkpath(folder));
    monkey::Run run({t}, 1, folder);
    ASSERT_EQ(run.Check().toStdString(), "");
    RecordGrid& g = t.model();
    auto* control = qobject_cast<RecordGridControl*>(t.grid);
    ASSERT_TRUE(control);
    ScopedScriptedPrompts answers;
    const auto rowOf = [&](const QString& tag, const QString& code = {}) {
        GridNode* f = g.NodeByKey(g.GetTagNodeKey(tag, 1));
        if (!f || code.isEmpty()) return f ? g.FindNodeRow(f->Key()) : -1;
        for (GridNode* s : f->children)
            if (s->text == code) return g.FindNodeRow(s->Key());
        return -1;
    };
    const auto click = [&](int row, int col, int clicks = 1) {
        const QPoint at = control->visualRect(control->GridIndex(row, col)).center();
        QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, at);
        if (clicks == 2) QTest::mouseDClick(control->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    // Keys to the open editor.
    const auto type = [&](const QList<Qt::Key>& keys, const QString& text = {}) {
        for (Qt::Key k : keys) {
            ASSERT_TRUE(control->EditorWidget());
            PressKey(control->EditorWidget(), k);
        }
        if (!text.isEmpty()) {
            ASSERT_TRUE(control->EditorWidget());
            QTest::keyClicks(control->EditorWidget(), text);
        }
        QApplication::processEvents();
    };
    // The leader's last two positions typed again after a bar.
    click(rowOf(QStringLiteral("000")), 5);
    type({Qt::Key_End, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace}, QStringLiteral("|22"));
    type({Qt::Key_Return});
    EXPECT_EQ(t.record().Item(1).content.toStdString(), "nam0|22");
    EXPECT_EQ(run.Check().toStdString(), "") << "the leader row shows \"" << g.TextMatrix(rowOf(QStringLiteral("000")), 5).toStdString() << '"';
    // 200's subfield rows unfolded, a bar typed into $a's data, Enter (the
    // commit adds the title's pinyin row), folded again.
    click(rowOf(QStringLiteral("200")), 1, 2);
    ASSERT_NE(g.RowHeight(rowOf(QStringLiteral("200"), QStringLiteral("|a"))), 0);
    EXPECT_EQ(run.Check().toStdString(), "");
    click(rowOf(QStringLiteral("200"), QStringLiteral("|a")), 5);
    type({Qt::Key_End}, QStringLiteral("|1"));
    QApplication::clipboard()->setText(QStringLiteral("a|bc|"));
    type({Qt::Key_End});
    PressKey(control->EditorWidget(), Qt::Key_V, Qt::ControlModifier);
    type({Qt::Key_Return});
    const field& title = t.record().Item(4);
    ASSERT_EQ(title.id, QStringLiteral("200"));
    EXPECT_TRUE(title.subfields->Item(1).subcontent.endsWith(QStringLiteral("|1a|bc|"))) << title.content.toStdString();
    EXPECT_EQ(run.Check().toStdString(), "") << "200 $a shows \""
                                             << g.TextMatrix(rowOf(QStringLiteral("200"), QStringLiteral("|a")), 5).toStdString() << '"';
    click(rowOf(QStringLiteral("200")), 1, 2);
    EXPECT_EQ(run.Check().toStdString(), "");
    // 210's indicators typed as "1" and a blank, left by Enter.
    click(rowOf(QStringLiteral("210")), 3);
    type({Qt::Key_Home}, QStringLiteral("1 "));
    type({Qt::Key_Return});
    EXPECT_EQ(run.Check().toStdString(), "") << "210's indicators show \"" << g.TextMatrix(rowOf(QStringLiteral("210")), 3).toStdString() << '"';
}

// The run's clicks on the grid land where a person's clicks land: a double
// click on a cell whose first click lays an editor over it (the authority
// window's text editor and code list in full-screen editing, the
// bibliographic editor's cell editor) gives its second click to that editor
// or to the code list's open list, not to the grid beneath them, so it folds
// no rows from under the editor.  Sent to the grid itself, the second click
// folded the field's subfield rows and left the editor over a hidden row,
// out of sight -- a way no person has (most of the faults the widened check
// first found in the authority window came by it).
TEST_F(EditorMonkeyPlanted, GridClicksLandWhereAPersonsClicksLand) {
    struct Route {
        const char* caseName;
        const char* tag;  // the field whose first subfield's cell is double-clicked
        int col;
    };
    const Route routes[] = {
        {"AuthorityCnmarc", "400", 5}, {"AuthorityCnmarc", "400", 4}, {"AuthorityMarc21", "100", 5},
        {"BibliographicMarc21", "245", 4},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(std::string(r.caseName) + " " + r.tag + " col " + std::to_string(r.col));
        std::unique_ptr<MDIMainForm> frame;
        const std::optional<monkey::Target> opened = OpenAlone(r.caseName, &frame);
        ASSERT_TRUE(opened);
        const monkey::Target t = *opened;
        RecordGrid& g = t.model();
        GridNode* field = g.NodeByKey(g.GetTagNodeKey(QString::fromLatin1(r.tag), 1));
        ASSERT_TRUE(field && !field->children.empty());
        const int fieldRow = g.FindNodeRow(field->Key());
        const int subRow = g.FindNodeRow(field->children.front()->Key());
        std::vector<monkey::Event> events;
        const auto click = [&](int row, int col, int clicks) {
            monkey::Event e;
            e.kind = monkey::Event::GridClick;
            e.row = row;
            e.col = col;
            e.clicks = clicks;
            events.push_back(e);
        };
        // The subfield rows shown first (a double click on the field's
        // caption, where no editor opens).
        if (g.RowHeight(subRow) == 0) click(fieldRow, 1, 2);
        click(subRow, r.col, 2);
        const QString folder = ProgramFolder() + QStringLiteral("monkey");
        ASSERT_TRUE(QDir().mkpath(folder));
        monkey::Run run({t}, 1, folder);
        const monkey::Report report = run.Replay(events);
        EXPECT_TRUE(report.ok()) << report.Describe().toStdString();
        EXPECT_EQ(report.events, int(events.size())) << report.Describe().toStdString();
        EXPECT_NE(g.RowHeight(subRow), 0) << "the second click folded the rows beneath the editor";
        EXPECT_EQ(run.Check().toStdString(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EditorMonkeyPlanted, testing::Range(size_t(0), std::size(kPlantedWindows)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             const PlantedWindow& w = kPlantedWindows[info.param];
                             return std::string(w.caseName) + (w.strip ? "Strip" : "");
                         });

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

// Seeds of both mixes that found a cell showing what the record did not
// hold, or an editor standing over a row it was not opened on, while the
// grid kept a copy of the record's texts: the authority window's text
// editor or code list over no cell, a folded row or another cell than its
// own (AuthorityMarc21 4005, 9207, 9215, 9435 narrow; AuthorityCnmarc
// 3048, 9201, 9232, 9271, 9279), its strip's code list after a choice
// given up (AuthorityCnmarc 9240), emptied indicators that made 保存 write
// a data field as a control field (AuthorityMarc21 9222, 9260) and a
// leader row beyond the saved leader (AuthorityMarc21 4070, 9282); in the
// bibliographic editor a tag or indicator cell one key behind after a
// resize (BibliographicMarc21 3016, 3022, 9226, 9240), the grid's code list
// over a folded row (BibliographicMarc21 4005 narrow, 9285), a cell keeping
// text 保存 did not save (BibliographicMarc21 9241), a pasted field without
// its subfield rows (BibliographicCnmarc 3012, 9210, 9432 narrow), a tag
// cell emptied by Chinese (BibliographicCnmarc 3036), a code cell showing
// the code list's mark (BibliographicCnmarc 9211) and a leader beyond the
// saved leader (BibliographicCnmarc 9271).  Then a bar typed into a
// heading's data that 规范查询's mark made a subfield "|人" (BibliographicCnmarc
// 30006 narrow), and a template switched to twice, the window's record
// saved between, which the check took for edits the window forgot
// (BibliographicMarc21 20051); and the authority strip's refused leader
// copied from its box and pasted as the leader (AuthorityCnmarc 9260); an
// emoji pasted into 801 $c split by "d" typed at the caret an earlier edit
// left inside it, after 约束检查 and Enter (BibliographicMarc21 210015).
// Then a code cell marked typed by a key that opens no code list (Ctrl+V
// from the 约束检查 report, Ctrl going down before Ctrl+S) and a code an
// earlier list left stored in it (BibliographicMarc21 210014,
// BibliographicCnmarc 215042 narrow), and a data field retagged 008 and
// kept with its indicators and subfields, which no longer wrote
// (BibliographicMarc21 215051 narrow); and the text a content edit stored
// as the window lost the focus left in its cell (BibliographicMarc21
// 230002), the blank before a bar in 001 trimmed by the subfield parse
// (230051), and 001's tag cleared in a cell whose edit began from the
// empty tag of a given-up add, left by Up with nothing committed (230054).
// Last, the authority window's code list shown over 100 $d with the last
// code an added row's list had chosen, while a question about indicators
// held its focus (AuthorityMarc21 240048); an add left waiting in the
// strip when Alt+Down took the strip to the leader's row (AuthorityCnmarc
// 250014); and the strip's tag box committing, in the grid layout, the tag
// the grid's cell editor held for a field Ctrl+D had cut (250037); and
// the typing in a waiting add's tag box dropped unasked when Down left the
// add after a popup had taken the box's focus (AuthorityMarc21 260037);
// and Enter in the strip's content box moving on without storing what was
// typed, after the window's resize closed the strip's code list
// (AuthorityMarc21 and AuthorityCnmarc 270001); and Ctrl+S in the strip's
// indicator box leaving the box in place of the new subfield's code list,
// where a key landed and a click away gave it up (AuthorityCnmarc 270027);
// and a code the rules refused in the bibliographic code list, whose edit
// became the cell's own code again while the list still showed the refused
// one, so that the next command stored the code the cell opened on
// (BibliographicCnmarc 300046).  And a false alarm of the check: a record
// stored in the local database without the empty subfield the window holds,
// as the store leaves such subfields out (BibliographicCnmarc 310062).  And
// a click in the authority grid layout on the cell the cursor stood on,
// which opened the editor on the cell the strip layout had left the edit
// on (AuthorityMarc21 310054); and the strip's tag box, right after the
// switch to the strip, giving the typed tag up unsaid (AuthorityMarc21
// 320058).  And the authority window storing a field's control characters
// as the signs that show them, or dropping them, where an edit was made
// elsewhere in the field: the strip's boxes committed what they showed
// (AuthorityCnmarcSigns 9773 and 9016), and a tab a subfield held at its
// end was trimmed with the blanks (AuthorityMarc21Signs 9016).  And a
// record's real broken bar stored as a data bar: by typing that went on in
// an editor a store had left open, taken from the look of its text
// (AuthorityCnmarcSigns 520052, BibliographicMarc21Signs 520061), and by a
// subfield's code changed in the bibliographic grid, its data added again
// from its cell's look (BibliographicMarc21Signs 510037).  And the
// authority strip showing a field as it was before the grid changed it,
// after a refused leader edit's typing outlived the strip's hiding
// (AuthorityCnmarc 510006).
struct WaveSeed {
    const char* caseName;
    quint32 seed;
    monkey::Mix mix;
};
constexpr WaveSeed kGridCopySeeds[] = {
    {"AuthorityMarc21", 4005, monkey::Mix::Wide},     {"AuthorityMarc21", 4070, monkey::Mix::Wide},
    {"AuthorityMarc21", 9207, monkey::Mix::Wide},     {"AuthorityMarc21", 9215, monkey::Mix::Wide},
    {"AuthorityMarc21", 9222, monkey::Mix::Wide},     {"AuthorityMarc21", 9260, monkey::Mix::Wide},
    {"AuthorityMarc21", 9282, monkey::Mix::Wide},     {"AuthorityMarc21", 9435, monkey::Mix::Narrow},
    {"AuthorityCnmarc", 3048, monkey::Mix::Wide},     {"AuthorityCnmarc", 9201, monkey::Mix::Wide},
    {"AuthorityCnmarc", 9232, monkey::Mix::Wide},     {"AuthorityCnmarc", 9240, monkey::Mix::Wide},
    {"AuthorityCnmarc", 9271, monkey::Mix::Wide},     {"AuthorityCnmarc", 9279, monkey::Mix::Wide},
    {"BibliographicMarc21", 3016, monkey::Mix::Wide}, {"BibliographicMarc21", 3022, monkey::Mix::Wide},
    {"BibliographicMarc21", 4005, monkey::Mix::Narrow}, {"BibliographicMarc21", 9226, monkey::Mix::Wide},
    {"BibliographicMarc21", 9240, monkey::Mix::Wide}, {"BibliographicMarc21", 9241, monkey::Mix::Wide},
    {"BibliographicMarc21", 9285, monkey::Mix::Wide}, {"BibliographicCnmarc", 3012, monkey::Mix::Wide},
    {"BibliographicCnmarc", 3036, monkey::Mix::Wide}, {"BibliographicCnmarc", 9210, monkey::Mix::Wide},
    {"BibliographicCnmarc", 9211, monkey::Mix::Wide}, {"BibliographicCnmarc", 9271, monkey::Mix::Wide},
    {"BibliographicCnmarc", 9432, monkey::Mix::Narrow}, {"BibliographicCnmarc", 30006, monkey::Mix::Narrow},
    {"BibliographicMarc21", 20051, monkey::Mix::Wide}, {"AuthorityCnmarc", 9260, monkey::Mix::Wide},
    {"BibliographicMarc21", 210015, monkey::Mix::Wide}, {"BibliographicMarc21", 210014, monkey::Mix::Wide},
    {"BibliographicCnmarc", 215042, monkey::Mix::Narrow}, {"BibliographicMarc21", 215051, monkey::Mix::Narrow},
    {"BibliographicMarc21", 230002, monkey::Mix::Wide},   {"BibliographicMarc21", 230051, monkey::Mix::Wide},
    {"BibliographicMarc21", 230054, monkey::Mix::Wide},   {"AuthorityMarc21", 240048, monkey::Mix::Wide},
    {"AuthorityCnmarc", 250014, monkey::Mix::Wide},       {"AuthorityCnmarc", 250037, monkey::Mix::Wide},
    {"AuthorityMarc21", 260037, monkey::Mix::Wide},       {"AuthorityMarc21", 270001, monkey::Mix::Wide},
    {"AuthorityCnmarc", 270001, monkey::Mix::Wide},       {"AuthorityCnmarc", 270027, monkey::Mix::Wide},
    {"BibliographicCnmarc", 300046, monkey::Mix::Wide},   {"BibliographicCnmarc", 310062, monkey::Mix::Wide},
    {"AuthorityMarc21", 310054, monkey::Mix::Wide},       {"AuthorityMarc21", 320058, monkey::Mix::Wide},
    {"AuthorityCnmarcSigns", 9773, monkey::Mix::Wide},    {"AuthorityCnmarcSigns", 9016, monkey::Mix::Wide},
    {"AuthorityMarc21Signs", 9016, monkey::Mix::Wide},    {"AuthorityCnmarcSigns", 520052, monkey::Mix::Narrow},
    {"BibliographicMarc21Signs", 520061, monkey::Mix::Narrow}, {"BibliographicMarc21Signs", 510037, monkey::Mix::Wide},
    {"AuthorityCnmarc", 510006, monkey::Mix::Wide},
};

class EditorMonkeyGridCopySeed : public MonkeyFixture, public testing::WithParamInterface<size_t> {};

TEST_P(EditorMonkeyGridCopySeed, SeedsThatFoundFaultsRunClean) {
    const WaveSeed& w = kGridCopySeeds[GetParam()];
    RunFixedSeed(FixedSeed{w.caseName, w.seed}, w.mix);
}

INSTANTIATE_TEST_SUITE_P(GridCopy, EditorMonkeyGridCopySeed, testing::Range(size_t(0), std::size(kGridCopySeeds)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             const WaveSeed& w = kGridCopySeeds[info.param];
                             return std::string(w.caseName) + (w.mix == monkey::Mix::Narrow ? "Narrow_" : "_") +
                                    std::to_string(w.seed);
                         });

// Seeds that found a fault with text coming to the editors without a key
// in their mix (drops, middle clicks, input-method commits), run with it:
// a field copied from the authority strip's content box as typed, "|长",
// and pasted as a field whose subfield code no record can hold; text
// dropped into the content box of an add that waited for its tag, kept
// there as the current row's typing once the add was given up, and dropped
// unsaid at the next click; an input method's text typed after a refused
// code of a subfield add left by Alt+Right, into an editor showing the
// next field's text, stored as the current field's content; typing in 200
// $f cut from the toolbar, whose commit derived a 701 from the text the
// cut then took away.  Two seeds
// found faults of the check: an input method's text "⇥T" put in place of
// 245 $a's TAB (shown as "⇥") in the grid's line editor, which the check
// took for "T" typed after the TAB, and "⦃题名⦄" put in place of "⦃鲁⦄" in
// the authority window's text editor, taken for the non-sort marks kept;
// the event names what it replaces, and the program rightly stored the
// signs typed in place of the TAB and the marks.
constexpr WaveSeed kArrivalSeeds[] = {
    {"AuthorityMarc21", 990035, monkey::Mix::Wide},
    {"AuthorityMarc21", 1020056, monkey::Mix::Wide},
    {"AuthorityMarc21Signs", 1240008, monkey::Mix::Wide},
    {"BibliographicMarc21Signs", 1220009, monkey::Mix::Wide},
    {"AuthorityCnmarcSigns", 1220023, monkey::Mix::Wide},
    {"BibliographicCnmarc", 1320002, monkey::Mix::Wide},
};

class EditorMonkeyArrivalSeed : public MonkeyFixture, public testing::WithParamInterface<size_t> {};

TEST_P(EditorMonkeyArrivalSeed, SeedsThatFoundFaultsRunClean) {
    const WaveSeed& w = kArrivalSeeds[GetParam()];
    const monkey::Case* c = CaseNamed(w.caseName);
    ASSERT_TRUE(c) << w.caseName;
    RunSeed(*c, w.seed, 2000, w.mix, true);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, EditorMonkeyArrivalSeed, testing::Range(size_t(0), std::size(kArrivalSeeds)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             const WaveSeed& w = kArrivalSeeds[info.param];
                             return std::string(w.caseName) + (w.mix == monkey::Mix::Narrow ? "Narrow_" : "_") +
                                    std::to_string(w.seed);
                         });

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
