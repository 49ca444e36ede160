// The coded-field editors without their windows: the position tables and
// captions, the position editor's model over the seeded value lists, the
// leader editor's model, the routing of the editing command and the entry
// date it stamps, the controlled-vocabulary menu and the special-character
// picker's lists, grids and insertion.
#include "aids/coded_field_editor.h"
#include "aids/coded_field_route.h"
#include "aids/coded_positions.h"
#include "aids/leader_editor.h"
#include "aids/special_chars.h"
#include "aids/vocabulary_menu.h"
#include "aids_fixture.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A fixed day keeps the expected dates independent of the clock: it reads "310506" in an 008 and
// "20310506" in a 100a.
const QDate kToday(2031, 5, 6);

// ---------------------------------------------------------------------------
// Position tables

struct Coverage {
    const char* code;
    // Material type given to FindCodedFieldSpec. The spec answers with its own type digit, and
    // that digit, not this number, selects the captions.
    int type;
    const char* marc;
    int length;
    int groups;
    // Expected caption id of group 0. The ids of later groups are not compared in this test, only
    // their visibility and positions.
    int firstId;
};

// Every caption set's visible groups cover its value without gap or overlap.
TEST(CodedPositions, EachCaptionSetCoversItsValueExactly) {
    // Some rows share captions on purpose: 008 type 11 expects the same 21 groups from id 6201 as
    // type 1, and the 192 rows expect the ids of the 128 rows.
    const Coverage cases[] = {
        {"008", 0, "usmarc", 40, 19, 6101},      {"008", 1, "usmarc", 40, 21, 6201},
        {"008", 11, "usmarc", 40, 21, 6201},     {"008", 2, "usmarc", 40, 16, 6301},
        {"008", 3, "usmarc", 40, 19, 6401},      {"008", 4, "usmarc", 40, 17, 6501},
        {"008", 5, "usmarc", 40, 15, 6601},      {"008", 0, "usmarc-rus", 40, 19, 9101},
        {"008", 1, "usmarc-rus", 40, 21, 9201},  {"100a", 0, "", 36, 12, 5101},
        {"105a", 0, "", 13, 7, 7101},            {"106a", 0, "", 1, 1, 4201},
        {"110a", 0, "", 11, 9, 7201},            {"115a", 0, "", 20, 15, 7501},
        {"115b", 0, "", 15, 10, 7521},           {"116a", 0, "", 18, 7, 4501},
        {"120a", 0, "", 13, 6, 7401},            {"121a", 0, "", 9, 7, 4401},
        {"121b", 0, "", 8, 7, 5401},             {"125a", 0, "", 2, 2, 7301},
        {"125b", 0, "", 2, 1, 7311},             {"126a", 0, "", 15, 10, 4301},
        {"126b", 0, "", 3, 3, 4321},             {"128a", 0, "", 2, 1, 3301},
        {"192a", 0, "", 2, 1, 3301},             {"128b", 0, "", 4, 2, 3311},
        {"128c", 0, "", 4, 2, 3311},             {"192b", 0, "", 4, 2, 3311},
        {"192c", 0, "", 4, 2, 3311},             {"130a", 0, "", 11, 9, 4511},
    };
    for (const Coverage& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " type " + std::to_string(c.type) + " " + c.marc);
        const auto spec = FindCodedFieldSpec(c.code, c.type);
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->length, c.length);
        EXPECT_EQ(spec->groups, c.groups);
        // The position where the next group has to begin. A gap or an overlap makes some group's
        // first position differ from it. For 128b the groups start at 0 and 2, and the end must be
        // 4.
        int next = 0;
        for (int g = 0; g < spec->groups; ++g) {
            const CodedGroupInfo info = CodedGroup(c.code, spec->typeDigit, c.marc, g);
            ASSERT_TRUE(info.visible) << "group " << g << " id " << info.captionId;
            if (g == 0) EXPECT_EQ(info.captionId, c.firstId);
            EXPECT_EQ(info.first, next) << info.caption.toStdString();
            next = info.first + info.length;
        }
        EXPECT_EQ(next, c.length);
    }
    // An unlisted field and an unlisted subfield of a listed field both give no spec at all.
    EXPECT_FALSE(FindCodedFieldSpec("200a", 0));
    EXPECT_FALSE(FindCodedFieldSpec("115c", 0));
}

