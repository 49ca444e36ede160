// The coded-field editing command and the vocabulary menu's writers on a
// record grid model: what each row hands the editors, and how an accepted
// value reaches grid, tree and record, with the material type or language
// derived again.  The dialogs answer from a script here; the editor window
// tests drive the real ones.
#include "editoraids/coded_field_edit.h"
#include "editoraids_fixture.h"

#include <QList>

#include <deque>

namespace {

const QDate kToday(2031, 5, 6);

// Records what the command asked and answers from a script (nullopt: the
// user cancelled).
class ScriptedCodedDialogs : public CodedFieldDialogs {
public:
    QList<CodedFieldRequest> positions;
    QList<QPair<QString, QString>> leaders;
    std::deque<std::optional<QString>> answers;
    std::optional<QString> EditPositions(const CodedFieldRequest& request) override {
        positions << request;
        return Next();
    }
    std::optional<QString> EditLeader(const QString& value, const QString& marc) override {
        leaders << qMakePair(value, marc);
        return Next();
    }

private:
    std::optional<QString> Next() {
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

class CodedFieldEdit : public AidsGridFixture {
protected:
    bool Run(int origin = 0) { return EditCodedField(*window, CodedRecordCodes{material, language, origin}, dialogs, kToday); }
    QString FieldContent(const QString& tag) const {
        for (int i = 1; i <= record.count(); ++i)
            if (record.Item(i).id == tag) return record.Item(i).contentrefresh();
        return {};
    }
    ScriptedCodedDialogs dialogs;
    int material = 0;
    int language = 1;
};

const char* kBook008 = "200101s2020    xxua          000 0 eng d";

TEST_F(CodedFieldEdit, Usmarc008WritesBackAndDerivesTheLanguage) {
    Open("usmarc", {{"000", "", "nam   a"}, {"008", "", kBook008}, {"245", "10", "|aTitle"}});
    Click(FieldNode("008"));
    QString edited = kBook008;
    edited.replace(35, 3, "rus");
    dialogs.answers = {edited};
    ASSERT_TRUE(Run());
    ASSERT_EQ(dialogs.positions.size(), 1);
    EXPECT_EQ(dialogs.positions[0].code, "008");
    EXPECT_EQ(dialogs.positions[0].value, kBook008);
    EXPECT_EQ(dialogs.positions[0].type, 0);
    EXPECT_EQ(dialogs.positions[0].marc, "usmarc");
    EXPECT_EQ(FieldContent("008"), edited);
    EXPECT_EQ(grid->TextMatrix(RowOf(FieldNode("008")), 5), edited);
    EXPECT_EQ(language, 3);

    // Now Russian: the next opening hands "usmarc-rus".
    Click(FieldNode("008"));
    dialogs.answers = {std::nullopt};
    EXPECT_FALSE(Run());
    EXPECT_EQ(dialogs.positions[1].marc, "usmarc-rus");
    EXPECT_EQ(FieldContent("008"), edited);
}

TEST_F(CodedFieldEdit, LeaderSetsTheMaterialTypeAndCancelChangesNothing) {
    Open("usmarc", {{"000", "", "nam   a"}, {"008", "", kBook008}});
    Click(FieldNode("000"));
    dialogs.answers = {std::nullopt};
    EXPECT_FALSE(Run());
    EXPECT_EQ(FieldContent("000"), "nam   a");
    EXPECT_EQ(material, 0);
    EXPECT_EQ(dialogs.leaders[0], qMakePair(QString("nam   a"), QString("usmarc")));

    dialogs.answers = {QString("nmm   a")};
    ASSERT_TRUE(Run());
    EXPECT_EQ(FieldContent("000"), "nmm   a");
    EXPECT_EQ(grid->TextMatrix(RowOf(FieldNode("000")), 5), "nmm   a");
    EXPECT_EQ(material, 5);
    EXPECT_EQ(language, 1);  // a leader edit leaves the language alone
}

TEST_F(CodedFieldEdit, RowsThatOpenNothing) {
    Open("usmarc", {{"000", "", "nam   a"}, {"007", "", "ta"}, {"245", "10", "|aTitle"}});
    for (GridNode* node : {FieldNode("007"), SubNode(FieldNode("245"), "|a")}) {
        Click(node);
        EXPECT_FALSE(Run());
    }
    EXPECT_TRUE(dialogs.positions.isEmpty());
    EXPECT_TRUE(dialogs.leaders.isEmpty());
}

const char* kCn100 = "20200101d2020    em y0chiy50      ea";

TEST_F(CodedFieldEdit, Cnmarc100FromItsFieldRowAndFromItsSubfieldRow) {
    Open("cnmarc", {{"000", "", "nam    "}, {"100", "  ", QString("|a%1").arg(kCn100).toUtf8().constData()},
                    {"200", "1 ", "|a书名"}});
    language = 0;
    // The field row hands the subfield row's value; the answer becomes the
    // field's one $a.
    Click(FieldNode("100"));
    QString japanese = kCn100;
    japanese.replace(22, 3, "jpn");
    dialogs.answers = {japanese};
    ASSERT_TRUE(Run());
    EXPECT_EQ(dialogs.positions[0].code, "100a");
    EXPECT_EQ(dialogs.positions[0].value, kCn100);
    EXPECT_EQ(FieldContent("100"), "|a" + japanese);
    EXPECT_EQ(SubRows(FieldNode("100")), QStringList{"|a" + japanese});
    EXPECT_EQ(language, 2);

    // The subfield row in a window begun for original cataloguing: today's
    // date is in the value handed over; Cancel keeps the stored one.
    Click(SubNode(FieldNode("100"), "|a"));
    dialogs.answers = {std::nullopt};
    EXPECT_FALSE(Run(-1));
    EXPECT_EQ(dialogs.positions[1].value, "20310506" + japanese.mid(8));
    EXPECT_EQ(FieldContent("100"), "|a" + japanese);

    // OK writes the subfield and the field row shows the rebuilt content.
    QString chinese = japanese;
    chinese.replace(22, 3, "chi");
    dialogs.answers = {chinese};
    ASSERT_TRUE(Run());
    EXPECT_EQ(FieldContent("100"), "|a" + chinese);
    EXPECT_EQ(grid->TextMatrix(RowOf(FieldNode("100")), 5), "|a" + chinese);
    EXPECT_EQ(language, 0);
}

// From a field row the value becomes the field's one $a: rows of other
// subfields go with them.
TEST_F(CodedFieldEdit, FieldRowEditLeavesOneSubfieldRow) {
    Open("cnmarc", {{"000", "", "nam    "}, {"110", "  ", "|aaz 0   0b|bextra"}});
    Click(FieldNode("110"));
    dialogs.answers = {QString("ab 1   0b  ")};
    ASSERT_TRUE(Run());
    EXPECT_EQ(dialogs.positions[0].code, "110a");
    EXPECT_EQ(dialogs.positions[0].value, "az 0   0b");
    EXPECT_EQ(FieldContent("110"), "|aab 1   0b  ");
    EXPECT_EQ(SubRows(FieldNode("110")), QStringList{"|aab 1   0b  "});
    EXPECT_EQ(NodeTexts(FieldNode("110")).size(), 1);
}

TEST_F(CodedFieldEdit, CodedSubfieldsKeepTheirFillCharactersAndNeighbours) {
    // The subfields' data hold the fill character "|".
    Open("cnmarc", {{"000", "", "nam    "}, {"115", "  ", "|ac|b0"}});
    field& f115 = record.Item(2);
    f115.subfields->Item(1).subcontent = "c" + QString(19, '|');
    f115.subfields->Item(2).subcontent = QString(15, '|');
    f115.content = f115.contentrefresh();
    grid->ShowRecord(-1);
    Click(FieldNode("115"));
    EXPECT_FALSE(Run());  // a 115 field row opens nothing
    EXPECT_TRUE(dialogs.positions.isEmpty());
    GridNode* b = SubNode(FieldNode("115"), "|b");
    ASSERT_TRUE(b);
    Click(b);
    dialogs.answers = {QString("a||||||20310506")};
    ASSERT_TRUE(Run());
    ASSERT_EQ(dialogs.positions.size(), 1);
    EXPECT_EQ(dialogs.positions[0].code, "115b");
    EXPECT_EQ(dialogs.positions[0].value, "|||||||||||||||");  // data bars, as the record holds them
    EXPECT_EQ(f115.subfields->Item(1).subcontent, "c" + QString(19, '|'));
    EXPECT_EQ(f115.subfields->Item(2).subcontent, "a||||||20310506");
    EXPECT_EQ(f115.subfields->count(), 2);
    // The grid shows the data bars as "¦".
    EXPECT_EQ(grid->TextMatrix(RowOf(b), 5), QString::fromUtf8("a¦¦¦¦¦¦20310506"));
}

TEST_F(CodedFieldEdit, VocabularyTermsAndOwnTerm) {
    Open("usmarc", {{"000", "", "nam   a"}, {"338", "  ", "|acard|bnc"}, {"100", "1 ", "|aName|eauthor"}});
    GridNode* a338 = SubNode(FieldNode("338"), "|a");
    Click(a338);
    EXPECT_EQ(CurrentVocabularyKey(*window), "338a");
    setmenuval(*window, "volume");
    EXPECT_EQ(FieldContent("338"), "|avolume|bnc");
    EXPECT_EQ(grid->TextMatrix(RowOf(a338), 5), "volume");
    EXPECT_EQ(grid->TextMatrix(RowOf(a338), 6), "update");

    Click(SubNode(FieldNode("100"), "|e"));
    EXPECT_EQ(CurrentVocabularyKey(*window), "1XXe");
    setnullmenuval(*window);
    EXPECT_TRUE(grid->EditorOpen());
    EXPECT_EQ(grid->Col(), 5);
    EXPECT_EQ(grid->EditSelStart, 0);
    EXPECT_EQ(grid->EditSelLength, 6);
    EXPECT_EQ(FieldContent("100"), "|aName|eauthor");

    Click(FieldNode("338"));
    EXPECT_EQ(CurrentVocabularyKey(*window), "");
}

}  // namespace
