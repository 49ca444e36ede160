// The grid and the record stay together through the cataloguer's keys,
// clicks and commands, each sent to the shown editor window, offscreen,
// with the real message boxes shown and answered by a click on their
// button: a subfield added over a tag not yet committed, a refused
// indicator left by Esc, the leader wherever its row stands, a cut after a
// refused content edit, a cell opened on a row the tree took the cursor to,
// the pinyin row a commit adds (and a key typed on the grid after it),
// resizes while a cell is edited, a refused tag that a refused save
// leaves open, and an edit begun after the window was brought back.
#include "cell_editing_support.h"
#include "editor_monkey.h"
#include "modal_answer.h"
#include "ui_input.h"

#include "editor/subfield_text.h"
#include "localdb/ui/local_save_commands.h"
#include "platform/ui/guarded_application.h"
#include "platform/ui/qt_prompts.h"
#include "platform/user_prompts.h"
#include "wait_limits.h"
#include "records/iso2709_reader.h"
#include "records/iso2709_writer.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>

using celltest::CellEditing;

namespace {

const std::vector<celltest::FieldSpec> kMarc21 = {
    {"000", "", "cam a a"},
    {"001", "", "us0000000001"},
    {"010", "  ", "|a   00000001 "},
    {"100", "1 ", "|aTwain, Mark,|d1835-1910."},
    {"245", "10", "|aTitle :|bsubtitle /|cby someone."},
    {"260", "  ", "|aNew York :|bHarper,|c1900."},
    {"500", "  ", "|aNote"},
    {"650", " 0", "|aAmerican fiction."},
};

const std::vector<celltest::FieldSpec>& RecordOf(const QString& marc) {
    return marc == QLatin1String("cnmarc") ? celltest::kHongloumengWithHeadings : kMarc21;
}

// The window's message boxes as the program shows them, each answered by a
// click on its 确定 (or its first button); their texts in order.
class ShownBoxes {
public:
    ShownBoxes() : m_previous(SetPrompts(&m_boxes)) {}
    ~ShownBoxes() { SetPrompts(m_previous); }
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    const QStringList& texts() const { return m_texts; }
    void clear() { m_texts.clear(); }
    std::string said() const { return m_texts.join(QStringLiteral(" / ")).toStdString(); }

private:
    QtPrompts m_boxes;
    UserPrompts* m_previous;
    QStringList m_texts;
    ModalAnswer m_answer{QString(), [this](QWidget& dialog) {
                             auto* box = qobject_cast<QMessageBox*>(&dialog);
                             m_texts << (box ? box->text() : dialog.windowTitle());
                             if (ClickButton(dialog, QStringLiteral("确定"))) return;
                             if (box && !box->buttons().isEmpty()) QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
                             else if (auto* d = qobject_cast<QDialog*>(&dialog)) d->reject();
                         }};
};

class GridKeepsRecord : public CellEditing {
protected:
    void SetUp() override {
        CellEditing::SetUp();
        if (HasFatalFailure()) return;
        // The boxes take the focus while they show and give it back to the
        // active window.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        ASSERT_TRUE(GuardedApplication::guarded());
        caughtBefore = GuardedApplication::guarded()->caughtCount();
    }
    // Errors that left a handler and reached the application's guard.
    int Caught() const { return GuardedApplication::guarded()->caughtCount() - caughtBefore; }

    // The key with the text a keyboard sends, to the widget with the focus.
    // A box that closed leaves the offscreen platform with no active
    // window: the frame is made active again, as the window manager does.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        if (!QApplication::focusWidget()) {
            frame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        }
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        PressKey(target, key, mods);
        QApplication::processEvents();
    }
    // The field's content cell clicked open, the caret at the end of its
    // text; null when no line editor opened.
    QLineEdit* ContentOpenAtItsEnd(int row) {
        ClickCell(row, 5);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        if (line) line->end(false);
        return line;
    }

    // A cell edit the window refuses: the cell is clicked open, and the text
    // is pasted at the end of what it shows, or typed over it.
    struct RefusedEdit {
        const char* tag;
        const char* code;   // the subfield's row, or the field's row
        int col;
        const char* typed;  // typed over the cell's text (ASCII), or pasted at its end
        bool paste;
        const char* said;   // the start of the refusal
    };
    void EnterRefusedEdit(int row, const RefusedEdit& e) {
        ClickCell(row, e.col);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line);
        if (e.paste) {
            line->end(false);
            QApplication::clipboard()->setText(QString::fromUtf8(e.typed));
            PressKey(line, Qt::Key_V, Qt::ControlModifier);
        } else {
            line->selectAll();
            Type(QString::fromUtf8(e.typed));
        }
    }

    // Every row but a waiting inserted one shows a node bound to the
    // record, field rows their field's tag and indicators, subfield rows
    // their subfield's code and data (cells not being edited); every field
    // of the record has one row.  Empty when they agree, else what differs.
    QString Disagreement() {
        RecordGrid& g = G();
        const colfield& rec = w->state.Mcolfield_allRecord;
        const int waiting = w->state.flag_newrow == -1 ? w->state.n_newrow : 0;
        auto open = [&](int r, int c) { return C()->EditorWidget() && g.n_editrow == r && g.n_editcol == c; };
        int fieldRows = 0;
        for (int r = 2; r < g.Rows(); ++r) {
            const GridNode* n = g.NodeOfRow(r);
            if (!n) {
                if (r == waiting) continue;
                return QStringLiteral("row %1 shows no node").arg(r);
            }
            if (n->Kind() == 2) {
                ++fieldRows;
                if (!n->boundField || g.RecordIndexOf(n->boundField) <= 0)
                    return QStringLiteral("row %1 (%2) shows no field of the record").arg(r).arg(n->Tag);
                if (!open(r, 2) && g.TextMatrix(r, 2) != n->boundField->id)
                    return QStringLiteral("row %1: tag cell \"%2\", record %3").arg(r).arg(g.TextMatrix(r, 2), n->boundField->id);
                if (n->boundField->subfields && !open(r, 3) &&
                    g.TextMatrix(r, 3) != IndicatorsShown(n->boundField->indicator))
                    return QStringLiteral("row %1 (%2): indicator cell \"%3\", record \"%4\"")
                        .arg(r).arg(n->Tag, g.TextMatrix(r, 3), n->boundField->indicator);
            } else if (n->Kind() == 3) {
                if (!n->boundSubfield || !n->boundField)
                    return QStringLiteral("row %1 (%2) shows no subfield").arg(r).arg(n->text);
                if (!open(r, 4) && g.TextMatrix(r, 4) != n->boundSubfield->subid)
                    return QStringLiteral("row %1: code cell \"%2\", record %3").arg(r).arg(g.TextMatrix(r, 4), n->boundSubfield->subid);
                const QString data = DataFromGrid(g.context().marcType, n->boundField->id, g.TextMatrix(r, 5));
                if (!open(r, 5) && data != n->boundSubfield->subcontent)
                    return QStringLiteral("row %1 (%2 of %3): cell \"%4\", record \"%5\"")
                        .arg(r).arg(n->text, n->boundField->id, g.TextMatrix(r, 5), n->boundSubfield->subcontent);
            }
        }
        if (fieldRows != rec.count()) return QStringLiteral("%1 field rows, %2 fields").arg(fieldRows).arg(rec.count());
        if (g.Rows() - 2 - (waiting > 0 ? 1 : 0) + 1 != int(g.Nodes().size()))
            return QStringLiteral("%1 rows, %2 nodes").arg(g.Rows()).arg(g.Nodes().size());
        return {};
    }

    // `open` opens a popup; its item `caption` is then clicked when it is
    // enabled (the popup is closed otherwise).  "enabled" or "disabled" as
    // the popup offered the item, "none" when it showed no such item or no
    // popup opened.
    QString ChooseFromPopup(const QString& caption, const std::function<void()>& open) {
        QString offered = QStringLiteral("none");
        QTimer pick;
        pick.setInterval(10);
        QObject::connect(&pick, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            pick.stop();
            for (QAction* a : menu->actions()) {
                if (a->text() != caption || !a->isVisible()) continue;
                offered = a->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled");
                if (a->isEnabled()) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            }
            menu->close();
        });
        pick.start();
        open();
        if (!QTest::qWaitFor([&] { return !pick.isActive(); }, kWaitLimitMs)) ADD_FAILURE() << "no popup opened";
        QApplication::processEvents();
        return offered;
    }
    // The grid's popup, by a right click on the caption of `row`.
    QString ChooseFromGridPopup(int row, const QString& caption) {
        return ChooseFromPopup(caption, [&] { ClickCell(row, 1, Qt::RightButton); });
    }
    // The tree's popup, by a right click on the line that shows `line`
    // (the press and release, then the context-menu event they give).
    QString ChooseFromTreePopup(const QString& line, const QString& caption) {
        return ChooseFromPopup(caption, [&] {
            QPoint at;
            if (!ItemPoint(*w->tvwdb, line, &at)) return;
            QTest::mouseClick(w->tvwdb->viewport(), Qt::RightButton, {}, at);
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->tvwdb->viewport()->mapToGlobal(at));
            QApplication::sendEvent(w->tvwdb->viewport(), &menu);
        });
    }

    // The middle of the tree's line of `node` (a subfield's line, whose
    // text several fields share), brought into view.
    QPoint TreeLinePoint(GridNode* node) {
        EXPECT_TRUE(node);
        const QModelIndex i = qobject_cast<RecordTreeView*>(w->tvwdb)->adapter()->indexOf(node);
        w->tvwdb->scrollTo(i);
        return w->tvwdb->visualRect(i).center();
    }

    void CloseWindow() {
        frame->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        w = nullptr;
    }

    int caughtBefore = 0;
};

}  // namespace