// Group numbers count from 0 while the caption ids simply run on, so index 9 of 115b is 7521 + 9 =
// 7530. The length comes from the positions in the caption: 9-14 is 14 - 9 + 1 = 6.
TEST(CodedPositions, CaptionIdsAndPositions) {
    // Group 10 of 115b is 7530, groups 1-9 7521-7529.
    EXPECT_EQ(CodedCaptionId("115b", 4, "", 8), 7529);
    const CodedGroupInfo film = CodedGroup("115b", 4, "", 9);
    EXPECT_EQ(film.captionId, 7530);
    EXPECT_EQ(film.caption, QString::fromUtf8("影片检验日期(9-14)"));
    EXPECT_EQ(film.length, 6);
    // 100a group 9 covers four positions.
    EXPECT_EQ(CodedGroup("100a", 0, "", 9).caption, QString::fromUtf8("字符集(26-29)"));
    EXPECT_EQ(CodedGroup("100a", 0, "", 9).length, 4);
    // 192 shares the 128 captions.
    EXPECT_EQ(CodedGroup("192c", 2, "", 1).caption, CodedGroup("128b", 2, "", 1).caption);
    EXPECT_EQ(CodedCaptionId("008", 0, "usmarc", 9), 6110);
    // The list key is the code followed by the type digits, so type 11 makes it five characters
    // long.
    EXPECT_EQ(CodedListKey("008", 11), "00811");
    EXPECT_EQ(CodedListKey("128c", 2), "128c2");

    // The key is whatever stands in the parentheses, at either end of the caption. Without numbers
    // in it the position falls back to 0 with length 1, though a key such as "x-y" is still kept.
    struct {
        const char* caption;
        const char* key;
        int first;
        int length;
    } const captions[] = {
        {"(06)Dat tp:", "06", 6, 1},    {"出版年1(9-12)", "9-12", 9, 4}, {"(00-05)Entrd:", "00-05", 0, 6},
        {"(20)ISSN", "20", 20, 1},      {"no positions", "", 0, 1},     {"(x-y)bad", "x-y", 0, 1},
    };
    for (const auto& c : captions) {
        const CodedGroupInfo g = CodedGroupFromCaption(QString::fromUtf8(c.caption));
        EXPECT_EQ(g.key, QString::fromUtf8(c.key)) << c.caption;
        EXPECT_EQ(g.first, c.first) << c.caption;
        EXPECT_EQ(g.length, c.length) << c.caption;
    }
}

// A Russian map 008 asks for captions 94xx, none of which exists; the types
// without a caption set hide every group too.
TEST(CodedPositions, CaptionSetsThatDoNotExistHideEveryGroup) {
    for (const auto& [type, marc] : {std::pair{3, "usmarc-rus"}, {6, "usmarc"}, {9, "usmarc"}, {10, "usmarc"}}) {
        // The spec is found even for these types, so finding one does not prove that there is
        // anything to show; visibility has to be asked group by group.
        const auto spec = FindCodedFieldSpec("008", type);
        ASSERT_TRUE(spec);
        for (int g = 0; g < spec->groups; ++g) EXPECT_FALSE(CodedGroup("008", type, marc, g).visible) << type << marc;
    }
}

// ---------------------------------------------------------------------------
// The position editor's model over the seeded reference database

class CodedEditorModel : public AidsFixture {
protected:
    // The base class seeds the databases, so it has to run before the store is opened.
    void SetUp() override {
        AidsFixture::SetUp();
        store = ReferenceStore::Open();
    }
    // Builds an editor over the seeded lists with the fixed day. The format defaults to "usmarc"
    // even for the CNMARC codes used below. The store belongs to the fixture and so outlives the
    // editors that the test bodies create.
    CodedFieldEditor Make(const QString& code, const QString& value, int type = 0, const QString& marc = "usmarc") {
        CodedFieldRequest r;
        r.code = code;
        r.value = value;
        r.type = type;
        r.marc = marc;
        return CodedFieldEditor(r, LookupIn(*store), kToday);
    }
    std::unique_ptr<ReferenceStore> store;
};

// A value that is too short is padded with blanks to the field's length, here from 38 to 40. An
// empty one gets only the entry date if the field begins with one, and otherwise stays empty.
TEST_F(CodedEditorModel, LoadingPadsOrDatesTheValue) {
    const QString book38 = "200101s2020    cc a          000 0 chi";  // 38 characters
    ASSERT_EQ(book38.size(), 38);
    CodedFieldEditor e = Make("008", book38);
    EXPECT_EQ(e.value(), book38 + "  ");
    EXPECT_EQ(e.lastGroup(), 18);
    EXPECT_EQ(e.groups().first().caption, "(00-05)Entrd:");
    EXPECT_EQ(e.groups().last().caption, "(39)Source:");
    EXPECT_EQ(e.GroupText(1), "s");
    // Group 16 is positions 35-37, the last three characters of the 38 given, so the two padding
    // blanks have not moved it.
    EXPECT_EQ(e.GroupText(16), "chi");

    EXPECT_EQ(Make("008", "").value(), "310506");
    EXPECT_EQ(Make("100a", "").value(), "20310506");
    EXPECT_EQ(Make("105a", "").value(), "");        // stays empty until typed
    EXPECT_EQ(Make("106a", "").lastGroup(), 0);     // one box
    EXPECT_EQ(Make("105a", "y").value(), "y            ");
    EXPECT_EQ(Make("106a", "dx").value(), "dx");    // a longer value is not shortened
    EXPECT_FALSE(Make("200a", "x").isKnown());
}

