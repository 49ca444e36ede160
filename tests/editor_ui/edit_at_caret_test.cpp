// An edit changes the character the caret touched.  Beside a control
// character a record holds, a cell shows a sign (a tab as "⇥", a non-sort
// mark as "⟪" or "⦃"), and a record may hold that sign itself as a real
// character, or a real broken bar beside the "¦" a data bar shows as: the
// two look the same.  Real keys on the shown bibliographic window (Home,
// Right to the place, Delete, Backspace, a sign typed, a selection typed or
// pasted over), Enter, and the subfield holds what the cataloguer made:
// every character the caret did not touch as the record held it, each one
// typed as it looks.  Each case runs in the subfield's own row and in the
// field's row.  Before, the commit found the edit again by comparing the
// text before and after, and a key pressed inside a run of look-alike
// characters was taken to have acted at the end of the run: Delete on a
// real "⟪" before a non-sort mark removed the mark, a "¦" typed before a
// real broken bar stored "a¦|b", and a sign typed over the mark it looks
// like changed nothing.
#include "cell_editing_support.h"

#include "caret_cases.h"
#include "editor_monkey.h"
#include "shown_boxes.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>

#include "wait_limits.h"

using celltest::CellEditing;
using namespace caretcases;

namespace {

class EditAtCaret : public CellEditing {
protected:
    void SetUp() override {
        CellEditing::SetUp();
        if (HasFatalFailure()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
    }
    bool OpenTitle(const char* marc, const QString& a) {
        const QByteArray bytes = (QStringLiteral("|a") + a + QStringLiteral("|cthe rest")).toUtf8();
        if (QLatin1String(marc) == QLatin1String("cnmarc"))
            return Open(marc, {{"000", "", "nam0 22"}, {"001", "", "012000000001"}, {"200", "1 ", bytes.constData()}}) != nullptr;
        return Open(marc, {{"000", "", "cam a a"}, {"001", "", "us0000000001"}, {"245", "10", bytes.constData()}}) != nullptr;
    }
    QString Data(const QString& tag, const QString& code) {
        const colfield& rec = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= rec.count(); ++i)
            if (rec.Item(i).id == tag && rec.Item(i).subfields)
                for (int k = 1; k <= rec.Item(i).subfields->count(); ++k)
                    if (rec.Item(i).subfields->Item(k).subid == code) return rec.Item(i).subfields->Item(k).subcontent;
        return QStringLiteral("(none)");
    }
    // The cell clicked open, the caret put `caret` characters from its start.
    QLineEdit* OpenAt(int row, int caret) {
        ClickCell(row, 5);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        if (!line) return nullptr;
        Key(Qt::Key_Home);
        for (int i = 0; i < caret; ++i) Key(Qt::Key_Right);
        return line;
    }
    void Do(const CaretCase& c) {
        for (int i = 0; i < c.selected; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
        switch (c.act) {
        case Act::Delete: Key(Qt::Key_Delete); break;
        case Act::Backspace: Key(Qt::Key_Backspace); break;
        case Act::Type:
        case Act::SelectAndType: Type(c.text); break;
        case Act::SelectAndPaste:
            QApplication::clipboard()->setText(c.text);
            Key(Qt::Key_V, Qt::ControlModifier);
            break;
        }
    }
    void CloseWindow() {
        frame->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        w = nullptr;
    }
};

}  // namespace

TEST_F(EditAtCaret, TheCharacterTheCaretTouchedChangesWhateverLooksLikeIt) {
    for (const CaretCase& c : kCases) {
        for (const bool fieldRow : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fieldRow ? " (the field's row)" : " (the subfield's row)"));
            ASSERT_TRUE(OpenTitle(c.marc, c.held));
            ShownBoxes boxes;
            const QString tag = QLatin1String(c.marc) == QLatin1String("cnmarc") ? QStringLiteral("200") : QStringLiteral("245");
            const int row = fieldRow ? Row(tag) : Row(tag, "|a");
            ASSERT_GT(row, 0);
            // In the field's row $a's data follows "|a".
            QLineEdit* line = OpenAt(row, c.caret + (fieldRow ? 2 : 0));
            ASSERT_TRUE(line);
            Do(c);
            Key(Qt::Key_Return);
            EXPECT_EQ(boxes.texts, QStringList());
            EXPECT_EQ(Codes(Data(tag, "|a")), Codes(c.stored));
            EXPECT_EQ(Data(tag, "|c"), "the rest");
            CloseWindow();
        }
    }
}