// Ctrl+A, a digit typed into the inserted row's tag cell, then Ctrl+Z (add
// a subfield) before the tag was committed: with no field chosen, with the
// tree's root chosen and with a field chosen, the typed tag gets the
// refusal its rules give, and nothing else; no cell is left open on another
// row and the next key changes nothing.
TEST_F(GridKeepsRecord, AddSubfieldOverAnUncommittedNewTag) {
    struct Case {
        const char* marc;
        const char* chosen;  // "root", a tag, or nothing
    };
    const Case cases[] = {{"usmarc", nullptr}, {"usmarc", "root"}, {"usmarc", "245"},
                          {"cnmarc", nullptr}, {"cnmarc", "root"}, {"cnmarc", "200"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + ", chosen " + (c.chosen ? c.chosen : "nothing"));
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        caughtBefore = GuardedApplication::guarded()->caughtCount();
        if (c.chosen == QString("root")) {
            ASSERT_TRUE(ClickItemByText(*w->tvwdb, G().Root()->text));
            QApplication::processEvents();
            C()->setFocus();
        } else if (c.chosen) {
            ClickCell(Row(c.chosen), 1);
        }
        const QStringList recordBefore = RecordText();
        Press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1);
        Press(Qt::Key_5);
        Press(Qt::Key_Z, Qt::ControlModifier);

        EXPECT_EQ(Caught(), 0) << GuardedApplication::guarded()->lastCaught().toStdString();
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("找不到该字段设置")}) << boxes.said();
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        boxes.clear();
        Press(Qt::Key_5);
        Press(Qt::Key_Return);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        EXPECT_EQ(G().TextMatrix(Row("000"), 2), "000");
        CloseWindow();
    }
}

// Indicators the rules refuse, typed into a field's indicator cell and
// committed with Enter: the refusal is said and the cell stays open for the
// correction; Esc then gives up the typing and the cell shows the
// indicators the record holds, also once another row is clicked and when
// the cell is opened again.
TEST_F(GridKeepsRecord, RefusedIndicatorsGivenUpWithEscShowTheRecords) {
    struct Case {
        const char* marc;
        const char* tag;
        const char* typed;
    };
    const Case cases[] = {{"cnmarc", "210", "01"}, {"usmarc", "260", "01"}, {"usmarc", "650", "9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.tag + " typed " + c.typed);
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        const QStringList recordBefore = RecordText();
        const int r = Row(c.tag);
        const QString shown = G().TextMatrix(r, 3);
        ClickCell(r, 3);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line);
        line->selectAll();
        Type(c.typed);
        Press(Qt::Key_Return);
        ASSERT_EQ(boxes.texts().size(), 1) << boxes.said();
        EXPECT_TRUE(boxes.texts().at(0).startsWith(QString(c.tag) + "指示符输入有误")) << boxes.said();
        ASSERT_TRUE(C()->EditorWidget()) << "the refused cell stays open";
        Press(Qt::Key_Escape);
        EXPECT_EQ(G().TextMatrix(r, 3), shown);
        ClickCell(Row(c.tag, "|a"), 5);
        EXPECT_EQ(G().TextMatrix(r, 3), shown);
        EXPECT_EQ(G().CellEditMark(r, 3), 0);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        ClickCell(r, 3);
        line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(), shown);
        EXPECT_EQ(boxes.texts().size(), 1) << boxes.said();
        CloseWindow();
    }
}

// A field added above the leader (the leader chosen, Ctrl+A, a tag, Enter)
// moves the leader's row down; the leader is still never deleted (Ctrl+D)
// nor cut (the popup's 剪切), on either format.
TEST_F(GridKeepsRecord, TheLeaderStaysWhereverItsRowStands) {
    for (const char* marc : {"usmarc", "cnmarc"}) {
        SCOPED_TRACE(marc);
        ASSERT_TRUE(Open(marc, RecordOf(marc)));
        ShownBoxes boxes;
        ClickCell(Row("000"), 1);
        Press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1);
        ASSERT_EQ(w->state.n_newrow, 2) << "the new row waits above the leader";
        for (Qt::Key k : {Qt::Key_5, Qt::Key_0, Qt::Key_0}) Press(k);
        Press(Qt::Key_Return);
        ASSERT_EQ(G().TextMatrix(2, 2), "500") << boxes.said();
        const int leaderRow = Row("000");
        ASSERT_GT(leaderRow, 2);
        const QStringList recordBefore = RecordText();
        ASSERT_EQ(recordBefore.value(0).left(3), "000");

        // Ctrl+D with the leader chosen.
        ClickCell(leaderRow, 1);
        ASSERT_EQ(G().node_current, G().NodeOfRow(leaderRow));
        Press(Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Row("000"), leaderRow);
        EXPECT_EQ(Disagreement(), QString());

        // The popup's 剪切 on the leader's caption.
        const QString offered = ChooseFromGridPopup(Row("000"), QStringLiteral("剪切(&T)"));
        EXPECT_NE(offered, "none") << "the popup opened with its cut item";
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Row("000"), leaderRow);
        EXPECT_EQ(Disagreement(), QString());
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
        CloseWindow();
    }
}

// Content typed into a field's row that the window refuses (a bar with no
// code after it), the cell left open for the correction; then the field cut
// and pasted back from the tree's popup: what moves is the field as the record
// holds it, and the refused text reaches neither the record nor the grid.
TEST_F(GridKeepsRecord, ACutAfterARefusedContentEditMovesTheRecordedField) {
    struct Case {
        const char* marc;
        const char* tag;
        const char* pasteOn;  // the field on whose caption 粘贴 is chosen
    };
    const Case cases[] = {{"usmarc", "245", "260"}, {"cnmarc", "200", "210"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.tag);
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        const QStringList recordBefore = RecordText();
        const int r = Row(c.tag);
        const QString content = G().TextMatrix(r, 5);
        ASSERT_TRUE(ContentOpenAtItsEnd(r));
        Type("8|");
        Press(Qt::Key_Return);
        ASSERT_EQ(boxes.texts(), QStringList{QStringLiteral("字段内容有误，无法识别子字段")}) << boxes.said();

        EXPECT_EQ(ChooseFromTreePopup(c.tag, QStringLiteral("剪切(&T)")), "enabled");
        EXPECT_EQ(Row(c.tag), -1) << "the field was cut";
        EXPECT_EQ(ChooseFromTreePopup(c.pasteOn, QStringLiteral("粘贴(&P)")), "enabled");
        ASSERT_GT(Row(c.tag), 0) << "the field was pasted";
        EXPECT_EQ(G().TextMatrix(Row(c.tag), 5), content);
        QStringList sorted = RecordText(), before = recordBefore;
        sorted.sort();
        before.sort();
        EXPECT_EQ(sorted, before);
        EXPECT_EQ(Disagreement(), QString());
        // The refusal is said once more when the cut gives the edit up.
        EXPECT_EQ(boxes.texts(), QStringList(2, QStringLiteral("字段内容有误，无法识别子字段"))) << boxes.said();
        CloseWindow();
    }
}