// A caller that names no format gets "usmarc": a map 008 shows its 19 boxes
// whatever the previous caller edited.
TEST_F(CodedEditorModel, NoFormatNamedMeansUsmarc) {
    // The Russian editor is built first so that a format carried over from it would show. A type 3
    // map has no Russian captions, so in that case the count below would be 0 instead of 19.
    CodedFieldRequest russian;
    russian.code = "008";
    russian.type = 0;
    russian.marc = "usmarc-rus";
    EXPECT_EQ(CodedFieldEditor(russian, LookupIn(*store), kToday).groups().first().caption,
              QString::fromUtf8("入档日期(00-05)"));
    // The format is left unset here; setting it would defeat the test.
    CodedFieldRequest map;
    map.code = "008";
    map.type = 3;
    CodedFieldEditor e(map, LookupIn(*store), kToday);
    int visible = 0;
    // Each visible flag adds 1 or 0, which makes this a count of the boxes shown.
    for (const CodedGroupInfo& g : e.groups()) visible += g.visible;
    EXPECT_EQ(visible, 19);
}

// Type takes a group, an offset inside that group's box and the key. A key must pass the check on
// generally accepted keys as well as the scope of the group, and a refused key leaves the value
// alone.
TEST_F(CodedEditorModel, TypingFollowsTheGroupsScope) {
    CodedFieldEditor e = Make("008", "");
    // Typing into group 07-10 of an empty 008: the date, a blank, the character.
    auto t = e.Type(2, 0, '1');
    EXPECT_TRUE(t.accepted);
    EXPECT_EQ(e.value(), "310506 1");
    // The caret counts inside the box, so it is 1 here although the character went to position 7
    // of the value.
    EXPECT_EQ(t.caret, 1);

    CodedFieldEditor book = Make("008", QString(40, ' '));
    struct {
        int group;
        int offset;
        char ch;
        bool accepted;
    } const keys[] = {
        {1, 0, 'x', false},  // not in "(06)Dat tp:"'s scope
        {1, 0, '#', false},  // not an accepted key at all
        {1, 0, 's', true},
        {2, 0, 'u', true},   // "0-9u|"
        {2, 1, 'a', false},
        {2, 4, '1', false},  // after the box's last position
        {0, 0, 'a', false},  // the date takes digits only
        {0, 0, '3', true},
    };
    // The keys go one after another into the same editor, so the accepted ones add up: "s" at
    // position 6 and "u" at position 7 give the "su" checked below.
    for (const auto& k : keys)
        EXPECT_EQ(book.Type(k.group, k.offset, k.ch).accepted, k.accepted)
            << "group " << k.group << " offset " << k.offset << " " << k.ch;
    EXPECT_EQ(book.value().mid(6, 2), "su");
    EXPECT_EQ(book.value().left(1), "3");
    // Typing overwrites a position and does not insert, so the length stays at 40.
    EXPECT_EQ(book.value().size(), 40);
}

TEST_F(CodedEditorModel, CodeListScopesTakeListedCodesOnly) {
    // 100a 34-35: two-character codes ("ba,ca,da ..."): "b" may begin one,
    // "bz" is none, "ba" is.
    CodedFieldEditor e = Make("100a", QString(36, ' '));
    const int g = 11;
    // Guards the index: if the groups of 100a were rearranged, the keys below would test some
    // other scope.
    ASSERT_EQ(e.groups()[g].key, "34-35");
    EXPECT_TRUE(e.Type(g, 0, 'b').accepted);
    EXPECT_FALSE(e.Type(g, 1, 'z').accepted);
    // The refused "q" must not replace the "b" typed before it, or the value could not end as
    // "ba".
    EXPECT_FALSE(e.Type(g, 0, 'q').accepted);
    EXPECT_TRUE(e.Type(g, 1, 'a').accepted);
    EXPECT_EQ(e.value().mid(34), "ba");

    // 128b and 128c also take "wu", "wz" and "uu" in group 0-1; 192b, with
    // the same scope, does not take "wu".
    CodedFieldEditor music = Make("128b", "    ");
    EXPECT_TRUE(music.Type(0, 0, 'w').accepted);
    EXPECT_TRUE(music.Type(0, 1, 'u').accepted);
    CodedFieldEditor other = Make("192b", "    ");
    // The first character is taken in both fields; the difference shows only when the second one
    // completes the code.
    EXPECT_TRUE(other.Type(0, 0, 'w').accepted);
    EXPECT_FALSE(other.Type(0, 1, 'u').accepted);
}

