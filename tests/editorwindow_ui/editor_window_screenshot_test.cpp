// Pictures of the editor window for a person to check the look: on the
// default template, with the field tree revealed, with its File menu open,
// and with the memo shown.  Written to the test's scratch folder, or to
// $BRELMIO_SCREENSHOT_DIR (docs/screenshots/ holds the committed ones).
#include "editor_window_support.h"
#include "screenshot.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSet>
#include <QTreeView>

namespace {

class EditorWindowScreenshots : public ewtest::EditorWindowTest {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) {
            m_oldFont = QApplication::font();
            QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
        }
        EditorWindowTest::SetUp();
        frame->resize(1280, 800);
        w = OpenDefault();
        ASSERT_TRUE(w);
        Settle();
    }
    void TearDown() override {
        EditorWindowTest::TearDown();
        QApplication::setFont(m_oldFont);
    }

    // Saves the frame's picture (with `popup` drawn where it shows) and
    // checks that it is more than a blank.
    void Snap(const QString& name, QWidget* popup = nullptr) {
        Settle();
        ::Snap(*frame, name, popup, 8);
    }

    Formbm* w = nullptr;
    QFont m_oldFont = QApplication::font();
};

TEST_F(EditorWindowScreenshots, DefaultTemplate) {
    EXPECT_EQ(w->windowTitle(), "编目窗体： BK-cnmarc1");
    Snap("editorwindow-cnbk0.png");
}

TEST_F(EditorWindowScreenshots, TreeRevealed) {
    w->SizeControls(3000);
    EXPECT_EQ(w->TreeWidthTwips(), 3000);
    w->tvwdb->expandAll();
    Snap("editorwindow-tree.png");
}

TEST_F(EditorWindowScreenshots, FileMenu) {
    QMenuBar* bar = frame->menuBar();
    ASSERT_TRUE(bar);
    const QRect at = bar->actionGeometry(w->mnuFile->menuAction());
    w->mnuFile->popup(bar->mapToGlobal(at.bottomLeft()));
    Settle();
    EXPECT_TRUE(w->mnuFile->isVisible());
    Snap("editorwindow-filemenu.png", w->mnuFile);
    w->mnuFile->hide();
}

TEST_F(EditorWindowScreenshots, Memo) {
    w->txtmemo->setPlainText("待核对出版年与页数。\n封面题名与题名页不同。");
    w->RunCommand("mnumemo");
    EXPECT_TRUE(w->txtmemo->isVisible());
    Snap("editorwindow-memo.png");
}

}  // namespace
