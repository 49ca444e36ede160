// The query dialog's set-up, basic rows, search buttons and restoring.
#include "query_dialog_fixture.h"
#include "ui_input.h"

#include "platform/user_prompts.h"
#include "query/term_encoding.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

// The set-up runs in steps and stops at the first missing setting. The test depends on starting
// with no settings stored.
TEST(QueryDialogSetup, MissingSettingsStopTheSetUp) {
    {
        ScopedScriptedPrompts prompts;
        frmQuery dlg;
        dlg.Load();
        EXPECT_EQ(prompts.messages(), QStringList{"注册表为空，请运行注册表生成程序"});
        EXPECT_EQ(dlg.lblsample1[0]->text(), "");
        EXPECT_FALSE(dlg.flag2);
    }
    // Supplies the access points alone, so the set-up gets one step further: row nine's list is
    // filled before the second message.
    SaveSetting(kAppMain, "Query_Points", "4", "题名");
    {
        ScopedScriptedPrompts prompts;
        frmQuery dlg;
        dlg.Load();
        EXPECT_EQ(prompts.messages(), QStringList{"注册表错误"});
        EXPECT_EQ(dlg.cbosample2->currentText(), "题名");  // the step before it ran
        EXPECT_EQ(dlg.lblsample1[0]->text(), "");
    }
}

TEST(QueryDialogSetup, RowsCaptionsAndAlternatives) {
    SeedQuerySettings();
    // Saved before the dialog is created, because the choice is read during set-up.
    SaveSetting(kAppMain, "institution", "QueryTitle", "丛编题名");
    ScopedScriptedPrompts prompts;
    frmQuery dlg;
    ShowQueryDialog(dlg);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(dlg.n_titlerow, 0);
    EXPECT_EQ(dlg.n_creatorrow, 1);
    EXPECT_EQ(dlg.lblsample1[0]->text(), "丛编题名");  // QueryTitle is the title row's access point
    EXPECT_TRUE(dlg.cboTitle->isVisible());
    // The label is hidden behind the list but still holds the caption of the row.
    EXPECT_FALSE(dlg.lblsample1[0]->isVisible());
    EXPECT_EQ(dlg.lblsample1[2]->text(), "主题词");
    EXPECT_TRUE(dlg.lblsample1[2]->isVisible());
    EXPECT_EQ(dlg.cmdComplex1[0]->text(), "题名");
    // Row 9 lists every access point except the "(含规范)" variants, sorted.
    EXPECT_EQ(dlg.cbosample2->findText("责任者(含规范)"), -1);
    EXPECT_GE(dlg.cbosample2->findText("语种"), 0);
    EXPECT_EQ(dlg.cbosample2->currentIndex(), 0);
    // The creator switch adds "(含规范)" to the row's access point.
    dlg.chkCreator->click();
    EXPECT_EQ(dlg.lblsample1[1]->text(), "责任者(含规范)");
    dlg.chkCreator->click();
    EXPECT_EQ(dlg.lblsample1[1]->text(), "责任者");
    // "模糊" is never available; the complex tab disables browse and buttons 1 to 3.
    EXPECT_FALSE(dlg.cmdqueryok[4]->isEnabled());
    dlg.sstabQuery->setCurrentIndex(1);
    EXPECT_FALSE(dlg.cmdscan->isEnabled());
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(dlg.cmdqueryok[i]->isEnabled());
    EXPECT_TRUE(dlg.cmdqueryok[0]->isEnabled());
    dlg.sstabQuery->setCurrentIndex(0);
    EXPECT_TRUE(dlg.cmdscan->isEnabled());
    // Runs to 3, while the loop above runs to 4: the last button is not enabled again on returning
    // to the basic tab.
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(dlg.cmdqueryok[i]->isEnabled());
    EXPECT_FALSE(dlg.cmdqueryok[4]->isEnabled());
}

