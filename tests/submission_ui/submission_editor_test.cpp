// The submission's commands in a real editor window, offscreen: Ctrl+F
// resubmits a union record as an update, the problem report collects a
// labelled line per field through frmReport, the overwrite command gives
// the record the identity of the union record open in another editor, and
// the source fields of an update show in the grid.
#include "submission_ui_support.h"

#include "submission/source_fields.h"
#include "submission/ui/frmReport.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using subtest::AnswerModal;

class SubmissionEditorTest : public subtest::SubmissionWindowTest {};

colfield UnionBook(const char* f099, const char* indicators = "  ") {
    colfield r = MakeRecord("usmarc", {{"000", "", "nam a  "},
                                       {"001", "", "ocm0001"},
                                       {"099", indicators, f099},
                                       {"245", "10", "|aTitle :|bsub /|cby A."},
                                       {"650", " 0", "|aOne"},
                                       {"650", " 0", "|aTwo"},
                                       {"650", " 0", "|aThree"}});
    return r;
}

// ---- Ctrl+F

TEST_F(SubmissionEditorTest, CtrlFSendsTheRecordAsAnUpdate) {
    struct Case {
        const char* f099;
        const char* sent;   // the 099 the submission saw ("" when it did not run)
    } cases[] = {
        {"|aVSK 0000001|bd", "|aVSK 0000001|bu"},
        {"|aVSK 0000001", "|aVSK 0000001|bu"},
        {"|aCAL 0000001|bd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f099);
        QStringList sent;
        Formbm* w = nullptr;
        EditorCommandRegistry().Register(QStringLiteral("mnuSubmit"), [&](EditorWindowContext& ctx) {
            sent << FieldLine(w, "099");
            // The grid shows what goes out.
            const int row = Row(w, "099");
            sent << ctx.Grid().TextMatrix(row, 5);
        });
        w = OpenRecord(UnionBook(c.f099, "1 "), "usmarc");
        ASSERT_TRUE(w);
        const QString before = FieldLine(w, "099");
        ASSERT_TRUE(w->Form_KeyDown(Qt::Key_F, Qt::ControlModifier));
        if (*c.sent)
            EXPECT_EQ(sent, (QStringList{QStringLiteral("099[1 ]") + c.sent, QString::fromUtf8(c.sent)}));
        else
            EXPECT_TRUE(sent.isEmpty());
        // Afterwards the field is as it was, indicators included, and the
        // grid shows it again.
        EXPECT_EQ(FieldLine(w, "099"), before);
        EXPECT_EQ(w->state.grid.TextMatrix(Row(w, "099"), 5), QString::fromUtf8(c.f099));
        w->UnloadSelf();
        Settle();
    }
}

// ---- problem report

// A right click on the caption of another row chooses that row: the
// popup's 著录问题, clicked with the mouse, labels the field clicked, not
// the one that was current before.
TEST_F(SubmissionEditorTest, ReportLineNamesTheRowRightClicked) {
    Formbm* w = OpenUnion(UnionBook("|aVSK 0000001|bu"), "usmarc");
    ASSERT_TRUE(w);
    ClickCell(w, Row(w, "001"), 1);
    ASSERT_EQ(w->state.grid.Row(), Row(w, "001"));
    QString opened;
    AnswerModal<frmReport>([&](frmReport& d) {
        opened = d.Text1->toPlainText();
        d.cmdOK->click();
    });
    RecordGridControl* c = w->GridControl();
    const QModelIndex at = c->GridIndex(Row(w, "245"), 1);
    c->scrollTo(at);
    QTest::mouseClick(c->viewport(), Qt::RightButton, {}, c->visualRect(at).center());
    QApplication::processEvents();
    ASSERT_TRUE(w->pop_modify->isVisible());
    ASSERT_TRUE(w->pop_ReportRecord->isVisible());
    QTest::mouseClick(w->pop_modify, Qt::LeftButton, {}, w->pop_modify->actionGeometry(w->pop_ReportRecord).center());
    Settle();
    EXPECT_EQ(opened, QStringLiteral("245:"));
    EXPECT_EQ(w->state.str_reporttext, QStringLiteral("245:"));
    EXPECT_EQ(w->state.grid.Row(), Row(w, "245"));
    ASSERT_TRUE(w->state.grid.node_current);
    EXPECT_EQ(w->state.grid.node_current->Tag, "245");
}

TEST_F(SubmissionEditorTest, ReportLinesCollectThroughTheDialog) {
    Formbm* w = OpenUnion(UnionBook("|aVSK 0000001|bu"), "usmarc");
    ASSERT_TRUE(w);
    QStringList opened;  // what the dialog showed each time
    auto answer = [&](std::function<void(frmReport&)> act) {
        AnswerModal<frmReport>([&, act](frmReport& d) {
            opened << d.Text1->toPlainText();
            EXPECT_EQ(d.Text1->textCursor().position(), d.Text1->toPlainText().size()) << "caret at the end";
            act(d);
        });
    };
    auto runOn = [&](int row) {
        ClickCell(w, row, 1);
        w->pop_ReportRecord->trigger();
        Settle();
    };

    // The 245, once in the record: "245:"; the cataloguer writes after it.
    answer([](frmReport& d) {
        d.Text1->moveCursor(QTextCursor::End);
        d.Text1->insertPlainText(QStringLiteral("题名有误 ไทย 𠀀  \n"));
        d.cmdOK->click();
    });
    runOn(Row(w, "245"));
    EXPECT_EQ(w->state.str_reporttext, QStringLiteral("245:题名有误 ไทย 𠀀"));

    // The second of three 650s: the earlier text, a line break, "650(2):";
    // cancelled, the label stays.
    answer([](frmReport& d) { d.cmdCancel->click(); });
    runOn(Row(w, "650", {}, 2));
    EXPECT_EQ(w->state.str_reporttext, QStringLiteral("245:题名有误 ไทย 𠀀\r\n650(2):"));

    // The close box works as 取消.
    answer([](frmReport& d) { d.close(); });
    runOn(Row(w, "650", {}, 3));
    EXPECT_EQ(w->state.str_reporttext, QStringLiteral("245:题名有误 ไทย 𠀀\r\n650(2):\r\n650(3):"));

    // Emptied and confirmed: the text is gone; the next use starts anew.
    answer([](frmReport& d) {
        d.Text1->clear();
        d.cmdOK->click();
    });
    runOn(Row(w, "001"));
    EXPECT_EQ(w->state.str_reporttext, QString());
    answer([](frmReport& d) { d.cmdOK->click(); });
    runOn(Row(w, "245"));
    EXPECT_EQ(w->state.str_reporttext, QStringLiteral("245:"));

    EXPECT_EQ(opened, (QStringList{"245:", "245:题名有误 ไทย 𠀀\n650(2):", "245:题名有误 ไทย 𠀀\n650(2):\n650(3):",
                                   "245:题名有误 ไทย 𠀀\n650(2):\n650(3):\n001:", "245:"}));
}

TEST_F(SubmissionEditorTest, ReportLineOfferedOnUnionRecordsOnly) {
    struct Case {
        const char* f099;
        bool offered;
    } cases[] = {{"|aVSK 0000001|bu", true}, {"|aVSKB000001", true}, {"|aVSKS123", false}, {"|avsk 0000001", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f099);
        Formbm* w = OpenRecord(UnionBook(c.f099), "usmarc");
        ASSERT_TRUE(w);
        ClickCell(w, Row(w, "245"), 1);
        QHash<QString, MenuItemState> items;
        ASSERT_TRUE(w->cellEvents->PreparePopup(2, items));
        EXPECT_EQ(items.value(QStringLiteral("pop_ReportRecord")).visible, c.offered);
        // The documentation links of a MARC 21 field row whatever the record.
        EXPECT_TRUE(items.value(QStringLiteral("pop_HelpMarc")).visible);
        w->UnloadSelf();
        Settle();
    }
    // The key "ReportRecord" sends the report; it never opens the dialog.
    Formbm* w = OpenRecord(UnionBook("|aVSKS123"), "usmarc");
    ModalAnswer dialogs({}, [](QWidget& d) { d.close(); });
    w->ToolButton(QStringLiteral("ReportRecord"))->trigger();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(prompts.messages(), QStringList{"本条记录不是VESKA正式库记录，不能提交问题报告！"});
}

TEST_F(SubmissionEditorTest, ReportDialogTrimsOnConfirmOnly) {
    // The dialog alone, on the caller's text: it gives back the confirmed
    // text; cancelled, nothing, and the caller keeps its own.
    struct Case {
        const char* typed;
        bool confirm;
        const char* kept;
    } cases[] = {
        {"  245:  \n", true, "245:"},
        {"  245:  \n", false, "before"},
        {"\n\n a \n b \n", true, "a \r\n b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString before = QStringLiteral("before");
        QString opened;
        AnswerModal<frmReport>([&](frmReport& d) {
            opened = d.Text1->toPlainText();
            d.Text1->setPlainText(QString::fromUtf8(c.typed));
            (c.confirm ? d.cmdOK : d.cmdCancel)->click();
        });
        const std::optional<QString> got = frmReport::Edit(frame.get(), before);
        EXPECT_EQ(opened, before);
        EXPECT_EQ(got.has_value(), c.confirm);
        EXPECT_EQ(got.value_or(before), QString::fromUtf8(c.kept));
    }
}

// ---- overwrite

class OverwriteWindowTest : public subtest::SubmissionWindowTest {
protected:
    static colfield UnionTarget() {
        return MakeRecord("cnmarc", {{"000", "", "nam0 1 "},
                                     {"001", "", "012005000001"},
                                     {"005", "", "20240101120000.0"},
                                     {"099", "  ", "|aVSK 0000009|bd"},
                                     {"200", "1 ", "|a红楼梦"},
                                     {"920", "  ", "|aBJ01|b2"},
                                     {"998", "  ", "|aBJ"}});
    }
    static colfield Own(const char* title = "|a红楼梦") {
        return MakeRecord("cnmarc", {{"000", "", "nam0 1 "}, {"200", "1 ", title}, {"701", " 0", "|a曹雪芹"}});
    }
};

TEST_F(OverwriteWindowTest, TakesTheIdentityOfTheUnionWindow) {
    SetRegionCode(QStringLiteral("bj"));
    Formbm* b = OpenRecord(Own(), "cnmarc");
    ASSERT_TRUE(b);
    // No union window yet.
    b->mnu_replace->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{"没有选中记录!"});
    prompts.clear();

    Formbm* a = OpenUnion(UnionTarget(), "cnmarc");
    ASSERT_TRUE(a);
    EXPECT_EQ(frame->unionEditor, a);
    EXPECT_FALSE(a->mnu_replace->isVisible());
    ActivateEditor(b);
    EXPECT_EQ(frame->unionEditor, a) << "an own window leaves the target";
    b->mnu_replace->trigger();
    Settle();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("|").toStdString();
    EXPECT_EQ(FieldLine(b, "001"), QStringLiteral("001[]012005000001"));
    EXPECT_EQ(FieldLine(b, "005"), QStringLiteral("005[]20240101120000.0"));
    EXPECT_EQ(FieldLine(b, "099"), QStringLiteral("099[  ]|aVSK 0000009|bu"));
    EXPECT_EQ(FieldLine(b, "920"), QStringLiteral("920[  ]|aBJ01|b2"));
    EXPECT_EQ(b->state.flag_overwritten, -1);
    // The grid shows the new fields.
    EXPECT_GT(Row(b, "099"), 0);
    EXPECT_EQ(b->state.grid.TextMatrix(Row(b, "099"), 5), QStringLiteral("|aVSK 0000009|bu"));
    // The target is untouched.
    EXPECT_EQ(Lines(a->state.Mcolfield_allRecord), Lines(UnionTarget()));

    // A second run asks first; Cancel ends it.
    prompts.answer(vbCancel);
    b->mnu_replace->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{"当前已经做过覆盖，是否再做一次?"});
}