// The cursor taken to a row by the tree (a double click on its line) and a
// cell of that row opened with a key: the edit starts from what that cell
// shows, not from the cell the cursor stood on before.  A tag emptied there
// is refused aloud and the cell stays open for its correction (Esc gives
// the record's tag back); a subfield's data emptied there is committed.
// Before, the emptied cell was taken for unchanged (the root row's empty
// cell was its start), and the grid showed it empty without a word while
// the record kept the field's tag or data.
TEST_F(GridKeepsRecord, ACellReachedThroughTheTreeStartsItsEditFromItsOwnText) {
    struct Case {
        const char* marc;
        const char* field;  // the tree line double-clicked
        const char* code;   // its subfield whose data is emptied; none: the tag
    };
    const Case cases[] = {{"usmarc", "260", nullptr}, {"cnmarc", "210", nullptr},
                          {"usmarc", "260", "|b"},    {"cnmarc", "210", "|c"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.field + (c.code ? c.code : " tag"));
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        QStringList recordAfter = RecordText();
        const int fieldRow = Row(c.field);
        const int row = c.code ? Row(c.field, c.code) : fieldRow;
        ASSERT_GT(row, 0);
        if (c.code) {
            // The cursor on the root row's content cell, then a click on the
            // subfield's line in the tree.
            ClickCell(1, 5);
            QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, TreeLinePoint(G().NodeOfRow(row)));
        } else {
            // Shift+Tab takes the cursor to the root row's tag cell.
            Press(Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_EQ(G().Row(), 1);
            ASSERT_EQ(G().Col(), 2);
            ASSERT_TRUE(DoubleClickItemByText(*w->tvwdb, c.field));
        }
        QApplication::processEvents();
        ASSERT_EQ(G().Row(), row);
        // Shift+Tab takes the focus from the tree back to the grid.
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), C());
        ASSERT_EQ(G().Row(), row);
        Press(Qt::Key_Return, Qt::ShiftModifier);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line) << "Shift+Enter opened the cell";
        line->selectAll();
        Press(Qt::Key_Delete);
        ASSERT_TRUE(line->text().isEmpty());
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        if (c.code) {
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
            EXPECT_EQ(G().TextMatrix(row, 5), QString());
            for (QString& f : recordAfter)
                if (f.startsWith(c.field)) f.replace(QRegularExpression(QStringLiteral("\\%1[^|]*").arg(c.code)), c.code);
        } else {
            EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("找不到该字段设置")}) << boxes.said();
            ASSERT_TRUE(C()->EditorWidget()) << "the refused tag stays open for its correction";
            Press(Qt::Key_Escape);
            EXPECT_EQ(G().TextMatrix(row, 2), c.field);
        }
        EXPECT_EQ(RecordText(), recordAfter);
        EXPECT_EQ(Disagreement(), QString());
        CloseWindow();
    }
}

// 200 $a committed with Enter adds its pinyin subfield $A below it, and the
// commit takes the cursor to the new row: the editor goes there with it.
// The keys of the cataloguer who found it (200's indicator cell double
// clicked, Ctrl+Home, Shift+Enter twice, Space, Enter twice): the record
// gains $A "hong lou meng" and the grid shows it on $A's row, while $a's
// row keeps 红楼梦.  Before, the editor stayed on $a's row and the second
// Enter wrote the pinyin into it.
TEST_F(GridKeepsRecord, AnEditorFollowsTheCursorToThePinyinRowItsCommitAdded) {
    // The pinyin subfield comes from the window's services, as the program
    // registers them.
    const celltest::AidsCommands aids;
    ASSERT_TRUE(Open("cnmarc", RecordOf("cnmarc")));
    ShownBoxes boxes;
    const QPoint indicators = CellRect(Row("200"), 3).center();
    QTest::mouseClick(C()->viewport(), Qt::LeftButton, {}, indicators);
    QTest::mouseDClick(C()->viewport(), Qt::LeftButton, {}, indicators);
    QApplication::processEvents();
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Return, Qt::ShiftModifier);
    Press(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(G().Row(), Row("200", "|a"));
    Press(Qt::Key_Space);
    Press(Qt::Key_Return);
    ASSERT_GT(Row("200", "|A"), 0) << "the pinyin subfield was added";
    EXPECT_EQ(G().Row(), Row("200", "|A"));
    EXPECT_EQ(G().n_editrow, Row("200", "|A"));
    Press(Qt::Key_Return);
    EXPECT_EQ(G().Row(), Row("200", "|f"));

    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
    EXPECT_EQ(RecordText().value(3), QStringLiteral("200\t1 \t|a红楼梦|Ahong lou meng|f曹雪芹著"));
    EXPECT_EQ(G().TextMatrix(Row("200", "|a"), 5), QStringLiteral("红楼梦"));
    EXPECT_EQ(G().TextMatrix(Row("200", "|A"), 5), QStringLiteral("hong lou meng"));
    EXPECT_EQ(Disagreement(), QString());
}

// A resize of the frame or of the window changes nothing of the record and
// says nothing: a subfield row the toolbar's 增加子字段 inserted still waits
// with its code cell open (Esc then takes it away), and a content cell being
// edited stays open over its cell, as wide as the cell, with what was typed.
// Before, the resize committed the waiting row's code: "不能添加重复子字段"
// twice (the second resize came while the first box showed) and a row of
// another field left the grid.
TEST_F(GridKeepsRecord, AResizeLeavesTheEditAsItWas) {
    struct Case {
        const char* marc;
        const char* field;  // the tree line double-clicked
        const char* code;   // then its subfield's line, when given
        bool addSubfield;   // the toolbar's 增加子字段, else the content cell opened and typed into
    };
    const Case cases[] = {{"cnmarc", "606", nullptr, true},
                          {"usmarc", "260", "|b", true},
                          {"usmarc", "245", nullptr, false}};
    // The sizes of the frame, then of the window restored, then maximised.
    const QSize frameSizes[] = {{1355, 1117}, {1006, 820}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.field + (c.code ? c.code : "") + (c.addSubfield ? " add" : " typed"));
        frame->resize(1006, 820);
        QApplication::processEvents();
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        const QStringList recordBefore = RecordText();
        ASSERT_TRUE(DoubleClickItemByText(*w->tvwdb, c.field));
        if (c.code) {
            const QPoint at = TreeLinePoint(G().NodeOfRow(Row(c.field, c.code)));
            QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(w->tvwdb->viewport(), Qt::LeftButton, {}, at);
        }
        QApplication::processEvents();
        int row = 0, col = 0;
        if (c.addSubfield) {
            QAction* add = w->ToolButton(QStringLiteral("addsubzd"));
            QWidget* key = add ? w->Toolbar1->widgetForAction(add) : nullptr;
            ASSERT_TRUE(key && key->isVisible() && add->isEnabled());
            QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
            QApplication::processEvents();
            ASSERT_EQ(w->state.flag_newrow, -1) << "a subfield row waits";
            row = w->state.n_newrow;
            col = 4;
        } else {
            row = Row(c.field);
            col = 5;
            ClickCell(row, col);
            auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
            ASSERT_TRUE(line);
            line->end(false);
            Type("xyz");
        }
        ASSERT_TRUE(C()->EditorWidget());
        const QString typed = G().EditText;
        auto expectUnchanged = [&](const char* after) {
            SCOPED_TRACE(after);
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
            EXPECT_EQ(RecordText(), recordBefore);
            ASSERT_TRUE(C()->EditorWidget()) << "the cell is still being edited";
            EXPECT_EQ(G().Row(), row);
            EXPECT_EQ(G().Col(), col);
            EXPECT_EQ(G().EditText, typed);
            EXPECT_EQ(C()->EditorWidget()->geometry(), C()->visualRect(C()->GridIndex(row, col)).adjusted(0, 0, -1, -1));
            if (c.addSubfield) EXPECT_EQ(w->state.flag_newrow, -1);
            EXPECT_EQ(Disagreement(), QString());
        };
        for (const QSize& size : frameSizes) {
            frame->resize(size);
            QApplication::processEvents();
            expectUnchanged("frame resized");
        }
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(sub);
        sub->showNormal();
        sub->resize(900, 600);
        QApplication::processEvents();
        expectUnchanged("window restored and resized");
        sub->showMaximized();
        QApplication::processEvents();
        expectUnchanged("window maximised");

        Press(Qt::Key_Escape);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
        EXPECT_EQ(w->state.flag_newrow, 0);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        CloseWindow();
    }
}

