// The constraint check and the position editor name the places of a coded
// subfield alike: a cataloguer who reads "从起始位置 8" in the check's message
// finds the same number on the position editor's caption of that place.
// Both are reached as a cataloguer reaches them: 约束检查 from the edit menu
// (its dialog's boxes and 检查记录 clicked), the position editor by Ctrl+E on
// the field's row.
#include "../editor_ui/cell_editing_support.h"
#include "../editor_ui/editor_input_support.h"
#include "aids/ui/formedit.h"
#include "editoraids/ui/coded_field_commands.h"
#include "editorwindow/editor_command_registry.h"
#include "modal_answer.h"
#include "platform/user_prompts.h"
#include "validation/ui/frmcheck.h"
#include "validation/ui/rule_check_commands.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The positions a caption names between its parentheses: "出版年2(13-16)"
// gives 13 to 16, "出版时间类型(8)" gives 8.
QList<int> CaptionPositions(const QString& caption) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\((\\d+)(?:-(\\d+))?\\)")).match(caption);
    if (!m.hasMatch()) return {};
    const int first = m.captured(1).toInt();
    const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
    QList<int> out;
    for (int p = first; p <= last; ++p) out << p;
    return out;
}

class PositionNumbering : public celltest::CellEditing {
protected:
    void SetUp() override {
        savedCommands = EditorCommandRegistry();
        savedServices = EditorServices();
        RegisterRuleCheckCommands();
        RegisterCodedFieldCommands();
        CellEditing::SetUp();
    }
    void TearDown() override {
        CellEditing::TearDown();
        EditorCommandRegistry() = savedCommands;
        EditorServices() = savedServices;
    }

    // 编辑 › 约束检查 with only 位间约束检测 ticked, then 检查记录 and 取消:
    // the text of the box the check shows.
    QString RunConditionalPositionCheck() {
        ScopedScriptedPrompts prompts;
        bool checked = false;
        OnNextModal(frame.get(), [&](QWidget* m) {
            auto* dlg = qobject_cast<frmcheck*>(m);
            if (!dlg) return;
            for (int i = 0; i < 5; ++i) {
                QCheckBox* box = dlg->Checks()[i];
                if (box->isChecked() != (i == 3))
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            }
            EXPECT_EQ(dlg->SwitchString(), "00010");
            QTest::mouseClick(dlg->Command3, Qt::LeftButton);
            checked = true;
            QTest::mouseClick(dlg->Command2, Qt::LeftButton);
        });
        EXPECT_TRUE(edinput::ChooseMenuItem(*frame, w->mnuedit, "约束检查"));
        QApplication::processEvents();
        EXPECT_TRUE(checked) << "the constraint check dialog did not open";
        EXPECT_EQ(prompts.messages().size(), 1);
        return prompts.messages().value(0);
    }

    // Ctrl+E on the field row of `tag`: the code the position editor shows
    // and the captions of its groups `groups`; the editor is cancelled.
    QStringList PositionEditorCaptions(const QString& tag, const QList<int>& groups) {
        QStringList out;
        OnNextModal(frame.get(), [&](QWidget* m) {
            auto* d = qobject_cast<formedit*>(m);
            if (!d) return;
            out << d->lblfield->text();
            for (int g : groups) out << d->lblcap[g]->text();
            d->CancelButton->click();
        });
        ClickCell(Row(tag), 1);
        EXPECT_FALSE(C()->EditorWidget());
        PressKey(C(), Qt::Key_E, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_FALSE(out.isEmpty()) << "no position editor for the " << tag.toStdString() << " row";
        return out;
    }

    EditorCommands savedCommands;
    EditorWindowServices savedServices;
};

// The message of a date 2 that breaks its type of date, one line for each
// place of date 2, with the places the editor's captions name.
QString DateTwoMessage(const QString& opening, const QString& typeCaption, const QString& date2Caption,
                       const QString& code, const QString& allowed) {
    const QList<int> typePlace = CaptionPositions(typeCaption);
    const QList<int> date2Places = CaptionPositions(date2Caption);
    if (typePlace.size() != 1 || date2Places.size() != 4) return QStringLiteral("captions without positions");
    QString out;
    for (int p : date2Places)
        out += QStringLiteral("%1 从起始位置 %2 并且区间长度为 1 的一段区间值是 %3,所以 从起始位置 %4 "
                              "并且区间长度为 1的一段区间值应当是 %5.\n")
                   .arg(opening)
                   .arg(typePlace.first())
                   .arg(code)
                   .arg(p)
                   .arg(allowed);
    return out;
}

// A CNMARC book whose 100 $a holds "d" (a single date) at the place of the
// type of publication date and a date 2 of "2000" where blanks belong: the
// message names the places in 100 $a that the position editor shows.
TEST_F(PositionNumbering, CnmarcHundredAInTheMessageAsInThePositionEditor) {
    ASSERT_TRUE(Open("cnmarc", {{"000", "", "nam0 22"},
                                {"100", "  ", "|a20010101d19992000ekmy0chiy0110    ea"},
                                {"200", "1 ", "|a书名"},
                                {"210", "  ", "|a北京|d1999"}}));
    const QString message = RunConditionalPositionCheck();
    const QStringList shown = PositionEditorCaptions("100", {1, 3});
    ASSERT_EQ(shown, QStringList({"100a", "出版时间类型(8)", "出版年2(13-16)"}));
    EXPECT_EQ(message.toStdString(),
              DateTwoMessage("字段 100的子字段 |a", shown[1], shown[2], "d", " ").toStdString());
}

// A MARC 21 book with multiple dates ("m") and a date 2 of "19x5": the
// control field has no subfield, the places count from 0 in its data, as the
// 008 editor's captions do.
TEST_F(PositionNumbering, MarcTwentyOneEightInTheMessageAsInThePositionEditor) {
    ASSERT_TRUE(Open("usmarc", {{"000", "", "nam a  "},
                                {"008", "", "200101m199819x5    xxu           000 1 eng d"},
                                {"245", "10", "|aTitle"}}));
    const QString message = RunConditionalPositionCheck();
    const QStringList shown = PositionEditorCaptions("008", {1, 3});
    ASSERT_EQ(shown, QStringList({"008", "(06)Dat tp:", "(11-14)Date2:"}));
    // Only the "x" at the third place of date 2 is no year digit.
    const QString all = DateTwoMessage("字段 008", shown[1], shown[2], "m", "0-9u");
    const QStringList lines = all.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(message.toStdString(), (lines[2] + u'\n').toStdString());
}

}  // namespace
