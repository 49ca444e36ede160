// The core of the editor's save into table_marc, on a real SQLite file: the
// record preparation, the three kinds of save and their columns, the
// questions and the messages.
#include "localdb/local_save.h"
#include "localdb/local_schema.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/iso2709_reader.h"
#include "submission/drop_empty_fields.h"
#include "submission/upload_targets.h"
#include "local_save_records.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace lstest;

// A fixed date makes the stored times predictable. The text constant below is the same day in the
// yyyyMMdd form of the columns.
const QDate kToday(2026, 3, 4);
const QString kTodayText = QStringLiteral("20260304");

// The leader holds seven characters with a blank in fifth place, which is MARC 21 leader/09. The
// encoder has to turn that blank into "a".
colfield UsRecord() {
    return Record(QStringLiteral("usmarc"), QStringLiteral("nam  a2"),
                  {{"008", "", "260304s2026    ch            000 0 chi d"}, {"245", "10", "|aA title"}});
}

// Flattens a record to one string per field for comparison: tag, blank, indicators, content. A 200
// with indicators "1 " becomes "200 1 |aTitle". Fields count from 1, and the leader comes first as
// "000".
QStringList Contents(const colfield& r) {
    QStringList out;
    for (int i = 1; i <= r.count(); ++i) out << r.Item(i).id + QLatin1Char(' ') + r.Item(i).indicator + r.Item(i).content;
    return out;
}

// Parses stored bytes the way a reader of the row has to, normalising the charset name first
// because the language column may hold an alias. A parse problem is reported as a failure, but the
// record is still returned so that the caller's checks run too.
colfield ReadBack(const QByteArray& bytes, const QString& charset, const QString& marc) {
    Iso2709ReadResult result;
    colfield r = ParseIso2709Record(NormalizeRecordCharset(charset), marc, 0, bytes, &result);
    EXPECT_TRUE(result.ok());
    return r;
}

class LocalSaveTest : public testing::Test {
protected:
    void SetUp() override {
        db = Database::Create(TestTempDir() + QStringLiteral("/ravodad.mdb"));
        CreateLocalDatabaseSchema(*db);
        store = std::make_unique<LocalRecordStore>(*db);
        // Edit and check times come from this replaceable clock, so they can be compared with
        // fixed texts.
        SetLocalSaveClock([] { return kToday; });
    }
    // The clock is set outside the fixture and would carry over, so it is put back to an empty
    // function.
    void TearDown() override { SetLocalSaveClock({}); }

    // As the tests below use them, action 1 adds a new record and 2 updates an existing one.
    // Finish 1 means unfinished, 2 finished and 3 sent back for editing, the last being a
    // proof-reader's answer.
    static LocalSaveChoice Choice(int action, int finish, const QString& charset) {
        LocalSaveChoice c;
        c.updateAction = action;
        c.finishStatus = finish;
        c.charset = charset;
        return c;
    }

    // Runs the two steps of a save in order: EncodeLocalRecord turns the fields into bytes, then
    // WriteLocalRecord stores them with the user's choices. The defaults describe user 1 saving as
    // owner with no record number yet.
    LocalSaveResult Save(const colfield& rec, const LocalSaveChoice& choice, int recordid = 0, int userid = 1,
                         bool proof = false, const QString& memo = QStringLiteral("备注")) {
        const std::optional<QByteArray> bytes = EncodeLocalRecord(rec, rec.marctype, choice.charset);
        EXPECT_TRUE(bytes.has_value());
        LocalSaveRequest r;
        // The check above does not stop the helper, so a failed encoding continues with empty
        // bytes instead of reading an empty optional.
        r.record = bytes.value_or(QByteArray());
        r.marcString = rec.marctype;
        r.memo = memo;
        r.proofReader = proof;
        r.recordid = recordid;
        r.userid = userid;
        r.choice = choice;
        return WriteLocalRecord(*store, r);
    }

    int Rows() { return db->Scalar(QStringLiteral("select count(*) from table_marc")).toInt(); }

    std::shared_ptr<Database> db;
    // Declared after db and therefore destroyed before it, as it works on that database.
    std::unique_ptr<LocalRecordStore> store;
};

// ---- Record preparation.

