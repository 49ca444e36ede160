// What the cataloguer pastes and saves in the bibliographic editor, through
// the shown window with real message boxes: separators and line breaks
// pasted into a content cell never reach the record, and after a save the
// closing question says nothing of lost changes until something changes.
#include "cell_editing_support.h"

#include "editor/subfield_text.h"
#include "editor_input_support.h"
#include "file_dialog_answer.h"
#include "localdb/ui/local_save_commands.h"
#include "platform/message_tables.h"
#include "shown_boxes.h"
#include "submission/ui/frmuploadstatus.h"
#include "test_env.h"
#include "validation/rule_checker.h"
#include "wait_limits.h"

#include <QClipboard>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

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
    QToolButton* ToolKey(const char* key) {
        return qobject_cast<QToolButton*>(w->Toolbar1->widgetForAction(w->ToolButton(QString::fromLatin1(key))));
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

// Every C0 and C1 control character (tab, vertical tab, form feed, NEL,
// NUL, DEL and the rest) and the Unicode line and paragraph separators,
// pasted into 200 $a or typed through the input method into 215 $a, then
// Enter: the text is refused whole with the message that says why, and the
// record keeps what it held; 生成所有拼音 (Ctrl+P) after a refused paste
// commits nothing either, so no pinyin subfield copies them.  Before,
// "x⟨VT⟩y⟨FF⟩z⟨NEL⟩w⟨TAB⟩v" was stored as it stood and copied into 200 $A,
// while the grid showed "红楼梦xyzw v".
TEST_F(RecordSafety, PastedOrTypedControlCharactersNeverReachTheRecord) {
    const celltest::AidsCommands aids;  // Ctrl+P runs the pinyin as the program registers it
    ASSERT_TRUE(Open("cnmarc", kHongloumeng));
    ShownBoxes boxes;
    QStringList recordBefore = RecordText();
    QStringList gridBefore = GridText();
    auto refusedThenGivenUp = [&](QLineEdit* line, const std::string& what) {
        SCOPED_TRACE(what);
        PressKey(line, Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList{kControlCharactersRefused});
        boxes.texts.clear();
        EXPECT_EQ(RecordText(), recordBefore);
        // The text stays in the cell for its correction; Esc drops it.
        auto* open = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(open);
        PressKey(open, Qt::Key_Escape);
        EXPECT_EQ(GridText(), gridBefore);
    };

    // As the cataloguer met it, then the pinyin key on the refused text:
    // the pinyin is made of what the record holds.
    {
        QLineEdit* line = OpenAtEnd(Row("200", "|a"));
        ASSERT_TRUE(line);
        QApplication::clipboard()->setText(QStringLiteral("x\u000By\u000Cz\u0085w\tv"));
        PressKey(line, Qt::Key_V, Qt::ControlModifier);
        PressKey(line, Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList{kControlCharactersRefused});
        EXPECT_EQ(RecordText(), recordBefore);
        auto* open = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(open);
        PressKey(open, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(RecordText().value(3), QStringLiteral("200\t1 \t|a红楼梦|Ahong lou meng|f曹雪芹著"));
        for (const QString& f : RecordText()) EXPECT_FALSE(HoldsRecordControls(f.section('\t', 2))) << f.toStdString();
        if ((open = qobject_cast<QLineEdit*>(C()->EditorWidget()))) PressKey(open, Qt::Key_Escape);
        EXPECT_EQ(G().TextMatrix(Row("200", "|a"), 5), QStringLiteral("红楼梦"));
        boxes.texts.clear();
        recordBefore = RecordText();
        gridBefore = GridText();
    }
    // Each control character, pasted.
    QList<char16_t> controls;
    for (char16_t c = 0; c < 0x20; ++c) controls << c;
    for (char16_t c = 0x7F; c <= 0x9F; ++c) controls << c;
    controls << 0x2028 << 0x2029;
    for (char16_t c : controls) {
        QLineEdit* line = OpenAtEnd(Row("200", "|a"));
        ASSERT_TRUE(line);
        QApplication::clipboard()->setText(QStringLiteral("x") + QChar(c) + QStringLiteral("y"));
        PressKey(line, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(line->text().contains(QChar(c))) << std::hex << int(c);
        refusedThenGivenUp(line, "pasted U+" + QString::number(c, 16).toStdString());
    }
    // Typed through the input method.
    for (const char* typed : {"x\ty", "\u000B", "x\u0085"}) {
        QLineEdit* line = OpenAtEnd(Row("215", "|a"));
        ASSERT_TRUE(line);
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(typed));
        QApplication::sendEvent(line, &commit);
        QApplication::processEvents();
        refusedThenGivenUp(line, std::string("typed ") + QByteArray(typed).toHex().toStdString());
    }
}

// An edit, then 保存 to saved.csf or 存入客户端临时库 with the toolbar:
// 关闭 asks only whether to close.  Another edit: the question of lost
// changes again.
TEST_F(RecordSafety, AfterASaveClosingSaysNothingOfLostChanges) {
    frame->resize(2000, 800);
    RegisterLocalSaveCommands();
    SaveRuleSwitches(QStringLiteral("00000"));
    const QString saved = TestTempDir() + QStringLiteral("/saved.csf");
    struct Case {
        const char* key;
        QStringList said;
    };
    const Case cases[] = {
        {"save", {"保存到" + saved}},
        {"savetodb", {QStringLiteral("保存到客户端临时库成功,记录号为1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(Open("cnmarc", kHongloumeng));
        ShownBoxes boxes;
        ShownSaveDialogs dialogs(Prompts());
        auto edit = [&](const QString& typed) {
            QLineEdit* line = OpenAtEnd(Row("200", "|a"));
            ASSERT_TRUE(line);
            QTest::keyClicks(line, typed);
            PressKey(line, Qt::Key_Return);
        };
        auto closingQuestion = [&] {
            boxes.texts.clear();
            boxes.next = {QStringLiteral("取消")};
            EXPECT_TRUE(
                edinput::ChooseMenuItem(*frame, w->Menu(QStringLiteral("mnuFile")), QStringLiteral("关闭(&C)")));
            QApplication::processEvents();
            EXPECT_TRUE(w->isVisible()) << "取消 keeps the window";
            return boxes.texts;
        };
        edit(QStringLiteral("x"));
        EXPECT_EQ(closingQuestion(), QStringList{Message(35)});

        boxes.texts.clear();
        boxes.next = {QStringLiteral("确定")};
        // The save's own dialog: the file name, or the options of the local
        // save; withdrawn should it not come.
        const QPointer<QTimer> dialog =
            QString(c.key) == "save"
                ? AnswerSaveDialog(saved, QStringLiteral("cnmarc unicode(UTF-8) Text (*.csf)"))
                : AnswerModal<frmuploadstatus>([](frmuploadstatus& d) { QTest::mouseClick(d.OKButton, Qt::LeftButton); });
        QToolButton* key = ToolKey(c.key);
        ASSERT_TRUE(key && key->isVisible() && key->isEnabled());
        QTest::mouseClick(key, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.texts.size() == c.said.size(); }, kWaitLimitMs))
            << boxes.texts.join("|").toStdString();
        EXPECT_EQ(boxes.texts, c.said);
        delete dialog.data();

        EXPECT_EQ(closingQuestion(), QStringList{Message(32)});
        edit(QStringLiteral("y"));
        EXPECT_EQ(closingQuestion(), QStringList{Message(35)});
    }
}

}  // namespace