// A cell edit the window refuses (a pasted line break or separator, a bar
// with no code, indicators or a tag the rules refuse) and then left by a
// click on the tree: the refusal is said, the tree's line is chosen, and
// the cell left shows what the record holds -- nothing holds it open for
// the correction, and the refused text is in neither the record nor the
// grid.
TEST_F(GridKeepsRecord, ARefusedEditLeftByATreeClickShowsTheRecord) {
    const RefusedEdit cases[] = {
        {"260", "|c", 5, "甲\n乙", true, "内容不能含有"},
        {"245", "|a", 5, "x\x1F" "ay", true, "内容不能含有"},
        {"260", "", 5, "x\ny", true, "内容不能含有"},
        {"245", "", 5, "8|", true, "字段内容有误"},
        {"260", "", 3, "01", false, "260指示符输入有误"},
        {"500", "", 2, "50", false, "找不到该字段设置"},
    };
    for (const RefusedEdit& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + c.code + " col " + std::to_string(c.col) + " " + c.typed);
        ASSERT_TRUE(Open("usmarc", kMarc21));
        ShownBoxes boxes;
        const QStringList recordBefore = RecordText();
        const int r = Row(c.tag, c.code);
        ASSERT_GT(r, 1);
        const QString shown = G().TextMatrix(r, c.col);
        ASSERT_NO_FATAL_FAILURE(EnterRefusedEdit(r, c));
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("001")));
        QApplication::processEvents();

        ASSERT_EQ(boxes.texts().size(), 1) << boxes.said();
        EXPECT_TRUE(boxes.texts().at(0).startsWith(QString::fromUtf8(c.said))) << boxes.said();
        EXPECT_EQ(G().node_current, G().NodeOfRow(Row("001")));
        EXPECT_FALSE(C()->EditorWidget());
        EXPECT_EQ(G().TextMatrix(r, c.col), shown);
        EXPECT_EQ(G().CellEditMark(r, c.col), 0);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        // Nothing is left to commit: the next cell edited says nothing more.
        ClickCell(Row("650", "|a"), 5);
        Press(Qt::Key_Return);
        EXPECT_EQ(boxes.texts().size(), 1) << boxes.said();
        EXPECT_EQ(RecordText(), recordBefore);
        CloseWindow();
    }
}

// The same refused edits committed with Enter: the refusal is said and the
// cell stays open on the refused text for the correction; Esc gives the
// edit up, and the cell shows what the record holds -- also once another
// row is clicked, which says nothing more.  A field row's content kept the
// refused text after Esc, and the click elsewhere left it shown over a
// record that never had it.
TEST_F(GridKeepsRecord, ARefusedEditGivenUpWithEscShowsTheRecord) {
    // The MARC 21 record with a subfield whose data is empty.
    const std::vector<celltest::FieldSpec> withEmptySubfield = [] {
        std::vector<celltest::FieldSpec> record = kMarc21;
        record.push_back({"246", "1 ", "|a"});
        return record;
    }();
    struct Case {
        const char* marc;
        RefusedEdit edit;
    };
    const Case cases[] = {
        {"cnmarc", {"200", "", 5, "x\x1F" "ay\x1E" "z", true, "内容不能含有"}},
        {"usmarc", {"260", "", 5, "x\ny", true, "内容不能含有"}},
        {"usmarc", {"245", "", 5, "8|", true, "字段内容有误"}},
        {"usmarc", {"245", "|a", 5, "x\x1F" "ay", true, "内容不能含有"}},
        {"usmarc", {"246", "|a", 5, "甲\n乙", true, "内容不能含有"}},
        {"usmarc", {"500", "", 2, "50", false, "找不到该字段设置"}},
    };
    for (const Case& k : cases) {
        const RefusedEdit& c = k.edit;
        SCOPED_TRACE(std::string(k.marc) + " " + c.tag + c.code + " col " + std::to_string(c.col));
        ASSERT_TRUE(Open(k.marc, k.marc == QLatin1String("usmarc") ? withEmptySubfield : RecordOf(k.marc)));
        ShownBoxes boxes;
        const QStringList recordBefore = RecordText();
        const int r = Row(c.tag, c.code);
        ASSERT_GT(r, 1);
        const QString shown = G().TextMatrix(r, c.col);
        ASSERT_NO_FATAL_FAILURE(EnterRefusedEdit(r, c));
        Press(Qt::Key_Return);
        ASSERT_EQ(boxes.texts().size(), 1) << boxes.said();
        EXPECT_TRUE(boxes.texts().at(0).startsWith(QString::fromUtf8(c.said))) << boxes.said();
        ASSERT_TRUE(C()->EditorWidget()) << "the refused cell stays open";

        Press(Qt::Key_Escape);
        EXPECT_FALSE(C()->EditorWidget());
        EXPECT_EQ(G().TextMatrix(r, c.col), shown);
        EXPECT_EQ(G().CellEditMark(r, c.col), 0);
        const int other = Row(c.tag == QLatin1String("200") ? "606" : "650");
        ClickCell(other, 1);
        EXPECT_EQ(G().Row(), other);
        EXPECT_EQ(G().TextMatrix(r, c.col), shown);
        EXPECT_EQ(boxes.texts().size(), 1) << boxes.said();
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        CloseWindow();
    }
}

// A tag typed into the field row Ctrl+A inserted, then given up with Esc
// (after a refusal, or before anything committed it): the row goes, since
// no field stands behind it, and the grid and record are as before.  The
// row stayed with the typed tag and no node behind it, its editor closed,
// and typing went nowhere.
TEST_F(GridKeepsRecord, ATagGivenUpWithEscTakesItsInsertedRowAway) {
    struct Case {
        const char* marc;
        const char* from;    // the tree line chosen before Ctrl+A
        const char* typed;
        Qt::Key commit;      // the key that commits the tag, or Esc at once
        const char* said;    // the refusal, or none
    };
    const Case cases[] = {
        {"usmarc", "编目字段", "5", Qt::Key_Z, "找不到该字段设置"},
        {"usmarc", "000", "5", Qt::Key_Return, "找不到该字段设置"},
        {"cnmarc", "200", "9", Qt::Key_Return, "找不到该字段设置"},
        {"usmarc", "245", "246", Qt::Key_Escape, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " from " + c.from + " typed " + c.typed);
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        const QStringList gridBefore = GridText();
        const QStringList recordBefore = RecordText();
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, QString::fromUtf8(c.from)));
        Press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(G().Rows(), gridBefore.size() + 1);
        ASSERT_EQ(G().Col(), 2);
        ASSERT_TRUE(C()->EditorWidget());
        Type(QString::fromUtf8(c.typed));
        if (c.commit == Qt::Key_Z) Press(Qt::Key_Z, Qt::ControlModifier);
        else if (c.commit == Qt::Key_Return) Press(Qt::Key_Return);
        if (c.said) {
            ASSERT_EQ(boxes.texts().size(), 1) << boxes.said();
            EXPECT_EQ(boxes.texts().at(0), QString::fromUtf8(c.said));
            ASSERT_TRUE(C()->EditorWidget()) << "the refused tag stays open for its correction";
        }
        Press(Qt::Key_Escape);
        EXPECT_FALSE(C()->EditorWidget());
        EXPECT_EQ(w->state.flag_newrow, 0);
        EXPECT_EQ(GridText(), gridBefore);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        // The grid goes on: a click on a content cell opens it, and leaving
        // it says nothing more.
        ClickCell(Row(c.marc == QLatin1String("cnmarc") ? "606" : "650", "|a"), 5);
        EXPECT_TRUE(C()->EditorWidget());
        Press(Qt::Key_Return);
        EXPECT_EQ(boxes.texts().size(), c.said ? 1 : 0) << boxes.said();
        EXPECT_EQ(RecordText(), recordBefore);
        CloseWindow();
    }
}

