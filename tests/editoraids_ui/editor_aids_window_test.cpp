// The cataloguing aids wired into the real editor window and search window:
// each command reached the way the user reaches it (menu item, toolbar key,
// Ctrl key, a commit in the grid), on a freshly seeded home, with scripted
// prompts, and the record checked afterwards.
#include "aids_window_fixture.h"
#include "../search/z_test_support.h"
#include "aids/isbn_prefix.h"
#include "aids/reference_store.h"
#include "aids/ui/frmTable_ISBN.h"
#include "aids/ui/frmpyts.h"
#include "aids/ui/isbn_dialogs.h"
#include "editor/ui/record_grid_control.h"
#include "editoraids/ui/editor_aids_commands.h"
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"
#include "searchwindow/search_window_context.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "ui_input.h"

#include "modal_answer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>


namespace {

using celltest::FieldSpec;

// The aids fixture with this file's commit and lookup helpers.
class AidsInEditorWindow : public EditorAidsFixture {
protected:

    // Replaces the text of the content cell at `row` as typed and commits it with Enter.
    void Commit(int row, const QString& text, int col = 5) {
        ClickCell(row, col);
        auto* edit = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(edit) << row;
        edit->selectAll();
        Type(text);
        Key(Qt::Key_Return);
    }
    void Trigger(const QString& menuItem) {
        QAction* a = w->MenuItem(menuItem);
        ASSERT_TRUE(a) << menuItem.toStdString();
        a->trigger();
        QApplication::processEvents();
    }
    void Tool(const QString& key) {
        QAction* a = w->ToolButton(key);
        ASSERT_TRUE(a) << key.toStdString();
        ASSERT_TRUE(a->isEnabled()) << key.toStdString();
        a->trigger();
        QApplication::processEvents();
    }

    // The record as "tag content" lines.
    QStringList Fields() const {
        QStringList out;
        const colfield& r = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= r.count(); ++i) out << r.Item(i).id + " " + r.Item(i).contentrefresh();
        return out;
    }
    // The grid's field rows as "tag content", in grid order.
    QStringList FieldRows() {
        QStringList out;
        for (int r = 2; r < G().Rows(); ++r)
            if (!G().TextMatrix(r, 2).isEmpty()) out << G().TextMatrix(r, 2) + " " + G().TextMatrix(r, 5);
        return out;
    }
};

const std::initializer_list<FieldSpec> kCnRecord = {
    {"001", "", "012345678"},
    {"200", "1 ", "|a旧题名"},
    {"701", " 0", "|a张三,"},
    {"702", " 0", "|a李四"},
};