TEST(DropEmptyFieldsTest, RemovesBlankSubfieldsFieldsAndTrailingLineBreaks) {
    struct Case {
        const char* name;
        QList<QStringList> fields;
        QStringList expected;  // tag, blank, indicators and content of the fields after the leader
    };
    // Trailing line breaks go in whichever order CR and LF occur, but the text before them stays.
    // A subfield left blank is removed, and a field goes once nothing is left in it: "|a  "
    // removes its 300 while the 330 beside it survives.
    const QList<Case> cases = {
        {"blank control field", {{"001", "", "   "}, {"005", "", "x"}}, {"005 x"}},
        {"line breaks in either order", {{"200", "1 ", "|aTitle\r\n\n\r|bMore\n"}}, {"200 1 |aTitle|bMore"}},
        {"spaces-only subfield goes", {{"200", "1 ", "|aTitle|e   "}}, {"200 1 |aTitle"}},
        {"only subfield blank: field goes", {{"300", "  ", "|a  "}, {"330", "  ", "|aText"}}, {"330   |aText"}},
        {"subfield of line breaks only", {{"300", "  ", "|a\r\n"}}, {}},
        {"data field with blank content", {{"606", "0 ", " "}}, {}},
        {"content kept when nothing to drop", {{"701", " 0", "|a李四|4著"}}, {"701  0|a李四|4著"}},
    };
    for (const Case& c : cases) {
        colfield r = Record(QStringLiteral("cnmarc"), QStringLiteral("nam0 22"), c.fields);
        // The result is true in all these cases, even in the last one, where nothing is dropped,
        // so it must not be read as "something was removed".
        EXPECT_TRUE(DropEmptyFields(r));
        QStringList got = Contents(r);
        ASSERT_FALSE(got.isEmpty()) << c.name;
        // Taking the leader off the front checks it and also leaves just the remaining fields for
        // the comparison on the next line. The assertion before it guards against taking from an
        // empty list.
        EXPECT_EQ(got.takeFirst(), QStringLiteral("000 nam0 22")) << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(DropEmptyFieldsTest, CodelessSubfieldIsRemovedAndLeaderAlwaysStays) {
    colfield r = Record(QStringLiteral("cnmarc"), QStringLiteral("       "), {{"200", "1 ", "|aTitle"}});
    // A subfield without a code is put straight into the parsed list, since it cannot be expressed
    // in the "|a" content text.
    r.Item(2).subfields->append(QString(), QStringLiteral("stray"));
    DropEmptyFields(r);
    ASSERT_EQ(r.count(), 2);
    // The leader here is seven blanks and would count as an empty field anywhere else. It is
    // exempt.
    EXPECT_EQ(r.Item(1).id, QStringLiteral("000"));
    EXPECT_EQ(r.Item(2).subfields->count(), 1);
    EXPECT_EQ(r.Item(2).content, QStringLiteral("|aTitle"));
}

TEST(UploadTargetsTest, ReadsTheSectionByExactNames) {
    ScopedScriptedPrompts prompts;
    const QString app = AppState().str_appname;
    UploadTargetFlags flags{};
    // With no settings in the section the user is told to set up the upload targets and the flags
    // stay 0. This must run before the settings below are saved.
    ReadUploadTargets(flags);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("请设置上载设置")});
    EXPECT_EQ(flags, (UploadTargetFlags{0, 0, 0, 0, 0}));

    SaveSetting(app, QStringLiteral("uploadtarget"), QStringLiteral("defaulthost1"), QStringLiteral("True"));
    SaveSetting(app, QStringLiteral("uploadtarget"), QStringLiteral("localehost"), QStringLiteral("False"));
    SaveSetting(app, QStringLiteral("uploadtarget"), QStringLiteral("localedb"), QString());
    SaveSetting(app, QStringLiteral("uploadtarget"), QStringLiteral("localetarget"), QStringLiteral("server"));
    // Each flag starts at the opposite of its expected value, so the comparison shows that all
    // five were written. "True" gives -1, "False" and an empty value give 0, and "server" sets [3]
    // to -1 and [4] to 0.
    flags = {0, -1, -1, 0, -1};
    ReadUploadTargets(flags);
    EXPECT_EQ(flags, (UploadTargetFlags{-1, 0, 0, -1, 0}));

    // "File" is no known target: [3] and [4] keep their values; "false" in
    // lower case counts as on.
    SaveSetting(app, QStringLiteral("uploadtarget"), QStringLiteral("localetarget"), QStringLiteral("File"));
    SaveSetting(app, QStringLiteral("uploadtarget"), QStringLiteral("localehost"), QStringLiteral("false"));
    flags = {0, 0, 0, 0, -1};
    ReadUploadTargets(flags);
    // Flag [1] becomes -1 because only the exact spelling "False" was seen to switch it off. Flags
    // [3] and [4] still hold the 0 and -1 they were given before the call.
    EXPECT_EQ(flags, (UploadTargetFlags{-1, -1, 0, 0, -1}));
    // The single message is the one from the first, unconfigured read. The two later reads were
    // silent.
    EXPECT_EQ(prompts.messages().size(), 1);
}