// A tag the rules refuse, typed over a field's tag (reached from its
// content cell by Tab), then the toolbar's 存入客户端临时库: the save is
// refused and says why, and the tag cell still holds the refused tag as
// its edit, so a key that would leave it meets the same refusal; Esc gives
// the tag up and the cell shows the field's tag as the record holds it.
TEST_F(GridKeepsRecord, ATagRefusedByASaveStaysTheCellsEdit) {
    RegisterLocalSaveCommands();
    ASSERT_TRUE(Open("usmarc", kMarc21));
    ShownBoxes boxes;
    const QStringList recordBefore = RecordText();
    const int r = Row("500");
    ClickCell(r, 5);
    ASSERT_TRUE(C()->EditorWidget());
    Press(Qt::Key_Tab);
    ASSERT_EQ(G().Col(), 2);
    ASSERT_TRUE(C()->EditorWidget());
    Type("0");
    QWidget* key = w->Toolbar1->widgetForAction(w->ToolButton(QStringLiteral("savetodb")));
    ASSERT_TRUE(key);
    QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
    QApplication::processEvents();
    const QStringList refused = {QStringLiteral("找不到该字段设置"),
                                 QStringLiteral("记录未保存：当前单元格的修改未通过检查，请改正后再保存。")};
    ASSERT_EQ(boxes.texts(), refused) << boxes.said();
    // What the tag cell shows: the text of its editor while one is open
    // (whether the boxes' taking of the focus closed it depends on when the
    // window system hands the focus over), else the cell's own.
    auto* editor = qobject_cast<QLineEdit*>(C()->EditorWidget());
    EXPECT_EQ(editor ? editor->text() : G().TextMatrix(r, 2), "0");
    EXPECT_EQ(G().CellEditMark(r, 2), 1) << "the refused tag is still the cell's edit";

    Press(Qt::Key_Down);
    EXPECT_EQ(boxes.texts(), refused + QStringList{QStringLiteral("找不到该字段设置")}) << boxes.said();
    EXPECT_EQ(G().Row(), r);
    Press(Qt::Key_Escape);
    ClickCell(Row("650"), 1);
    EXPECT_EQ(G().TextMatrix(r, 2), "500");
    EXPECT_EQ(RecordText(), recordBefore);
    EXPECT_EQ(Disagreement(), QString());
}

// A field's tag cell clicked open, then a toolbar key that ends the cell
// edit and opens a dialog (打开记录, its file dialog cancelled): the cursor
// stays on the tag cell.  The tag opened there again with Enter and emptied
// with Delete, then left by a click on the tree, is refused aloud as any
// emptied tag is, and the cell shows the field's tag again.  The edit that
// the toolbar key ended left the cell's next edit untracked: the typing was
// never marked, nothing was committed, and the emptied tag stayed in the
// grid over a record that kept its 500.
TEST_F(GridKeepsRecord, ATagOpenedAgainAfterAToolbarKeyIsCommittedWhenLeft) {
    ASSERT_TRUE(Open("usmarc", kMarc21));
    ShownBoxes boxes;
    const QStringList recordBefore = RecordText();
    const int r = Row("500");
    ClickCell(r, 2);
    ASSERT_TRUE(C()->EditorWidget());
    QWidget* key = w->Toolbar1->widgetForAction(w->ToolButton(QStringLiteral("load")));
    ASSERT_TRUE(key);
    QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
    QApplication::processEvents();
    ASSERT_EQ(boxes.texts().size(), 1) << "the file dialog, cancelled: " << boxes.said();
    boxes.clear();
    ASSERT_EQ(G().Row(), r);
    ASSERT_EQ(G().Col(), 2);
    if (C()->EditorWidget()) Press(Qt::Key_Escape);
    ASSERT_FALSE(C()->EditorWidget());
    C()->setFocus();
    Press(Qt::Key_Return);
    auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(line) << "Enter opened the tag cell";
    ASSERT_EQ(line->selectedText(), "500");
    Press(Qt::Key_Delete);
    ASSERT_TRUE(line->text().isEmpty());
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("001")));
    QApplication::processEvents();

    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("找不到该字段设置")}) << boxes.said();
    EXPECT_EQ(G().TextMatrix(r, 2), "500");
    EXPECT_EQ(RecordText(), recordBefore);
    EXPECT_EQ(Disagreement(), QString());
}

// The last row's content committed with Enter: there is no row below to go
// to, so its editor stays open on the committed text.  A key typed there
// next is that cell's new edit: a click on another cell commits it, and the
// record and the cell keep the same data.  The edit still began where the
// cell stood before the Enter, so a Backspace taking the committed letter
// away again read as no change: the cell showed "续" over a record that kept
// "续k".
TEST_F(GridKeepsRecord, TypingAfterEnterOnTheLastRowIsCommittedWhenLeft) {
    struct Case {
        const char* marc;
        const char* tag;
        int occurrence;
        const char* code;
        const char* data;   // the subfield's data before
        const char* other;  // the field whose $a content cell is clicked last
    };
    const Case cases[] = {{"cnmarc", "701", 2, "|4", "续", "200"}, {"usmarc", "650", 1, "|a", "American fiction.", "245"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.tag + c.code);
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        const int r = Row(c.tag, c.code, c.occurrence);
        ASSERT_EQ(r, G().Rows() - 1) << "the subfield's row is the last";
        ClickCell(r, 5);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line);
        line->end(false);
        Type("k");
        Press(Qt::Key_Return);
        ASSERT_EQ(C()->EditorWidget(), line) << "the last row's editor stays open";
        ASSERT_EQ(G().TextMatrix(r, 5), QString::fromUtf8(c.data) + "k");
        ASSERT_EQ(G().SubfieldOfRow(r)->subcontent, QString::fromUtf8(c.data) + "k");
        Press(Qt::Key_Backspace);
        ASSERT_EQ(line->text(), QString::fromUtf8(c.data));
        ClickCell(Row(c.other, "|a"), 5);

        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
        EXPECT_EQ(G().TextMatrix(r, 5), QString::fromUtf8(c.data));
        EXPECT_EQ(G().SubfieldOfRow(r)->subcontent, QString::fromUtf8(c.data));
        EXPECT_EQ(Disagreement(), QString());
        CloseWindow();
    }
}