// A committed 200 $a gets its pinyin subfield right after it, and the
// commit again replaces it.
TEST_F(AidsInEditorWindow, CommittedTitleGetsItsPinyinSubfield) {
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    ScopedScriptedPrompts prompts;
    Commit(Row("200", "|a"), "重庆银行年鉴");
    EXPECT_EQ(Fields().value(1), "200 |a重庆银行年鉴|Achong qing yin hang nian jian");
    EXPECT_EQ(G().TextMatrix(Row("200", "|A"), 5), "chong qing yin hang nian jian");
    Commit(Row("200", "|a"), "2008年北京");
    EXPECT_EQ(Fields().value(1), "200 |a2008年北京|A2008 nian bei jing");
    EXPECT_EQ(FieldRows().value(1), "200 |a2008年北京|A2008 nian bei jing");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

// A reading the data cannot decide is asked in the chooser over the window;
// the reading chosen there is the one written.
TEST_F(AidsInEditorWindow, PolyphoneIsAskedInTheChooser) {
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    ScopedScriptedPrompts prompts;
    QStringList asked;
    QPoint at;
    OnNextModal(nullptr, [&asked, &at](QWidget* m) {
        auto* chooser = qobject_cast<frmpyts*>(m);
        if (!chooser) return;
        at = chooser->pos();
        asked << chooser->Frame1->title() << chooser->lbl1->text() << chooser->cmb1->itemText(0);
        chooser->cmb1->setCurrentIndex(chooser->cmb1->findText("chong"));
        PressKey(chooser->cmb1, Qt::Key_Return);
    });
    Commit(Row("200", "|a"), "重走长征路");
    EXPECT_EQ(asked, QStringList({"200|a", "重", "zhong"}));
    // The chooser stands 300 twips from the window's left and 1200 twips
    // below the top of its record grid.
    const int gridTop = w->fg3->mapTo(w, QPoint(0, 0)).y();
    ASSERT_GT(gridTop, 0);
    EXPECT_EQ(at, w->mapToGlobal(QPoint(TwipsToPixels(300), gridTop + TwipsToPixels(1200))));
    EXPECT_EQ(Fields().value(1), "200 |a重走长征路|Achong zou chang zheng lu");
}

// 生成所有拼音 through its menu item, its toolbar key and Ctrl+P on the
// grid: every "P" subfield of the record; 生成拼音子字段 only the current
// field's.
TEST_F(AidsInEditorWindow, AllPinyinByEveryWayAndFieldPinyinByItsKey) {
    const QStringList all = {"001 012345678", "200 |a旧题名|Ajiu ti ming", "701 |a张三,|Azhang san",
                             "702 |a李四|Ali si"};
    const std::function<void()> ways[] = {
        [this] { Trigger("mnupy"); },
        [this] { Tool("createallpy"); },
        [this] {
            ClickCell(Row("200"), 5);
            Key(Qt::Key_P, Qt::ControlModifier);
        },
    };
    int n = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(n++);
        ASSERT_TRUE(Open("cnmarc", kCnRecord));
        ScopedScriptedPrompts prompts;
        way();
        EXPECT_EQ(Fields(), all);
        EXPECT_EQ(FieldRows().value(2), "701 |a张三,|Azhang san") << FieldRows().join(" / ").toStdString();
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
    }
    // The current field only, and a USMARC record gets nothing from the menu.
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    ClickCell(Row("701"), 2);
    Tool("createpyzd");
    EXPECT_EQ(Fields(), QStringList({"001 012345678", "200 |a旧题名", "701 |a张三,|Azhang san", "702 |a李四"}));
    ASSERT_TRUE(Open("usmarc", {{"001", "", "1"}, {"245", "10", "|a重庆银行年鉴"}}));
    Trigger("mnupy");
    EXPECT_EQ(Fields(), QStringList({"001 1", "245 |a重庆银行年鉴"}));
}

// 200 $f committed gives its 701 entries; 全部自动生成关联字段 fills 210 and
// 102 from the ISBN and adds no entry that is already there.
TEST_F(AidsInEditorWindow, ResponsibilityAndIsbnGiveTheirFields) {
    ASSERT_TRUE(Open("cnmarc", {{"001", "", "012345678"},
                                {"010", "  ", "|a978-7-111-23456-7"},
                                {"102", "  ", "|aCN"},
                                {"200", "1 ", "|a题名|f王五"},
                                {"210", "  ", "|d2008"},
                                {"702", " 0", "|a赵六"}}));
    ScopedScriptedPrompts prompts;
    Commit(Row("200", "|f"), "张三，李四, 王五");
    QStringList expected = {"001 012345678",  "010 |a978-7-111-23456-7", "102 |aCN",      "200 |a题名|f张三，李四, 王五",
                            "210 |d2008",     "701 |a张三",              "701 |a李四",    "701 |a王五",
                            "702 |a赵六"};
    EXPECT_EQ(Fields(), expected);
    Tool("createrelative");
    expected[2] = "102 |aCN|b110000";
    expected[4] = "210 |a北京|c机械工业出版社|d2008";
    EXPECT_EQ(Fields(), expected);
    EXPECT_EQ(FieldRows().value(4), "210 |a北京|c机械工业出版社|d2008");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}

