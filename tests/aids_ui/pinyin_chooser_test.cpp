// The pinyin chooser frmpyts with its real widgets.
#include "aids/ui/frmpyts.h"
#include "aids_ui_support.h"
#include "platform/user_prompts.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPointer>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

class PinyinChooserUi : public AidsUiFixture {};

const PinyinQuestion kQuestion{"200|a", "重走长征路", "重", {"zhong", "chong"}};

TEST_F(PinyinChooserUi, EnterTakesTheShownReadingEscapeThePreselected) {
    ScopedScriptedPrompts prompts;
    {
        frmpyts d;
        d.SetQuestion(kQuestion);
        d.show();
        EXPECT_EQ(d.Frame1->title(), "200|a");
        EXPECT_EQ(d.Text1->toPlainText(), "重走长征路");
        EXPECT_EQ(d.lbl1->text(), "重");
        ASSERT_EQ(d.cmb1->count(), 2);
        EXPECT_EQ(d.cmb1->currentText(), "zhong");
        d.cmb1->setCurrentIndex(1);
        PressKey(d.cmb1, Qt::Key_Return);
        EXPECT_EQ(d.choice_py, "chong");
        EXPECT_FALSE(d.isVisible());
    }
    {
        frmpyts d;
        d.SetQuestion(kQuestion);
        d.show();
        d.cmb1->setCurrentIndex(1);
        PressKey(d.cmb1, Qt::Key_Escape);
        EXPECT_EQ(d.choice_py, "zhong");
        EXPECT_FALSE(d.isVisible());
    }
    {
        // A blank reading is refused and the chooser stays.
        frmpyts d;
        d.SetQuestion(kQuestion);
        d.show();
        d.cmb1->setCurrentIndex(-1);
        PressKey(d.cmb1, Qt::Key_Return);
        EXPECT_EQ(prompts.messages(), (QStringList{"请选择一个拼音"}));
        EXPECT_TRUE(d.isVisible());
        d.cmb1->setCurrentIndex(1);
        PressKey(d.cmb1, Qt::Key_Enter);
        EXPECT_EQ(d.choice_py, "chong");
    }
    EXPECT_TRUE(prompts.messages().size() == 1);
}

TEST_F(PinyinChooserUi, ModalChooserOfTheEditor) {
    QWidget editor;
    editor.resize(600, 400);
    editor.show();
    PinyinChooserDialog chooser(&editor, 40);
    OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<frmpyts*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
        d->cmb1->setCurrentIndex(1);
        PressKey(d->cmb1, Qt::Key_Return);
    });
    EXPECT_EQ(chooser.ChoosePinyin(kQuestion), "chong");
}

// The chooser as the editor opens it: its list drops down with the keys on
// it, Down and Enter take the second reading, and a click on a reading and
// Enter take that one.  A chooser still open after the input is closed,
// which keeps the first reading.
TEST_F(PinyinChooserUi, TheDroppedListTakesTheReadingByKeysOrMouse) {
    QWidget editor;
    editor.resize(600, 400);
    editor.show();
    (void)QTest::qWaitForWindowExposed(&editor, kWaitLimitMs);
    enum Way { Keys, Mouse };
    for (const Way way : {Keys, Mouse}) {
        SCOPED_TRACE(way == Keys ? "Down and Enter" : "a click and Enter");
        PinyinChooserDialog chooser(&editor, 40);
        bool dropped = false, droppedAfterTheClick = true;
        OnNextModal([&](QWidget* w) {
            QPointer<frmpyts> d = qobject_cast<frmpyts*>(w);
            ASSERT_TRUE(d);
            // Ends a hang: a chooser left open is closed.
            QTimer::singleShot(60000, d, [d] {
                if (d && d->isVisible()) d->close();
            });
            dropped = QTest::qWaitFor([&] { return d && d->cmb1->view()->isVisible(); }, kWaitLimitMs);
            ASSERT_TRUE(d);
            if (way == Keys) {
                ASSERT_TRUE(TypeIntoFocus(QString(), Qt::Key_Down));
                ASSERT_TRUE(TypeIntoFocus(QString(), Qt::Key_Return));
                return;
            }
            ASSERT_TRUE(ClickItemByText(*d->cmb1->view(), "chong"));
            // The list closes with the click and stays closed.
            const bool closed = QTest::qWaitFor([&] { return !d || !d->cmb1->view()->isVisible(); }, kWaitLimitMs);
            ASSERT_TRUE(d);
            EXPECT_TRUE(closed) << "the dropped list did not close after the click on a reading";
            QApplication::processEvents();
            droppedAfterTheClick = d->cmb1->view()->isVisible();
            EXPECT_EQ(d->cmb1->currentText(), "chong");
            ASSERT_TRUE(TypeIntoFocus(QString(), Qt::Key_Return));
        });
        EXPECT_EQ(chooser.ChoosePinyin(kQuestion), "chong");
        EXPECT_TRUE(dropped);
        if (way == Mouse) EXPECT_FALSE(droppedAfterTheClick);
    }
}

TEST_F(PinyinChooserUi, Screenshot) {
    QWidget editor;
    editor.resize(640, 420);
    editor.show();
    frmpyts d(&editor);
    d.SetQuestion(kQuestion, 40);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, kWaitLimitMs));
    // The field, its text and the character asked about, and the readings
    // offered with the first shown.
    EXPECT_EQ(d.Frame1->title(), "200|a");
    EXPECT_EQ(d.Text1->toPlainText(), "重走长征路");
    EXPECT_EQ(d.lbl1->text(), "重");
    EXPECT_EQ(d.cmb1->currentText(), "zhong");
    EXPECT_EQ(d.cmb1->count(), 2);
    Snap(d, "aids-frmpyts.png");
}

}  // namespace
