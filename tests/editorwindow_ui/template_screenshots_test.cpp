// Pictures of the template chooser for a person to look at, in its three
// modes: plain (with Cancel), choosing a template ("chg", no Cancel) and
// submission (target databases, only the subtype list enabled).  Written to
// the test's scratch folder, or to $BRELMIO_SCREENSHOT_DIR when set.
#include "tp_test_support.h"
#include "screenshot.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QSet>

using namespace tptest;

namespace {

TEST(EditorWindowScreenshotsTp, ChooserPlain) {
    ChineseFont font;
    // The chooser is one shared object, so a choice left by an earlier test would still be in it;
    // assigning a fresh one clears that.
    SharedTemplateChooser() = TemplateChooser();
    // The driver is set up before the chooser opens, because the lambda runs while
    // ShowTemplateChooser is still waiting for its dialog to be answered.
    ChooserDriver driver([](Formselmodule* d) {
        // Combo3 goes first: Combo1 has no entries until a language is set, and Combo2's entries
        // depend on the material.
        Pick(d->Combo3, "西文");
        Pick(d->Combo1, "连续出版物(SE)");
        Pick(d->Combo2, "纸本年鉴、丛刊等");
        EXPECT_TRUE(d->Command2->isVisible());
        EXPECT_EQ(d->Label3->text(), "语种");
        Snap(*d, "editorwindow-chooser-plain.png");
        d->Command2->click();
    });
    EXPECT_FALSE(ShowTemplateChooser(nullptr, QString()));
    EXPECT_EQ(driver.shown, 1);
    EXPECT_TRUE(SharedTemplateChooser().IsCancelled());
}

TEST(EditorWindowScreenshotsTp, ChooserChoosingATemplate) {
    ChineseFont font;
    SharedTemplateChooser() = TemplateChooser();
    ChooserDriver driver([](Formselmodule* d) {
        Pick(d->Combo3, "中文");
        Pick(d->Combo1, "地图(MP)");
        EXPECT_FALSE(d->Command2->isVisible());
        EXPECT_FALSE(d->Combo4->isVisible());
        Snap(*d, "editorwindow-chooser-chg.png");
        d->Command1->click();
    });
    EXPECT_TRUE(ShowTemplateChooser(nullptr, "chg"));
    // No subtype is picked here; 地图(MP) alone gives material 3.
    EXPECT_EQ(SharedTemplateChooser().trans_material, 3);
}

TEST(EditorWindowScreenshotsTp, ChooserSubmission) {
    ChineseFont font;
    TemplateChooser& c = SharedTemplateChooser();
    c = TemplateChooser();
    // These presets decide what the disabled lists show. Subtype 1 appears as 纸本年鉴、丛刊等, and
    // picking 电子期刊、报纸 turns it into 2, while language and material must come back as they went in.
    c.Trans_lan = 1;
    c.trans_material = 1;
    c.trans_subm = 1;
    ChooserDriver driver([](Formselmodule* d) {
        EXPECT_EQ(d->Label3->text(), "提交数据库");
        EXPECT_EQ(d->Combo3->count(), 2);
        EXPECT_EQ(d->Combo3->itemText(0), "西文库");
        EXPECT_EQ(d->Combo3->itemText(1), "俄文库");
        EXPECT_FALSE(d->Combo3->isEnabled());
        EXPECT_FALSE(d->Combo1->isEnabled());
        EXPECT_TRUE(d->Combo2->isEnabled());
        EXPECT_EQ(d->Combo2->currentText(), "纸本年鉴、丛刊等");
        Snap(*d, "editorwindow-chooser-submit.png");
        Pick(d->Combo2, "电子期刊、报纸");
        d->Command1->click();
    });
    EXPECT_TRUE(ShowTemplateChooser(nullptr, "sel001"));
    EXPECT_EQ(c.Trans_lan, 1);
    EXPECT_EQ(c.trans_material, 1);
    EXPECT_EQ(c.trans_subm, 2);
}

}  // namespace