// An ISBN the lookup cannot cut (letters where the group and publisher
// digits stand, typed short or pasted 5,000 characters long, or too short)
// committed in 010 $a gets the one plain refusal, never a numbered error box
// that repeats what was typed; the field keeps what was typed and 102 and
// 210 stay as they were.
TEST_F(AidsInEditorWindow, AnIsbnTheLookupCannotCutGetsThePlainRefusal) {
    ASSERT_TRUE(Open("cnmarc", {{"001", "", "012345678"},
                                {"010", "  ", "|a978-7-111-23456-7"},
                                {"102", "  ", "|aCN"},
                                {"200", "1 ", "|a题名"},
                                {"210", "  ", "|d2008"}}));
    const QString longIsbn = QStringLiteral("3r978-7-02-000220-19mkd") + QString(5000, QLatin1Char('x'));
    struct Case {
        QString isbn;
        bool pasted;
    } cases[] = {{QStringLiteral("st978-7-02-000220-1"), false}, {longIsbn, true}, {QStringLiteral("7-111-2"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isbn.left(30).toStdString());
        ScopedScriptedPrompts prompts;
        const int row = Row("010", "|a");
        ClickCell(row, 5);
        auto* edit = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(edit);
        edit->selectAll();
        if (c.pasted) {
            QApplication::clipboard()->setText(c.isbn);
            Key(Qt::Key_V, Qt::ControlModifier);
        } else {
            Type(c.isbn);
        }
        Key(Qt::Key_Return);
        EXPECT_EQ(prompts.messages(), (QStringList{"ISBN号输入有误"}));
        EXPECT_EQ(Fields(), (QStringList{"001 012345678", "010 |a" + c.isbn, "102 |aCN", "200 |a题名", "210 |d2008"}));
    }
    QApplication::clipboard()->clear();
}

// The hidden 设置馆代码 item sets the library code; 添加馆藏字段 adds
// a 920 of it before 998, and its $a shows the library's name as a tooltip.
TEST_F(AidsInEditorWindow, LibraryCodeAndHoldingsField) {
    ASSERT_TRUE(Open("cnmarc", {{"001", "", "1"}, {"200", "1 ", "|a题名"}, {"920", "  ", "|a110001|b馆藏|z2"},
                                {"998", "  ", "|aX"}}));
    ScopedScriptedPrompts prompts;
    QAction* item = w->MenuItem("mnusetlibcode");
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isVisible());
    OnNextModal(nullptr, [](QWidget* m) {
        auto* d = qobject_cast<frminputcode*>(m);
        if (!d) return;
        d->txtcode->clear();
        QTest::keyClicks(d->txtcode, "100010");
        d->cmdOK->click();
    });
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ReadLibraryCode(), "100010");
    Tool("addgc");
    EXPECT_EQ(Fields(), QStringList({"001 1", "200 |a题名", "920 |a110001|b馆藏|z2", "920 |a100010|z1",
                                    "998 |aX"}));
    EXPECT_EQ(FieldRows().value(3), "920 |a100010|z1");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();

    // The tooltip of a 920 $a names the library of its code.
    const int row = Row("920", "|a");
    ClickCell(row, 5);
    if (C()->EditorWidget()) Key(Qt::Key_Escape);
    const QPoint at = CellRect(row, 5).center();
    QMouseEvent move(QEvent::MouseMove, at, C()->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(C()->viewport(), &move);
    QApplication::processEvents();
    EXPECT_EQ(C()->viewport()->toolTip(), "演示成员馆（北京）");
}

