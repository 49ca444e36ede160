// The bibliographic editor's grid reads the record: every cell that shows
// what the record holds is drawn from it, an open editor belongs to the
// cell it opened on, and what a record already holds is kept through an
// edit of it.  Real keys, clicks and toolbar keys on the shown window,
// offscreen, the boxes answered by clicking them; after each run the
// random-input check of the window (grid, tree, record, what 保存 writes)
// finds nothing.
#include "cell_editing_support.h"

#include "editor_monkey.h"
#include "file_dialog_answer.h"
#include "shown_boxes.h"
#include "test_env.h"

#include "editor/subfield_text.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"
#include "records/record_file_writer.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QToolBar>

#include "wait_limits.h"

using celltest::CellEditing;

namespace {

class GridReadsRecord : public CellEditing {
protected:
    void SetUp() override {
        CellEditing::SetUp();
        if (HasFatalFailure()) return;
        Activate();
    }
    // The frame active, as the window manager leaves it once a box closed.
    void Activate() {
        if (QApplication::activeWindow() == frame.get()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
    }
    // The key with the text a keyboard sends, to the widget with the focus,
    // and the event loop run (the window settles after it).
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        if (!QApplication::focusWidget()) Activate();
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        PressKey(target, key, mods);
        QApplication::processEvents();
    }
    // A toolbar key clicked with the mouse.
    void ClickToolKey(const char* key) {
        QWidget* button = w->Toolbar1->widgetForAction(w->ToolButton(QString::fromLatin1(key)));
        ASSERT_TRUE(button && button->isVisible()) << key;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }
    // A record of `marc` ("cnmarc" or "usmarc") whose title field (200 or
    // 245) holds `content`, opened.
    bool OpenTitleRecord(const char* marc, const QString& content) {
        const QByteArray bytes = content.toUtf8();
        if (QLatin1String(marc) == QLatin1String("cnmarc"))
            return Open(marc, {{"000", "", "nam0 22"}, {"001", "", "012000000001"}, {"200", "1 ", bytes.constData()}}) != nullptr;
        return Open(marc, {{"000", "", "cam a a"}, {"001", "", "us0000000001"}, {"245", "10", bytes.constData()}}) != nullptr;
    }
    // The content cell of `row` opened by a click, the caret at its end.
    QLineEdit* OpenAtEnd(int row) {
        ClickCell(row, 5);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        if (line) PressKey(line, Qt::Key_End);
        return line;
    }
    // What the random-input run checks after every event, on this window:
    // empty when grid, tree, record and what 保存 writes agree.
    QString WindowCheck() {
        monkey::Run run({monkey::BibliographicTarget(*w)}, 1, QString());
        return run.Check();
    }
    const field* Field(const QString& tag, int n = 1) {
        const colfield& rec = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= rec.count(); ++i)
            if (rec.Item(i).id == tag && --n == 0) return &rec.Item(i);
        return nullptr;
    }
    QString Data(const QString& tag, const QString& code, int n = 1) {
        const field* f = Field(tag, n);
        if (!f || !f->subfields) return QStringLiteral("(none)");
        for (int i = 1; i <= f->subfields->count(); ++i)
            if (f->subfields->Item(i).subid == code) return f->subfields->Item(i).subcontent;
        return QStringLiteral("(none)");
    }
    void CloseWindow() {
        frame->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        w = nullptr;
    }
};

}  // namespace