// A subfield's data edit the window refuses (a pasted subfield delimiter),
// the row's caption clicked, then the toolbar's 复制字段或子字段 or 剪切
// and 粘贴字段或子字段 on another field: what is copied or cut is the
// subfield as the record holds it.  The copy took the refused text that
// the click had put in the window's current-row boxes, and the paste wrote
// its delimiter into the other field's data, where the saved record read it
// as one more subfield.
TEST_F(GridKeepsRecord, ACopyAfterARefusedSubfieldEditTakesTheRecordedSubfield) {
    struct Case {
        const char* marc;
        const char* tag;
        const char* code;
        const char* command;  // the toolbar key: "copy" or "cut"
        const char* pasteOn;  // the field chosen in the tree for the paste
    };
    const Case cases[] = {{"cnmarc", "010", "|d", "copy", "200"},
                          {"cnmarc", "010", "|d", "cut", "200"},
                          {"usmarc", "260", "|a", "copy", "260"}};
    auto clickToolbarKey = [&](const char* name) {
        QWidget* key = w->Toolbar1->widgetForAction(w->ToolButton(QString::fromLatin1(name)));
        ASSERT_TRUE(key && key->isEnabled()) << name;
        QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
        QApplication::processEvents();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.tag + c.code + " " + c.command);
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        const int r = Row(c.tag, c.code);
        ASSERT_GT(r, 1);
        const QString subfield = QString::fromLatin1(c.code) + G().SubfieldOfRow(r)->subcontent;
        auto pastedOn = [&] {
            const GridNode* n = G().NodeByKey(G().GetTagNodeKey(c.pasteOn, 1));
            return n && n->boundField ? n->boundField->content : QString();
        };
        const qsizetype before = pastedOn().count(subfield);
        ASSERT_NO_FATAL_FAILURE(EnterRefusedEdit(r, RefusedEdit{c.tag, c.code, 5, "x\x1F" "ay", true, ""}));
        Press(Qt::Key_Return);
        ASSERT_EQ(boxes.texts().size(), 1) << boxes.said();
        ClickCell(r, 1);
        ASSERT_NO_FATAL_FAILURE(clickToolbarKey(c.command));
        ASSERT_TRUE(ClickItemByText(*w->tvwdb, QString::fromLatin1(c.pasteOn)));
        QApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(clickToolbarKey("paste"));

        for (const QString& f : boxes.texts()) EXPECT_TRUE(f.startsWith(QStringLiteral("内容不能含有"))) << boxes.said();
        EXPECT_EQ(pastedOn().count(subfield), before + 1) << pastedOn().toStdString();
        for (const QString& f : RecordText()) {
            EXPECT_FALSE(f.contains(QChar(0x1F))) << f.toStdString();
        }
        EXPECT_EQ(Disagreement(), QString());
        CloseWindow();
    }
}

// A $a with a pinyin twin typed and committed by Ctrl+A (增加字段, its
// question answered behind the window, so its editor stays open over $a
// while the commit takes the cursor to the $A row it added), then a key
// typed on the grid and a click on the tree: the record keeps what was
// typed in $a and its pinyin in $A, as the grid shows them.  Before, the
// key went to the editor left over $a and marked the $A row typed, and the
// tree click committed that row's pinyin into $a: the cell showed "出"
// over a record that held "chu".
TEST_F(GridKeepsRecord, AKeyAfterACommitThatAddedAPinyinRowLeavesTheSourceAsTyped) {
    const celltest::AidsCommands aids;
    struct Case {
        const char* tag;
        int occurrence;
        bool over;          // typed over the cell's text, or at its end
        const char* typed;
        Qt::Key key;        // the key then typed on the grid
        const char* field;  // the field in the record afterwards
    };
    const Case cases[] = {
        {"200", 1, true, "出", Qt::Key_H, "200\t1 \t|a出|Achu|f曹雪芹著"},
        {"701", 1, false, "m", Qt::Key_9, "701\t 0\t|a曹雪芹m|Acao xue qin m|4著"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.typed);
        ASSERT_TRUE(Open("cnmarc", RecordOf("cnmarc")));
        const int r = Row(c.tag, "|a", c.occurrence);
        ClickCell(r, 5);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line);
        if (c.over) line->selectAll();
        else line->end(false);
        Type(QString::fromUtf8(c.typed));
        Press(Qt::Key_A, Qt::ControlModifier);
        const int pinyinRow = Row(c.tag, "|A", c.occurrence);
        ASSERT_EQ(pinyinRow, r + 1) << "the pinyin subfield was added below its source";
        ASSERT_EQ(G().Row(), pinyinRow);
        Press(c.key);
        QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, TreeLinePoint(G().NodeOfRow(r)));
        QApplication::processEvents();

        EXPECT_TRUE(RecordText().contains(QString::fromUtf8(c.field))) << RecordText().join('\n').toStdString();
        const QString source = QString::fromUtf8(c.field).section('\t', 2).section('|', 1, 1).mid(1);
        EXPECT_EQ(G().TextMatrix(r, 5), source);
        EXPECT_EQ(G().SubfieldOfRow(r)->subcontent, source);
        EXPECT_EQ(Disagreement(), QString());
        CloseWindow();
    }
}

// The cataloguer's keys: 010's row double-clicked and deleted with Ctrl+D,
// the tag cell of 200 (now on that row) clicked open, "09" typed over
// "200", then the toolbar's 生成拼音子字段.  Its commit refuses the tag
// aloud, and the pinyin of 200 is made all the same, which takes the
// cursor to the rows of 200's subfields: the refused tag's cell, which
// nothing holds open any more, shows the field's tag again.  It kept the
// refused "09", unmarked as an edit, over a record whose field is 200.
TEST_F(GridKeepsRecord, ARefusedTagLeftByThePinyinKeyShowsTheFieldsTag) {
    const celltest::AidsCommands aids;
    ASSERT_TRUE(Open("cnmarc", RecordOf("cnmarc")));
    ShownBoxes boxes;
    const int r = Row("010");
    const QPoint caption = CellRect(r, 4).center();
    QTest::mouseClick(C()->viewport(), Qt::LeftButton, {}, caption);
    QTest::mouseDClick(C()->viewport(), Qt::LeftButton, {}, caption);
    QApplication::processEvents();
    Press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(Row("010"), -1) << "Ctrl+D deleted 010";
    ASSERT_EQ(Row("200"), r);
    ClickCell(r, 2);
    ASSERT_TRUE(C()->EditorWidget());
    Type("09");
    QWidget* key = w->Toolbar1->widgetForAction(w->ToolButton(QStringLiteral("createpyzd")));
    ASSERT_TRUE(key);
    QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
    QApplication::processEvents();

    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("找不到该字段设置")}) << boxes.said();
    ASSERT_EQ(Row("200"), r);
    EXPECT_GT(Row("200", "|A"), r) << "the pinyin of 200 was made";
    EXPECT_EQ(G().TextMatrix(r, 2), "200");
    EXPECT_EQ(G().CellEditMark(r, 2), 0);
    EXPECT_EQ(Disagreement(), QString());
}