// Replaces the store with a lookup over two hand-made rows, each holding its list of entries and
// then its scope, so that the result depends on no seeded data.
TEST_F(CodedEditorModel, ScopeRulesOverAListOfOwnRows) {
    // Rows made here, to show each rule on its own.
    const QHash<QString, PositionValues> rows = {
        {"06", {"n 无", "|n|"}},
        {"07-10", {"a 甲,b 乙", "$n$"}},
    };
    CodedFieldRequest r;
    r.code = "008";
    r.value = QString(40, ' ');
    // The lookup refers to rows, which is declared before the editor and so outlives it. The
    // return type is written out because the two return statements have different types.
    CodedFieldEditor e(r, [&](const QString& field, const QString& pos) -> std::optional<PositionValues> {
        // The first argument is the list key, "008" followed by type 0; the second is the position
        // key taken from the group's caption.
        EXPECT_EQ(field, "0080");
        if (!rows.contains(pos)) return std::nullopt;
        return rows[pos];
    }, kToday);
    // "|n|": an empty list, and of the accepted keys only n may be typed.
    EXPECT_TRUE(e.ListOf(1).found);
    EXPECT_TRUE(e.ListOf(1).entries.isEmpty());
    EXPECT_FALSE(e.Type(1, 0, 'a').accepted);
    EXPECT_TRUE(e.Type(1, 0, 'n').accepted);
    // "$n$" and no row: any accepted key; no row also says so.
    EXPECT_TRUE(e.Type(2, 0, 'Z').accepted);
    EXPECT_FALSE(e.ListOf(3).found);
    EXPECT_TRUE(e.Type(3, 0, '-').accepted);
    // Typing into a group also makes it the current one.
    EXPECT_EQ(e.currentGroup(), 3);
}

// The fill entry is the one that begins with "| ". The Russian list must be exactly one entry
// longer, so a filter that dropped anything else as well would fail here.
TEST_F(CodedEditorModel, ListsDropTheFillEntryExceptInTheRussian008) {
    CodedFieldEditor us = Make("008", QString(40, ' '));
    const auto list = us.ListOf(1);
    ASSERT_TRUE(list.found);
    EXPECT_TRUE(list.entries.first().startsWith("b "));
    EXPECT_FALSE(list.entries.last().startsWith("| "));
    CodedFieldEditor rus = Make("008", QString(40, ' '), 0, "usmarc-rus");
    EXPECT_TRUE(rus.ListOf(1).entries.last().startsWith("| "));
    EXPECT_EQ(rus.ListOf(1).entries.size(), list.entries.size() + 1);
}

// An 008 has groups 0 to 18, with the date in group 0, so moving wraps between 18 and 1. A 105a
// has no date, so its groups 0 to 6 form a full circle.
TEST_F(CodedEditorModel, MovingBetweenGroupsWrapsAndSkipsTheDate) {
    CodedFieldEditor book = Make("008", QString(40, ' '));
    EXPECT_EQ(book.NextGroup(18), 1);  // Tab from "(39)Source:" reaches "(06)Dat tp:"
    EXPECT_EQ(book.NextGroup(1), 2);
    EXPECT_EQ(book.PreviousGroup(1), 18);
    CodedFieldEditor cn = Make("105a", "");
    EXPECT_EQ(cn.NextGroup(6), 0);
    EXPECT_EQ(cn.PreviousGroup(0), 6);
    // The last character of a box moves on.
    EXPECT_EQ(book.Type(17, 0, 'o').focusGroup, 18);
    EXPECT_EQ(book.Type(18, 0, 'd').focusGroup, 1);
    // Group 16 holds three characters, so a key at offset 0 leaves room in the box, and -1 means
    // that the focus stays.
    EXPECT_EQ(book.Type(16, 0, 'r').focusGroup, -1);
}

// An entry's code is the text before its first blank, with each "#" turned into a blank: "cc# 中国"
// gives "cc" and one blank. An entry without a blank is its own code.
TEST_F(CodedEditorModel, ChoosingAnEntryWritesItsCode) {
    struct {
        const char* entry;
        const char* code;
    } const codes[] = {{"# 空位", " "}, {"## 无", "  "}, {"cc# 中国", "cc "}, {"a# 甲", "a "},
                       {"|||| 不编码", "||||"}, {"eng 英语", "eng"}, {"x", "x"}};
    for (const auto& c : codes) EXPECT_EQ(CodedFieldEditor::EntryCode(c.entry), c.code) << c.entry;

    CodedFieldEditor e = Make("008", QString(40, ' '));
    // Choose writes at the current group and offset, so the caret has to be placed first.
    e.MoveCaret(16, 0);
    EXPECT_GE(e.Choose("rus 俄语"), 0);
    EXPECT_EQ(e.GroupText(16), "rus");
    EXPECT_EQ(e.value().mid(35, 3), "rus");
    // A one-character code at the caret; "#" a blank.
    e.MoveCaret(5, 2);
    e.Choose("a 图");
    EXPECT_EQ(e.GroupText(5), "  a ");
    // The "a" at offset 2 is blanked, which shows that the caret did not move on after the first
    // choice.
    e.Choose("# 无");
    EXPECT_EQ(e.GroupText(5), "    ");
    // "##" fills a two-position group.
    CodedFieldEditor map = Make("008", "310506s2020    xxu" + QString(22, 'x'), 3);
    map.MoveCaret(6, 0);
    map.Choose("## 无");
    EXPECT_EQ(map.GroupText(6), "  ");
    EXPECT_EQ(map.value().size(), 40);
    // Into an empty value the code goes at the group's positions.
    CodedFieldEditor empty = Make("105a", "");
    empty.MoveCaret(2, 0);
    empty.Choose("1 有");
    // Group 2 of 105a starts at position 8, so eight blanks go in front of the code. The value
    // ends there and is not padded to the full 13.
    EXPECT_EQ(empty.value(), "        1");
}