// 生成拼音子字段 (the toolbar key) with a cell editor open on a heading's
// field row (606, 701); then "9" and Enter.  The key ends the
// cell's edit before its pinyin rows go in, so no editor stays over a row
// the cursor left: "9" is typed into no subfield, the heading keeps its
// data, the pinyin subfield holds its pinyin, and grid and record agree.
// Before, the editor stayed on 606's row while the cursor went on to the
// pinyin row, and Enter stored the pinyin over the heading (606 $a held
// "zhang hui xiao shuo").
TEST_F(GridReadsRecord, ThePinyinKeyWithACellOpenLeavesTheHeadingItsData) {
    const celltest::AidsCommands aids;
    struct Case {
        const char* tag;
        const char* code;  // the field row's content
        const char* heading;
        int occurrence;
    };
    const Case cases[] = {{"606", "", "章回小说", 1}, {"701", "", "曹雪芹", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + c.code);
        ASSERT_TRUE(Open("cnmarc", celltest::kHongloumengWithHeadings));
        ShownBoxes boxes;
        ClickCell(Row(c.tag, c.code, c.occurrence), 5);
        ASSERT_TRUE(C()->EditorWidget());
        ClickToolKey("createpyzd");
        Press(Qt::Key_9);
        Press(Qt::Key_Return);
        EXPECT_EQ(Data(c.tag, "|a", c.occurrence), QString::fromUtf8(c.heading));
        const QString pinyin = Data(c.tag, "|A", c.occurrence);
        EXPECT_FALSE(pinyin.isEmpty() || pinyin == "(none)" || pinyin.contains(QString::fromUtf8(c.heading)));
        EXPECT_FALSE(Field(c.tag, c.occurrence)->content.contains('9')) << Field(c.tag, c.occurrence)->content.toStdString();
        EXPECT_EQ(WindowCheck(), QString());
        CloseWindow();
    }
}

// Ctrl+P (生成所有拼音), a click on 606 $A's code cell, then the toolbar key
// 增加子字段: the subfield row waits under 606, and $A's code cell shows the
// code the record holds.  Before, it showed "|A␟": the code list's mark
// after an upper-case letter stayed in the cell behind a bar.
TEST_F(GridReadsRecord, AnUpperCaseCodeCellLeftForAnAddShowsItsCode) {
    const celltest::AidsCommands aids;
    ASSERT_TRUE(Open("cnmarc", celltest::kHongloumengWithHeadings));
    ShownBoxes boxes;
    Press(Qt::Key_P, Qt::ControlModifier);
    const int pinyinRow = Row("606", "|A");
    ASSERT_GT(pinyinRow, 0);
    ClickCell(pinyinRow, 4);
    ClickToolKey("addsubzd");
    ASSERT_EQ(w->state.flag_newrow, -1) << "a subfield row waits";
    const int row = Row("606", "|A");
    EXPECT_EQ(G().TextMatrix(row, 4), QStringLiteral("|A"));
    EXPECT_EQ(WindowCheck(), QString());
}

// A record's tab and non-sort marks -- 200 $a "红楼梦⟨TAB⟩程甲本" of a CNMARC
// record, 245 $a "⟨NSB⟩The ⟨NSE⟩title" of a MARC 21 record as the MARC-8
// reader gives it -- show by their signs ("⇥", "⟪" "⟫"), and an edit of
// the subfield, or of another subfield through the field's row, keeps them:
// "x" typed at the end of the data is stored after them.  A control
// character pasted is still refused.  Before, the cell showed the data
// without the tab (and typing "x" stored "红楼梦程甲本x" without a word), and
// any edit of a subfield holding the marks was refused.
TEST_F(GridReadsRecord, WhatTheRecordHoldsStaysThroughAnEditOfIt) {
    struct Case {
        const char* marc;
        const char* tag;
        const char* code;
        QString data;   // the subfield's data in the record
        QString shown;  // its cell
        const char* other;  // another subfield of the field, edited through the field row
    };
    const QString tab = QStringLiteral("红楼梦\t程甲本");
    const QString marks = QStringLiteral("\u0098The \u009Ctitle");
    const Case cases[] = {
        {"cnmarc", "200", "|a", tab, QStringLiteral("红楼梦⇥程甲本"), "|f"},
        {"usmarc", "245", "|a", marks, QStringLiteral("⟪The ⟫title"), "|c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marc);
        ASSERT_TRUE(OpenTitleRecord(c.marc, QStringLiteral("|a") + c.data + QString::fromUtf8(c.other) + "someone"));
        ShownBoxes boxes;
        const int row = Row(c.tag, c.code);
        EXPECT_EQ(G().TextMatrix(row, 5), c.shown);
        EXPECT_TRUE(G().TextMatrix(Row(c.tag), 5).contains(c.shown));

        // The subfield's own cell.
        QLineEdit* line = OpenAtEnd(row);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(), c.shown);
        Press(Qt::Key_X);
        Press(Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList());
        EXPECT_EQ(Data(c.tag, c.code), c.data + "x");

        // Another subfield through the field's row.
        line = OpenAtEnd(Row(c.tag));
        ASSERT_TRUE(line);
        Press(Qt::Key_Y);
        Press(Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList());
        EXPECT_EQ(Data(c.tag, c.code), c.data + "x");
        EXPECT_EQ(Data(c.tag, QString::fromUtf8(c.other)), "someoney");

        // A tab pasted is the cataloguer's typing: refused, nothing stored.
        line = OpenAtEnd(Row(c.tag, c.code));
        ASSERT_TRUE(line);
        QApplication::clipboard()->setText(QStringLiteral("a\tb"));
        PressKey(line, Qt::Key_V, Qt::ControlModifier);
        Press(Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList{kControlCharactersRefused});
        EXPECT_EQ(Data(c.tag, c.code), c.data + "x");
        Press(Qt::Key_Escape);
        EXPECT_EQ(WindowCheck(), QString());

        // Saved and read back, the data keeps the characters.
        // (In UTF-8: a code page such as GBK holds no non-sort marks.)
        bool ok = false;
        const QByteArray bytes = BuildRecordFileBytes(w->state.Mcolfield_allRecord, c.marc, "r.utf", false,
                                                      RecordFileSettings(), &ok);
        ASSERT_TRUE(ok);
        Iso2709ReadResult read;
        const bool marc21 = QLatin1String(c.marc) == QLatin1String("usmarc");
        const colfield back = ParseIso2709Record(marc21 ? "unicode(utf-8)" : "utf-8", c.marc, 0, bytes, &read);
        ASSERT_TRUE(read.whole()) << read.errorText.toStdString();
        bool found = false;
        for (int i = 1; i <= back.count(); ++i)
            if (back.Item(i).id == QLatin1String(c.tag)) found = back.Item(i).subfields->Item(1).subcontent == c.data + "x";
        EXPECT_TRUE(found);
        CloseWindow();
    }
}