// Ctrl+L on a heading of an authority-controlled field opens an authority
// lookup on its $a; the heading handed back is written into the field.
TEST_F(AidsInEditorWindow, CtrlLStartsAnAuthorityLookupAndTheHeadingComesBack) {
    // The lookup window searches the demo catalogue's authority database.
    ztest::TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--demo")}));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\UnionGF"), QStringLiteral("port"), QString::number(server.port()));
    ASSERT_TRUE(Open("usmarc", {{"001", "", "1"}, {"100", "1 ", "|aSmith"}, {"245", "10", "|aTitle"}}));
    ScopedScriptedPrompts prompts;
    auto lookups = [this] {
        QStringList out;
        for (const auto& s : frame->frm_querywin)
            if (s && s->winstate.startsWith("gf_default"))
                out << s->winstate + " " + s->str_RPN_Query + " editor " + (s->lookupEditor ? s->lookupEditor->Tag() : "none");
        return out;
    };
    // Not on a field without authority control.
    ClickCell(Row("245"), 2);
    PressKey(C(), Qt::Key_L, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(lookups().isEmpty());
    EXPECT_TRUE(w->state.str_authoritytag.isEmpty());

    ClickCell(Row("100", "|a"), 2);
    PressKey(C(), Qt::Key_L, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(lookups().size(), 1);
    EXPECT_TRUE(lookups().first().startsWith("gf_default1 ")) << lookups().first().toStdString();
    EXPECT_TRUE(lookups().first().contains("Smith")) << lookups().first().toStdString();
    // The lookup window knows which editor's heading it looks up.
    EXPECT_TRUE(lookups().first().endsWith(" editor " + w->Tag())) << lookups().first().toStdString();
    EXPECT_FALSE(w->Tag().isEmpty());
    EXPECT_EQ(w->state.str_authoritytag, "100");
    ASSERT_EQ(w->state.aatempfield.count(), 1);
    EXPECT_EQ(w->state.aatempfield.Item(1).contentrefresh(), "|aSmith");

    // The lookup hands the chosen heading back.
    w->state.aatempfield = colfield();
    w->state.aatempfield.marctype = "usmarc";
    w->state.aatempfield.append("100", "1 ", "|aSmith, John|0VSK  0000001|=VSK  0000001", "usmarc", "nothing");
    EditorServices().modifyNode(*w);
    EXPECT_EQ(Fields().value(1), "100 |aSmith, John|0VSK  0000001|=VSK  0000001");
    EXPECT_EQ(G().TextMatrix(Row("100"), 5), "|aSmith, John|0VSK  0000001|=VSK  0000001");
    EXPECT_EQ(G().TextMatrix(Row("100", "|a"), 5), "Smith, John");
    EXPECT_TRUE(w->state.str_authoritytag.isEmpty());
    EXPECT_EQ(w->state.aatempfield.count(), 0);

    // None pending: nothing changes.
    w->state.aatempfield.append("100", "1 ", "|aJones", "usmarc", "nothing");
    EditorServices().modifyNode(*w);
    EXPECT_EQ(Fields().value(1), "100 |aSmith, John|0VSK  0000001|=VSK  0000001");
}

// The search window's key 维护ISBN信息 opens the ISBN table window, modeless,
// listing the cataloguers' own prefixes.
TEST_F(AidsInEditorWindow, SearchWindowKeyOpensTheIsbnTable) {
    {
        auto store = ReferenceStore::Open();
        store->AddPlace("演示省", "演示城", "999999");
        store->AddIsbnPrefix({"75678", "演示城", "演示出版社", {}, {}});
    }
    frmqueryresult* s = OpenSearchWindow("select", QString(), "cnmarc");
    ASSERT_TRUE(s);
    QApplication::processEvents();
    QAction* key = s->findChild<QAction*>("corisbn");
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->isEnabled());
    ScopedScriptedPrompts prompts;
    s->Toolbar1_ButtonClick("corisbn");
    QApplication::processEvents();
    frmTable_ISBN* table = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<frmTable_ISBN*>(top); t && t->isVisible()) table = t;
    ASSERT_TRUE(table);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(table->table());
    ASSERT_EQ(table->table()->Rows(), 2);
    EXPECT_EQ(table->table()->Text(1, 1), "75678");
    EXPECT_EQ(table->table()->Text(1, 2), "演示城");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
    table->close();
}

}  // namespace
