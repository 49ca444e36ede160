// The prefix, place and library-code dialogs with their real widgets.
#include "aids/isbn_prefix.h"
#include "aids/ui/isbn_dialogs.h"
#include "aids_ui_support.h"
#include "ui_input.h"
#include "platform/database.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "wait_limits.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the dialogs through their own widgets and checks what each leaves behind: the scripted
// messages, the hand-over fields, the saved rows or the saved setting. An IsbnHandOver carries the
// prefix into frmISBN in str_isbnpub, and the same field brings the answer back, so a test reads
// it once the dialog is gone. A modal dialog holds up the call that opens it, so its steps are
// queued with OnNextModal before that call.
class IsbnDialogsUi : public AidsUiFixture {
protected:
    // Opens the store anew, so it counts what was saved and not what a dialog shows. Rows added
    // through the dialogs carry edit=1, which keeps delivered rows out of the count. The table
    // name is pasted into the SQL, so pass a literal.
    int UserRows(const QString& table) {
        return ReferenceStore::Open()->database().Scalar("SELECT COUNT(*) FROM " + table + " WHERE edit=1").toInt();
    }
};

TEST_F(IsbnDialogsUi, PlaceBoxCompletesAndTypingGoesOn) {
    IsbnHandOver hand{"75678", {}};
    frmISBN d(hand);
    d.show();
    EXPECT_EQ(d.windowTitle(), "ISBN录入窗口");
    EXPECT_EQ(d.txt_isbn->text(), "75678");
    EXPECT_FALSE(d.txt_isbn->isEnabled());
    EXPECT_EQ(d.cmb_cbd->itemText(0), "北京");
    QLineEdit* box = d.cmb_cbd->lineEdit();
    box->setFocus();
    // The completed tail is left selected, so the next key replaces it instead of landing behind
    // it.
    TypeText(box, "绵");
    EXPECT_EQ(box->text(), "绵阳");
    EXPECT_EQ(box->selectedText(), "阳");
    // This key overwrites the selected 阳, giving 绵竹, which is then completed to 绵竹市.
    TypeText(box, "竹");
    EXPECT_EQ(box->text(), "绵竹市");
    EXPECT_EQ(box->selectedText(), "市");
    // Deleting is left alone, so the box can be emptied.
    PressKey(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "绵竹");
    // Nothing begins with it: the first place of the list.
    box->clear();
    QTest::keyClicks(box, "X");
    EXPECT_EQ(box->text(), "北京");
}