// ---------------------------------------------------------------------------
// The leader editor

TEST(LeaderEditorModel, DefaultsListsAndTicks) {
    // The model works on a short string of selected leader positions, not on the whole leader. An
    // empty value takes a default that depends on the format.
    EXPECT_EQ(LeaderEditor("", "usmarc").value(), "nam   a");
    EXPECT_EQ(LeaderEditor("", "usmarc-rus").value(), "nam  4i");
    EXPECT_EQ(LeaderEditor("", "cnmarc").value(), "nam    ");
    EXPECT_EQ(LeaderEditor("nam", "cnmarc").value(), "nam    ");  // padded: positions keep their places

    LeaderEditor us("nam   a", "usmarc");
    // An index names a place in that string: 3 is leader position 08 and 4 is 09. The blank at
    // index 3 matches the entry that begins with "#", so entry 0 is ticked.
    EXPECT_EQ(us.TickedEntry(3), 0);  // "#<=>无特定的控制类型"
    us.Choose(3, 1);                   // "a<=>档案控制"
    EXPECT_EQ(us.value(), "nama  a");
    EXPECT_EQ(us.Text(3), "a");
    EXPECT_EQ(us.Entries(6), QStringList({"a<=>AACR2", QString::fromUtf8("i<=>含有ISBD标识符")}));
    EXPECT_EQ(LeaderEditor("nam    ", "cnmarc").Entries(6), QStringList{QString::fromUtf8("#<=>完全采用ISBD格式")});
    EXPECT_EQ(LeaderEditor("nam    ", "mckmarc").Entries(6), QStringList{QString::fromUtf8("#<=>完全采用ISBD格式")});
    // The list has no entry for "8", so nothing is ticked, and -1 says so.
    EXPECT_EQ(LeaderEditor("nam  8a", "usmarc").TickedEntry(5), -1);
    EXPECT_EQ(LeaderEditor("", "cnmarc").Captions()[3], QString::fromUtf8("层次等级代码(08)"));
    EXPECT_EQ(LeaderEditor("", "usmarc").Captions()[4], QString::fromUtf8("字符编码系统(09)"));
    EXPECT_EQ(LeaderEditor("", "usmarc-rus").Entries(5).size(), 3);
}

// A MARC 21 leader holds /19 (multipart resource record level) after /18:
// the editor offers it as an eighth position, each of the other positions
// keeps its place, and a choice elsewhere carries /19 through.  A value of
// seven characters has /19 blank and stays seven until /19 is chosen.
// CNMARC, whose /19 is undefined, shows seven and carries an eighth unread.
TEST(LeaderEditorModel, Marc21OffersAndCarriesLeader19) {
    LeaderEditor us("nam a7ia", "usmarc");
    EXPECT_EQ(us.Positions(), 8);
    ASSERT_EQ(us.Captions().size(), 8);
    EXPECT_EQ(us.Captions()[7], QString::fromUtf8("多部分资源记录级别(19)"));
    EXPECT_EQ(us.Entries(7), QString::fromUtf8("#<=>未规定或不适用,a<=>套,b<=>有独立题名的部分,c<=>有非独立题名的部分")
                                 .split(','));
    EXPECT_EQ(us.Text(7), "a");
    EXPECT_EQ(us.TickedEntry(7), 1);
    // The second argument is the entry's place in the list, not its code: entry 9 writes "m". The
    // last character, "a", has to survive the change.
    us.Choose(1, 9);  // 06: "m<=>计算机文件"
    EXPECT_EQ(us.value(), "nmm a7ia");
    us.Choose(7, 2);
    EXPECT_EQ(us.value(), "nmm a7ib");
    EXPECT_EQ(us.Text(6), "i");

    LeaderEditor seven("nam a7i", "usmarc-rus");
    EXPECT_EQ(seven.Positions(), 8);
    EXPECT_EQ(seven.Text(7), " ");
    EXPECT_EQ(seven.TickedEntry(7), 0);
    // Entry 0 writes "1" over the "7" and the string stays at seven characters; only the choice at
    // index 7 below adds an eighth.
    seven.Choose(5, 0);
    EXPECT_EQ(seven.value(), "nam a1i");
    seven.Choose(7, 3);
    EXPECT_EQ(seven.value(), "nam a1ic");

    LeaderEditor cn("nam0 22x", "cnmarc");
    EXPECT_EQ(cn.Positions(), 7);
    EXPECT_EQ(cn.Captions().size(), 7);
    EXPECT_TRUE(cn.Entries(7).isEmpty());
    // Entry 1 turns the leading "n" into "c", while the eighth character "x", which has no
    // position in the editor, is carried along.
    cn.Choose(0, 1);
    cn.Choose(7, 0);  // no such position: nothing changes
    EXPECT_EQ(cn.value(), "cam0 22x");
}