// 100's indicators typed over with "r", then a right click on the tree's
// line 245 and its popup's 增加字段: the indicators are refused aloud and
// the inserted row waits above 100 for its tag.  Another editor window is
// brought to the front: the row, nothing typed in it, goes as its editor
// loses the focus, and the cursor stays on the tag cell of 100.  Back in the
// window, Enter opens that cell and the cataloguer types over "100"
// (Delete, or Chinese through the input method, which a tag cell cannot
// hold), then Enter: the emptied tag is refused aloud and Esc shows 100
// again.  The window's activation took the edit as begun from the inserted
// row's empty text, so the emptied cell read as unchanged: nothing was
// said, and the cell showed "" over a record that kept 100.
TEST_F(GridKeepsRecord, AWindowBroughtBackStartsTheNextEditFromTheCellItShows) {
    struct Case {
        const char* what;
        std::function<void()> type;
    };
    const Case cases[] = {
        {"Delete", [this] { Press(Qt::Key_Delete); }},
        {"input method",
         [] {
             QWidget* to = QApplication::focusWidget();
             ASSERT_TRUE(to);
             QInputMethodEvent preedit(QStringLiteral("京"), {});
             QApplication::sendEvent(to, &preedit);
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("京楼著"));
             QApplication::sendEvent(to, &commit);
             QApplication::processEvents();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Formbm* behind = Open("usmarc", kMarc21);
        ASSERT_TRUE(behind);
        ASSERT_TRUE(Open("usmarc", kMarc21));
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        auto* otherSub = qobject_cast<QMdiSubWindow*>(behind->parentWidget());
        ASSERT_TRUE(sub && otherSub);
        ShownBoxes boxes;
        const QStringList recordBefore = RecordText();
        const int r = Row("100");
        ClickCell(r, 3);
        auto* indicators = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(indicators);
        indicators->selectAll();
        Type("r");
        ASSERT_EQ(ChooseFromTreePopup(QStringLiteral("245"), QStringLiteral("增加字段(&A)")), "enabled");
        ASSERT_EQ(boxes.texts().size(), 1) << boxes.said();
        ASSERT_TRUE(boxes.texts().at(0).startsWith(QStringLiteral("100指示符输入有误"))) << boxes.said();
        boxes.clear();
        ASSERT_EQ(Row("100"), r + 1) << "the inserted row waits above 100";
        ASSERT_TRUE(C()->EditorWidget());
        // The box that closed gave the front back to the frame, as the
        // window manager does.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return C()->EditorWidget() && QApplication::focusWidget() == C()->EditorWidget(); }, kWaitLimitMs))
            << FocusedName();

        frame->mdiArea()->setActiveSubWindow(otherSub);
        QApplication::processEvents();
        ASSERT_EQ(Row("100"), r) << "the untyped inserted row went with its editor";
        frame->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
        ASSERT_EQ(G().Row(), r);
        ASSERT_EQ(G().Col(), 2);

        Press(Qt::Key_Return);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line) << "Enter opened the tag cell of 100";
        ASSERT_EQ(line->text(), "100");
        c.type();
        ASSERT_TRUE(line->text().isEmpty());
        Press(Qt::Key_Return);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("找不到该字段设置")}) << boxes.said();
        Press(Qt::Key_Escape);
        EXPECT_FALSE(C()->EditorWidget());
        EXPECT_EQ(G().TextMatrix(r, 2), "100");
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        frame->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        w = nullptr;
    }
}

// Ctrl+A with no field chosen, "8" typed into the inserted row's tag cell,
// a click on another row's code cell (held there: "8" is no tag the rules
// know), then Ctrl+A again: the typed tag is refused aloud and its cell
// stays open for the correction; "9" typed over it and a click on the
// root's row hold it again, and Esc takes the row away.  Nothing of it reached the record or
// another row.  The held click read the row's kind from the typed tag, so
// the second Ctrl+A took the row away without a word and left its editor
// open over a row that was gone: the next click showed "错误 9".
TEST_F(GridKeepsRecord, AClickHeldOnAnInsertedRowLeavesItWaitingForItsTag) {
    for (const char* marc : {"usmarc", "cnmarc"}) {
        SCOPED_TRACE(marc);
        ASSERT_TRUE(Open(marc, RecordOf(marc)));
        ShownBoxes boxes;
        const QStringList recordBefore = RecordText();
        const QStringList gridBefore = GridText();
        Press(Qt::Key_A, Qt::ControlModifier);
        const int waiting = G().Rows() - 1;
        ASSERT_EQ(w->state.n_newrow, waiting);
        Press(Qt::Key_8);
        ClickCell(3, 4);
        ASSERT_EQ(G().Row(), waiting) << "the click is held on the inserted row";
        Press(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("找不到该字段设置")}) << boxes.said();
        ASSERT_EQ(G().Rows(), waiting + 1);
        ASSERT_EQ(G().Row(), waiting);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line) << "the refused tag stays open for its correction";
        EXPECT_EQ(G().n_editrow, waiting);
        EXPECT_EQ(line->selectedText(), "8");
        Press(Qt::Key_9);
        EXPECT_EQ(line->text(), "9") << "typed over the refused tag, which the reopened cell selects";
        ClickCell(1, 1);
        EXPECT_EQ(G().Row(), waiting);
        Press(Qt::Key_Escape);

        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("找不到该字段设置")}) << boxes.said();
        EXPECT_EQ(G().Rows(), waiting) << "Esc took the inserted row away";
        EXPECT_EQ(GridText(), gridBefore);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        CloseWindow();
    }
}

// A click on a field's code cell (Enter too on the leader's), Ctrl+A, then
// 规范查询 (Ctrl+L), Chinese from the input method and Tab, in both formats
// and from 010, 000, 001 and 210: the lookup's commit takes the untyped
// inserted row away, and the cell editor goes with it.  It stayed open over
// the row that moved up into the inserted row's place, the field's own tag
// cell, with the inserted row's empty text: the input method's text marked
// that cell typed and Tab committed it, so the tag cell showed "" while the
// record kept the field.
TEST_F(GridKeepsRecord, ALookupThatTakesTheInsertedRowAwayClosesItsEditor) {
    const celltest::AidsCommands aids;
    // The lookup never reaches a host: none listens where they point.
    monkey::PointHostsAtNothing();
    struct Case {
        const char* marc;
        const char* tag;  // the field whose code cell is clicked
        bool enter;       // Enter pressed on that cell
    };
    const Case cases[] = {
        {"cnmarc", "010", false}, {"cnmarc", "000", true}, {"cnmarc", "001", false}, {"cnmarc", "210", false},
        {"usmarc", "010", false}, {"usmarc", "000", true}, {"usmarc", "001", false}, {"usmarc", "260", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.tag);
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        const QStringList recordBefore = RecordText();
        const QStringList gridBefore = GridText();
        const int r = Row(c.tag);
        ClickCell(r, 4);
        if (c.enter) Press(Qt::Key_Return);
        Press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1);
        ASSERT_EQ(G().Row(), r) << "the inserted row waits above the field";
        ASSERT_TRUE(C()->EditorWidget());
        Press(Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(G().Rows(), int(gridBefore.size())) << "the untyped inserted row went";
        EXPECT_FALSE(C()->EditorWidget()) << "its editor went with it";
        QWidget* to = QApplication::focusWidget();
        ASSERT_TRUE(to);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("京"));
        QApplication::sendEvent(to, &commit);
        QApplication::processEvents();
        Press(Qt::Key_Tab);
        if (C()->EditorWidget()) Press(Qt::Key_Escape);

        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
        EXPECT_EQ(G().TextMatrix(r, 2), QString::fromLatin1(c.tag));
        EXPECT_EQ(GridText(), gridBefore);
        EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        EXPECT_EQ(Caught(), 0);
        CloseWindow();
    }
}

// A field's tag cell opened by a click or by Tab, its tag typed again key by
// key (over a slip taken back with Backspace), then the edit ended by the
// pinyin key (Ctrl+P), a click on another row or Esc: the cell shows every
// key as it is typed, and the field's tag when the edit ends.  The cell ran
// one key behind the editor ("10" while "106" was typed), and an edit that
// came back to the field's own tag committed nothing, so the cell kept the
// text before the last key while the record kept the tag.
TEST_F(GridKeepsRecord, ATagCellShowsEveryKeyTypedIntoIt) {
    // The pinyin key runs the command the program registers.
    const celltest::AidsCommands aids;
    enum class End { Pinyin, Click, Esc };
    struct Case {
        const char* marc;
        const char* tag;
        bool tab;  // reached by Tab from the caption cell, else by a click
        std::vector<Qt::Key> keys;
        End end;
    };
    const Case cases[] = {
        {"cnmarc", "215", true, {Qt::Key_2, Qt::Key_1, Qt::Key_5}, End::Pinyin},
        {"cnmarc", "210", false, {Qt::Key_2, Qt::Key_1, Qt::Key_Backspace, Qt::Key_1, Qt::Key_0}, End::Click},
        {"usmarc", "650", false, {Qt::Key_1, Qt::Key_Backspace, Qt::Key_6, Qt::Key_5, Qt::Key_0}, End::Click},
        {"usmarc", "650", true, {Qt::Key_6, Qt::Key_5, Qt::Key_0}, End::Pinyin},
        {"usmarc", "500", false, {Qt::Key_5, Qt::Key_0, Qt::Key_0}, End::Esc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.tag);
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        const int r = Row(c.tag);
        if (c.tab) {
            ClickCell(r, 1);
            Press(Qt::Key_Tab);
        } else {
            ClickCell(r, 2);
        }
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line);
        ASSERT_EQ(G().Col(), 2);
        line->selectAll();
        for (Qt::Key k : c.keys) {
            Press(k);
            ASSERT_EQ(C()->EditorWidget(), line);
            EXPECT_EQ(G().TextMatrix(r, 2), line->text()) << "after " << QTest::toString(k);
        }
        ASSERT_EQ(line->text(), QString::fromLatin1(c.tag));
        const QStringList recordBefore = RecordText();
        switch (c.end) {
        case End::Pinyin: Press(Qt::Key_P, Qt::ControlModifier); break;
        case End::Click: ClickCell(Row("001"), 5); break;
        case End::Esc: Press(Qt::Key_Escape); break;
        }
        EXPECT_FALSE(C()->EditorWidget() && G().n_editrow == r && G().n_editcol == 2);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
        EXPECT_EQ(G().TextMatrix(Row(c.tag), 2), QString::fromLatin1(c.tag));
        if (c.end != End::Pinyin) EXPECT_EQ(RecordText(), recordBefore);
        EXPECT_EQ(Disagreement(), QString());
        EXPECT_EQ(Caught(), 0);
        CloseWindow();
    }
}