TEST_F(IsbnDialogsUi, RegistersPrefixWithANewPlace) {
    ScopedScriptedPrompts prompts;
    IsbnHandOver hand{"75678", {}};
    frmISBN d(hand);
    d.show();
    // The place is checked before the publisher, so with both empty only the place is asked for.
    QTest::mouseClick(d.cmd_add, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(), (QStringList{"请选择出版地!"}));
    d.cmb_cbd->setEditText("北京");
    QTest::mouseClick(d.cmd_add, Qt::LeftButton);
    EXPECT_EQ(prompts.messages().last(), "请输入出版社!");
    EXPECT_TRUE(d.isVisible());

    // The place dialog: a place already there is refused, then a new one.
    OnNextModal(
        [&](QWidget* w) {
            // A failed ASSERT in here leaves only the lambda; the test body goes on after the
            // modal call.
            auto* c = qobject_cast<frmcbd*>(w);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->windowTitle(), "出版地录入窗口");
            QTest::mouseClick(c->cmd_ok, Qt::LeftButton);
            c->txt_province->setText("四川省");
            QTest::mouseClick(c->cmd_ok, Qt::LeftButton);
            c->txt_cbd->setText(" 绵阳 ");
            QTest::mouseClick(c->cmd_ok, Qt::LeftButton);
            // The zip is the last empty field, so filling it lets the click reach the check for an
            // existing place. That check finds 绵阳 despite the blanks typed around it.
            c->txt_zip->setText("510799");
            QTest::mouseClick(c->cmd_ok, Qt::LeftButton);
            EXPECT_TRUE(c->isVisible());
            c->txt_province->setText(" 演示省");
            c->txt_cbd->setText("演示城 ");
            c->txt_zip->setText("9999990");
            EXPECT_EQ(c->txt_zip->text(), "999999");
            QTest::mouseClick(c->cmd_ok, Qt::LeftButton);
        },
        &d);
    // Returns only after the place dialog has closed, so the messages and the new place can be
    // checked straight away.
    QTest::mouseClick(d.cmd_addcbd, Qt::LeftButton);
    // The first two messages came from the add button above, hence mid(2).
    EXPECT_EQ(prompts.messages().mid(2), (QStringList{"请输入出版地所在省份!", "请输入出版地!", "请输入出版地的邮政编码!",
                                                      "你输入的出版地库中已存在!"}));
    EXPECT_EQ(hand.str_cbd, "演示城");
    EXPECT_EQ(d.cmb_cbd->currentText(), "演示城");
    auto store = ReferenceStore::Open();
    EXPECT_TRUE(store->PlaceExists("演示城", " 演示省"));  // the province as typed
    EXPECT_EQ(store->FindPlace("演示城")->cbdcode, "999999");

    d.txt_cbs->setText(" 演示出版社 ");
    d.txt_npub->setText("演示社");
    QTest::mouseClick(d.cmd_add, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    // Place and publisher are joined by "||", with the publisher's outer blanks removed.
    EXPECT_EQ(hand.str_isbnpub, "演示城||演示出版社");
    const auto row = store->FindIsbnPrefix("75678");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->cbs, "演示出版社");
    EXPECT_EQ(row->PUB_N, "演示社");
    // One row in each table: the refused attempts saved nothing.
    EXPECT_EQ(UserRows("Table_ISBN"), 1);
    EXPECT_EQ(UserRows("Table_cbd"), 1);
}

TEST_F(IsbnDialogsUi, CancelAndCloseHandBackNothing) {
    // The place starts as "x" so that the check for an empty str_cbd at the end cannot pass just
    // because nothing was ever set.
    IsbnHandOver hand{"75678", "x"};
    {
        frmISBN d(hand);
        d.show();
        QTest::mouseClick(d.cmd_cancel, Qt::LeftButton);
        EXPECT_TRUE(hand.str_isbnpub.isEmpty());
    }
    // Cancel emptied the field, so the prefix must be put back before the next dialog reads it.
    hand.str_isbnpub = "75678";
    {
        frmISBN d(hand);
        d.show();
        d.close();
        EXPECT_TRUE(hand.str_isbnpub.isEmpty());
    }
    auto store = ReferenceStore::Open();
    frmcbd c(hand, *store);
    c.show();
    c.close();
    EXPECT_TRUE(hand.str_cbd.isEmpty());
    EXPECT_EQ(UserRows("Table_ISBN"), 0);
}

TEST_F(IsbnDialogsUi, LookupShowsThePrefixDialog) {
    ScopedScriptedPrompts prompts;
    // Queued ahead, because the lookup returns only when its prompt and dialog are finished.
    prompts.answer(vbYes);
    QWidget editor;
    editor.show();
    IsbnPrefixDialogsQt dialogs(&editor);
    OnNextModal(
        [](QWidget* w) {
            auto* d = qobject_cast<frmISBN*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->txt_isbn->text(), "75678");
            d->cmb_cbd->setEditText("上海");
            d->txt_cbs->setText("演示出版社");
            QTest::mouseClick(d->cmd_add, Qt::LeftButton);
        },
        &editor);
    auto store = ReferenceStore::Open();
    // Group 7 and publisher 5678 join to the prefix 75678 that the dialog shows. The lookup adds a
    // third part to the dialog's place and publisher: the place's code, here 310000.
    EXPECT_EQ(LookupIsbnPrefix("978-7-5678-1234-5", *store, &dialogs), "上海||演示出版社||310000");
}

