// The editor window's state: the load step's reading of the opener's
// request, the three record copies and the reset that starts each window.
#include "aids/entry_date.h"
#include "editorwindow/editor_form_state.h"
#include "platform/process_state.h"
#include "seed/seed_defaults.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The helper lays the four fields out so that the tests can address them by position. Items count
// from 1, so 000 is Item(1), 001 is Item(2), 200 is Item(3) and 490 is Item(4). Adding or moving a
// field here shifts those numbers in the tests below. The 490 is there because its subfields come
// out differently under the two formats.
std::shared_ptr<colfield> HandedRecord(const QString& type) {
    auto rec = std::make_shared<colfield>();
    rec->marctype = type;
    rec->append("000", "", "00000nam  2200000   450 ", type, "nothing");
    rec->append("001", "", "CAL 012005000001", type, "nothing");
    rec->append("200", "1 ", "|a红楼梦|f曹雪芹", type, "nothing");
    rec->append("490", "0 ", "|aSeries|v1", type, "nothing");
    return rec;
}

// The request of an opener that passes a record.
EditorOpenRequest HandOver(const QString& type, std::shared_ptr<colfield> rec) {
    // The pointer is moved on, so no share of the record stays behind in this helper. The
    // use_count check further down depends on that.
    EditorOpenRequest r = EditorOpenRequest::HandedOver(std::move(rec), type);
    r.sourceHost = "z3950.example.org:210";
    r.sourceDb = "demo_cn";
    r.marcClass = 3;
    r.forEditing = true;
    r.editId = "E17";
    r.recordId = 42;
    return r;
}

// Collects the subfield codes with their delimiter, such as "|a". Subfields count from 1. A field
// without parsed subfields gives an empty list, so a comparison fails with a readable message
// instead of dereferencing null.
QStringList Codes(const field& f) {
    QStringList out;
    if (!f.subfields) return out;
    for (int i = 1; i <= f.subfields->count(); ++i) out << f.subfields->Item(i).subid;
    return out;
}