TEST(UploadTargetsTest, DefaultCharsetOption) {
    // The whole value counts, not a part of it: "unicode(utf-8)" contains both known names and
    // still yields 0, the same as GBK or an empty setting.
    const QList<QPair<QString, int>> cases = {{"UCS-2", 1}, {"unicode", 1}, {"UTF-8", 2},
                                              {"unicode(utf-8)", 0}, {"GBK", 0}, {"", 0}};
    EXPECT_EQ(DefaultUploadCharsetOption(), 0);  // no setting
    for (const auto& [value, option] : cases) {
        SaveSetting(AppState().str_appname, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"), value);
        EXPECT_EQ(DefaultUploadCharsetOption(), option) << value.toStdString();
    }
}

TEST_F(LocalSaveTest, UsmarcLeader09IsStoredAsAInEveryCharsetAndTheWindowKeepsItsBlank) {
    const colfield window = UsRecord();
    for (const QString& charset : {QStringLiteral("GBK"), QStringLiteral("ucs-2"), QStringLiteral("utf-8")}) {
        const std::optional<QByteArray> bytes = EncodeLocalRecord(window, QStringLiteral("usmarc"), charset);
        ASSERT_TRUE(bytes) << charset.toStdString();
        const colfield stored = ReadBack(*bytes, charset, QStringLiteral("usmarc"));
        // The fifth of the kept leader characters is leader/09. UsRecord has a blank there, and
        // the stored copy has "a" even for GBK.
        EXPECT_EQ(stored.Item(1).content.left(5), QStringLiteral("nam a")) << charset.toStdString();
        EXPECT_EQ(stored.Item(3).content, QStringLiteral("|aA title")) << charset.toStdString();
    }
    // The change is made to the stored copy alone, so the record open in the editor does not
    // appear to be altered by saving it.
    EXPECT_EQ(window.Item(1).content, QStringLiteral("nam  a2"));

    // CNMARC keeps its leader as it stands.
    const std::optional<QByteArray> cn =
        EncodeLocalRecord(Record(QStringLiteral("cnmarc"), QStringLiteral("nam  22"), {{"200", "1 ", "|aX"}}),
                          QStringLiteral("cnmarc"), QStringLiteral("GBK"));
    ASSERT_TRUE(cn);
    EXPECT_EQ(ReadBack(*cn, QStringLiteral("GBK"), QStringLiteral("cnmarc")).Item(1).content.left(5),
              QStringLiteral("nam  "));
}

// MARC 21 leader/19 goes into the local database with the record and comes
// back from its row; a record whose leader field holds the seven characters
// kept before /19 was (a template's, a record built by the program) is
// stored with /19 blank and reads back so.
TEST_F(LocalSaveTest, UsmarcLeader19IsStoredAndReadBackFromTheRow) {
    ScopedScriptedPrompts prompts;
    int id = 0;
    for (const QString& charset : {QStringLiteral("GBK"), QStringLiteral("ucs-2"), QStringLiteral("utf-8")}) {
        // The first leader has eight characters, the last being leader/19, and the second stops at
        // seven. Both must be accepted.
        for (const char* leader : {"nam  a2a", "nam  a2"}) {
            SCOPED_TRACE(charset.toStdString() + " " + leader);
            colfield rec = UsRecord();
            rec.Item(1).content = QString::fromLatin1(leader);
            const LocalSaveResult r = Save(rec, Choice(1, 2, charset));
            ASSERT_EQ(r.outcome, LocalSaveResult::Saved);
            // Each pass saves as a new record into the same table, so the six saves are numbered 1
            // to 6.
            EXPECT_EQ(r.recordid, ++id);
            const std::optional<LocalRecordRow> row = store->ReadRecord(r.recordid);
            ASSERT_TRUE(row);
            const colfield back = ReadBack(row->editmarc, row->language, row->marctype);
            // "nam  a2a" comes back as "nam aa2a", with leader/09 filled in and /19 kept. The
            // seven-character "nam  a2" comes back as "nam aa2 ", with a blank in eighth place.
            EXPECT_EQ(back.Item(1).content, QLatin1String(leader).size() == 8 ? "nam aa2a" : "nam aa2 ");
        }
    }
}

TEST_F(LocalSaveTest, RecordTheCharsetCannotHoldStopsWithTheWritersMessage) {
    ScopedScriptedPrompts prompts;
    EXPECT_FALSE(EncodeLocalRecord(CnRecord(QStringLiteral("书") + kThai), QStringLiteral("cnmarc"),
                                   QStringLiteral("GBK")));
    const QStringList shown = prompts.messages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("marc记录出错"));
    // The messages must name the tag 200, so that the user can find the field with the character
    // GBK lacks.
    EXPECT_TRUE(shown.join(QLatin1Char('|')).contains(QStringLiteral("200"))) << shown.join('|').toStdString();
    // The same record is whole in UTF-8.
    EXPECT_TRUE(EncodeLocalRecord(CnRecord(QStringLiteral("书") + kThai), QStringLiteral("cnmarc"),
                                  QStringLiteral("utf-8")));
}

