// The authority window stays the frame's front window through the dialogs
// it opens itself: after 文件 › 另存为 and after 模板 › 切换模板 the
// window that asked is in front again, not the search window opened before
// it.  On a desktop with a window manager, where the dialogs take and give
// back the activation for real (offscreen they are skipped).
#include "formgf_test_support.h"
#include "../editor_ui/editor_input_support.h"

#include "authority/ui/Formgf.h"
#include "editorwindow/ui/Formselmodule.h"
#include "modal_answer.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

namespace {

class AuthorityFrontWindowOnDesktop : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        AuthorityWindowTest::SetUp();
        if (HasFatalFailure()) return;
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs on a desktop with a window manager (ctest -L desktop)";
        frame->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        previous = SetPrompts(&qt);
        // Every message box is answered with its first button (OK).
        boxes = new QTimer;
        boxes->setInterval(10);
        QObject::connect(boxes, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible()) box->buttons().first()->click();
        });
        boxes->start();
    }
    void TearDown() override {
        delete boxes;
        SetPrompts(previous);
        AuthorityWindowTest::TearDown();
    }

    // A search window opened first, then the authority window, in front.
    Formgf* OpenBehindSearch() {
        search = OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("usmarc"));
        if (!search) return nullptr;
        QApplication::processEvents();
        Formgf* w = OpenLuXun();
        if (!w) return nullptr;
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        QApplication::processEvents();
        return w;
    }
    // The frame's front window once `w` is in front again, or when the
    // deadline ends the wait.
    QWidget* Front(Formgf* w) {
        const auto front = [this] {
            QMdiSubWindow* sub = frame->mdiArea()->activeSubWindow();
            return sub ? sub->widget() : nullptr;
        };
        // The caller checks what comes forward; the wait only ends a hang.
        (void)QTest::qWaitFor([&] { return front() == w; }, kWaitLimitMs);
        QApplication::processEvents();
        return front();
    }

    QtPrompts qt;
    UserPrompts* previous = nullptr;
    QTimer* boxes = nullptr;
    frmqueryresult* search = nullptr;
};

// 另存为 answered with 保存 and with 取消: the authority window is in
// front after either.
TEST_F(AuthorityFrontWindowOnDesktop, TheWindowStaysInFrontAfterTheSaveDialog) {
    Formgf* w = OpenBehindSearch();
    ASSERT_TRUE(w && search);
    ASSERT_EQ(Front(w), static_cast<QWidget*>(w));
    // The cataloguer works in the strip layout, in the content of 200.
    ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->Menu("mnuedit"), "恢复原状"));
    QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, FieldNode(*w, "200")));
    QApplication::processEvents();
    ASSERT_TRUE(w->rtx1->hasFocus());
    QAction* saveKey = nullptr;
    for (QAction* a : w->Toolbar1->actions())
        if (a->objectName() == "save") saveKey = a;
    ASSERT_TRUE(saveKey);
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "保存" : "取消");
        AnswerModal<QFileDialog>([save](QFileDialog& dlg) {
            dlg.setDirectory(TestTempDir());
            auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = dlg.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_TRUE(edit && buttons);
            edit->setText(QStringLiteral("front_test"));
            QTest::mouseClick(buttons->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        if (save) QTest::mouseClick(w->Toolbar1->widgetForAction(saveKey), Qt::LeftButton);
        else ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->Menu("mnuFile"), "另存为"));
        EXPECT_EQ(Front(w), static_cast<QWidget*>(w));
    }
}

// 切换模板 with the chooser answered 确定 (西文, 图书) and with 取消: the
// authority window is in front after either.
TEST_F(AuthorityFrontWindowOnDesktop, TheWindowStaysInFrontAfterTheTemplateChooser) {
    Formgf* w = OpenBehindSearch();
    ASSERT_TRUE(w && search);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "确定" : "取消");
        AnswerModal<Formselmodule>([ok](Formselmodule& d) {
            if (ok) {
                d.model().SelectLanguageText(d.Combo3->itemText(1));
                d.model().SelectMaterial(0);
            }
            QTest::mouseClick(ok ? d.Command1 : d.Command2, Qt::LeftButton);
        });
        ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->Menu("mnumoduleedit"), "切换模板"));
        EXPECT_EQ(Front(w), static_cast<QWidget*>(w));
    }
    // The switch itself was made.
    EXPECT_NE(w->editor->col_record.count(), 0);
}

}  // namespace