// The type word sets both format and language, and the record's own marctype is rewritten to the
// plain format name. For example "usmarc-rus" ends as marctype "usmarc", format 0, language 3.
// Both "mckmarc" and an empty type open as "cnmarc" with format 1 and language 0.
TEST(EditorFormState, HandedRecordOpensInTheFormatItsTypeNames) {
    const struct {
        const char* type;
        const char* marc;
        int format;
        int language;
    } cases[] = {
        {"cnmarc", "cnmarc", 1, 0},
        {"usmarc", "usmarc", 0, 1},
        // A USMARC record catalogued in Russian stays USMARC.
        {"usmarc-rus", "usmarc", 0, 3},
        {"mckmarc", "cnmarc", 1, 0},
        {"", "cnmarc", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EditorFormState st;
        st.ReadOpenRequest(HandOver(c.type, HandedRecord(c.type)));
        EXPECT_EQ(st.Ms_marcstring, c.marc);
        EXPECT_EQ(st.n_marcformat, c.format);
        EXPECT_EQ(st.n_language, c.language);
        // The grid model shows the record in the same format and language.
        EXPECT_EQ(st.grid.context().marcType, c.marc);
        EXPECT_EQ(st.grid.context().language, c.language);
        // The grid context points at the state's own working copy instead of holding a record of
        // its own. Edits made through the grid therefore land in Mcolfield_allRecord, and the
        // pointer is good only as long as the state lives.
        EXPECT_EQ(st.grid.context().record, &st.Mcolfield_allRecord);
        for (const colfield* copy : {&st.Mcolfield_allRecord, &st.col_origrecord, &st.col_serverrecord}) {
            EXPECT_EQ(copy->marctype, c.marc);
            EXPECT_EQ(copy->submarclen, 1);
            // The count is asserted, not just expected, because the next lines read items 2 and 3,
            // which have to exist.
            ASSERT_EQ(copy->count(), 4);
            EXPECT_EQ(copy->Item(2).content, "CAL 012005000001");
            EXPECT_EQ(copy->Item(3).indicator, "1 ");
            EXPECT_EQ(Codes(copy->Item(3)), (QStringList{"|a", "|f"}));
        }
    }
}

TEST(EditorFormState, RussianUsmarcRecordKeepsItsFieldsAsUsmarc) {
    // Read as CNMARC, a 4xx field is a linking field of embedded fields; as
    // USMARC the series statement keeps its own subfields.
    EditorFormState st;
    st.ReadOpenRequest(HandOver("usmarc-rus", HandedRecord("usmarc-rus")));
    const field& series = st.Mcolfield_allRecord.Item(4);
    EXPECT_EQ(series.id, "490");
    EXPECT_EQ(Codes(series), (QStringList{"|a", "|v"}));
    EXPECT_EQ(series.subfields->Item(1).subcontent, "Series");

    EditorFormState other;
    other.ReadOpenRequest(HandOver("cnmarc", HandedRecord("cnmarc")));
    // The same 490 content under CNMARC must not give the codes |a and |v. Without this
    // counter-check the test would also pass if the format had no influence on the parsing.
    EXPECT_NE(Codes(other.Mcolfield_allRecord.Item(4)), (QStringList{"|a", "|v"}));
}

TEST(EditorFormState, GridShowsTheWorkingCopyWithTheWindowsRulesAndClock) {
    SeedDefaults();
    // The clock is fixed before the load and released only after the grid is shown, so the date is
    // 2026-03-07 whichever of the two steps fills it in. The setter belongs to no window, so a
    // clock left in place would reach later tests as well.
    SetEntryDateClock([] { return QDate(2026, 3, 7); });
    auto rec = HandedRecord("cnmarc");
    // The content after |a begins with eight blanks, the width of a date written as yyyymmdd. The
    // d1996 that follows must keep its place once the blanks are filled.
    rec->append("100", "  ", "|a        d1996    em y0chiy0110    ea", "cnmarc", "nothing");
    EditorFormState st;
    st.ReadOpenRequest(HandOver("cnmarc", rec));
    st.grid.ShowRecord(-1);
    SetEntryDateClock({});
    // 001 is edited apart (seeded list), 200 is not.
    const int row001 = st.grid.FindTagRow("001", 2);
    const int row200 = st.grid.FindTagRow("200", 2);
    // Guards the reads below, since a row number at or past Rows() would name no row of the grid.
    ASSERT_LT(row200, st.grid.Rows());
    EXPECT_EQ(st.grid.TextMatrix(row001, 6), "unmodify");
    EXPECT_EQ(st.grid.TextMatrix(row200, 6), "zd");
    EXPECT_EQ(st.grid.TextMatrix(row200, 1), "题名与责任说明");
    // The blank entry date takes the clock's date in the working copy only.
    const int i100 = 3;  // placed by tag order
    // Field 100 was appended last but sits after 000 and 001, which makes it the third item. The
    // assertion stops the test before a wrong field is taken for it.
    ASSERT_EQ(st.Mcolfield_allRecord.Item(i100).id, "100");
    EXPECT_TRUE(st.Mcolfield_allRecord.Item(i100).subfields->Item(1).subcontent.startsWith("20260307d1996"));
    EXPECT_TRUE(st.col_origrecord.Item(i100).subfields->Item(1).subcontent.startsWith("        d1996"));
    const int row100 = st.grid.FindTagRow("100", 2);
    EXPECT_TRUE(st.grid.TextMatrix(row100, 5).startsWith("|a20260307"));
    // The first subfield's row comes directly below its field's row. Column 5 shows the whole
    // content with "|a" on the field row, but only the bare text on the subfield row.
    EXPECT_TRUE(st.grid.TextMatrix(row100 + 1, 5).startsWith("20260307"));
}

TEST(EditorFormState, NonNumericTagIsDroppedFromAllThreeCopies) {
    auto rec = HandedRecord("cnmarc");
    // A tag with a non-digit, put in directly as a foreign reader could.
    field bad;
    bad.id = "2X0";
    bad.indicator = "  ";
    bad.content = "|aLost";
    rec->append_field(bad);
    // A good field is added behind the bad one, so the test also shows that the load goes on after
    // dropping a tag and does not stop there.
    rec->append("801", " 0", "|aCN", "cnmarc", "nothing");
    EditorFormState st;
    st.ReadOpenRequest(HandOver("cnmarc", rec));
    for (const colfield* copy : {&st.Mcolfield_allRecord, &st.col_origrecord, &st.col_serverrecord}) {
        QStringList tags;
        for (int i = 1; i <= copy->count(); ++i) tags << copy->Item(i).id;
        EXPECT_EQ(tags, (QStringList{"000", "001", "200", "490", "801"}));
    }
}

TEST(EditorFormState, EditOfTheWorkingCopyLeavesTheOthersAlone) {
    EditorFormState st;
    st.ReadOpenRequest(HandOver("cnmarc", HandedRecord("cnmarc")));
    field& title = st.Mcolfield_allRecord.Item(3);
    title.subfields->Item(1).subcontent = "石头记";
    // A field keeps its text twice, as the content string and as parsed subfields. Changing a
    // subfield does not by itself rewrite the content, so it is rebuilt here. A copy that shared
    // either form would show the change in the checks below.
    title.content = title.contentrefresh();
    title.indicator = "0 ";
    st.Mcolfield_allRecord.Item(2).content = "CAL 000000000009";
    st.Mcolfield_allRecord.insert("606", "0 ", "|a章回小说", -1);
    for (const colfield* copy : {&st.col_origrecord, &st.col_serverrecord}) {
        ASSERT_EQ(copy->count(), 4);
        EXPECT_EQ(copy->Item(2).content, "CAL 012005000001");
        EXPECT_EQ(copy->Item(3).content, "|a红楼梦|f曹雪芹");
        EXPECT_EQ(copy->Item(3).subfields->Item(1).subcontent, "红楼梦");
        EXPECT_EQ(copy->Item(3).indicator, "1 ");
    }
    EXPECT_EQ(st.Mcolfield_allRecord.count(), 5);
    // And the window holds no share of the handed record.
    auto handed = HandedRecord("cnmarc");
    EditorFormState other;
    other.ReadOpenRequest(HandOver("cnmarc", handed));
    // Only the local pointer still holds the record. The request was a temporary and has gone, so
    // any higher count would mean that the state kept a share and could change the opener's
    // record.
    EXPECT_EQ(handed.use_count(), 1);
}

TEST(EditorFormState, EditOperationsOnTheStateChangeOnlyTheWorkingCopy) {
    EditorFormState st;
    st.ReadOpenRequest(HandOver("cnmarc", HandedRecord("cnmarc")));
    st.grid.ShowRecord(-1);
    // The children of the root count from 0 while the record's items count from 1, so
    // children.at(2) is the node of Item(3). The tag check below confirms that the two agree.
    GridNode* f200 = st.grid.Root()->children.at(2);
    ASSERT_EQ(f200->Tag, "200");
    MakeNodeCurrent(st.grid, f200->children.at(0));
    // The new text travels through str_updatetext and not through the arguments, so it has to be
    // set before ApplyFieldEdit is called. Kind 3 in that call addresses a subfield, and kind 2 in
    // the later delete addresses a whole field.
    st.str_updatetext = QStringLiteral("石头记");
    st.Edits().ApplyFieldEdit("update", "|a", 3, st.grid.FindNodeRow(f200->Key()), nullptr, 0);
    EXPECT_EQ(st.Mcolfield_allRecord.Item(3).content, "|a石头记|f曹雪芹");
    MakeNodeCurrent(st.grid, st.grid.Root()->children.at(3));
    st.Edits().ApplyFieldEdit("delete", "490", 2, 0, nullptr, 0);
    EXPECT_EQ(st.Mcolfield_allRecord.count(), 3);
    for (const colfield* copy : {&st.col_origrecord, &st.col_serverrecord}) {
        ASSERT_EQ(copy->count(), 4);
        EXPECT_EQ(copy->Item(3).content, "|a红楼梦|f曹雪芹");
        EXPECT_EQ(copy->Item(3).subfields->Item(1).subcontent, "红楼梦");
    }
}

TEST(EditorFormState, RulesSeeTheCurrentNodeAndItsField) {
    SeedDefaults();
    auto rec = HandedRecord("cnmarc");
    rec->append("100", "  ", "|a20050101d1996    em y0chiy0110    ea", "cnmarc", "nothing");
    EditorFormState st;
    st.ReadOpenRequest(HandOver("cnmarc", rec));
    st.grid.ShowRecord(-1);
    AppState().n_remotelevel = 0;
    // Searches only the top level of the tree, which holds the field nodes, and returns null for a
    // tag that is not there. The callers dereference the result at once, so the record must
    // contain both 100 and 200.
    const auto fieldNode = [&](const QString& tag) {
        for (GridNode* n : st.grid.Root()->children)
            if (n->Tag == tag) return n;
        return static_cast<GridNode*>(nullptr);
    };
    EXPECT_FALSE(st.RuleState().hasCurrentNode);

    // A subfield of CNMARC 100 changes only through its coded-data editor; a
    // subfield of 200 may be edited.
    MakeNodeCurrent(st.grid, fieldNode("100")->children.at(0));
    RuleWindowState r = st.RuleState();
    EXPECT_TRUE(r.hasCurrentNode);
    // currentNodeTag is the code of the selected node itself, while curfieldTag is the tag of the
    // field it belongs to. The rules need both, because |a is locked in 100 but open in 200.
    EXPECT_EQ(r.currentNodeTag, "|a");
    EXPECT_EQ(r.curfieldTag, "100");
    EXPECT_EQ(r.n_rowkind, 3);
    EXPECT_EQ(r.n_editrow, st.grid.FindNodeRow(fieldNode("100")->children.at(0)->Key()));
    EXPECT_EQ(r.n_marcformat, 1);
    EXPECT_FALSE(IsEditAllowed(r, "|a"));

    MakeNodeCurrent(st.grid, fieldNode("200")->children.at(0));
    r = st.RuleState();
    EXPECT_EQ(r.curfieldTag, "200");
    EXPECT_TRUE(IsEditAllowed(r, "|a"));

    // With a field node selected there is no parent field to look up, so curfieldTag is the node's
    // own tag and the row kind becomes 2.
    MakeNodeCurrent(st.grid, fieldNode("200"));
    EXPECT_EQ(st.RuleState().curfieldTag, "200");
    EXPECT_EQ(st.RuleState().n_rowkind, 2);
}

TEST(EditorFormState, RequestIsReadIntoTheWindowsOwnState) {
    EditorFormState st;
    // The record says "usmarc" but the request says "usmarc-rus". The mismatch is what lets
    // str_openertype below prove that the opener's word is kept and not the record's.
    EditorOpenRequest request = HandOver("usmarc-rus", HandedRecord("usmarc"));
    request.original = true;
    st.ReadOpenRequest(request);
    // The flags of the state hold -1 for true and 0 for false, so a comparison with 1 would fail
    // for a flag that is set.
    EXPECT_EQ(st.flag_haverecord, -1);
    EXPECT_EQ(st.str_sourcehost, "z3950.example.org:210");
    EXPECT_EQ(st.str_sourcedb, "demo_cn");
    EXPECT_EQ(st.MarcClass, 3);
    EXPECT_EQ(st.flag_forediting, -1);
    EXPECT_EQ(st.str_editid, "E17");
    EXPECT_EQ(st.n_recordid, 42);
    EXPECT_EQ(st.flag_spansubfields, -1);
    EXPECT_EQ(st.flag_gridedit, 0);  // switched on by the window after the reset
    EXPECT_EQ(st.flag_origin, -1);
    // Kept for the later steps of the load: the kind comes from the opener's
    // type word.
    EXPECT_EQ(st.flag_kindbyopener, -1);
    EXPECT_EQ(st.str_openertype, "usmarc-rus");

    // Each window keeps its own origin: a later window opened otherwise
    // changes nothing of this one.
    EditorFormState later;
    later.ReadOpenRequest(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate));
    EXPECT_EQ(later.flag_origin, 0);
    EXPECT_EQ(st.flag_origin, -1);

    // A record from the proof-reading list is not the user's own.
    request.forEditing = false;
    st.ReadOpenRequest(request);
    EXPECT_EQ(st.flag_forediting, 0);

    // A window opened from a file afterwards has no local row and no record yet.
    st.ReadOpenRequest(EditorOpenRequest::Starting(EditorOpenRequest::Start::RecordFile));
    EXPECT_EQ(st.flag_haverecord, 0);
    EXPECT_EQ(st.flag_kindbyopener, 0);
    EXPECT_TRUE(st.str_editid.isEmpty());
    EXPECT_EQ(st.n_recordid, 0);
    EXPECT_TRUE(st.str_sourcehost.isEmpty());
    EXPECT_EQ(st.Mcolfield_allRecord.count(), 0);
    EXPECT_EQ(st.col_origrecord.count(), 0);
}