// What a cell shows maps back to exactly what the record held.  A MARC 21
// 245 $a holding the signs themselves ("⟪" "⟫" "⇥": U+27EA, U+27EB,
// U+21E5) and a CNMARC 200 $a holding "⦃" "⦄" (U+2983, U+2984) and a real
// broken bar "¦": an edit of the other subfield through the field's row
// (End, "y", Enter) leaves $a as the record held it, and so does an edit of
// $a in its own row ("x" typed at its end).  What is typed or pasted is
// what it looks like: "⇥T" pasted into the field's row is stored as those
// two characters, no refusal; "¦" typed in a subfield's row is still the
// way to type a data bar.  The file 保存 writes in UTF-8 holds the signs'
// own bytes (looked for byte by byte here, not through the program's
// reader) and no control character, and one in GBK, which holds none of
// the signs, is refused naming the sign the record holds.  Before, every
// sign became the control character it stands for on any edit (U+0098,
// U+009C, a tab; U+0088, U+0089), the GBK save named a character nobody
// typed, and the record's "¦" became a data bar.
TEST_F(GridReadsRecord, WhatACellShowsMapsBackToWhatTheRecordHeld) {
    struct Case {
        const char* marc;
        const char* tag;
        QString held;        // $a in the record
        const char* other;   // the other subfield of the field
        QString firstSign;   // the first character GBK cannot hold ($a's first), as the refusal names it
    };
    const Case cases[] = {
        {"usmarc", "245", QStringLiteral("\u27EAThe\u27EB title\u21E5one"), "|c", QStringLiteral("U+27EA")},
        {"cnmarc", "200", QStringLiteral("\u2983红楼梦\u2984 程甲本\u00A6程乙本"), "|f", QStringLiteral("U+2983")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marc);
        const QString other = QString::fromUtf8(c.other);
        ASSERT_TRUE(OpenTitleRecord(c.marc, QStringLiteral("|a") + c.held + other + QStringLiteral("someone")));
        ShownBoxes boxes;
        EXPECT_EQ(G().TextMatrix(Row(c.tag, "|a"), 5), c.held) << "a sign the record holds shows as itself";

        // The other subfield, through the field's row.
        ASSERT_TRUE(OpenAtEnd(Row(c.tag)));
        Press(Qt::Key_Y);
        Press(Qt::Key_Return);
        EXPECT_EQ(Data(c.tag, "|a"), c.held);
        EXPECT_EQ(Data(c.tag, other), QStringLiteral("someoney"));

        // $a in its own row.
        ASSERT_TRUE(OpenAtEnd(Row(c.tag, "|a")));
        Press(Qt::Key_X);
        Press(Qt::Key_Return);
        EXPECT_EQ(Data(c.tag, "|a"), c.held + "x");

        // Pasted into the field's row: the sign and the letter, as they look.
        QLineEdit* line = OpenAtEnd(Row(c.tag));
        ASSERT_TRUE(line);
        QApplication::clipboard()->setText(QStringLiteral("\u21E5T"));
        PressKey(line, Qt::Key_V, Qt::ControlModifier);
        Press(Qt::Key_Return);
        EXPECT_EQ(Data(c.tag, other), QStringLiteral("someoney\u21E5T"));
        EXPECT_EQ(Data(c.tag, "|a"), c.held + "x");

        // "¦" typed is a data bar.
        ASSERT_TRUE(OpenAtEnd(Row(c.tag, other)));
        Type(QStringLiteral("\u00A6z"));
        Press(Qt::Key_Return);
        EXPECT_EQ(Data(c.tag, other), QStringLiteral("someoney\u21E5T|z"));
        EXPECT_EQ(boxes.texts, QStringList());
        EXPECT_EQ(WindowCheck(), QString());

        // 保存 in UTF-8: the signs' own bytes, no control character.
        bool ok = false;
        const QByteArray utf8 =
            BuildRecordFileBytes(w->state.Mcolfield_allRecord, c.marc, "r.utf", false, RecordFileSettings(), &ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(utf8.contains(("\x1F" "a" + c.held + "x\x1F").toUtf8()));
        EXPECT_TRUE(utf8.contains(QStringLiteral("someoney\u21E5T|z").toUtf8()));
        for (const char* control : {"\xC2\x98", "\xC2\x9C", "\xC2\x88", "\xC2\x89", "\t"})
            EXPECT_FALSE(utf8.contains(control)) << "control " << QByteArray(control).toHex().constData();
        // 保存 in GBK: refused, naming the sign the record holds.
        boxes.texts.clear();
        const QString gbkFile = QLatin1String(c.marc) == QLatin1String("cnmarc") ? QStringLiteral("r.csl") : QStringLiteral("r.usl");
        BuildRecordFileBytes(w->state.Mcolfield_allRecord, c.marc, gbkFile, false, RecordFileSettings(), &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(boxes.texts.join(" / ").contains(QStringLiteral("字符 “") + c.held.at(0) + QStringLiteral("” ") + c.firstSign))
            << boxes.texts.join(" / ").toStdString();
        CloseWindow();
    }
}

// A bar followed by a character that is no letter or digit, typed into a
// field row's content ("|出"), starts no subfield: the commit is refused,
// saying why, and the record keeps the field; the text stays for its
// correction.  Before, "出" was taken as a subfield code, which 保存 wrote
// as a code of two bytes.
TEST_F(GridReadsRecord, ABarBeforeANonLetterStartsNoSubfield) {
    ASSERT_TRUE(Open("cnmarc", celltest::kHongloumeng));
    ShownBoxes boxes;
    const QString before = Field("210")->content;
    QLineEdit* line = OpenAtEnd(Row("210"));
    ASSERT_TRUE(line);
    Type(QStringLiteral("|出版"));
    Press(Qt::Key_Return);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.first(), kSubfieldCodeRefused.arg(QStringLiteral("|出")));
    EXPECT_EQ(Field("210")->content, before);
    auto* open = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->text().endsWith(QStringLiteral("|出版")));
    Press(Qt::Key_Escape);
    EXPECT_EQ(WindowCheck(), QString());
}

