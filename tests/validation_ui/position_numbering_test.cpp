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

// Runs `act` on the next modal dialog once it shows; the deadline only ends a
// wait for a dialog that never comes.
void OnNextModal(QObject* owner, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(owner);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* m = QApplication::activeModalWidget();
        if ((m && m->isVisible()) || ++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            if (m) act(m);
        }
    });
    timer->start(10);
}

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

    EditorCommands savedCommands;
    EditorWindowServices savedServices;
};

// A CNMARC book whose 100 $a holds "d" (a single date) at the place of the
// type of publication date and a date 2 of "2000" where blanks belong.
TEST_F(PositionNumbering, RuleCheckMessageAndPositionEditorNameTheSamePlaces) {
    ASSERT_TRUE(Open("cnmarc", {{"000", "", "nam0 22"},
                                {"100", "  ", "|a20010101d19992000ekmy0chiy0110    ea"},
                                {"200", "1 ", "|a书名"},
                                {"210", "  ", "|a北京|d1999"}}));
    ScopedScriptedPrompts prompts;

    // 编辑 › 约束检查: only 位间约束检测 ticked, then 检查记录 and 取消.
    bool checked = false;
    OnNextModal(frame.get(), [&](QWidget* m) {
        auto* dlg = qobject_cast<frmcheck*>(m);
        if (!dlg) return;
        for (int i = 0; i < 5; ++i) {
            QCheckBox* box = dlg->Checks()[i];
            if (box->isChecked() != (i == 3)) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        }
        EXPECT_EQ(dlg->SwitchString(), "00010");
        QTest::mouseClick(dlg->Command3, Qt::LeftButton);
        checked = true;
        QTest::mouseClick(dlg->Command2, Qt::LeftButton);
    });
    ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->mnuedit, "约束检查"));
    QApplication::processEvents();
    ASSERT_TRUE(checked) << "the constraint check dialog did not open";
    ASSERT_EQ(prompts.messages().size(), 1);
    const QString message = prompts.messages().first();

    // Ctrl+E on the 100 row: the position editor of 100 $a.
    QString typeCaption, date2Caption;
    bool edited = false;
    OnNextModal(frame.get(), [&](QWidget* m) {
        auto* d = qobject_cast<formedit*>(m);
        if (!d) return;
        edited = true;
        EXPECT_EQ(d->lblfield->text(), "100a");
        typeCaption = d->lblcap[1]->text();
        date2Caption = d->lblcap[3]->text();
        EXPECT_EQ(d->mskcontent[1]->text(), "d");
        EXPECT_EQ(d->mskcontent[3]->text(), "2000");
        d->CancelButton->click();
    });
    ClickCell(Row("100"), 1);
    ASSERT_FALSE(C()->EditorWidget());
    PressKey(C(), Qt::Key_E, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(edited) << "no position editor for the 100 row";
    EXPECT_EQ(typeCaption, "出版时间类型(8)");
    EXPECT_EQ(date2Caption, "出版年2(13-16)");

    // The message names the "d" at the editor's place of the type of date
    // and each place of its date 2, in the subfield the editor edits.
    const QList<int> typePlace = CaptionPositions(typeCaption);
    const QList<int> date2Places = CaptionPositions(date2Caption);
    ASSERT_EQ(typePlace.size(), 1);
    ASSERT_EQ(date2Places.size(), 4);
    QString expected;
    for (int p : date2Places)
        expected += QStringLiteral("字段 100的子字段 |a 从起始位置 %1 并且区间长度为 1 的一段区间值是 d,"
                                   "所以 从起始位置 %2 并且区间长度为 1的一段区间值应当是  .\n")
                        .arg(typePlace.first())
                        .arg(p);
    EXPECT_EQ(message.toStdString(), expected.toStdString());
}

}  // namespace