TEST(EditorFormState, WindowInAFreedSlotStartsCleared) {
    EditorFormState st;
    st.ReadOpenRequest(HandOver("cnmarc", HandedRecord("cnmarc")));
    // What a closed window left behind.
    st.str_template = "module/cnbk0.cmu";
    // Every value from here to flag_closing differs from its cleared value. A member that the
    // reset forgot would therefore show up after the second load.
    st.n_subm = 2;
    st.n_material = 1;
    st.str_filename = "a.csl";
    st.str_exportfile = "a.col";
    st.str_checkreport = "(1)ERROR:";
    st.str_reporttext = "report";
    st.flag_overwritten = -1;
    st.flag_newrow = -1;
    st.n_newrow = 9;
    st.grid.ShowRecord(0);
    // node_current and node_authority refer to nodes of the tree now on show. The next load
    // replaces that tree, so both must be null afterwards or they would refer to nodes of the old
    // record.
    st.grid.node_current = st.grid.NodeByNumber(3);
    st.grid.n_editrow = 3;
    st.node_authority = st.grid.NodeByNumber(3);
    ASSERT_TRUE(st.node_authority);
    st.str_authoritycontent = "|a鲁迅";
    st.str_pendingcontent = "|a鲁迅";
    st.n_foundfield = 4;
    st.aatempfield.append("701", " 0", "|a鲁迅", "cnmarc", "nothing");
    st.flag_closing = -1;

    EditorOpenRequest next = HandOver("usmarc", HandedRecord("usmarc"));
    next.editId.clear();
    next.recordId = 0;
    st.ReadOpenRequest(next);
    EXPECT_TRUE(st.str_template.isEmpty());
    EXPECT_EQ(st.n_subm, 0);
    EXPECT_EQ(st.n_material, 0);
    EXPECT_TRUE(st.str_filename.isEmpty());
    EXPECT_TRUE(st.str_exportfile.isEmpty());
    EXPECT_TRUE(st.str_checkreport.isEmpty());
    EXPECT_TRUE(st.str_reporttext.isEmpty());
    EXPECT_EQ(st.flag_overwritten, 0);
    EXPECT_EQ(st.flag_newrow, 0);
    EXPECT_EQ(st.n_newrow, 0);
    EXPECT_EQ(st.grid.node_current, nullptr);
    EXPECT_EQ(st.grid.n_editrow, 0);
    EXPECT_EQ(st.node_authority, nullptr);
    // The grid no longer shows the old record's fields.
    EXPECT_EQ(st.grid.Rows(), 2);
    EXPECT_TRUE(st.str_authoritycontent.isEmpty());
    EXPECT_TRUE(st.str_pendingcontent.isEmpty());
    // The cleared value is -1 here and not 0, unlike the other counters.
    EXPECT_EQ(st.n_foundfield, -1);
    EXPECT_EQ(st.aatempfield.count(), 0);
    EXPECT_EQ(st.flag_closing, 0);
    // The new record.
    EXPECT_EQ(st.Ms_marcstring, "usmarc");
    EXPECT_EQ(st.Mcolfield_allRecord.Item(3).id, "200");
}

