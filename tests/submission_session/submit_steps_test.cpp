// The steps of the submission command one by one, over a window stand-in:
// the standard numbers, the operation of the 099, the targets, the
// classification, the chooser with the material check, the upload copy.
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "submission/submit_steps.h"
#include "submission_records.h"
#include "window_stand_in.h"

#include <gtest/gtest.h>

namespace {

// Second question of every number problem: after the message on the number itself, a Yes here lets
// the submission go on and a No stops it. In the tables it therefore stands last in each non-empty
// `asked` list, and the last entry of `answers` decides `goesOn`.
const char* const kContinue = "是否继续提交数据？";

// Holds one window, one state and the steps that work on them. The steps act on these very objects
// and not on copies, so a test may still change `window` or `state` after building the steps and
// read the results back from them. `steps` is declared last and so is destroyed first, before the
// window and state it works on.
class SubmitStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new database for each test, so that no record saved by one test is found by another.
        db = UseFreshLocalDatabase();
    }
    // Clears only the process-wide pointer, so that the next test does not start with this one's
    // database. The fixture's own `db` keeps its share until the fixture is destroyed.
    void TearDown() override { AppState().db_local.reset(); }

    // Steps over `record` of `format`, the state starting as a session's does.
    SubmitSteps& Steps(const QString& format, std::initializer_list<F> fields) {
        // Only the format, the record, the two logs and the state are set anew. Other window
        // members, such as `n_language`, `n_subm`, `flag_overwritten` or `localSaves`, keep what
        // the previous case left, so a test that depends on them has to set them itself.
        window.format = format;
        window.record = MakeRecord(format, fields);
        window.moved.clear();
        window.chooserFlags.clear();
        state = StartingState();
        // Replaces the previous steps, so a reference returned by an earlier call dangles from
        // here on. Values put into `state` or on the steps before this call are lost too; set them
        // afterwards.
        steps = std::make_unique<SubmitSteps>(window, state);
        return *steps;
    }

    std::shared_ptr<Database> db;
    WindowStandIn window;
    SubmissionState state;
    std::unique_ptr<SubmitSteps> steps;
};