TEST(QueryDialogSetup, EmptySearchFieldsWriteTitleAndLeaveRowsWithoutCaptions) {
    SeedQuerySettings();
    DeleteSetting(kAppMain, "searchfield");
    // The eight entries exist but are empty, which differs from having no section at all.
    for (int i = 1; i <= 8; ++i) SaveSetting(kAppMain, "searchfield", QStringLiteral("cboCustomKey%1").arg(i), "");
    frmQuery dlg;
    dlg.Load();
    // Stops before index 8, as row nine takes its access point from a list and not from these
    // settings.
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(dlg.cbosample1[i]->isEnabled());
        EXPECT_FALSE(dlg.cmdComplex1[i]->isEnabled());
    }
    EXPECT_EQ(GetSetting(kAppMain, "searchfield", "cboCustomKey1"), "Title");
}

TEST(QueryDialogSearch, EachSearchButtonPutsItsTruncation) {
    SeedQuerySettings();
    const std::pair<int, QString> cases[] = {{0, ""}, {1, "1"}, {2, "100"}, {3, "3"}};
    for (const auto& [button, truncation] : cases) {
        // A new dialog for each button, so nothing restored from the previous search can get into
        // the result.
        frmQuery dlg;
        ShowQueryDialog(dlg);
        dlg.cbosample1[0]->setText("中国");
        // The click hides the dialog and leaves its answer in the members: flag2 tells of a search
        // and scanflag of a browse. The same condition is left three times, as quoted text, as hex
        // and for display, and the display form does not show the truncation.
        dlg.cmdqueryok[button]->click();
        EXPECT_TRUE(dlg.flag2);
        EXPECT_FALSE(dlg.scanflag);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.str_tmpRPNString, "\"中国\"/4////" + truncation + "/");
        EXPECT_EQ(dlg.str_tmpunicodeRPNStr, "E4B8ADE59BBD/4////" + truncation + "/");
        EXPECT_EQ(dlg.str_tmpString, "题名=/中国/");
        EXPECT_TRUE(dlg.simplesearchflag);
    }
}

// Search string and display order the rows differently. Row nine (语种) comes before row five (ISSN)
// in the search string, but last in the display. The two leading blanks of "  chi" are kept and
// appear as 2020 in the hex.
TEST(QueryDialogSearch, RowsOneToNineInBothOrders) {
    SeedQuerySettings();
    frmQuery dlg;
    ShowQueryDialog(dlg);
    dlg.cbosample1[0]->setText("t1");
    dlg.cbosample1[4]->setText("1234-5678  ");  // trailing blanks are dropped
    // Row nine has no fixed caption, so its access point is chosen before the search.
    dlg.cbosample2->setCurrentIndex(dlg.cbosample2->findText("语种"));
    dlg.cbosample1[8]->setText("  chi");        // leading blanks remain
    dlg.cmdqueryok[1]->click();
    EXPECT_EQ(dlg.str_tmpRPNString, "\"t1\"/4////1/ \"  chi\"/54////1/ \"1234-5678\"/8////1/ and and");
    EXPECT_EQ(dlg.str_tmpunicodeRPNStr, "7431/4////1/ 2020636869/54////1/ 313233342D35363738/8////1/ and and");
    EXPECT_EQ(dlg.str_tmpString, "题名=/t1/ and ISSN=/1234-5678/ and 语种=/  chi/");
}

TEST(QueryDialogSearch, NothingToSearchKeepsTheDialogOpenAndTheMembers) {
    SeedQuerySettings();
    ScopedScriptedPrompts prompts;
    frmQuery dlg;
    // Marks the members before the refused searches, so that any change to them would be seen.
    dlg.str_tmpRPNString = "before";
    dlg.simplesearchflag = false;
    ShowQueryDialog(dlg);
    dlg.cmdqueryok[0]->click();
    // The same button on the complex tab, where no query has been built; the refusal is the same.
    dlg.sstabQuery->setCurrentIndex(1);
    dlg.cmdqueryok[0]->click();
    EXPECT_EQ(prompts.messages(), (QStringList{"请选择查询条件", "请选择查询条件"}));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.flag2);
    EXPECT_EQ(dlg.str_tmpRPNString, "before");
    EXPECT_FALSE(dlg.simplesearchflag);
}