TEST_F(IsbnDialogsUi, LibraryCodeIsSavedTrimmed) {
    ScopedScriptedPrompts prompts;
    frminputcode d;
    // Must be set before Load, which picks the captions and the starting text by it.
    d.typestr = "libcode";
    d.Load();
    d.show();
    EXPECT_EQ(d.windowTitle(), "馆代码录入窗体");
    EXPECT_EQ(d.lblLabels0->text(), "馆代码：");
    EXPECT_FALSE(d.txtPassword->isVisible());
    EXPECT_FALSE(d.lblLabels1->isVisible());
    // A lone blank counts as no code.
    d.txtcode->setText(" ");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(), (QStringList{"请输入馆代码"}));
    EXPECT_TRUE(d.isVisible());
    // The leading blank counts towards the limit, so only five digits fit.
    d.txtcode->setText(" 1000101");
    EXPECT_EQ(d.txtcode->text(), " 10001");  // at most 6 characters
    d.txtcode->setText("100010 ");
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(GetSetting(kAppMain, "institution", "name"), "100010");

    // A second dialog shows that Load reads the saved code back, and that Cancel leaves it as it
    // was.
    frminputcode again;
    again.typestr = "libcode";
    again.Load();
    EXPECT_EQ(again.txtcode->text(), "100010");
    again.show();
    again.txtcode->setText("999999");
    QTest::mouseClick(again.cmdCancel, Qt::LeftButton);
    EXPECT_EQ(GetSetting(kAppMain, "institution", "name"), "100010");

    frminputcode number;
    number.typestr = "rid";
    // With "rid" the result comes back in ridstr; the old value makes the change visible.
    number.ridstr = "old";
    number.Load();
    number.show();
    EXPECT_EQ(number.windowTitle(), "记录号输入窗体");
    number.txtcode->setText("12a");
    QTest::mouseClick(number.cmdOK, Qt::LeftButton);
    EXPECT_EQ(prompts.messages().last(), "记录号输入有误");
    number.txtcode->setText("123");
    QTest::mouseClick(number.cmdOK, Qt::LeftButton);
    EXPECT_EQ(number.ridstr, "123");
}

TEST_F(IsbnDialogsUi, Screenshots) {
    // The prefix dialog with a place being typed: "绵" completed to "绵阳",
    // the rest of the name selected, the place box keeping the focus.
    IsbnHandOver hand{"75678", {}};
    frmISBN isbn(hand);
    isbn.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&isbn, kWaitLimitMs));  // typing goes to the active window
    QLineEdit* place = isbn.cmb_cbd->lineEdit();
    place->setFocus();
    // These keys go to whichever widget has the focus, so the place box is focused first. The
    // setText calls below do not move the focus, and the selection stays for the picture.
    ASSERT_TRUE(TypeIntoFocus("绵"));
    isbn.txt_cbs->setText("演示出版社");
    isbn.txt_npub->setText("演示社");
    EXPECT_EQ(isbn.windowTitle(), "ISBN录入窗口");
    EXPECT_EQ(isbn.txt_isbn->text(), "75678");
    EXPECT_EQ(place->text(), "绵阳");
    EXPECT_EQ(place->selectedText(), "阳");
    // The box's line takes its keys through the box, which holds the focus.
    EXPECT_EQ(QApplication::focusWidget(), isbn.cmb_cbd) << FocusedName();
    Snap(isbn, "aids-frmISBN.png");

    // The place dialog filled in.
    auto store = ReferenceStore::Open();
    frmcbd cbd(hand, *store);
    cbd.show();
    cbd.txt_province->setText("演示省");
    cbd.txt_cbd->setText("演示城");
    cbd.txt_zip->setText("999999");
    EXPECT_EQ(cbd.windowTitle(), "出版地录入窗口");
    EXPECT_EQ(cbd.txt_zip->text(), "999999");
    Snap(cbd, "aids-frmcbd.png");

    // The library-code dialog shows the saved code, and no password box.
    SaveLibraryCode("100010");
    frminputcode code;
    code.typestr = "libcode";
    code.Load();
    code.show();
    EXPECT_EQ(code.windowTitle(), "馆代码录入窗体");
    EXPECT_EQ(code.lblLabels0->text(), "馆代码：");
    EXPECT_EQ(code.txtcode->text(), "100010");
    EXPECT_FALSE(code.txtPassword->isVisible());
    Snap(code, "aids-frminputcode.png");
}

}  // namespace