// A copy that holds nothing besides its leader -- every field cut, or the
// fields left all empty and dropped -- would be written without a directory,
// which no reader opens: it is refused, saying so, in every character set.
TEST_F(LocalSaveTest, RecordWithNothingButItsLeaderIsRefusedWithItsReason) {
    colfield blankFields = Record(QStringLiteral("cnmarc"), QStringLiteral("nam0 22"),
                                  {{"200", "1 ", "|a  |f"}, {"330", "  ", "   "}});
    // Every subfield is blank, so both fields are dropped and only the leader is left. The call
    // still returns true, so refusing such a record is left to the encoder.
    ASSERT_TRUE(DropEmptyFields(blankFields));
    // This copy lacks even the leader entry, which makes it the extreme case of the four.
    colfield none;
    none.marctype = QStringLiteral("cnmarc");
    const QList<QPair<const char*, colfield>> copies = {
        {"leader only", Record(QStringLiteral("cnmarc"), QStringLiteral("nam0 22"), {})},
        {"MARC 21 leader only", Record(QStringLiteral("usmarc"), QStringLiteral("nam  a2"), {})},
        {"empty fields dropped", blankFields},
        {"no field at all", none}};
    for (const auto& [name, copy] : copies) {
        for (const QString& charset : {QStringLiteral("GBK"), QStringLiteral("ucs-2"), QStringLiteral("utf-8")}) {
            SCOPED_TRACE(std::string(name) + " " + charset.toStdString());
            // New prompts on each pass allow the check that exactly one message appears, without
            // the general record error used for characters that do not fit.
            ScopedScriptedPrompts prompts;
            EXPECT_FALSE(EncodeLocalRecord(copy, copy.marctype, charset));
            EXPECT_EQ(prompts.messages(), QStringList{kNothingToStore});
        }
    }
    // One field is enough to be stored and read back.
    const std::optional<QByteArray> one =
        EncodeLocalRecord(Record(QStringLiteral("cnmarc"), QStringLiteral("nam0 22"), {{"001", "", "012345"}}),
                          QStringLiteral("cnmarc"), QStringLiteral("GBK"));
    ASSERT_TRUE(one);
    EXPECT_EQ(Contents(ReadBack(*one, QStringLiteral("GBK"), QStringLiteral("cnmarc"))),
              QStringList({QStringLiteral("000 nam0 22"), QStringLiteral("001 012345")}));
}

// ---- The owner's save.