// ---------------------------------------------------------------------------
// Routing and the entry date before opening

TEST(CodedEditRouting, DecidesByRowFormatAndTag) {
    struct Case {
        // In the cases below, 2 is a field row, whose tag is the field's own, and 3 is a subfield
        // row, whose tag is "|" with the code and whose field tag is in parent. Kind 1 opens
        // nothing.
        int kind;
        const char* marc;
        const char* tag;
        const char* parent;
        // Language 3 turns "usmarc" into "usmarc-rus" for the 008 and the leader, but leaves
        // "cnmarc" as it is.
        int language;
        CodedRoute::Kind route;
        const char* code;
        const char* dialogMarc;
    };
    // A field row is not enough for 115, which opens only from its subfields, whereas 100 opens
    // from the field row too and is edited as 100a. The same tag and subfield under "usmarc" open
    // nothing.
    const Case cases[] = {
        {1, "usmarc", " ", "", 0, CodedRoute::None, "", ""},
        {2, "usmarc", "007", "", 0, CodedRoute::None, "", ""},
        {2, "cnmarc", "200", "", 0, CodedRoute::None, "", ""},
        {3, "cnmarc", "|b", "100", 0, CodedRoute::None, "", ""},
        {3, "usmarc", "|a", "245", 0, CodedRoute::None, "", ""},
        {3, "usmarc", "|a", "100", 0, CodedRoute::None, "", ""},
        {2, "cnmarc", "115", "", 0, CodedRoute::None, "", ""},
        {3, "cnmarc", "|a", "115", 0, CodedRoute::Positions, "115a", ""},
        {3, "cnmarc", "|b", "115", 0, CodedRoute::Positions, "115b", ""},
        {3, "cnmarc", "|b", "130", 0, CodedRoute::None, "", ""},
        {3, "cnmarc", "|a", "130", 0, CodedRoute::Positions, "130a", ""},
        {3, "cnmarc", "|c", "192", 0, CodedRoute::Positions, "192c", ""},
        {3, "cnmarc", "|c", "126", 0, CodedRoute::None, "", ""},
        {2, "cnmarc", "100", "", 0, CodedRoute::Positions, "100a", ""},
        {2, "usmarc", "008", "", 1, CodedRoute::Positions, "008", "usmarc"},
        {2, "usmarc", "008", "", 3, CodedRoute::Positions, "008", "usmarc-rus"},
        {2, "cnmarc", "008", "", 0, CodedRoute::None, "", ""},
        {2, "usmarc", "000", "", 3, CodedRoute::Leader, "", "usmarc-rus"},
        {2, "cnmarc", "000", "", 3, CodedRoute::Leader, "", "cnmarc"},
        {2, "mckmarc", "000", "", 0, CodedRoute::Leader, "", "mckmarc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.tag + " in " + c.parent);
        const CodedRoute r = RouteCodedEdit({c.kind, c.marc, c.tag, c.parent, c.language});
        EXPECT_EQ(r.kind, c.route);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.marc, c.dialogMarc);
    }
    // Both rows of a 100 reach the same editor, but the result goes back differently: from the
    // field row as a subfield a of the field, from the subfield row into that subfield.
    const CodedRoute field100 = RouteCodedEdit({2, "cnmarc", "100", "", 0});
    EXPECT_EQ(field100.source, CodedRoute::NextRow);
    EXPECT_EQ(field100.writeBack, CodedRoute::FieldAsSubfieldA);
    EXPECT_EQ(RouteCodedEdit({3, "cnmarc", "|a", "100", 0}).writeBack, CodedRoute::Subfield);
}