TEST_F(OverwriteWindowTest, ATargetGoneDuringTheQuestionIsNoTarget) {
    Formbm* b = OpenRecord(Own("|a另一本书"), "cnmarc");
    Formbm* a = OpenUnion(UnionTarget(), "cnmarc");
    ASSERT_TRUE(a && b);
    ActivateEditor(b);
    // The cataloguer closes A while the question is open.
    prompts.onAsk = [&](const QString& text) {
        if (text == QStringLiteral("题名或ISBN不同，要覆盖吗?")) a->UnloadSelf();
    };
    prompts.answer(vbYes);
    b->mnu_replace->trigger();
    Settle();
    EXPECT_EQ(prompts.messages(), (QStringList{"题名或ISBN不同，要覆盖吗?", "没有可替换记录"}));
    EXPECT_EQ(FieldLine(b, "099"), QString());
    EXPECT_EQ(b->state.flag_overwritten, 0);

    // Another union window activated meanwhile is not taken unchecked.
    prompts.clear();
    Formbm* a1 = OpenUnion(UnionTarget(), "cnmarc");
    ActivateEditor(b);
    colfield other = UnionTarget();
    other.Item(4).content = QStringLiteral("|aVSK 0000010|bd");
    prompts.onAsk = [&](const QString& text) {
        if (text == QStringLiteral("题名或ISBN不同，要覆盖吗?")) OpenUnion(other, "cnmarc");
    };
    prompts.answer(vbYes);
    b->mnu_replace->trigger();
    Settle();
    EXPECT_EQ(prompts.messages(), (QStringList{"题名或ISBN不同，要覆盖吗?", "没有可替换记录"}));
    EXPECT_EQ(FieldLine(b, "099"), QString());
    (void)a1;
}