TEST_F(LocalSaveTest, NewRecordInAnEmptyTableThenModifiedRecordOverOwnRow) {
    ScopedScriptedPrompts prompts;
    LocalSaveResult r = Save(CnRecord(), Choice(1, 2, QStringLiteral("utf-8")), 0, 1, false, QStringLiteral("第一稿"));
    EXPECT_EQ(r.outcome, LocalSaveResult::Saved);
    EXPECT_EQ(r.recordid, 1);
    // A newly added record reports its number, since the user cannot know it beforehand. The
    // update further down reports success without one.
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("保存到客户端临时库成功,记录号为1")});
    EXPECT_EQ(prompts.asked().last().title, QStringLiteral("Brelmio"));

    std::optional<LocalRecordRow> row = store->ReadRecord(1);
    ASSERT_TRUE(row);
    // Looks into the raw bytes for the UTF-8 title, which shows the charset really used,
    // independently of the reader in the next check.
    EXPECT_TRUE(row->editmarc.contains(QStringLiteral("中文书名").toUtf8()));
    EXPECT_EQ(Contents(ReadBack(row->editmarc, row->language, row->marctype)).mid(1),
              (QStringList{"001 012345", "200 1 |a中文书名|f张三著"}));
    EXPECT_EQ(row->editid, QStringLiteral("1"));
    EXPECT_EQ(row->editstatus, 2);
    EXPECT_EQ(row->edittime, kTodayText);
    EXPECT_EQ(row->marctype, QStringLiteral("cnmarc"));
    EXPECT_EQ(row->language, QStringLiteral("utf-8"));
    EXPECT_EQ(row->message, QStringLiteral("第一稿"));

    // A proof-reader has taken it meanwhile; the owner's update keeps that.
    ASSERT_TRUE(store->UpdateProofRecord(1, "proof", QStringLiteral("GBK"), QStringLiteral("7"), 1,
                                         QStringLiteral("20260101"), QStringLiteral("校对意见")));
    // The clock moves on by a day, so the new edittime can be told apart from the first save's.
    SetLocalSaveClock([] { return QDate(2026, 3, 5); });
    prompts.clear();
    r = Save(CnRecord(QStringLiteral("改后书名")), Choice(2, 1, QStringLiteral("utf-8")), 1, 1, false,
             QStringLiteral("第二稿"));
    EXPECT_EQ(r.outcome, LocalSaveResult::Saved);
    EXPECT_EQ(r.recordid, 1);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("保存到客户端临时库成功")});
    row = store->ReadRecord(1);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->editmarc.contains(QStringLiteral("改后书名").toUtf8()));
    EXPECT_EQ(row->editstatus, 1);
    EXPECT_EQ(row->edittime, QStringLiteral("20260305"));
    EXPECT_EQ(row->message, QStringLiteral("第二稿"));
    EXPECT_EQ(row->editid, QStringLiteral("1"));
    EXPECT_EQ(row->marctype, QStringLiteral("cnmarc"));
    // The update may touch only the owner's columns. All five proof columns still hold what the
    // proof-reader stored, so a later save by the owner does not discard that work.
    EXPECT_EQ(row->checkid, QStringLiteral("7"));
    EXPECT_EQ(row->checkstatus, 1);
    EXPECT_EQ(row->checkmarc, QByteArray("proof"));
    EXPECT_EQ(row->checklan, QStringLiteral("GBK"));
    EXPECT_EQ(row->checktime, QStringLiteral("20260101"));
    EXPECT_EQ(Rows(), 1);
}

TEST_F(LocalSaveTest, TwoNewSavesTakeConsecutiveNumbersAfterTheLargest) {
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(Save(CnRecord(), Choice(1, 2, QStringLiteral("GBK"))).recordid, 1);
    EXPECT_EQ(Save(CnRecord(), Choice(1, 2, QStringLiteral("GBK"))).recordid, 2);
    // Another connection's row in between is not numbered twice.
    LocalRecordRow other;
    other.editid = QStringLiteral("2");
    other.marctype = QStringLiteral("cnmarc");
    other.language = QStringLiteral("GBK");
    std::shared_ptr<Database> second = Database::Open(db->Path());
    // Row 3 is added through a second connection that the first store knows nothing about. The
    // next save gets 4, so the number is taken from the table at the time of saving and not from a
    // remembered counter.
    EXPECT_EQ(LocalRecordStore(*second).AddRecord(other), 3);
    EXPECT_EQ(Save(CnRecord(), Choice(1, 2, QStringLiteral("ucs-2"))).recordid, 4);
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("保存到客户端临时库成功,记录号为4"));
    EXPECT_EQ(store->ReadRecord(4)->language, QStringLiteral("ucs-2"));
    EXPECT_EQ(Rows(), 4);
}