// ISBNs and ISSNs: the first $a of each number field is checked; an empty or
// wrong one is said (a wrong one may go to $z), then the question whether
// to go on.  ISBNs wait while a 099 names a union record without an
// operation.
TEST_F(SubmitStepsTest, StandardNumbers) {
    // The check digits decide the rows. For 978-7-02-000220 the digits weighted 1, 3, 1, 3... sum
    // to 73, so the last digit must be 7, and the same number ending in 2 is wrong. For ISSN
    // 1234-567 the weights 8 to 2 give 112, which leaves 2 modulo 11, so 9 is right and 8 is
    // wrong. 0317-8471 is correct, which is why the MARC 21 row asks about its ISBN only.
    struct Case {
        const char* name;
        const char* format;
        // An initializer_list does not own its elements. They live as long as `cases` does, so the
        // loop has to take each row by reference and use it while the table exists.
        std::initializer_list<F> fields;
        // Taken in the order of the messages: for an empty number the OK and then the go-on
        // answer, for a wrong one whether to move it and then the go-on answer. {vbNo, vbYes}
        // keeps the wrong number in place and still goes on.
        QList<MsgResult> answers;
        QStringList asked;
        // Each entry is the tag followed by the occurrence of the field: "0102" is the second 010,
        // "0201" the first 020.
        QStringList moved;
        bool goesOn;
    } cases[] = {
        {"valid ISBN", "cnmarc", {{"010", "  ", "|a978-7-02-000220-7"}}, {}, {}, {}, true},
        {"empty ISBN, go on", "cnmarc", {{"010", "  ", "|a"}}, {vbOK, vbYes}, {"ISBN为空", kContinue}, {}, true},
        {"empty ISBN, stop", "cnmarc", {{"010", "  ", "|a"}}, {vbOK, vbNo}, {"ISBN为空", kContinue}, {}, false},
        {"wrong ISBN moved, go on", "cnmarc", {{"010", "  ", "|a978-7-02-000220-2"}}, {vbYes, vbYes},
         {"是否将错误的ISBN978-7-02-000220-2移至|z?", kContinue}, {"0101"}, true},
        {"wrong ISBN kept, stop", "cnmarc", {{"010", "  ", "|a978-7-02-000220-2"}}, {vbNo, vbNo},
         {"是否将错误的ISBN978-7-02-000220-2移至|z?", kContinue}, {}, false},
        {"only the first $a", "cnmarc", {{"010", "  ", "|a978-7-02-000220-7|a123"}}, {}, {}, {}, true},
        {"the second field's occurrence", "cnmarc",
         {{"010", "  ", "|a978-7-02-000220-7"}, {"010", "  ", "|a978-7-02-000220-2"}}, {vbYes, vbYes},
         {"是否将错误的ISBN978-7-02-000220-2移至|z?", kContinue}, {"0102"}, true},
        {"union number without operation: ISBN waits", "cnmarc",
         {{"010", "  ", "|a978-7-02-000220-2"}, {"099", "  ", "|aVSK 0100000077"}}, {}, {}, {}, true},
        {"the same in lower case", "cnmarc",
         {{"010", "  ", "|a978-7-02-000220-2"}, {"099", "  ", "|avskb100000077"}}, {}, {}, {}, true},
        {"union number with an operation: ISBN checked", "cnmarc",
         {{"010", "  ", "|a978-7-02-000220-2"}, {"099", "  ", "|aVSK 0100000077|bu"}}, {vbNo, vbYes},
         {"是否将错误的ISBN978-7-02-000220-2移至|z?", kContinue}, {}, true},
        {"ISSN checked whatever the 099", "cnmarc",
         {{"011", "  ", "|a1234-5678"}, {"099", "  ", "|aVSK 0100000077"}}, {vbYes, vbYes},
         {"是否将错误的ISSN1234-5678移至|z?", kContinue}, {"0111"}, true},
        {"MARC 21 tags", "usmarc", {{"020", "  ", "|a978-7-02-000220-2"}, {"022", "  ", "|a0317-8471"}}, {vbYes, vbYes},
         {"是否将错误的ISBN978-7-02-000220-2移至|z?", kContinue}, {"0201"}, true},
        {"CNMARC tags mean nothing in MARC 21", "usmarc", {{"010", "  ", "|a123"}}, {}, {}, {}, true},
        {"no number tags in the third format", "mckmarc", {{"010", "  ", "|a123"}, {"020", "  ", "|a123"}}, {}, {}, {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        for (MsgResult a : c.answers) prompts.answer(a);
        // The leader comes first in every record, so the rows list only the fields that matter to
        // them.
        std::vector<F> fields{{"000", "", "nam0   "}};
        fields.insert(fields.end(), c.fields.begin(), c.fields.end());
        window.format = c.format;
        window.record = colfield();
        window.record.marctype = c.format;
        // MakeRecord takes an initializer_list, which cannot be made from a vector filled at run
        // time. So each field is built in a record of its own, taken out as Item(1) and appended
        // here in order.
        for (const F& f : fields) window.record.append_field(MakeRecord(c.format, {f}).Item(1));
        window.moved.clear();
        state = StartingState();
        SubmitSteps numbers(window, state);
        EXPECT_EQ(numbers.CheckStandardNumbers(), c.goesOn);
        // The whole list is compared, so a question too many fails the case just as a missing one
        // does.
        EXPECT_EQ(prompts.messages(), c.asked);
        EXPECT_EQ(window.moved, c.moved);
    }
}

// The operation of the first 099 $b, asked as a question; No stops.  A
// merge keeps its number and mode even when it is not confirmed.
TEST_F(SubmitStepsTest, Operation) {
    // The rows show that $b alone does not settle the question. A "u" on a VSK number asks to
    // update but on a CAL number to add, and the overwritten flag turns the update into one of two
    // overwrite questions, the final "m" of the number choosing the second. Without $b a VSK
    // number asks about holdings, while a CAL number asks nothing.
    struct Case {
        const char* f099;  // nullptr: none
        bool overwritten;
        const char* question;  // "" none
        const char* mode;
        const char* dupnumber;
    } cases[] = {
        {nullptr, false, "", "", ""},
        {"|aCAL 012005000001", false, "", "", ""},
        {"|aVSK 0100000077|bu", false, "是否要更新原记录？", "", ""},
        {"|aCAL 012005000001|bu", false, "是否要新增记录？", "", ""},
        {"|aVSK 0100000077|bu", true, "是否要覆盖简编记录？", "", ""},
        {"|aVSK 010000007m|bu", true, "是否要覆盖二级库记录？", "", ""},
        {"|aVSK 0100000077|bn", false, "是否要新增记录？", "", ""},
        {"|aVSK 0100000077|bm", false, "是否要合并记录？", "m1", "VSK 0100000077"},
        {"|aVSK 0100000077|bd", false, "是否要删除记录？", "", ""},
        {"|aVSK 0100000077|bx", false, "是否要新增馆藏？", "", ""},
        {"|aVSK 0100000077", false, "是否要新增馆藏？", "", ""},
        {"|avskb100000077", false, "是否要新增馆藏？", "", ""},
    };
    for (const Case& c : cases) {
        // Each row runs with both answers. Where no question is expected the scripted answer stays
        // unused, and the step has to go on either way.
        for (const MsgResult answer : {vbYes, vbNo}) {
            SCOPED_TRACE(std::string(c.f099 ? c.f099 : "no 099") + (answer == vbYes ? " Yes" : " No"));
            ScopedScriptedPrompts prompts;
            prompts.answer(answer);
            SubmitSteps& s = c.f099 ? Steps("cnmarc", {{"000", "", "nam0   "}, {"099", "  ", c.f099}, {"200", "1 ", "|a题名"}})
                                    : Steps("cnmarc", {{"000", "", "nam0   "}, {"200", "1 ", "|a题名"}});
            // Set after Steps(), which leaves this flag alone; without the reset to 0 the
            // overwritten rows would carry over into those after them.
            window.flag_overwritten = c.overwritten ? -1 : 0;
            const bool asked = *c.question != 0;
            EXPECT_EQ(s.ConfirmOperation(), !asked || answer == vbYes);
            EXPECT_EQ(prompts.messages(), asked ? QStringList{QString::fromUtf8(c.question)} : QStringList{});
            // Compared after No as well as Yes: the merge row expects "m1" and its number both
            // times, although No makes the step return false.
            EXPECT_EQ(state.str_submitmode, QString::fromUtf8(c.mode));
            EXPECT_EQ(state.str_dupnumber, QString::fromUtf8(c.dupnumber));
        }
    }
}

// The targets come from the settings; none of the union host, the local
// host and the local database stops the command.
TEST_F(SubmitStepsTest, Targets) {
    struct Case {
        const char* unionHost;
        const char* localHost;
        const char* localDb;
        const char* further;
        // In order: union host, local host, local database, further "server", further "file"; -1
        // is on and 0 off. The last row has only the "server" entry on, which does not count as a
        // destination: the step stops with the message, yet the array is filled in.
        std::array<int, 5> targets;
        bool goesOn;
    } cases[] = {
        {"True", "False", "False", "", {-1, 0, 0, 0, 0}, true},
        {"True", "True", "False", "server", {-1, -1, 0, -1, 0}, true},
        {"False", "False", "True", "file", {0, 0, -1, 0, -1}, true},
        {"False", "True", "False", "", {0, -1, 0, 0, 0}, true},
        {"False", "False", "False", "server", {0, 0, 0, -1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unionHost) + c.localHost + c.localDb + c.further);
        ScopedScriptedPrompts prompts;
        SetUploadTargets(c.unionHost, c.localHost, c.localDb, c.further);
        SubmitSteps& s = Steps("cnmarc", {{"000", "", "nam0   "}});
        EXPECT_EQ(s.ReadTargets(), c.goesOn);
        EXPECT_EQ(state.flag_uploadtarget, c.targets);
        EXPECT_EQ(prompts.messages(), c.goesOn ? QStringList{} : QStringList{"请设置上载目的地"});
    }
}

// New records and updates go through the chooser with a level; an update
// keeps the language of its database; any other union record (holdings,
// merge, deletion) goes without.  The subtype starts at 0 every time.
TEST_F(SubmitStepsTest, Classification) {
    SeedTestSettings();
    const char* kChanged = "更新记录时不允许改变语种，提交无效！";
    struct Case {
        const char* name;
        const char* format;
        std::initializer_list<F> fields;
        bool goesOn;
        QStringList asked;
        bool chooser;
        const char* mode;
        const char* level;
        // The rows expect 0 for Chinese and 2 for Japanese. The refused update leaves 0, because
        // its 100 says chi while its number belongs to the Japanese database.
        int language;  // afterwards (5: not touched)
    } cases[] = {
        {"a new record nobody checked for duplicates", "cnmarc",
         {{"000", "", "nam0   "}, {"100", "  ", "|a20050101d1996    em y0chiy50      ea"}, {"200", "1 ", "|a未查重的书"}},
         false, {"您没有在中文库中查重，请查重后再提交记录！"}, false, "", "", 0},
        {"an update of a full-level record", "cnmarc",
         {{"000", "", "nam0   "}, {"001", "", "VSK 1000000001"}, {"099", "  ", "|aVSK 1000000001|bu"},
          {"100", "  ", "|a20050101d1996    em y0chiy50      ea"}, {"200", "1 ", "|a题名"}},
         true, {}, true, "001", "X", 0},
        {"an update of the Japanese database", "cnmarc",
         {{"000", "", "nam0   "}, {"001", "", "VSK 3000000001"}, {"099", "  ", "|aVSK 0300000001|bu"},
          {"100", "  ", "|a20050101d1996    em y0jpny50      ea"}, {"200", "1 ", "|a题名"}},
         true, {}, true, "001", "X", 2},
        {"an update that changes the language", "cnmarc",
         {{"000", "", "nam0   "}, {"099", "  ", "|aVSK 0300000001|bu"},
          {"100", "  ", "|a20050101d1996    em y0chiy50      ea"}, {"200", "1 ", "|a题名"}},
         false, {kChanged}, false, "", "", 0},  // the detection settled the language
        {"holdings of a union record", "cnmarc",
         {{"000", "", "nam0   "}, {"099", "  ", "|aVSK 0100000001"}, {"200", "1 ", "|a题名"}},
         true, {}, false, "", "", 5},
        {"a merge", "cnmarc", {{"000", "", "nam0   "}, {"099", "  ", "|aVSK 0100000001|bm"}, {"200", "1 ", "|a题名"}},
         true, {}, false, "", "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        SubmitSteps& s = Steps(c.format, c.fields);
        // Start values that no step result in the table equals: a 5 left afterwards means the
        // language was not touched, and the 4 must become 0 wherever the step goes on.
        window.n_language = 5;
        window.n_subm = 4;
        EXPECT_EQ(s.ClassifyRecord(), c.goesOn);
        EXPECT_EQ(prompts.messages(), c.asked);
        EXPECT_EQ(s.chooser, c.chooser);
        EXPECT_EQ(s.chooserMode, QString::fromUtf8(c.mode));
        EXPECT_EQ(s.level, QString::fromUtf8(c.level));
        EXPECT_EQ(window.n_language, c.language);
        if (c.goesOn) EXPECT_EQ(window.n_subm, 0);
    }
}

// The chooser and the material check: the chooser's kind is taken once
// the check passes; an ERROR stops with its text, a warning asks whether to
// choose again.
TEST_F(SubmitStepsTest, ChooserAndMaterialCheck) {
    SeedTestSettings();
    struct Case {
        const char* name;
        bool has105;
        std::optional<ChooserAnswer> choice;
        QList<MsgResult> answers;
        bool goesOn;
        const char* said;  // the start of the first message ("" none)
        // 5 is the value set before the step, so it shows that a cancelled choice, a subtype of -1
        // or a failed check leaves the material as it was.
        int material;      // afterwards
    } cases[] = {
        {"cancelled", true, std::nullopt, {}, false, "", 5},
        {"subtype -1", true, ChooserAnswer{0, 0, -1}, {}, false, "", 5},
        {"a book without 105", false, ChooserAnswer{0, 0, 0}, {}, false, "ERROR: 文献类型(图书)记录缺少105字段！", 5},
        {"the check passes", true, ChooserAnswer{0, 0, 2}, {}, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        for (MsgResult a : c.answers) prompts.answer(a);
        std::vector<F> fields{{"000", "", "nam0 22     450 "},
                              {"001", "", "VSK 1000000001"},
                              {"099", "  ", "|aVSK 1000000001|bu"},
                              {"100", "  ", "|a20050101d1996    em y0chiy50      ea"},
                              {"200", "1 ", "|a题名"}};
        // Position 4 is the 200, so the 105 goes in between 100 and 200 and the tags stay in
        // ascending order.
        if (c.has105) fields.insert(fields.begin() + 4, F{"105", "  ", "|ay   z   000yy"});
        window.format = "cnmarc";
        window.record = colfield();
        window.record.marctype = "cnmarc";
        for (const F& f : fields) window.record.append_field(MakeRecord("cnmarc", {f}).Item(1));
        window.choice = c.choice;
        window.chooserFlags.clear();
        window.n_material = 5;
        window.n_subm = 7;
        state = StartingState();
        SubmitSteps s(window, state);
        // Has to run first: it settles the mode "001" that reappears in the chooser's flag
        // "sel001". If it fails, the rest of the test would say nothing, so the test ends here.
        ASSERT_TRUE(s.ClassifyRecord());
        EXPECT_EQ(s.ChooseMaterial(), c.goesOn);
        // One entry in every row: the chooser opens once and an ERROR does not open it again.
        EXPECT_EQ(window.chooserFlags, QStringList{"sel001"});
        const QStringList said = prompts.messages();
        // value(0) gives an empty string for an empty list, so a missing message fails the
        // expectation instead of reading past the end.
        if (*c.said) EXPECT_TRUE(said.value(0).startsWith(QString::fromUtf8(c.said))) << said.join('/').toStdString();
        else EXPECT_TRUE(said.isEmpty()) << said.join('/').toStdString();
        EXPECT_EQ(window.n_material, c.material);
        // The 2 is the subtype of the scripted choice; it replaces the 0 that ClassifyRecord had
        // put in place of the 7.
        if (c.goesOn) EXPECT_EQ(window.n_subm, 2);
    }
}

// The upload copy by the targets: the union host alone gets the fields not
// sent dropped and, through the chooser, the prices of a Western record's
// ISBNs removed; the local database is saved first, and the options its
// dialog was confirmed with govern the upload.
TEST_F(SubmitStepsTest, UploadCopy) {
    SeedTestSettings();
    // The charset expected wherever no save dialog is confirmed, including the row where it is
    // cancelled.
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"), QStringLiteral("utf-8"));
    struct Case {
        const char* name;
        std::array<int, 5> targets;
        bool chooser;
        std::optional<UploadOptionsAnswer> localSave;
        // Needs both the union host alone and the chooser. The 020 then reads "|a0306406152": the
        // " :" before the price goes together with the $c.
        bool pricesGo;     // the 020 $c left the copy
        // Follows the hosts and not the chooser: the 999 is dropped when the union host is on and
        // the local host off, even if the local database is a target too. With the local database
        // alone it stays.
        bool fieldsDrop;   // a field not sent left the copy
        int localSaves;
        int action;
        const char* charset;
    } cases[] = {
        {"union host alone, through the chooser", {-1, 0, 0, 0, 0}, true, std::nullopt, true, true, 0, 1, "utf-8"},
        {"union host alone, no chooser", {-1, 0, 0, 0, 0}, false, std::nullopt, false, true, 0, 1, "utf-8"},
        {"union and local host", {-1, -1, 0, 0, 0}, true, std::nullopt, false, false, 0, 1, "utf-8"},
        {"local database, dialog cancelled", {-1, 0, -1, 0, 0}, false, std::nullopt, false, true, 1, 1, "utf-8"},
        {"local database, 修改记录 in GBK", {-1, 0, -1, 0, 0}, false, UploadOptionsAnswer{2, "GBK"}, false, true, 1, 2,
         "GBK"},
        {"local database alone", {0, 0, -1, 0, 0}, false, UploadOptionsAnswer{1, "ucs-2"}, false, false, 1, 1, "ucs-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        prompts.answer(vbYes);
        SubmitSteps& s = Steps("usmarc", {{"000", "", "00000nam a2200000 a 4500"},
                                          {"008", "", "850101s1999    xx            000 0 eng d"},
                                          {"020", "  ", "|a0306406152 :|cUSD10.00"},
                                          {"040", "  ", "|aDLC|beng|cDLC"},
                                          {"245", "10", "|aTitle"},
                                          {"300", "  ", "|a200 p.|c24 cm"},
                                          {"999", "  ", "|anot sent"}});
        // The language, the targets and the chooser flag are set by hand, since the steps that
        // would settle them do not run here. They come after Steps(), which makes a new state and
        // new steps.
        window.n_language = 1;
        window.localSaves = 0;
        window.localSaveAnswer = c.localSave;
        state.flag_uploadtarget = c.targets;
        s.chooser = c.chooser;
        const std::optional<colfield> copy = s.PrepareUploadCopy();
        // An assertion and not an expectation, because the copy is dereferenced next; on failure
        // it prints the prompts and the window's reports.
        ASSERT_TRUE(copy) << prompts.messages().join(QLatin1Char('/')).toStdString() << " / " << window.reports.join(QLatin1Char('/')).toStdString();
        const QStringList lines = Lines(*copy);
        EXPECT_EQ(lines.contains("020[  ]|a0306406152"), c.pricesGo) << lines.join('/').toStdString();
        EXPECT_EQ(lines.contains("999[  ]|anot sent"), !c.fieldsDrop) << lines.join('/').toStdString();
        EXPECT_TRUE(lines.contains("245[10]|aTitle"));
        EXPECT_EQ(window.localSaves, c.localSaves);
        EXPECT_EQ(state.n_updateaction, c.action);
        EXPECT_EQ(state.str_hostcharset, QString::fromUtf8(c.charset));
        // The working record stays as it was.
        EXPECT_TRUE(Lines(window.record).contains("020[  ]|a0306406152 :|cUSD10.00"));
    }
}

}  // namespace