// Only the leading date is replaced: six characters in an 008, eight in a 100a. A short 008 is
// left alone, but a short 100a such as "2020" becomes the whole date. An empty 100a stays empty,
// and 105a has no date to stamp.
TEST(CodedEditRouting, EntryDateBeforeOpening) {
    const QString book(40, 'x');
    EXPECT_EQ(StampCodedValue("008", book, kToday), "310506" + book.mid(6));
    EXPECT_EQ(StampCodedValue("008", "200101s", kToday), "200101s");  // shorter than 40: as it is
    EXPECT_EQ(StampCodedValue("100a", "20200101d2020    em y0chiy0110    ea", kToday),
              "20310506d2020    em y0chiy0110    ea");
    EXPECT_EQ(StampCodedValue("100a", "2020", kToday), "20310506");
    EXPECT_EQ(StampCodedValue("100a", "", kToday), "");
    EXPECT_EQ(StampCodedValue("105a", "y   ", kToday), "y   ");
}

// ---------------------------------------------------------------------------
// The controlled-vocabulary menu

TEST(VocabularyMenuModel, KeysIdsAndSubmenus) {
    // The "|" is dropped and the code is joined to the tag. For "|e" the tags 100 and 111 share
    // the key "1XXe", while 700 keeps its own.
    EXPECT_EQ(VocabularyKey("336", "|a"), "336a");
    EXPECT_EQ(VocabularyKey("100", "|e"), "1XXe");
    EXPECT_EQ(VocabularyKey("111", "|e"), "1XXe");
    EXPECT_EQ(VocabularyKey("700", "|e"), "700e");

    // A row has a term and, optionally, a comma-separated list that becomes its submenu; a null
    // value makes the term itself choosable.
    const QList<VocabularyRow> rows = {
        {"volume", QVariant()},
        {"audio", QVariant(QStringLiteral("audio disc,audiocassette,other"))},
        {QString::fromUtf8("自拟"), QVariant()},
        {"sheet", QVariant()},
    };
    // Ids run from 300 over the choosable entries only. "volume" is 300, the children of "audio"
    // are 301 to 303 and "sheet" is 304. The parent "audio" gets 0, and the own-term entry has its
    // fixed id and uses up no number.
    const VocabularyMenu menu = BuildVocabularyMenu(rows);
    ASSERT_EQ(menu.entries.size(), 4);
    EXPECT_EQ(menu.entries[0].id, 300);
    EXPECT_EQ(menu.entries[1].id, 0);
    EXPECT_EQ(menu.entries[1].text, "audio");
    ASSERT_EQ(menu.entries[1].children.size(), 3);
    EXPECT_EQ(menu.entries[1].children[2].id, 303);
    EXPECT_EQ(menu.entries[2].id, VocabularyMenu::kOwnTerm);
    EXPECT_EQ(menu.entries[3].id, 304);
    // The third choosable entry is index 2, whatever group it stands in.
    EXPECT_EQ(menu.ValueOf(302), "audiocassette");
    EXPECT_EQ(menu.ValueOf(304), "sheet");
    EXPECT_EQ(menu.ValueOf(1), "");
    // Ids end at 304 here, so 305 names no entry and yields an empty string.
    EXPECT_EQ(menu.ValueOf(305), "");
    EXPECT_TRUE(BuildVocabularyMenu({}).isEmpty());
}

// Uses the editor fixture only for its open store. The key "245a" has no vocabulary and must give
// an empty menu.
TEST_F(CodedEditorModel, SeededVocabularies) {
    const VocabularyMenu carriers = BuildVocabularyMenu(store->ControlledVocabulary("338a"));
    const VocabularyMenuEntry* unmediated = nullptr;
    // Id 0 marks an entry that only opens a submenu, so a choosable entry with the same text would
    // not match.
    for (const VocabularyMenuEntry& e : carriers.entries)
        if (e.text == "unmediated" && e.id == 0) unmediated = &e;
    ASSERT_TRUE(unmediated);
    bool volume = false;
    for (const VocabularyMenuEntry& e : unmediated->children) volume = volume || e.text == "volume";
    EXPECT_TRUE(volume);
    EXPECT_FALSE(BuildVocabularyMenu(store->ControlledVocabulary("1XXe")).isEmpty());
    EXPECT_TRUE(BuildVocabularyMenu(store->ControlledVocabulary("245a")).isEmpty());
}

// ---------------------------------------------------------------------------
// The special-character picker