TEST_F(LocalSaveTest, ModifiedRecordWithoutOwnRowAsksBeforeAddingOne) {
    struct Case {
        const char* name;
        int recordid;
        int userid;
        MsgResult answer;
        int rowsAfter;
    };
    // Row 1 belongs to user 1.
    {
        ScopedScriptedPrompts prompts;
        ASSERT_EQ(Save(CnRecord(), Choice(1, 2, QStringLiteral("GBK"))).recordid, 1);
    }
    // The table is not emptied between the cases, so the row counts build on each other: the two
    // refusals leave one row, and the two acceptances raise it to 2 and then 3. The order of the
    // cases matters.
    const QList<Case> cases = {
        {"number 0, No", 0, 1, vbNo, 1},
        {"another user's row, No", 1, 2, vbNo, 1},
        {"number 0, Yes", 0, 1, vbYes, 2},
        {"another user's row, Yes", 1, 2, vbYes, 3},
    };
    for (const Case& c : cases) {
        ScopedScriptedPrompts prompts;
        prompts.answer(c.answer);
        const LocalSaveResult r = Save(CnRecord(), Choice(2, 2, QStringLiteral("GBK")), c.recordid, c.userid);
        ASSERT_FALSE(prompts.asked().isEmpty()) << c.name;
        EXPECT_EQ(prompts.asked().first().text, QStringLiteral("没找到原记录，是否添加新记录？")) << c.name;
        // The low three bits of a message box style select its buttons, so the mask leaves any
        // icon flags out of the comparison.
        EXPECT_EQ(prompts.asked().first().style & 7, vbYesNo) << c.name;
        EXPECT_EQ(Rows(), c.rowsAfter) << c.name;
        if (c.answer == vbNo) {
            // Declined is kept apart from Failed: the user's No ends the save with no further
            // message after the question.
            EXPECT_EQ(r.outcome, LocalSaveResult::Declined) << c.name;
            EXPECT_EQ(prompts.asked().size(), 1) << c.name;
        } else {
            EXPECT_EQ(r.outcome, LocalSaveResult::Saved) << c.name;
            // Numbers start at 1 without gaps in this test, so the new record's number equals the
            // row count.
            EXPECT_EQ(r.recordid, c.rowsAfter) << c.name;
            EXPECT_EQ(prompts.messages().last(),
                      QStringLiteral("保存到客户端临时库成功,记录号为") + QString::number(c.rowsAfter))
                << c.name;
            // The added row belongs to the user who saved it, not to the owner of the number that
            // was asked for.
            EXPECT_EQ(store->ReadRecord(r.recordid)->editid, QString::number(c.userid)) << c.name;
        }
    }
    // User 1's row is untouched by user 2's saves.
    EXPECT_EQ(store->ReadRecord(1)->editid, QStringLiteral("1"));
}

// ---- The proof-reader's save.

TEST_F(LocalSaveTest, ProofReadersSaveWritesTheProofColumnsOnly) {
    struct Case {
        const char* name;
        int finish;
        int editstatus;
        int checkstatus;
    };
    // Sending a record back (3) sets editstatus to 3 and leaves the proof-reading open at
    // checkstatus 1. Finishing (2) gives 2/2. An unfinished save (1) keeps editstatus at 2, so the
    // record stays with the proof-reader.
    const QList<Case> cases = {
        {"需重新编辑 sends it back", 3, 3, 1},
        {"编辑完成 finishes the proof-reading", 2, 2, 2},
        {"未编辑完成", 1, 2, 1},
    };
    for (const Case& c : cases) {
        // Emptying the table lets the numbering start at 1 again, which the fixed record number in
        // each pass relies on.
        db->Execute(QStringLiteral("delete from table_marc"));
        {
            // The owner's save has its own prompts in an inner scope, so its success message is
            // not among those checked for the proof-reader.
            ScopedScriptedPrompts owner;
            ASSERT_EQ(Save(CnRecord(), Choice(1, 2, QStringLiteral("GBK")), 0, 1, false, QStringLiteral("作者备注")).recordid, 1);
        }
        // An earlier unfinished proof-reading.
        ASSERT_TRUE(store->UpdateProofRecord(1, "old", QStringLiteral("GBK"), QStringLiteral("5"), 1,
                                             QStringLiteral("20260101"), QStringLiteral("作者备注")));
        // Kept as the reference that shows the owner's version is byte for byte the same
        // afterwards.
        const QByteArray ownerBytes = store->ReadRecord(1)->editmarc;

        ScopedScriptedPrompts prompts;
        // The dialog's new/modified choice plays no part.
        const LocalSaveResult r = Save(CnRecord(QStringLiteral("校对书名")), Choice(1, c.finish, QStringLiteral("utf-8")),
                                       1, 5, true, QStringLiteral("校对备注"));
        EXPECT_EQ(r.outcome, LocalSaveResult::Saved) << c.name;
        EXPECT_EQ(r.recordid, 1) << c.name;
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("保存到客户端临时库成功")}) << c.name;
        const std::optional<LocalRecordRow> row = store->ReadRecord(1);
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->editstatus, c.editstatus) << c.name;
        EXPECT_EQ(row->checkstatus, c.checkstatus) << c.name;
        EXPECT_EQ(row->checkid, QStringLiteral("5")) << c.name;
        EXPECT_EQ(row->checktime, kTodayText) << c.name;
        EXPECT_EQ(row->checklan, QStringLiteral("utf-8")) << c.name;
        EXPECT_TRUE(row->checkmarc.contains(QStringLiteral("校对书名").toUtf8())) << c.name;
        // The memo has a single column for both roles, so the proof-reader's text replaces the
        // owner's.
        EXPECT_EQ(row->message, QStringLiteral("校对备注")) << c.name;
        EXPECT_EQ(row->editmarc, ownerBytes) << c.name;
        EXPECT_EQ(row->language, QStringLiteral("GBK")) << c.name;
        EXPECT_EQ(Rows(), 1) << c.name;
    }
}