// A copied subfield the field cannot take twice (010 $d, the price),
// pasted with the toolbar key on 010's field row and on a subfield row
// Ctrl+Z left waiting under 010: the refusal is said once, and record and grid stay as they
// were (the waiting row gone).
TEST_F(GridReadsRecord, ARefusedPasteSaysSoOnce) {
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "on a waiting subfield row" : "on the field row");
        ASSERT_TRUE(Open("cnmarc", celltest::kHongloumeng));
        ShownBoxes boxes;
        ClickCell(Row("010", "|d"), 1);
        ClickToolKey("copy");
        ClickCell(Row("010"), 1);
        const QStringList recordBefore = RecordText();
        if (waiting) {
            Press(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_EQ(w->state.flag_newrow, -1) << "a subfield row waits";
        }
        ClickToolKey("paste");
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("不能添加重复子字段")});
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(WindowCheck(), QString());
        CloseWindow();
    }
}

// A bar typed into a heading's subfield data (606 $a, 701 $a: "|人行雪" at
// the end of the data cell, then Tab) is data; 规范查询 (Ctrl+L) on the
// field, refused at once where no host listens, marks the heading "|?" and
// the bar stays in the data.  Before, the mark was added to the field's
// content read as text, so the bar started a subfield "|人" that 保存
// could not write.
TEST_F(GridReadsRecord, ABarInAHeadingsDataStaysDataThroughALookup) {
    const celltest::AidsCommands aids;
    monkey::PointHostsAtNothing();
    for (const char* tag : {"606", "701"}) {
        SCOPED_TRACE(tag);
        ASSERT_TRUE(Open("cnmarc", celltest::kHongloumengWithHeadings));
        ShownBoxes boxes;
        const QString data = Data(tag, "|a") + QStringLiteral("|人行雪");
        ASSERT_TRUE(OpenAtEnd(Row(tag, "|a")));
        Type(QStringLiteral("|人行雪"));
        Press(Qt::Key_Tab);
        ASSERT_EQ(Data(tag, "|a"), data);
        ClickCell(Row(tag), 2);
        Press(Qt::Key_L, Qt::ControlModifier);
        // The refusal comes back through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->state.node_authority == nullptr; }, kWaitLimitMs));
        const field* f = Field(tag);
        ASSERT_TRUE(f && f->subfields);
        QStringList codes;
        for (int i = 1; i <= f->subfields->count(); ++i) codes << f->subfields->Item(i).subid;
        EXPECT_EQ(codes.last(), QStringLiteral("|?")) << codes.join(' ').toStdString();
        for (const QString& code : codes) EXPECT_EQ(code.size(), 2) << code.toStdString();
        EXPECT_EQ(Data(tag, "|a"), data);
        EXPECT_EQ(WindowCheck(), QString());
        CloseWindow();
    }
}