// The leader row typed into, pasted into or typed over, then Enter: what
// the row shows is what the record holds and what a save writes and reads
// back.  The record keeps seven leader positions (/05-09, /17-18) and the
// writer computes the rest: "c8a" typed after them, or a whole leader
// pasted, showed in the row and the record while the saved leader held the
// writer's own characters there ("450 "); it is refused now, saying why,
// and stays typed for its correction (Esc gives it up).  A shorter leader
// fills the positions it reaches and leaves the rest blank, as it is saved.
TEST_F(GridKeepsRecord, TheLeaderRowShowsWhatTheSavedLeaderHolds) {
    struct Case {
        const char* marc;
        const char* text;
        bool paste;         // pasted over the whole leader, else typed at its end
        const char* kept;   // the leader afterwards, or nullptr: refused
    };
    const Case cases[] = {
        {"cnmarc", "c8a", false, nullptr},
        {"usmarc", "c8a", false, nullptr},
        {"usmarc", "01234cam a2200289 a 4500", true, nullptr},
        {"cnmarc", "cam", true, "cam    "},
        {"usmarc", "nam a", true, "nam a   "},
        {"usmarc", "nam a7ia", true, "nam a7ia"},
        {"usmarc", "nam a7iab", true, nullptr},
        {"cnmarc", "nam0 22a", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.text);
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        const QStringList recordBefore = RecordText();
        const int r = Row("000");
        ClickCell(r, 5);
        auto* line = qobject_cast<QLineEdit*>(C()->EditorWidget());
        ASSERT_TRUE(line);
        if (c.paste) {
            line->selectAll();
            QApplication::clipboard()->setText(QString::fromLatin1(c.text));
            PressKey(line, Qt::Key_V, Qt::ControlModifier);
        } else {
            line->end(false);
            Type(QString::fromLatin1(c.text));
        }
        Press(Qt::Key_Return);
        const colfield& rec = w->state.Mcolfield_allRecord;
        if (!c.kept) {
            EXPECT_EQ(boxes.texts(), QStringList{LeaderTooLongMessage(QString::fromLatin1(c.marc))}) << boxes.said();
            EXPECT_EQ(RecordText(), recordBefore);
            auto* open = qobject_cast<QLineEdit*>(C()->EditorWidget());
            ASSERT_TRUE(open) << "the refused leader stays typed for its correction";
            EXPECT_TRUE(open->text().endsWith(QString::fromLatin1(c.text)));
            Press(Qt::Key_Escape);
        } else {
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
            EXPECT_EQ(rec.Item(1).content, QString::fromLatin1(c.kept));
        }
        if (C()->EditorWidget()) Press(Qt::Key_Escape);
        EXPECT_FALSE(C()->EditorWidget());
        // The row, the record and the leader a save writes and reads back.
        EXPECT_EQ(G().TextMatrix(r, 5), rec.Item(1).content);
        Iso2709WriteResult written;
        const QByteArray bytes = EncodeIso2709Record(QStringLiteral("utf-8"), QString::fromLatin1(c.marc), rec, &written);
        ASSERT_TRUE(written.ok) << written.errorText.toStdString();
        Iso2709ReadResult read;
        const colfield back = ParseIso2709Record(QStringLiteral("utf-8"), QString::fromLatin1(c.marc), 0, bytes, &read);
        ASSERT_TRUE(read.whole()) << read.errorText.toStdString();
        // (A MARC 21 record reads back with /19 after the row's positions,
        // blank where the row has none.)
        EXPECT_EQ(back.Item(1).content,
                  G().TextMatrix(r, 5).leftJustified(KeptLeaderLength(QString::fromLatin1(c.marc)), u' '));
        EXPECT_EQ(Disagreement(), QString());
        EXPECT_EQ(Caught(), 0);
        CloseWindow();
    }
}

// The window losing its activation while a cell is typed into (another
// application taken up, or the activation on its way back after a box
// closed) leaves the edit as it stands: nothing is stored or refused then,
// and no box comes.  Back in the window the editor holds the typing and
// has the focus, and Enter stores it, or refuses it as ever.  Before, a
// leader typed past its room was refused as the window lost its
// activation, with a box asking for the correction while the editor closed
// and the typing was gone; other typing was stored unasked.
TEST_F(GridKeepsRecord, TypingOutlastsTheWindowLosingItsActivation) {
    struct Case {
        const char* marc;
        const char* tag;
        const char* typed;  // at the end of the field's content
        bool refused;       // the leader's room: Enter refuses it
    };
    const Case cases[] = {
        {"usmarc", "000", "j ", true},
        {"cnmarc", "000", "j ", true},
        {"usmarc", "245", "x", false},
        {"cnmarc", "200", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marc) + " " + c.tag);
        ASSERT_TRUE(Open(c.marc, RecordOf(c.marc)));
        ShownBoxes boxes;
        const QStringList recordBefore = RecordText();
        QLineEdit* line = ContentOpenAtItsEnd(Row(c.tag));
        ASSERT_TRUE(line);
        const QString typed = QString::fromLatin1(c.typed);
        Type(typed);
        const QString shown = line->text();
        ASSERT_TRUE(shown.endsWith(typed));
        {
            // Another window takes the activation, as another program does.
            QWidget other;
            other.setWindowTitle(QStringLiteral("another program"));
            other.resize(200, 100);
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isActiveWindow(); }, kWaitLimitMs));
            QApplication::processEvents();
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
            EXPECT_EQ(RecordText(), recordBefore);
            auto* open = qobject_cast<QLineEdit*>(C()->EditorWidget());
            ASSERT_TRUE(open) << "the editor stays over its cell";
            EXPECT_EQ(open->text(), shown);
        }
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return C()->EditorWidget() && QApplication::focusWidget() == C()->EditorWidget(); },
                                    kWaitLimitMs));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
        Press(Qt::Key_Return);
        if (c.refused) {
            EXPECT_EQ(boxes.texts(), QStringList{LeaderTooLongMessage(QString::fromLatin1(c.marc))}) << boxes.said();
            EXPECT_EQ(RecordText(), recordBefore);
            auto* open = qobject_cast<QLineEdit*>(C()->EditorWidget());
            ASSERT_TRUE(open) << "the refused leader stays typed for its correction";
            EXPECT_EQ(open->text(), shown);
            Press(Qt::Key_Escape);
        } else {
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.said();
            const QStringList after = RecordText();
            const auto stored = std::find_if(after.begin(), after.end(), [&](const QString& f) {
                return f.startsWith(QString::fromLatin1(c.tag) + QLatin1Char('\t'));
            });
            ASSERT_NE(stored, after.end());
            EXPECT_TRUE(stored->endsWith(typed)) << stored->toStdString();
        }
    }
}