// The edit's own undo and redo, from the line editor's menu: what was
// deleted comes back as the record held it (the mark, not a sign that
// looks like it), and redo deletes it again.  The line editor's own undo
// would give back the sign typed.
TEST_F(EditAtCaret, UndoGivesBackWhatEachCharacterStoodFor) {
    ASSERT_TRUE(OpenTitle("usmarc", "x" + kSign + kMark + "y"));
    ShownBoxes boxes;
    const int row = Row("245", "|a");
    QLineEdit* line = OpenAt(row, 2);
    ASSERT_TRUE(line);
    Key(Qt::Key_Delete);  // the mark
    ASSERT_EQ(line->text(), "x" + kSign + "y");
    // Undo from the editor's own menu.
    const auto choose = [&](int item) {
        QTimer::singleShot(0, [item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            QAction* a = menu->actions().value(item);
            if (a && a->isEnabled()) a->trigger();
            menu->close();
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, line->rect().center(), line->mapToGlobal(line->rect().center()));
        QApplication::sendEvent(line, &e);
        QApplication::processEvents();
    };
    choose(0);
    EXPECT_EQ(line->text(), "x" + kSign + kSign + "y");
    Key(Qt::Key_Return);
    EXPECT_EQ(Data("245", "|a"), "x" + kSign + kMark + "y") << "undone: the mark again";
    line = OpenAt(row, 2);
    ASSERT_TRUE(line);
    Key(Qt::Key_Delete);
    choose(0);
    choose(1);
    EXPECT_EQ(line->text(), "x" + kSign + "y");
    Key(Qt::Key_Return);
    EXPECT_EQ(Data("245", "|a"), "x" + kSign + "y") << "redone: the mark deleted";
    EXPECT_EQ(boxes.texts, QStringList());
}

// A title whose $a holds a real broken bar, shown "¦" as a data bar is:
// after a bar typed at the end and Enter, which stores it and leaves the
// editor open on the last subfield, a letter typed and Enter; and $a's code
// changed to $g through the code cell's list.  Every character the caret
// did not touch stays as the record held it.  Before, the typing that went
// on after the store was taken from the look of the text (the store had
// set the edit to its cell's new look, "¦" for the typed bar, while the
// editor still showed "|"), and the code change added the subfield again
// from its cell's look: either way the real broken bar became a data bar.
TEST_F(EditAtCaret, ARealBrokenBarStaysThroughTypingAfterAStoreAndACodeChange) {
    const QString held = QStringLiteral("Tom \u00A6 Sawyer");
    for (const char* marc : {"usmarc", "cnmarc"}) {
        SCOPED_TRACE(marc);
        const bool cn = QLatin1String(marc) == QLatin1String("cnmarc");
        const QString tag = cn ? QStringLiteral("200") : QStringLiteral("245");
        const QByteArray bytes = (QStringLiteral("|a") + held).toUtf8();
        if (cn) ASSERT_TRUE(Open(marc, {{"000", "", "nam0 22"}, {"001", "", "012000000001"}, {"200", "1 ", bytes.constData()}}));
        else ASSERT_TRUE(Open(marc, {{"000", "", "cam a a"}, {"001", "", "us0000000001"}, {"245", "10", bytes.constData()}}));
        ShownBoxes boxes;
        ASSERT_TRUE(OpenAt(Row(tag, "|a"), int(held.size())));
        Type("|");
        Key(Qt::Key_Return);
        EXPECT_EQ(Codes(Data(tag, "|a")), Codes(held + "|"));
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line) << "the editor stays open on the last subfield";
        ASSERT_EQ(line->text(), "Tom \u00A6 Sawyer|");
        Type("0");
        Key(Qt::Key_Return);
        EXPECT_EQ(Codes(Data(tag, "|a")), Codes(held + "|0"));

        const int row = Row(tag, "|a");
        ClickCell(row, 4);
        ClickCell(row, 4);
        ASSERT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget())) << "the code cell's list";
        Key(Qt::Key_G);
        Key(Qt::Key_Return);
        EXPECT_EQ(Data(tag, "|a"), "(none)");
        EXPECT_EQ(Codes(Data(tag, "|g")), Codes(held + "|0"));
        EXPECT_EQ(boxes.texts, QStringList());
        CloseWindow();
    }
}