TEST(QueryDialogSearch, ACellOfBlanksGivesNoConditionAndIsRefused) {
    SeedQuerySettings();
    // A limit is in force, to show that it does not count as a condition by itself.
    SaveSetting(kAppMain, "limit_field_selection\\limitfield", "语种", "CHI");
    ScopedScriptedPrompts prompts;
    frmQuery dlg;
    dlg.str_tmpRPNString = "before";
    ShowQueryDialog(dlg);
    // Trailing blanks are dropped, so nothing remains of this cell.
    dlg.cbosample1[2]->setText("   ");
    dlg.cmdqueryok[0]->click();
    // It would send nothing (the limits alone restrict nothing): refused as
    // an empty query is, and the dialog stays.
    EXPECT_EQ(prompts.messages(), QStringList{"请选择查询条件"});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.flag2);
    EXPECT_EQ(dlg.str_tmpRPNString, "before");
    dlg.cmdQueryCancel->click();
}

// Enter acts like the first search button: the truncation field stays empty.
TEST(QueryDialogSearch, EnterInAValueCellSearchesWithoutTruncation) {
    SeedQuerySettings();
    frmQuery dlg;
    ShowQueryDialog(dlg);
    // The row must have the focus before the keys are sent to it.
    dlg.cbosample1[3]->setFocus();
    QTest::keyClicks(dlg.cbosample1[3], "7111");
    PressKey(dlg.cbosample1[3], Qt::Key_Return);
    EXPECT_TRUE(dlg.flag2);
    EXPECT_EQ(dlg.str_tmpRPNString, "\"7111\"/7/////");
}

TEST(QueryDialogSearch, ReopeningRestoresTheRowsAndTheFocus) {
    SeedQuerySettings();
    frmQuery dlg;
    ShowQueryDialog(dlg);
    dlg.cbosample1[1]->setText("王");
    dlg.cbosample1[3]->setText("7-111");
    dlg.cmdqueryok[2]->click();
    EXPECT_EQ(dlg.str_tmpString, "责任者=/王/ and ISBN=/7-111/");

    // Opening again clears flag2 and fills the rows from the display string of the last search,
    // matching them by caption.
    ShowQueryDialog(dlg);
    EXPECT_FALSE(dlg.flag2);
    EXPECT_EQ(dlg.cbosample1[0]->text(), "");
    EXPECT_EQ(dlg.cbosample1[1]->text(), "王");
    EXPECT_EQ(dlg.cbosample1[3]->text(), "7-111");
    // The focus goes back to the row that had it, once the dialog shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dlg.cbosample1[1]; }, kWaitLimitMs));
    EXPECT_EQ(QApplication::focusWidget(), dlg.cbosample1[1]);
    EXPECT_EQ(dlg.n_activerow, 1);

    // Cancel keeps every member; the next opening restores the same rows.
    dlg.cmdQueryCancel->click();
    EXPECT_FALSE(dlg.flag2);
    EXPECT_EQ(dlg.str_tmpString, "责任者=/王/ and ISBN=/7-111/");
}

TEST(QueryDialogSearch, TheCloseBoxLeavesBothFlagsFalse) {
    SeedQuerySettings();
    frmQuery dlg;
    ShowQueryDialog(dlg);
    dlg.cbosample1[0]->setText("x");
    dlg.cmdqueryok[0]->click();
    ASSERT_TRUE(dlg.flag2);
    // Both flags are cleared on opening. The strings of the earlier search stay, so after the
    // close box a caller must look at the flags before using them.
    ShowQueryDialog(dlg);
    EXPECT_FALSE(dlg.flag2);
    EXPECT_FALSE(dlg.scanflag);
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.flag2);
    EXPECT_EQ(dlg.str_tmpRPNString, "\"x\"/4/////");
    EXPECT_EQ(dlg.str_tmpString, "题名=/x/");
}