TEST_F(LocalSaveTest, ProofReadersRowGoneIsReportedAndNothingWritten) {
    ScopedScriptedPrompts prompts;
    // Record 9 does not exist. An owner in this position is asked whether to add a new row, but a
    // proof-reader has nothing to add to, so the save ends as Failed with one message and no
    // question.
    const LocalSaveResult r = Save(CnRecord(), Choice(2, 2, QStringLiteral("GBK")), 9, 5, true);
    EXPECT_EQ(r.outcome, LocalSaveResult::Failed);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_FALSE(prompts.messages().first().startsWith(QStringLiteral("保存到客户端临时库成功")));
    EXPECT_EQ(Rows(), 0);
}

TEST_F(LocalSaveTest, DatabaseFailureIsReportedWithoutTheSuccessText) {
    // A copy of the table made outside the program, without the memo column.
    db->Execute(QStringLiteral("drop table table_marc"));
    db->Execute(QStringLiteral("create table table_marc (recordid integer, editid text, editmarc blob, editstatus integer, "
                               "edittime text, marctype text, language text, checkid text, checkstatus integer, "
                               "checktime text, CheckMarc blob, checklan text)"));
    // Action 2 runs with record number 0, so it goes by way of the question and then tries the
    // same insert as action 1. Both have to fail because the table has no Message column.
    for (int action : {1, 2}) {
        ScopedScriptedPrompts prompts;
        prompts.answer(vbYes);  // add a new row when the modified one is missing
        const LocalSaveResult r = Save(CnRecord(), Choice(action, 2, QStringLiteral("GBK")));
        EXPECT_EQ(r.outcome, LocalSaveResult::Failed) << action;
        ASSERT_FALSE(prompts.messages().isEmpty()) << action;
        // Only the absence of the success text is checked, as the wording of the error comes from
        // the database.
        EXPECT_FALSE(prompts.messages().last().startsWith(QStringLiteral("保存到客户端临时库成功"))) << action;
        EXPECT_EQ(Rows(), 0) << action;
    }
}

TEST_F(LocalSaveTest, DialogPresetFollowsTheStoredCharset) {
    // "utf-8" is matched in this exact spelling, so "UTF-8" falls to 0 like GBK. The UCS-2 names
    // are recognised in either case.
    const QList<QPair<QString, int>> cases = {{"utf-8", 2}, {"UTF-8", 0}, {"ucs-2", 1}, {"Unicode", 1},
                                              {"UCS-2", 1}, {"GBK", 0},   {"default", 0}};
    // No row has this number yet, and -1 tells the dialog that there is no stored charset to
    // follow. It differs from 0, the preset for GBK.
    EXPECT_EQ(UploadStatusPreset(*store, 1), -1);
    for (const auto& [language, preset] : cases) {
        db->Execute(QStringLiteral("delete from table_marc"));
        LocalRecordRow row;
        row.editid = QStringLiteral("1");
        row.marctype = QStringLiteral("cnmarc");
        row.language = language;
        const int n = store->AddRecord(row);
        EXPECT_EQ(UploadStatusPreset(*store, n), preset) << language.toStdString();
    }
}

}  // namespace