TEST(SpecialCharLists, BlocksByCategory) {
    EXPECT_EQ(SpecialCharCategories().size(), 8);
    EXPECT_EQ(SpecialCharCategories().first(), QString::fromUtf8("拉丁语"));
    EXPECT_EQ(SpecialCharSubCategories(QString::fromUtf8("基本希腊语")), QStringList{QString::fromUtf8("全部")});
    EXPECT_EQ(SpecialCharSubCategories(QString::fromUtf8("其他")).size(), 8);
    EXPECT_EQ(CharactersOfRanges(SpecialCharRanges(QString::fromUtf8("拉丁语"), QString::fromUtf8("全部"))).size(), 433);
    // No category: 拉丁语; no sub-category: 全部.
    EXPECT_EQ(SpecialCharRanges("", ""), SpecialCharRanges(QString::fromUtf8("拉丁语"), QString::fromUtf8("全部")));
    // 其他/全部: the box-drawing characters after the other six lists.
    const QStringList other = CharactersOfRanges(SpecialCharRanges(QString::fromUtf8("其他"), QString::fromUtf8("全部")));
    const qsizetype box = other.indexOf(QString(QChar(9472)));
    ASSERT_GT(box, 0);
    int before = 0;
    // The first sub-category is the one for everything and the last holds the box-drawing
    // characters, so the six between them must add up to the index where box drawing begins.
    for (const QString& sub : SpecialCharSubCategories(QString::fromUtf8("其他")).mid(1, 6))
        before += CharactersOfRanges(SpecialCharRanges(QString::fromUtf8("其他"), sub)).size();
    EXPECT_EQ(box, before);
    // From 9472 to 9547 is 76 characters, both ends included.
    EXPECT_EQ(other.mid(box, 76).last(), QString(QChar(9547)));
    // Blanks around the numbers are ignored and a range that is not numeric is skipped without
    // stopping the rest.
    EXPECT_EQ(CharactersOfRanges(" 65 - 67 ,x-y,90-90"), QStringList({"A", "B", "C", "Z"}));
    const QList<QStringList> rows = BlockGridRows(CharactersOfRanges("32-126"));
    // The range holds 95 characters at 14 to a row: six full rows take 84, and the seventh keeps
    // the remaining 11.
    EXPECT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[0].size(), 14);
    EXPECT_EQ(rows[6].size(), 95 - 6 * 14);
}

TEST(SpecialCharLists, SetGridAndWholeCharacters) {
    // This character takes two UTF-16 units in a QString; splitting by unit would tear it into two
    // halves.
    const QString big = QString::fromUcs4(U"\U00020000");
    EXPECT_EQ(WholeCharacters(big + "a"), QStringList({big, "a"}));
    const QList<SpecialCharSet> sets = {
        {"greek", QString::fromUtf8("希腊字母"), WholeCharacters(QString(48, 'x'))},
        {"none", QString::fromUtf8("空"), {}},
        {"b", "B", WholeCharacters(big + "a")},
    };
    // At eight characters to a row the 48 take six rows, and the empty and the short set take one
    // each, which makes 8. The first column has the set's name on its first row and a running
    // number on the rows after it.
    const QList<QStringList> rows = SetGridRows(sets);
    ASSERT_EQ(rows.size(), 8);
    QStringList names;
    for (const QStringList& r : rows) names << r[0];
    EXPECT_EQ(names, QStringList({QString::fromUtf8("希腊字母"), "1", "2", "3", "4", "5", QString::fromUtf8("空"), "B"}));
    // A set without characters still gets its row, filled with eight empty cells.
    EXPECT_EQ(rows[6].mid(1), QStringList(8, QString()));
    EXPECT_EQ(rows[7].mid(1, 3), QStringList({big, "a", ""}));
    EXPECT_TRUE(SetGridRows({}).isEmpty());
    EXPECT_EQ(SetGridHeader().size(), 9);

    // Inserting at the caret; a character beyond U+FFFF is two units long.
    const SpecialCharInsert a = InsertSpecialCharAt("abc", 1, QString::fromUtf8("ā"));
    EXPECT_EQ(a.text, QString::fromUtf8("aābc"));
    EXPECT_EQ(a.caret, 2);
    const SpecialCharInsert b = InsertSpecialCharAt("abc", 1, big);
    EXPECT_EQ(b.text, "a" + big + "bc");
    EXPECT_EQ(b.caret, 3);
    // A caret beyond the end is pulled back to the text's length, here from 9 to 3.
    EXPECT_EQ(InsertSpecialCharAt("abc", 9, "").caret, 3);
}

// Reads the sets that the fixture seeded into the settings, then registers one more and reads them
// again.
TEST_F(CodedEditorModel, RegisteredSetsFromTheSettings) {
    QList<SpecialCharSet> sets = RegisteredSpecialCharSets();
    ASSERT_FALSE(sets.isEmpty());
    // Points into sets, so it may be used only until sets is assigned again below.
    const SpecialCharSet* greek = nullptr;
    for (const SpecialCharSet& s : sets)
        if (s.key == "greek") greek = &s;
    ASSERT_TRUE(greek);
    EXPECT_EQ(greek->name, QString::fromUtf8("希腊字母"));
    EXPECT_EQ(greek->chars.size(), 48);
    // A set listed without its section has no characters.
    SaveSetting("d3950urodir", "SpecialChar\\Member", "lost", "无字符");
    sets = RegisteredSpecialCharSets();
    // The newly registered set comes last and keeps its name although it has no characters.
    EXPECT_EQ(sets.last().name, QString::fromUtf8("无字符"));
    EXPECT_TRUE(sets.last().chars.isEmpty());
}

}  // namespace