// ---- source fields on the window's grid

TEST_F(SubmissionEditorTest, UpdateSourceFieldsShowInTheGrid) {
    SetRegionCode(QStringLiteral("bj"));
    SetSourceFieldsClock([] { return QDate(2026, 3, 5); });
    const colfield server = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"040", "  ", "|aABC|cABC|erda"},
                                                  {"099", "  ", "|aVSK 0000001|bu"}, {"245", "10", "|aOld"}});
    colfield working = server;
    working.RebuildSubfields(working.Item(4), QStringLiteral("|aNew"));
    Formbm* w = OpenUnion(working, "usmarc");
    ASSERT_TRUE(w);
    w->state.col_serverrecord = server;
    const int rowsBefore = w->state.grid.Rows();
    AddSourceFields(w->state.Mcolfield_allRecord, true, QStringLiteral("X"), SourceFieldsWindowOf(*w));
    Settle();
    SetSourceFieldsClock({});

    EXPECT_EQ(FieldLine(w, "040"), QStringLiteral("040[  ]|aABC|cABC|dBJ|erda"));
    RecordGrid& g = w->state.grid;
    EXPECT_EQ(g.Rows(), rowsBefore + 1);
    const int row040 = Row(w, "040");
    EXPECT_EQ(g.TextMatrix(row040, 6), QStringLiteral("update"));
    const int rowD = Row(w, "040", QStringLiteral("|d"));
    EXPECT_EQ(rowD, row040 + 3);
    EXPECT_EQ(g.TextMatrix(rowD, 5), QStringLiteral("BJ"));
    EXPECT_EQ(g.RowHeight(rowD), 0) << "folded under its field";
    EXPECT_EQ(g.TextMatrix(2, 5), QStringLiteral("cam a  "));
    // The view shows the model's unfolded rows.
    int unfolded = 0;
    for (int r = 1; r < g.Rows(); ++r) unfolded += g.RowHeight(r) != 0;
    RecordGridControl* view = w->GridControl();
    EXPECT_EQ(view->adapter()->rowCount(), unfolded);
    EXPECT_EQ(view->GridIndex(row040, 5).data().toString(), g.TextMatrix(row040, 5));
    EXPECT_FALSE(view->GridIndex(rowD, 5).isValid());
}

}  // namespace
