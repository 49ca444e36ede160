// What the cataloguer pastes and saves in the bibliographic editor, through
// the shown window with real message boxes: separators and line breaks
// pasted into a content cell never reach the record.
#include "cell_editing_support.h"

#include "editor/subfield_text.h"
#include "shown_boxes.h"

#include <QClipboard>
#include <QMdiArea>

using celltest::CellEditing;
using celltest::kHongloumeng;

namespace {

class RecordSafety : public CellEditing {
protected:
    // The content cell of `row` opened by a click, the caret at its end.
    QLineEdit* OpenAtEnd(int row) {
        ClickCell(row, 5);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        if (!line) return nullptr;
        PressKey(line, Qt::Key_End);
        return line;
    }
};

// Ctrl+V of a text holding the subfield delimiter, a separator or a line
// break into a field row or a subfield row, then Enter: a message says why,
// record and grid keep what they held.  A line break at the end of the
// pasted text only ends it.
TEST_F(RecordSafety, PastedSeparatorsAndLineBreaksNeverReachTheRecord) {
    struct Case {
        const char* code;     // $a's row, or the field row
        const char* pasted;   // at the end of the cell's text
        const char* content;  // 200 in the record after Enter
    };
    const char* kKept = "|a红楼梦|f曹雪芹著";
    const Case cases[] = {
        {"", "x\x1F" "ay\x1Ez", kKept},
        {"", "x\x1D", kKept},
        {"", "x\ny", kKept},
        {"", "x\r\ny", kKept},
        {"", "\u2029x", kKept},
        {"|a", "x\x1F" "ay", kKept},
        {"|a", "x\x1Ez", kKept},
        {"|a", "x\ny", kKept},
        {"", "x\r\n", "|a红楼梦|f曹雪芹著x"},
        {"|a", "x\n", "|a红楼梦x|f曹雪芹著"},
        {"|a", "（程甲本）", "|a红楼梦（程甲本）|f曹雪芹著"},
    };
    for (const Case& c : cases) {
        const QString pasted = QString::fromUtf8(c.pasted);
        SCOPED_TRACE(std::string("200") + c.code + " " + pasted.toUtf8().toHex().toStdString());
        ASSERT_TRUE(Open("cnmarc", kHongloumeng));
        ShownBoxes boxes;
        const bool refused = QString::fromUtf8(c.content) == kKept;
        const int row = Row("200", c.code);
        const QStringList gridBefore = GridText();
        QLineEdit* line = OpenAtEnd(row);
        ASSERT_TRUE(line);
        QApplication::clipboard()->setText(pasted);
        PressKey(line, Qt::Key_V, Qt::ControlModifier);
        PressKey(line, Qt::Key_Return);
        EXPECT_EQ(boxes.texts, refused ? QStringList{kControlCharactersRefused} : QStringList{});
        EXPECT_EQ(w->state.Mcolfield_allRecord.Item(4).id, "200");
        EXPECT_EQ(w->state.Mcolfield_allRecord.Item(4).content, QString::fromUtf8(c.content));
        if (refused) {
            // The text stays in the cell for its correction.
            auto* open = qobject_cast<QLineEdit*>(C()->EditorWidget());
            ASSERT_TRUE(open);
            EXPECT_TRUE(open->text().endsWith(pasted));
            // Esc in a subfield's cell drops it: the grid shows the record.
            if (*c.code) {
                PressKey(open, Qt::Key_Escape);
                EXPECT_EQ(GridText(), gridBefore);
            }
        }
        EXPECT_EQ(boxes.texts.size(), refused ? 1 : 0);
        frame->mdiArea()->closeAllSubWindows();
        w = nullptr;
    }
}

}  // namespace