TEST(QueryDialogSearch, RestoringTheAuthorityVariantAndRowNine) {
    SeedQuerySettings();
    frmQuery dlg;
    // These two members are set by hand and play the part of an earlier basic search.
    dlg.simplesearchflag = true;
    // The first part belongs to the creator row and also has to switch on its "(含规范)" variant. The
    // second is restored into row nine. The third matches no access point and is dropped.
    dlg.str_tmpString = "责任者(含规范)=/王/ and 语种=/chi/ and 未配置=/x/";
    ShowQueryDialog(dlg);
    EXPECT_EQ(dlg.cbosample1[1]->text(), "王");
    EXPECT_TRUE(dlg.chkCreator->isChecked());
    EXPECT_EQ(dlg.lblsample1[1]->text(), "责任者(含规范)");
    EXPECT_EQ(dlg.cbosample2->currentText(), "语种");
    EXPECT_EQ(dlg.cbosample1[8]->text(), "chi");  // the unknown access point is not restored

    // After a complex search nothing is restored.
    frmQuery other;
    // The display string is filled, but with this flag false it is not read back into the rows.
    other.simplesearchflag = false;
    other.str_tmpString = "题名=/x/";
    other.Load();
    EXPECT_EQ(other.cbosample1[0]->text(), "");
}

TEST(QueryDialogSearch, TitleAlternativeIsSavedAndBecomesTheCaption) {
    SeedQuerySettings();
    frmQuery dlg;
    ShowQueryDialog(dlg);
    dlg.cboTitle->setCurrentIndex(dlg.cboTitle->findText("丛编题名"));
    // Called directly, so the caption follows the new choice without depending on what a change of
    // index made in code sets off.
    dlg.cboTitle_Click();
    EXPECT_EQ(dlg.lblsample1[0]->text(), "丛编题名");
    dlg.cbosample1[0]->setText("史记");
    dlg.cmdqueryok[0]->click();
    // The chosen alternative has its own use number, 5, and the search uses that instead of the 4
    // of 题名.
    EXPECT_EQ(dlg.str_tmpRPNString, "\"史记\"/5/////");
    EXPECT_EQ(GetSetting(kAppMain, "institution", "QueryTitle"), "丛编题名");
    EXPECT_EQ(GetSetting(kAppMain, "institution", "QueryCreator"), "责任者");
    EXPECT_EQ(GetSetting(kAppMain, "institution", "QueryFont"), "宋体");  // not installed here
}

// Tabs and line breaks are removed at both ends, while a break in the middle and inner blanks
// remain.
TEST(QueryValueCells, LineBreaksAreStrippedAndArrowsIgnored) {
    EXPECT_EQ(QueryValueCell::StripLineBreaks("\r\n\tab c\t\r\n"), "ab c");
    EXPECT_EQ(QueryValueCell::StripLineBreaks("a\nb"), "a\nb");
    SeedQuerySettings();
    frmQuery dlg;
    ShowQueryDialog(dlg);
    QueryValueCell* cell = dlg.cbosample1[2];
    cell->setFocus();
    cell->setText("abc\r\n");
    // With the caret at the end, Up must neither move it nor leave the cell, and the line break
    // must be gone by then; otherwise "d" would not land right after "abc".
    PressKey(cell, Qt::Key_End);
    PressKey(cell, Qt::Key_Up);
    QTest::keyClicks(cell, "d");
    EXPECT_EQ(cell->text(), "abcd");
    cell->setText("\txyz\n");
    // Leaving the cell cleans its text as well. The events are processed first, so that the loss
    // of focus has taken effect.
    dlg.cbosample1[3]->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(cell->text(), "xyz");
}