TEST(EditorFormState, ResetClearsTheEditingStateAndOwnsNoRecord) {
    EditorFormState st;
    st.str_pinyinbuf = "pin";
    st.str_authoritytag = "700";
    st.flag_gridedit = -1;
    // Most members are set to something other than zero, but this one is set to 0 because its
    // reset value is -1. Starting from -1 would prove nothing.
    st.flag_forediting = 0;
    st.grid.Edit().changed = 1;
    st.flag_editing = -1;
    st.str_editid = "E1";
    st.flag_newrowgrid = -1;
    st.grid.n_editcol = 5;
    st.grid.n_rowkind = 3;
    st.Mcolfield_allRecord.append("001", "", "x", "usmarc", "nothing");
    st.str_template = "t.uml";
    st.ResetEditState();
    EXPECT_TRUE(st.str_pinyinbuf.isEmpty());
    EXPECT_TRUE(st.str_authoritytag.isEmpty());
    EXPECT_EQ(st.flag_gridedit, 0);
    EXPECT_EQ(st.flag_forediting, -1);
    EXPECT_EQ(st.grid.Edit().changed, 0);
    EXPECT_EQ(st.flag_editing, 0);
    EXPECT_TRUE(st.str_editid.isEmpty());
    EXPECT_EQ(st.flag_newrowgrid, 0);
    EXPECT_EQ(st.grid.n_editcol, 0);
    EXPECT_EQ(st.grid.n_rowkind, 0);
    // Reset alone leaves the record and the template to the load step.
    EXPECT_EQ(st.Mcolfield_allRecord.count(), 1);
    EXPECT_EQ(st.str_template, "t.uml");
}

}  // namespace