// 保存 (the toolbar key) while the cell editor of 245 $c stands open with
// "u" typed before its data: the edit is stored first, and the cell, the
// field's row, the record and the saved file all hold "uby someone.".
// Before, the cell went on showing what its editor had left there while
// the record and the file held something else.
TEST_F(GridReadsRecord, SaveWithAnEditorOpenSavesWhatTheCellShows) {
    frame->resize(2000, 800);
    const QString saved = TestTempDir() + QStringLiteral("/saved.usf");
    ASSERT_TRUE(Open("usmarc", {{"000", "", "cam a a"},
                                {"001", "", "us0000000001"},
                                {"245", "10", "|aTitle :|bsubtitle /|cby someone."}}));
    ShownBoxes boxes;
    ShownSaveDialogs dialogs(Prompts());
    QLineEdit* line = OpenAtEnd(Row("245", "|c"));
    ASSERT_TRUE(line);
    PressKey(line, Qt::Key_Home);
    Press(Qt::Key_U);
    const QPointer<QTimer> dialog = AnswerSaveDialog(saved, QStringLiteral("usmarc unicode(UTF-8) Text (*.usf)"));
    ClickToolKey("save");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, kWaitLimitMs));
    delete dialog.data();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("保存到") + saved});
    EXPECT_EQ(Data("245", "|c"), QStringLiteral("uby someone."));
    EXPECT_EQ(G().TextMatrix(Row("245", "|c"), 5), QStringLiteral("uby someone."));
    EXPECT_TRUE(G().TextMatrix(Row("245"), 5).endsWith(QStringLiteral("|cuby someone.")));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\x1f" "cuby someone.\x1e"));
    EXPECT_EQ(WindowCheck(), QString());
}
