// Pictures of the constraint check dialog and of the box of a failing
// per-field family, for a person to check the look.  Written to the test's
// scratch folder, or to $BRELMIO_SCREENSHOT_DIR (docs/screenshots/ holds the
// committed ones).
#include "../editorwindow_ui/editor_window_support.h"
#include "screenshot.h"
#include "../validation/rule_values_fixture.h"
#include "platform/ui/qt_prompts.h"
#include "validation/ui/frmcheck.h"
#include "validation/ui/rule_check_commands.h"

#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace {

class RuleCheckScreenshots : public ewtest::EditorWindowTest {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) {
            m_oldFont = QApplication::font();
            QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
        }
        EditorWindowTest::SetUp();
        RegisterRuleCheckCommands();
    }
    void TearDown() override {
        EditorWindowTest::TearDown();
        QApplication::setFont(m_oldFont);
    }

    // Saves a widget's picture and checks that it is more than a blank.
    static void Snap(QWidget* widget, const QString& name) {
        Settle();
        ::Snap(*widget, name);
    }

    QFont m_oldFont = QApplication::font();
};

TEST_F(RuleCheckScreenshots, Dialog) {
    Formbm* w = OpenDefault();
    ASSERT_TRUE(w);
    frmcheck dlg(w, w);
    dlg.show();
    Snap(&dlg, "validation-frmcheck.png");
}

// The per-field family on a record with a wrong indicator, a repeated
// non-repeatable field (apart), a repeated non-repeatable subfield and an
// unknown tag: one box with the messages, shown by the real message box.
TEST_F(RuleCheckScreenshots, RuleErrorBox) {
    Formbm* w = OpenRecord(BuildRecord("usmarc", {{"000", "", "nam a  "},
                                                  {"008", "", kBook008},
                                                  {"040", "  ", "|aDLC|beng|cDLC"},
                                                  {"245", "20", "|aTitle"},
                                                  {"250", "  ", "|a2nd ed."},
                                                  {"245", "10", "|aAgain"},
                                                  {"650", " 0", "|aTopic|aAgain"},
                                                  {"999", "  ", "|aLocal"}}),
                           "usmarc");
    ASSERT_TRUE(w);
    QtPrompts real(w);
    UserPrompts* previous = SetPrompts(&real);
    frmcheck dlg(w, w);
    dlg.show();
    for (int i = 0; i < 5; ++i) dlg.Checks()[i]->setChecked(i == 1);
    QString text;
    int boxes = 0;
    // Poll for the box while the click's handler waits in it.
    std::function<void()> poll = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(20, poll);
            return;
        }
        ++boxes;
        text = box->text();
        Snap(box, "validation-rule-errors.png");
        box->accept();
    };
    QTimer::singleShot(20, poll);
    dlg.Command3->click();
    SetPrompts(previous);
    EXPECT_EQ(boxes, 1);
    for (const char* line : {"字段 245的指示符1 的取值范围是 01,所以 2 是错误的.\n", "字段 245 是不可重复的.\n",
                             "字段 650的第 1 个子字段 |a 是不可重复的.\n", "字段 999 在规则中不存在.\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
}

}  // namespace