TEST(QueryValueCells, SpecialCharacterPickerHook) {
    SeedQuerySettings();
    frmQuery dlg;
    ShowQueryDialog(dlg);
    QueryValueCell* cell = dlg.cbosample1[0];
    cell->setFocus();
    // Lets the focus change arrive, as the special character button is enabled only while a value
    // cell has the focus.
    QApplication::processEvents();
    EXPECT_TRUE(dlg.actSpecial->isEnabled());
    cell->setText("ab");
    cell->setCursorPosition(1);
    // Without a picker the button does nothing.
    dlg.Toolbar1_ButtonClick("specialall");
    EXPECT_EQ(cell->text(), "ab");
    QString ranges;
    // The picker receives the text with the caret and returns the edited pair. For "ab" with the
    // caret at 1 it gives "a©b" and 2, and the cell has to take over both.
    dlg.specialCharPicker = [&](const QString& r, const frmQuery::SpecialCharEdit& s) {
        ranges = r;
        return std::optional<frmQuery::SpecialCharEdit>({s.text.left(s.caret) + "©" + s.text.mid(s.caret), s.caret + 1});
    };
    dlg.Toolbar1_ButtonClick("specialall");
    EXPECT_EQ(ranges, "all");
    EXPECT_EQ(cell->text(), "a©b");
    EXPECT_EQ(cell->cursorPosition(), 2);
    dlg.cbosample1[1]->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dlg.n_activerow, 1);
    // Moves the focus to a control that is not a value cell, which must switch the button off.
    dlg.cmdQueryCancel->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(dlg.actSpecial->isEnabled());
}

TEST(QueryDialogBrowse, BrowseOneRow) {
    SeedQuerySettings();
    ScopedScriptedPrompts prompts;
    frmQuery dlg;
    // Stays false through the browse, unlike a basic search, which sets it to true.
    dlg.simplesearchflag = false;
    ShowQueryDialog(dlg);
    // The trailing blank is there on purpose: browsing keeps it, shown by the final 20 in the hex,
    // while a search would drop it.
    dlg.cbosample1[0]->setText("中国 ");
    dlg.cbosample1[2]->setText("x");
    dlg.cmdscan->click();
    EXPECT_EQ(prompts.messages(), QStringList{"只能浏览一个检索点"});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.scanflag);
    // With one filled row left, the browse is accepted and sets scanflag instead of flag2.
    dlg.cbosample1[2]->clear();
    dlg.cmdscan->click();
    EXPECT_TRUE(dlg.scanflag);
    EXPECT_FALSE(dlg.flag2);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.str_tmpRPNString, "\"中国 \"/4/////");  // the trailing blank stays
    EXPECT_EQ(dlg.str_tmpunicodeRPNStr, "E4B8ADE59BBD20/4/////");
    EXPECT_EQ(dlg.str_tmpString, "题名=/中国 /");
    EXPECT_EQ(dlg.scan_pointstr, "题名");
    EXPECT_EQ(dlg.scan_numstr, "4");
    EXPECT_FALSE(dlg.simplesearchflag);

    // Row 9 browses its chosen access point.
    ShowQueryDialog(dlg);
    EXPECT_FALSE(dlg.scanflag);
    dlg.cbosample2->setCurrentIndex(dlg.cbosample2->findText("出版日期"));
    dlg.cbosample1[8]->setText("2001");
    dlg.cmdscan->click();
    // scan_pointstr carries the caption and scan_numstr the use number found for it.
    EXPECT_EQ(dlg.scan_pointstr, "出版日期");
    EXPECT_EQ(dlg.scan_numstr, "31");
}

TEST(QueryDialogBrowse, NoFilledCellOrNoUseNumberChangesNothing) {
    SeedQuerySettings();
    SaveSetting(kAppMain, "searchfield", "cboCustomKey8", "馆藏地");  // no use number
    ScopedScriptedPrompts prompts;
    frmQuery dlg;
    // Fills the three strings first, so that a browse which stops halfway and changes one of them
    // is noticed.
    dlg.str_tmpRPNString = "q";
    dlg.str_tmpunicodeRPNStr = "u";
    dlg.str_tmpString = "d";
    ShowQueryDialog(dlg);
    // The first attempt has no filled row, the second has one whose caption leads to no use
    // number. Both end without a message, with the dialog open.
    dlg.cmdscan->click();
    dlg.cbosample1[7]->setText("三楼");
    dlg.cmdscan->click();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.scanflag);
    EXPECT_EQ(dlg.str_tmpRPNString, "q");
    EXPECT_EQ(dlg.str_tmpunicodeRPNStr, "u");
    EXPECT_EQ(dlg.str_tmpString, "d");
    EXPECT_EQ(dlg.scan_pointstr, "");
}
