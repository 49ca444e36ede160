// The coded-field dialogs, the vocabulary popup and the special-character
// picker on their own, driven by keys and clicks over the seeded reference
// database and settings, and their pictures.
#include "aids/entry_date.h"
#include "aids/special_chars.h"
#include "aids/ui/Dlg_SpecialChar.h"
#include "aids/ui/form000.h"
#include "aids/ui/formedit.h"
#include "aids/ui/vocabulary_popup.h"
#include "aids_ui_support.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace {

const char* kBook008 = "200101s2020    xxua          000 0 eng d";

class CodedFieldDialogs : public AidsUiFixture {
protected:
    void SetUp() override {
        AidsUiFixture::SetUp();
        SetEntryDateClock([] { return QDate(2031, 5, 6); });
    }
    void TearDown() override {
        SetEntryDateClock({});
        AidsUiFixture::TearDown();
    }
    static void Show(QWidget& w) {
        w.show();
        w.activateWindow();
        // The keys the tests send go to the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, kWaitLimitMs));
        QApplication::processEvents();
    }
    static void Focus(QWidget* box) {
        box->setFocus();
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

CodedFieldRequest Request(const QString& code, const QString& value, int type = 0, const QString& marc = "usmarc") {
    CodedFieldRequest r;
    r.code = code;
    r.value = value;
    r.type = type;
    r.marc = marc;
    return r;
}

// ---------------------------------------------------------------------------
// formedit

TEST_F(CodedFieldDialogs, PositionBoxesShowTheValueAndTakeListChoices) {
    ScopedScriptedPrompts prompts;
    formedit d(Request("008", kBook008));
    Show(d);
    // The boxes are laid out in twips: caption i at 315 * i + 100, boxes at 2600.
    EXPECT_EQ(d.mskcontent[0]->x(), 2600 / 15);
    EXPECT_EQ(d.mskcontent[1]->y(), (315 + 100 - 20) / 15);
    EXPECT_EQ(d.mskcontent[16]->maxLength(), 3);
    EXPECT_EQ(d.mskcontent[16]->text(), "eng");
    EXPECT_TRUE(d.mskcontent[19]->isHidden());

    // A choice from the list goes into the box at the caret and the value.
    Focus(d.mskcontent[16]);
    ASSERT_TRUE(d.mskcontent[16]->hasFocus());
    QListWidgetItem* rus = nullptr;
    for (int i = 0; i < d.List1->count(); ++i)
        if (d.List1->item(i)->text().startsWith("rus ")) rus = d.List1->item(i);
    ASSERT_TRUE(rus);
    d.List1->setCurrentItem(rus);
    QApplication::processEvents();
    EXPECT_EQ(d.mskcontent[16]->text(), "rus");
    EXPECT_EQ(d.mskall->text().mid(35, 3), "rus");
    EXPECT_TRUE(d.mskcontent[16]->hasFocus());

    // Arrow keys move the marked character; a typed one replaces it.
    Focus(d.mskcontent[2]);
    PressKey(d.mskcontent[2], Qt::Key_Right);
    PressKey(d.mskcontent[2], Qt::Key_Right);
    EXPECT_EQ(d.mskcontent[2]->selectedText(), "2");
    EXPECT_EQ(d.mskall->selectedText(), "2");
    EXPECT_EQ(d.mskall->selectionStart(), 9);
    QTest::keyClick(d.mskcontent[2], '1');
    EXPECT_EQ(d.mskall->text().mid(7, 4), "2010");
    // Up from the first group after the date goes to the last one.
    Focus(d.mskcontent[1]);
    PressKey(d.mskcontent[1], Qt::Key_Up);
    EXPECT_TRUE(d.mskcontent[18]->hasFocus());

    // A click on a caption shows that group's list; the focus stays.
    QTest::mouseClick(d.lblcap[5], Qt::LeftButton);
    EXPECT_EQ(d.CurrentGroup(), 5);
    EXPECT_TRUE(d.mskcontent[18]->hasFocus());
    EXPECT_GT(d.List1->count(), 0);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();

    // The panel scrolls to a box below the frame's bottom.
    EXPECT_GT(d.Picedit->height(), d.Picture2->height());
    Focus(d.mskcontent[1]);
    EXPECT_EQ(d.vs1->value(), 0);
    Focus(d.mskcontent[17]);
    EXPECT_GT(d.vs1->value(), 0);
    EXPECT_LT(d.Picedit->y(), 0);

    d.OKButton->click();
    EXPECT_EQ(d.result(), d.mskall->text());
}

// The middle of the character at offset k (from 0) in a box, for a click
// on it: halfway between the caret places before and after it.
QPoint CharPoint(QLineEdit* box, int k) {
    const int y = box->height() / 2;
    const auto boundary = [&](int pos) {
        int first = -1, last = -1;
        for (int x = 0; x < box->width(); ++x)
            if (box->cursorPositionAt(QPoint(x, y)) == pos) {
                if (first < 0) first = x;
                last = x;
            }
        return (first + last) / 2;
    };
    return {(boundary(k) + boundary(k + 1)) / 2, y};
}

// Typing after a click, a double click or a drag in a box of 100 $a: the
// characters go where the cataloguer put the caret, one by one, and the
// focus goes on only after the box's last position.
TEST_F(CodedFieldDialogs, TypingAfterTheMouseFillsTheBoxFromTheCaret) {
    ScopedScriptedPrompts prompts;
    const QString value = "20310506d1996    em y0chiy50      ea";
    constexpr int kYear2 = 3;  // 出版年2(13-16)
    struct Case {
        const char* name;
        QString year2;          // the box's text before
        enum { Click, DoubleClick, Drag } how;
        int at;                 // the character clicked (Drag: from 0 to it)
        QString typed;
        QString after;          // the box's text after
        bool focusMoves;        // the next group's box has the focus afterwards
    } cases[] = {
        {"click in the middle of an empty box", "    ", Case::Click, 2, "1997", "1997", true},
        {"click at the end of an empty box", "    ", Case::Click, 3, "1997", "1997", true},
        {"click after typed characters", "19  ", Case::Click, 3, "97", "1997", true},
        {"click on a character", "1996", Case::Click, 2, "7", "1976", false},
        {"double click over the year", "1996", Case::DoubleClick, 1, "1995", "1995", true},
        {"drag over the year", "1996", Case::Drag, 3, "1995", "1995", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString v = value;
        v.replace(13, 4, c.year2);
        formedit d(Request("100a", v));
        Show(d);
        QLineEdit* box = d.mskcontent[kYear2];
        ASSERT_EQ(d.lblcap[kYear2]->text(), "出版年2(13-16)");
        // The focus starts elsewhere, as when the dialog opens.
        ASSERT_FALSE(box->hasFocus());
        const QPoint at = CharPoint(box, c.at);
        if (c.how == Case::Click) {
            QTest::mouseClick(box, Qt::LeftButton, {}, at);
        } else if (c.how == Case::DoubleClick) {
            QTest::mouseClick(box, Qt::LeftButton, {}, at);
            QTest::mouseDClick(box, Qt::LeftButton, {}, at);
        } else {
            QTest::mousePress(box, Qt::LeftButton, {}, CharPoint(box, 0));
            QMouseEvent move(QEvent::MouseMove, at, box->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(box, &move);
            QTest::mouseRelease(box, Qt::LeftButton, {}, at);
        }
        ASSERT_TRUE(box->hasFocus());
        ASSERT_TRUE(TypeIntoFocus(c.typed));
        EXPECT_EQ(box->text(), c.after);
        EXPECT_EQ(d.mskall->text().mid(13, 4), c.after);
        // Nothing spilled into the groups around it.
        EXPECT_EQ(d.mskall->text().left(13), v.left(13));
        EXPECT_EQ(d.mskall->text().mid(17), v.mid(17));
        EXPECT_EQ(d.mskcontent[kYear2 + 1]->hasFocus(), c.focusMoves);
    }
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

// One click on a code of the list writes it once, at the caret; a second
// click on the same (current) code writes it again at the next position;
// the arrow keys choose too.
TEST_F(CodedFieldDialogs, AClickOnAListCodeWritesItOnce) {
    ScopedScriptedPrompts prompts;
    struct Case {
        const char* name;
        QString code;
        QString value;
        int group;
        QString entry;
        QString once;   // the box after one click
        QString twice;  // after a second click on the same entry
    } cases[] = {
        {"105 $a 图表", "105a", "y   z   000yy", 0, "b 地图", "b   ", "bb  "},
        {"100 $a 阅读对象", "100a", "20310506d2020    em y0chiy50      ea", 4, "b 学龄前儿童", "bm ", "bb "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        formedit d(Request(c.code, c.value));
        Show(d);
        QLineEdit* box = d.mskcontent[c.group];
        QTest::mouseClick(box, Qt::LeftButton, {}, CharPoint(box, 0));
        ASSERT_TRUE(box->hasFocus());
        ASSERT_TRUE(ClickItemByText(*d.List1, c.entry));
        EXPECT_EQ(box->text(), c.once);
        EXPECT_EQ(d.mskall->text().mid(d.model().groups()[c.group].first, box->text().size()), c.once);
        EXPECT_TRUE(box->hasFocus());
        ASSERT_TRUE(ClickItemByText(*d.List1, c.entry));
        EXPECT_EQ(box->text(), c.twice);
    }
    {
        // Down in the list writes the next entry's code once.
        formedit d(Request("105a", "y   z   000yy"));
        Show(d);
        QLineEdit* box = d.mskcontent[0];
        QTest::mouseClick(box, Qt::LeftButton, {}, CharPoint(box, 1));
        ASSERT_TRUE(ClickItemByText(*d.List1, "a 插图"));
        EXPECT_EQ(box->text(), "ya  ");
        d.List1->setFocus();
        PressKey(d.List1, Qt::Key_Down);
        EXPECT_EQ(d.List1->currentItem()->text(), "b 地图");
        EXPECT_EQ(box->text(), "yab ");
    }
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

TEST_F(CodedFieldDialogs, AGroupWithoutListSaysSoAndEmptiesTheList) {
    ScopedScriptedPrompts prompts;
    // The reference database has no rows for a map of the Russian variant;
    // a 100 $a group without a row is made here by asking for 100a of a type
    // the data does not list.
    formedit d(Request("100a", "20200101d2020    em y0chiy50      ea"), nullptr,
               [](const QString&, const QString& position) -> std::optional<PositionValues> {
                   if (position == "8") return PositionValues{"a 甲,b 乙", "ab"};
                   return std::nullopt;
               });
    Show(d);
    Focus(d.mskcontent[1]);
    EXPECT_EQ(d.List1->count(), 2);
    Focus(d.mskcontent[2]);
    EXPECT_EQ(d.List1->count(), 0);
    EXPECT_TRUE(prompts.messages().contains("没找到记录"));
    QTest::keyClick(d.mskcontent[2], 'Z');  // no row: not restricted
    EXPECT_EQ(d.mskall->text().mid(9, 1), "Z");
    d.CancelButton->click();
    EXPECT_EQ(d.valuestring, "||||");
    EXPECT_FALSE(d.result());
}

TEST_F(CodedFieldDialogs, CancelAndTheCloseBoxReturnNothing) {
    ScopedScriptedPrompts prompts;
    for (int way = 0; way < 3; ++way) {
        formedit d(Request("008", kBook008));
        Show(d);
        Focus(d.mskcontent[1]);
        QTest::keyClick(d.mskcontent[1], 'm');
        EXPECT_EQ(d.mskall->text().mid(6, 1), "m");
        if (way == 0) d.CancelButton->click();
        else if (way == 1) d.close();
        else PressKey(&d, Qt::Key_Escape);
        EXPECT_EQ(d.valuestring, "||||") << way;
    }
}

// ---------------------------------------------------------------------------
// form000

TEST_F(CodedFieldDialogs, LeaderTickIsOnePerPosition) {
    form000 d("nam   a", "usmarc");
    Show(d);
    d.Option1[3]->click();
    ASSERT_EQ(d.List1->count(), 2);
    EXPECT_EQ(d.List1->item(0)->checkState(), Qt::Checked);
    d.List1->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(d.List1->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.txtContent->text(), "nama  a");
    EXPECT_EQ(d.Text1[3]->text(), "a");
    // Unticking writes the code all the same.
    d.List1->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(d.txtContent->text(), "nama  a");
    d.Option1[5]->click();
    EXPECT_EQ(d.List1->item(0)->checkState(), Qt::Checked);  // "#<=>完全级": the blank
    d.cmdsubmit->click();
    EXPECT_EQ(d.result(), "nama  a");
    form000 closed("nam   a", "usmarc");
    Show(closed);
    closed.close();
    EXPECT_FALSE(closed.result());
}

// A MARC 21 leader's /19 has its own option after /18, its codes ticked by
// the value; a choice there changes only /19, and OK gives the whole value.
// A CNMARC leader shows the seven.
TEST_F(CodedFieldDialogs, Marc21LeaderShowsAndSetsLeader19) {
    form000 d("nam a7ia", "usmarc");
    Show(d);
    ASSERT_EQ(d.Option1.size(), 8);
    EXPECT_EQ(d.Option1[7]->text(), QString::fromUtf8("多部分资源记录级别(19)"));
    EXPECT_EQ(d.Text1[7]->text(), "a");
    EXPECT_EQ(d.txtContent->text(), "nam a7ia");
    d.Option1[7]->click();
    ASSERT_EQ(d.List1->count(), 4);
    EXPECT_EQ(d.List1->item(1)->checkState(), Qt::Checked);
    d.List1->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(d.List1->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.txtContent->text(), "nam a7ib");
    EXPECT_EQ(d.Text1[7]->text(), "b");
    d.cmdsubmit->click();
    EXPECT_EQ(d.result(), "nam a7ib");

    form000 cn("nam0 22", "cnmarc");
    Show(cn);
    EXPECT_EQ(cn.Option1.size(), 7);
    EXPECT_EQ(cn.Text1.size(), 7);
}

// ---------------------------------------------------------------------------
// Dlg_SpecialChar

QStringList Column(QTableWidget* grid, int col) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
    return out;
}

TEST_F(CodedFieldDialogs, PickerSetGridRowsAndWholeCharacters) {
    const QString big = QString::fromUcs4(U"\U00020000");
    SaveSetting("d3950urodir", "SpecialChar\\Member", "big", "大字");
    SaveSetting("d3950urodir", "SpecialChar\\big", "chars", big + "a");
    Dlg_SpecialChar d("register", "abc", 1);
    Show(d);
    EXPECT_EQ(d.windowTitle(), "特殊字符集输入");
    EXPECT_FALSE(d.LstKind->isVisible());
    EXPECT_EQ(d.height(), 4115 / 15);
    EXPECT_EQ(d.MSG_SC->columnCount(), 9);
    EXPECT_EQ(d.MSG_SC->horizontalHeaderItem(0)->text(), "字符集类型");
    const QStringList names = Column(d.MSG_SC, 0);
    const qsizetype greek = names.indexOf("希腊字母");
    ASSERT_GE(greek, 0);
    EXPECT_EQ(names.mid(greek, 7), QStringList({"希腊字母", "1", "2", "3", "4", "5", "西里尔字母"}));
    const int bigRow = int(names.indexOf("大字"));
    ASSERT_GE(bigRow, 0);
    EXPECT_EQ(d.MSG_SC->item(bigRow, 1)->text(), big);
    EXPECT_EQ(d.MSG_SC->item(bigRow, 2)->text(), "a");

    // The set-name column inserts nothing; a character cell inserts at the caret.
    d.MSG_SC->setCurrentCell(bigRow, 0);
    d.Command_Insert->click();
    EXPECT_EQ(d.TextBox_Source->text(), "abc");
    d.TextBox_Source->setCursorPosition(1);
    d.MSG_SC->setCurrentCell(bigRow, 1);
    d.Command_Insert->click();
    EXPECT_EQ(d.TextBox_Source->text(), "a" + big + "bc");
    EXPECT_TRUE(d.TextBox_Source->hasFocus());
    d.OKButton->click();
    EXPECT_EQ(d.FormType, "OK");
    EXPECT_EQ(d.ReturnString, "a" + big + "bc");
    EXPECT_EQ(d.ReturnPos, 3);
}

TEST_F(CodedFieldDialogs, PickerCancelAndCloseBox) {
    {
        Dlg_SpecialChar d("all", "abc", 1);
        Show(d);
        d.MSG_SC->setCurrentCell(2, 3);
        d.Command_Insert->click();
        EXPECT_NE(d.TextBox_Source->text(), "abc");
        d.CancelButton->click();
        EXPECT_EQ(d.FormType, "Cancel");
        EXPECT_TRUE(d.ReturnString.isEmpty());
    }
    {
        Dlg_SpecialChar d("all", "abc", 1);
        Show(d);
        d.MSG_SC->setCurrentCell(0, 0);  // " "
        d.MSG_SC->setCurrentCell(0, 1);  // "!"
        d.Command_Insert->click();
        d.close();
        EXPECT_EQ(d.FormType, "OK");
        EXPECT_EQ(d.ReturnString, "a!bc");
        EXPECT_EQ(d.ReturnPos, 2);
    }
    // No registered set: an empty grid.
    SettingsStore::instance();
    for (const SettingPair& p : GetAllSettings("d3950urodir", "SpecialChar\\Member"))
        DeleteSetting("d3950urodir", "SpecialChar\\Member", p.first);
    Dlg_SpecialChar none("register", "", 0);
    for (int c = 0; c < none.MSG_SC->columnCount(); ++c)
        EXPECT_TRUE(!none.MSG_SC->item(0, c) || none.MSG_SC->item(0, c)->text().isEmpty());
}

TEST_F(CodedFieldDialogs, PickerBlocksByCategoryWithTheMagnifier) {
    Dlg_SpecialChar d("all", "", 0);
    Show(d);
    EXPECT_EQ(d.height(), 4615 / 15);
    EXPECT_EQ(d.MSG_SC->columnCount(), 14);
    EXPECT_EQ(d.LstKind->currentText(), "拉丁语");
    EXPECT_EQ(d.LstSubKind->currentText(), "全部");
    int count = 0;
    for (int r = 0; r < d.MSG_SC->rowCount(); ++r)
        for (int c = 0; c < 14; ++c) count += d.MSG_SC->item(r, c) && !d.MSG_SC->item(r, c)->text().isEmpty();
    EXPECT_EQ(count, 433);
    // 其他/全部: the box-drawing characters come after the other six lists.
    d.LstKind->setCurrentText("其他");
    d.LstKind_Click();
    EXPECT_EQ(d.LstSubKind->count(), 8);
    const QStringList other =
        CharactersOfRanges(SpecialCharRanges("其他", "全部"));
    const int at = int(other.indexOf(QString(QChar(9472))));
    EXPECT_EQ(d.MSG_SC->item(at / 14, at % 14)->text(), QString(QChar(9472)));
    // A press on a cell shows it magnified over the grid.
    const QRect cell = d.MSG_SC->visualRect(d.MSG_SC->model()->index(1, 2));
    QTest::mousePress(d.MSG_SC->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(d.MSG_SC->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(d.Pictext->isVisible());
    EXPECT_EQ(d.lbltext->text(), d.MSG_SC->item(1, 2)->text());
    PressKey(d.MSG_SC, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(d.lbltext->text(), d.MSG_SC->item(1, 3)->text());
    // A double click inserts and hides the magnifier.
    const QRect next = d.MSG_SC->visualRect(d.MSG_SC->model()->index(1, 3));
    QTest::mouseClick(d.MSG_SC->viewport(), Qt::LeftButton, {}, next.center());
    QTest::mouseDClick(d.MSG_SC->viewport(), Qt::LeftButton, {}, next.center());
    EXPECT_FALSE(d.Pictext->isVisible());
    EXPECT_EQ(d.TextBox_Source->text(), d.MSG_SC->item(1, 3)->text());
}

// ---------------------------------------------------------------------------
// Pictures

TEST_F(CodedFieldDialogs, Screenshots) {
    ScopedScriptedPrompts prompts;
    {
        form000 d("nam   a", "usmarc");
        Show(d);
        d.Option1[1]->click();
        Snap(d, "aids-form000.png");
    }
    {
        formedit d(Request("008", kBook008));
        Show(d);
        Focus(d.mskcontent[1]);
        Snap(d, "aids-formedit-008.png");
    }
    {
        formedit d(Request("100a", "20310506d2020    em y0chiy50      ea"));
        Show(d);
        Focus(d.mskcontent[7]);
        Snap(d, "aids-formedit-100a.png");
    }
    {
        Dlg_SpecialChar d("register", "Zhong", 5);
        Show(d);
        d.MSG_SC->setCurrentCell(0, 1);
        Snap(d, "aids-specialchar-register.png");
    }
    {
        Dlg_SpecialChar d("all", "Caf", 3);
        Show(d);
        // A press on "é" (row 10 of 拉丁语/全部) shows the magnifier.
        d.MSG_SC->scrollToItem(d.MSG_SC->item(10, 0));
        const QRect cell = d.MSG_SC->visualRect(d.MSG_SC->model()->index(10, 5));
        QTest::mousePress(d.MSG_SC->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(d.MSG_SC->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(d.Pictext->isVisible());
        Snap(d, "aids-specialchar-all.png");
    }
    {
        // The vocabulary menu of 338 $a with its "unmediated" submenu open.
        auto store = ReferenceStore::Open();
        const VocabularyMenu menu = BuildVocabularyMenu(store->ControlledVocabulary("338a"));
        QWidget host;
        host.resize(520, 420);
        Show(host);
        QMenu* popup = BuildVocabularyPopup(menu, &host);
        popup->popup(host.mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        QAction* group = nullptr;
        for (QAction* a : popup->actions())
            if (a->text() == "unmediated") group = a;
        ASSERT_TRUE(group);
        popup->setActiveAction(group);
        PressKey(popup, Qt::Key_Right);
        ASSERT_TRUE(QTest::qWaitFor([&] { return group->menu()->isVisible(); }, kWaitLimitMs));  // the submenu opens
        QImage image = host.grab().toImage();
        {
            QPainter p(&image);
            p.drawPixmap(host.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
            p.drawPixmap(host.mapFromGlobal(group->menu()->mapToGlobal(QPoint(0, 0))), group->menu()->grab());
        }
        ASSERT_TRUE(image.save(QDir(ScreenshotDir()).filePath("aids-vocabulary-menu.png")));
        group->menu()->close();
        popup->close();
        delete popup;
    }
}

}  // namespace
