// The authority window's field commands, record files and template commands,
// offscreen over a seeded installation: the popup and menu items, the
// clipboard shared with a bibliographic editor, files read back with
// yaz-marcdump, the template chooser and the coded-data editor answered as a
// person would.
#include "formgf_test_support.h"

#include "aids/ui/formedit.h"
#include "app/install_commands.h"
#include "authority/authority_files.h"
#include "authority/ui/Formgf.h"
#include "editor/field_clipboard.h"
#include "editorwindow/ui/Formbm.h"
#include "editor/ui/record_grid_adapters.h"
#include "editorwindow/ui/Formselmodule.h"
#include "localdb/local_schema.h"
#include "file_dialog_answer.h"
#include "modal_answer.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "screenshot.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "ui_frame.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QStringDecoder>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

using Fields = std::vector<std::array<const char*, 3>>;

// Builds a record from rows of tag, indicators and content. Row order becomes record order, and
// colfield counts from 1, so a test's Item(3) is the third row of its table. The content goes
// through fromUtf8 because the tables hold Chinese text.
std::shared_ptr<colfield> Record(const Fields& fields, const char* type) {
    auto rec = std::make_shared<colfield>();
    for (const auto& f : fields) rec->append(f[0], f[1], QString::fromUtf8(f[2]), type, "nothing");
    return rec;
}

// The tests lean on what is absent here as much as on what is present: there is no 801, so one
// found later was pasted, and 810 has no |f.
const Fields kLuXun = {{"000", "", "00000nz  2200000   450 "}, {"001", "", "CAL n2001000001"},
                       {"100", "  ", "|a20011111acHIS"},       {"200", " 0", "|a鲁迅|f1881-1936"},
                       {"400", " 0", "|a周树人|c作家"},          {"810", "  ", "|a中国人名大辞典"}};
// Has a 400 and an 801 of its own, so a pasted 400 joins a field of the same tag and the 801 can
// be copied back to the bibliographic editor.
const Fields kCao = {{"000", "", "00000nz  2200000   450 "}, {"001", "", "CAL n2001000002"},
                     {"100", "  ", "|a20011111acHIS"},       {"200", " 0", "|a曹雪芹|f1715?-1763?"},
                     {"400", " 0", "|a曹霑"},                 {"801", " 0", "|aCN|bNLC|c20010101"},
                     {"810", "  ", "|a红楼梦"}};
// The bibliographic record. Its single 801 has three subfields, which makes four clipboard entries
// when the field is copied.
const Fields kHongloumeng = {{"000", "", "00000nam0 2200000   450 "}, {"001", "", "CAL 012001000001"},
                             {"200", "1 ", "|a红楼梦|f曹雪芹著"},      {"210", "  ", "|a北京|c人民文学出版社"},
                             {"801", " 0", "|aCN|bNLC|c20010101"}};
// Row order matters: 008 is Item(3) and 100 is Item(4) in the test that uses it. The bars inside
// 008 are data in fixed positions, not the start of subfields.
const Fields kTwain = {{"000", "", "00000nz  a2200000n  4500"},
                       {"001", "", "n  79021164"},
                       {"008", "", "790604n| azannaabn          |a aaa     c"},
                       {"100", "1 ", "|aTwain, Mark,|d1835-1910"}};

// Decodes a record file with a separate tool, so the window's own reader cannot hide a mistake of
// its writer. If the tool is missing or runs past the limit the result is empty, and the callers'
// contains() checks fail instead of waiting on.
QString MarcDump(const QString& path, const QString& from) {
    QProcess p;
    p.start("yaz-marcdump", {"-f", from, "-t", "utf-8", "-o", "line", path});
    if (!p.waitForFinished(kWaitLimitMs)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Holds the helpers that drive one window by its menu items and read the result from three places:
// grid rows, tree nodes and the record. A command has worked when the three agree.
class AuthorityCommandsWindow : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        // The clipboard and the last handed-over record belong to no single window, so they would
        // carry over from an earlier test in the same process. Loading without a hand-over depends
        // on the second being forgotten.
        ResetEditorClipboard();
        ForgetHandedOverAuthorityRecord();
        SeedAndShowFrame();
        // The coded-data editor is the aids' command, registered at start-up.
        RegisterWindowCommands();
    }
    void TearDown() override {
        // The frame goes first, so the clipboard is emptied after the windows that used it.
        frame.reset();
        ResetEditorClipboard();
    }

    // The record is handed over, not read from a file, and so also becomes the one that
    // mnuFileLoad opens later. The type is given both to the fields and to the request, which
    // keeps the two from differing.
    Formgf* Open(const Fields& fields, const char* type = "cnmarc") {
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(Record(fields, type), type));
        QApplication::processEvents();
        return w;
    }
    // The code is compared with the node's text, bar included, so ask for "|f" and not "f". A
    // repeated code gives its first node; a missing field or code gives null.
    static GridNode* SubNode(Formgf& w, const QString& tag, const QString& code) {
        GridNode* f = FieldNode(w, tag);
        if (!f) return nullptr;
        for (GridNode* c : f->children)
            if (c->text == code) return c;
        return nullptr;
    }
    // Calls the tree's click handler directly, so a test can select a node without a mouse event
    // or a position on the screen.
    static void Select(Formgf& w, GridNode* node) { w.editor->editing().tvwdb_NodeClick(node); }
    // The trigger runs the command before it returns, so prompts and dialog answers must be queued
    // beforehand. A missing item ends this helper but not the test that called it, since ASSERT
    // returns from the current function.
    static void Run(Formgf& w, const char* item) {
        QAction* a = w.MenuItem(QString::fromUtf8(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
        QApplication::processEvents();
    }
    // Fields start at grid row 2. A subfield's row leaves column 2 empty and is skipped, so 200
    // with |a and |f adds one tag to the list, not three.
    static QStringList GridTags(Formgf& w) {
        QStringList out;
        const RecordGrid& g = w.recordGrid();
        for (int r = 2; r < g.Rows(); ++r)
            if (!g.TextMatrix(r, 2).isEmpty()) out << g.TextMatrix(r, 2);
        return out;
    }
    // Reads the nodes under the root and not the rows, so a node without a row, or a row without a
    // node, shows up as a difference from GridTags.
    static QStringList TreeTags(Formgf& w) {
        QStringList out;
        for (const GridNode* n : w.recordGrid().Root()->children) out << n->Tag;
        return out;
    }
    // The record is what gets saved; compared with the two lists above it shows whether a command
    // changed more than the display.
    static QStringList RecordTags(const colfield& rec) {
        QStringList out;
        for (int i = 1; i <= rec.count(); ++i) out << rec.Item(i).id;
        return out;
    }
    // The field must exist, as a null is not caught here. For 200 of kLuXun the result is "|a",
    // "|f".
    static QStringList Codes(GridNode* field) {
        QStringList out;
        for (const GridNode* c : field->children) out << c->text;
        return out;
    }
    static QString Temp(const QString& name) { return TestTempDir() + "/" + name; }
};

TEST_F(AuthorityCommandsWindow, PopupCommandsAndTheClipboardAcrossWindows) {
    ScopedScriptedPrompts prompts;
    Formgf* lu = Open(kLuXun);
    ASSERT_TRUE(lu);

    // Refusals of the add commands.
    Select(*lu, SubNode(*lu, "200", "|f"));
    // The selection is a subfield, which gives no place for a new field; next, 001 is a field that
    // takes no subfields. Both refusals must leave the record as it was.
    Run(*lu, "pop_addzd");
    Select(*lu, FieldNode(*lu, "001"));
    Run(*lu, "pop_addsubzd");
    EXPECT_EQ(prompts.messages(), (QStringList{"请选择插入字段位置", "该字段不可增加子字段"}));
    EXPECT_EQ(RecordTags(lu->editor->col_record), (QStringList{"000", "001", "100", "200", "400", "810"}));

    // 400 copied here, pasted twice on the 400 of a 曹雪芹 window.
    Select(*lu, FieldNode(*lu, "400"));
    Run(*lu, "pop_copy");
    Formgf* cao = Open(kCao);
    ASSERT_TRUE(cao);
    // The second pass selects the second 400, which exists only if the first paste worked. One
    // field of its own and two pasted make the three expected below.
    for (int n = 1; n <= 2; ++n) {
        Select(*cao, FieldNode(*cao, "400", n));
        Run(*cao, "pop_paste");
        EXPECT_EQ(cao->recordGrid().node_current->Tag, "400");
    }
    const QStringList three{"000", "001", "100", "200", "400", "400", "400", "801", "810"};
    EXPECT_EQ(GridTags(*cao), three);
    EXPECT_EQ(TreeTags(*cao), three);
    EXPECT_EQ(RecordTags(cao->editor->col_record), three);
    // The tree shows the pasted field as the selection.
    auto* model = cao->tvwdb->model();
    ASSERT_TRUE(model);
    EXPECT_EQ(cao->tvwdb->currentIndex().data().toString(), "400");

    // 100 where one stands; rows on a subfield.
    prompts.clear();
    Select(*lu, FieldNode(*lu, "100"));
    Run(*lu, "mnuEditCopy");
    Select(*cao, FieldNode(*cao, "200"));
    Run(*cao, "mnuEditPaste");
    Select(*cao, SubNode(*cao, "200", "|a"));
    Run(*cao, "pop_paste");
    // The clipboard still holds field 100 at the second paste, yet the message is about the
    // subfield row: the kind of row is judged before the duplicate.
    EXPECT_EQ(prompts.messages(), (QStringList{"不能添加重复字段", "字段不可粘贴为子字段"}));
    EXPECT_EQ(RecordTags(cao->editor->col_record), three);

    // $f of 200 pasted into 810, which has no $f.
    prompts.clear();
    Select(*lu, SubNode(*lu, "200", "|f"));
    Run(*lu, "pop_copy");
    Select(*lu, FieldNode(*lu, "810"));
    Run(*lu, "pop_paste");
    EXPECT_EQ(prompts.messages(), QStringList{"找不到该字段设置"});
    EXPECT_EQ(Codes(FieldNode(*lu, "810")), QStringList{"|a"});

    // The 801 of 红楼梦 copied in a bibliographic editor pastes here with its
    // three subfield rows; this window's 801 pastes there.
    Formbm* bib = OpenEditorWindow(EditorOpenRequest::HandedOver(Record(kHongloumeng, "cnmarc"), "cnmarc"));
    ASSERT_TRUE(bib);
    QApplication::processEvents();
    const RecordGrid& bg = bib->state.grid;
    GridNode* bib801 = nullptr;
    for (int r = 2; r < bg.Rows(); ++r)
        if (bg.TextMatrix(r, 2) == "801") bib801 = bg.NodeOfRow(r);
    ASSERT_TRUE(bib801);
    bib->tvwdb_NodeClick(bib801);
    bib->pop_copy_Click();
    // One entry for the field and three for |a, |b and |c.
    ASSERT_EQ(EditorClipboard().col_clipboard.size(), 4);
    Select(*lu, FieldNode(*lu, "810"));
    Run(*lu, "pop_paste");
    GridNode* pasted = FieldNode(*lu, "801");
    ASSERT_TRUE(pasted);
    EXPECT_EQ(Codes(pasted), (QStringList{"|a", "|b", "|c"}));
    // The subfield rows follow their field's row, so row + 1 is |a, with its content in column 5.
    const int row = lu->recordGrid().FindNodeRow(pasted->Key());
    EXPECT_EQ(lu->recordGrid().TextMatrix(row + 1, 5), "CN");
    EXPECT_EQ(lu->recordGrid().TextMatrix(row, 3), "_0");  // a blank shows as "_"
    // The "_" belongs to the grid's display. The record must hold the real blank, " 0", or a saved
    // file would carry an underscore as an indicator.
    bool inRecord = false;
    for (int i = 1; i <= lu->editor->col_record.count(); ++i)
        if (lu->editor->col_record.Item(i).id == "801") inRecord = lu->editor->col_record.Item(i).indicator == " 0";
    EXPECT_TRUE(inRecord);

    Select(*cao, FieldNode(*cao, "801"));
    Run(*cao, "pop_copy");
    const int bibBefore = bib->state.Mcolfield_allRecord.count();
    // The node picked is the row of the existing 801, so the paste lands on a field of the same
    // tag. This editor accepts the repeat, and the count of 801 goes from one to two.
    GridNode* bib200 = nullptr;
    for (int r = 2; r < bg.Rows(); ++r)
        if (bg.TextMatrix(r, 2) == "801") bib200 = bg.NodeOfRow(r);
    bib->tvwdb_NodeClick(bib200);
    bib->pop_paste_Click();
    EXPECT_EQ(bib->state.Mcolfield_allRecord.count(), bibBefore + 1);
    int bib801s = 0;
    for (int i = 1; i <= bib->state.Mcolfield_allRecord.count(); ++i)
        if (bib->state.Mcolfield_allRecord.Item(i).id == "801") ++bib801s;
    EXPECT_EQ(bib801s, 2);

    // Deleting a field's last subfield selects the field; a field with
    // subfields leaves the root selected.
    Select(*lu, SubNode(*lu, "200", "|f"));
    Run(*lu, "pop_delete");
    EXPECT_EQ(lu->recordGrid().node_current, FieldNode(*lu, "200"));
    // No new selection is made: the first delete moved it from |f to 200, so this one removes the
    // whole field, which still has |a.
    Run(*lu, "pop_delete");
    EXPECT_EQ(lu->recordGrid().node_current, lu->recordGrid().Root());
    // 801 is left from the paste above and stands before 810, the field it was pasted on.
    EXPECT_EQ(RecordTags(lu->editor->col_record), (QStringList{"000", "001", "100", "400", "801", "810"}));
}

TEST_F(AuthorityCommandsWindow, EditOn008UsesTheCodedDataEditor) {
    SeedOptions o;
    o.passwordIterations = 1000;
    SeedDatabases(o);
    ScopedScriptedPrompts prompts;
    Formgf* w = Open(kTwain, "usmarc");
    ASSERT_TRUE(w);
    // Both strings have 40 characters and differ in the last one, so a value cut short or shifted
    // would not match.
    const QString old008 = "790604n| azannaabn          |a aaa     c";
    const QString new008 = "790604n| azannaabn          |a aaa     d";
    Select(*w, FieldNode(*w, "008"));
    // Cancel: "||||", nothing changes.
    AnswerModal<formedit>([](formedit& d) { d.CancelButton_Click(); });
    Run(*w, "pop_edit");
    EXPECT_EQ(w->editor->col_record.Item(3).content, old008);
    QString shown;
    AnswerModal<formedit>([&](formedit& d) {
        shown = d.mskall->text();
        d.mskall->setText(new008);
        d.OKButton_Click();
    });
    Run(*w, "pop_edit");
    // The first 40 characters are the whole old content; whatever the box may show after them is
    // left open.
    EXPECT_EQ(shown.left(40), old008);
    EXPECT_EQ(w->editor->col_record.Item(3).id, "008");
    EXPECT_EQ(w->editor->col_record.Item(3).content, new008);
    const int row = w->recordGrid().FindNodeRow(FieldNode(*w, "008")->Key());
    // The new value must reach the record, the grid cell and the strip's content box alike.
    EXPECT_EQ(w->recordGrid().TextMatrix(row, 5), new008);
    EXPECT_EQ(w->rtx1->toPlainText(), new008);

    // On a subfield nothing opens.
    Select(*w, SubNode(*w, "100", "|a"));
    // Closes a dialog that should not have come, so a failure shows in the count and does not hang
    // the test.
    ModalAnswer dialogs({}, [](QWidget& d) { d.close(); });
    Run(*w, "pop_edit");
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(w->editor->col_record.Item(4).content, "|aTwain, Mark,|d1835-1910");
}

// 另存为 through the shown dialog: a name typed without an ending takes the
// chosen type's, and the file is in that type's encoding.
TEST_F(AuthorityCommandsWindow, SaveAsTakesTheEndingAndEncodingOfTheChosenType) {
    ScopedScriptedPrompts prompts;
    Formgf* w = Open(kLuXun);
    ASSERT_TRUE(w);
    ShownSaveDialogs shown(prompts);
    FileDialogSeen seen;
    AnswerSaveDialog(Temp("luxun"), "cnmarc record unicode Text (*.csu)", &seen);
    Run(*w, "mnuFileSaveAs");
    EXPECT_EQ(seen.shown, 1);
    // The ending is added before the file is written, so the bare name must not appear beside the
    // finished file.
    EXPECT_FALSE(QFile::exists(Temp("luxun")));
    const QByteArray utf16 = ReadFileBytes(Temp("luxun.csu"));
    // FF FE marks little-endian UTF-16, so each character's low byte comes first: 鲁, U+9C81, is
    // written as 81 9C.
    ASSERT_TRUE(utf16.startsWith("\xFF\xFE"));
    EXPECT_TRUE(utf16.contains(QByteArray("\x81\x9C\xC5\x8F", 4)));  // 鲁迅 in UTF-16LE
}

TEST_F(AuthorityCommandsWindow, SaveAndLoad) {
    ScopedScriptedPrompts prompts;
    Formgf* w = Open(kLuXun);
    ASSERT_TRUE(w);
    // Refused names, then a.csl.
    prompts.answerText(Temp("a.USU")).answer(vbOK).answerText(Temp("a.CSL")).answer(vbOK);
    prompts.answerText(Temp("a.csl"));
    Run(*w, "mnuFileSave");
    EXPECT_EQ(prompts.messages(), (QStringList{"文件名有误，请重新选择！", "文件名有误，请重新选择！"}));
    EXPECT_FALSE(QFile::exists(Temp("a.USU")));
    // a.csl exists by now, so this check needs a file system that tells upper from lower case.
    EXPECT_FALSE(QFile::exists(Temp("a.CSL")));
    const QByteArray gbk = ReadFileBytes(Temp("a.csl"));
    EXPECT_FALSE(gbk.startsWith("\xFF\xFE"));
    // An ISO 2709 record opens with a 24-byte leader; these are its last four bytes.
    EXPECT_EQ(gbk.mid(20, 4), QByteArray("450 "));
    const QString dump = MarcDump(Temp("a.csl"), "GBK");
    // The line break before the tag and the blank after it keep the same digits inside a content
    // from matching. 000 is not in the list because it is the leader and not a field with a
    // directory entry.
    for (const char* tag : {"001", "100", "200", "400", "810"})
        EXPECT_TRUE(dump.contains(QString("\n") + tag + " ")) << tag << dump.toStdString();
    EXPECT_TRUE(dump.contains("鲁迅")) << dump.toStdString();

    // a.csu through 另存为: FF FE, then 2 bytes a character.
    prompts.clear();
    prompts.answerText(Temp("a.csu"));
    Run(*w, "mnuFileSaveAs");
    EXPECT_TRUE(prompts.messages().isEmpty());
    const QByteArray utf16 = ReadFileBytes(Temp("a.csu"));
    ASSERT_TRUE(utf16.startsWith("\xFF\xFE"));
    const QString text = QStringDecoder(QStringDecoder::Utf16LE).decode(utf16.mid(2));
    // The mark takes 2 bytes and each UTF-16 unit 2 more, so a stray or missing byte would break
    // the sum.
    EXPECT_EQ(utf16.size(), 2 + 2 * text.size());
    // 0x1D is the ISO 2709 record terminator; finding it last shows that the record was written to
    // its end.
    EXPECT_TRUE(text.endsWith(QChar(0x1D)));
    EXPECT_TRUE(text.contains("周树人"));

    // Replacing asks; No keeps the file.
    prompts.clear();
    // The closing Cancel is for the name being asked again after No; without it the save would
    // have no way to end.
    prompts.answerText(Temp("a.csl")).answer(vbNo).answerCancel();
    Run(*w, "mnuFileSave");
    EXPECT_EQ(prompts.messages(), QStringList{"文件" + Temp("a.csl") + "已存在，是否替换？"});
    EXPECT_EQ(ReadFileBytes(Temp("a.csl")), gbk);

    // 加载: a further window on the last authority record handed over.
    Run(*w, "mnuFileLoad");
    Formgf* second = AuthorityEditorWindowAt(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->windowTitle(), "规范编目窗体：2");
    EXPECT_EQ(RecordTags(second->editor->col_record), (QStringList{"000", "001", "100", "200", "400", "810"}));
    EXPECT_EQ(second->editor->str_gfmarc, "gfcnmarc");
}

TEST_F(AuthorityCommandsWindow, LoadWithoutAHandOverStartsFromTheDefaultTemplate) {
    ScopedScriptedPrompts prompts;
    SaveSetting(AppState().str_appname, "defaultmodule\\gfdefaultmodule", "filename",
                ProgramFolder() + "module/cnbk.cml");
    // This opens a new record without handing one over, so the load below has nothing to repeat
    // and falls back to the template in the settings.
    EditorOpenRequest request;
    request.newAuthorityRecord = true;
    Formgf* w = OpenAuthorityEditorWindow(request);
    ASSERT_TRUE(w);
    Run(*w, "mnuFileLoad");
    Formgf* second = AuthorityEditorWindowAt(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->windowTitle(), "规范编目窗体：2");
    EXPECT_EQ(second->editor->str_template, ProgramFolder() + "module/cnbk.cml");
    EXPECT_GT(second->editor->col_record.count(), 1);
    // The stored setting alone decides the template, so nothing may be asked on the way.
    EXPECT_TRUE(prompts.asked().isEmpty());
}

TEST_F(AuthorityCommandsWindow, TemplateCommands) {
    ScopedScriptedPrompts prompts;
    Formgf* w = Open(kLuXun);
    ASSERT_TRUE(w);
    const QStringList lu{"000", "001", "100", "200", "400", "810"};

    // Cancel at the question, or in the chooser: nothing changes.
    prompts.answer(vbCancel);
    Run(*w, "mnumoduleChg");
    EXPECT_EQ(prompts.messages(), QStringList{"所有内容为空的字段将被删除,是否继续?"});
    prompts.clear();
    prompts.answer(vbOK);
    // Command2 is the chooser's Cancel and Command1, used below, its OK. The question before it is
    // answered OK here, so this checks that backing out at the later step also changes nothing.
    AnswerModal<Formselmodule>([](Formselmodule& d) { d.Command2->click(); });
    Run(*w, "mnumoduleChg");
    EXPECT_EQ(RecordTags(w->editor->col_record), lu);
    EXPECT_EQ(GridTags(*w), lu);

    // 俄文: no template of its own and the window has none: "文件格式不对".
    prompts.clear();
    prompts.answer(vbOK);
    AnswerModal<Formselmodule>([](Formselmodule& d) {
        // The language is chosen by the text of its list entry, so this depends on the order of
        // Combo3 and not on its wording.
        d.model().SelectLanguageText(d.Combo3->itemText(3));
        d.Command1->click();
    });
    Run(*w, "mnumoduleChg");
    EXPECT_EQ(prompts.messages(), (QStringList{"所有内容为空的字段将被删除,是否继续?", "文件格式不对"}));
    EXPECT_EQ(RecordTags(w->editor->col_record), lu);
    EXPECT_EQ(w->editor->str_gfmarc, "gfcnmarc");

    // 西文 / 图书(BK): module/usbk.uml's fields; the window stays CNMARC.
    prompts.clear();
    prompts.answer(vbOK);
    AnswerModal<Formselmodule>([](Formselmodule& d) {
        d.model().SelectLanguageText(d.Combo3->itemText(1));
        d.model().SelectMaterial(0);
        d.Command1->click();
    });
    Run(*w, "mnumoduleChg");
    const QStringList us{"000", "008", "040", "100", "400", "670"};
    // The tags are now the template's: 001, 200 and 810 are gone, and 008, 040 and 670 have come
    // in.
    EXPECT_EQ(RecordTags(w->editor->col_record), us);
    EXPECT_EQ(GridTags(*w), us);
    EXPECT_EQ(TreeTags(*w), us);
    EXPECT_EQ(w->editor->str_gfmarc, "gfcnmarc");
    EXPECT_EQ(w->editor->str_marctype, "cnmarc");
    EXPECT_EQ(w->editor->str_template, ProgramFolder() + "module/usbk.uml");

    // 设置缺省模板 writes it; the next 原编 starts from it.
    Run(*w, "mnumoddefault");
    EXPECT_EQ(GetSetting(AppState().str_appname, "defaultmodule\\gfdefaultmodule", "filename"),
              ProgramFolder() + "module/usbk.uml");
    Run(*w, "mnuOriginEdit");
    Formgf* next = AuthorityEditorWindowAt(2);
    ASSERT_TRUE(next);
    EXPECT_EQ(RecordTags(next->editor->col_record), us);

    // A reset after the switch leaves no field the grid does not show.
    prompts.clear();
    prompts.answer(vbOK);
    w->mnuEditReset_Click();
    // The two lists are compared with each other and not with fixed tags, since the point is that
    // the grid and the record agree after the reset.
    EXPECT_EQ(GridTags(*w), RecordTags(w->editor->col_record));

    // 打开模板: a template window on a template picked in the dialog; Cancel opens nothing.
    prompts.clear();
    prompts.answerCancel();
    Run(*w, "mnumoduleload");
    // Windows 1 and 2 are open already, so a template window would be the third.
    EXPECT_EQ(AuthorityEditorWindowAt(3), nullptr);
    prompts.answerText(ProgramFolder() + "module/cnbk.cml");
    Run(*w, "mnumoduleload");
    Formgf* tpl = AuthorityEditorWindowAt(3);
    ASSERT_TRUE(tpl);
    EXPECT_EQ(tpl->windowTitle(), "规范模板窗体：3");
    EXPECT_EQ(tpl->editor->str_gfmarc, "gfcnmarc");
    EXPECT_GT(tpl->editor->col_record.count(), 1);
}

TEST_F(AuthorityCommandsWindow, ToolbarKeysShowImages) {
    Formgf* w = Open(kLuXun);
    ASSERT_TRUE(w);
    QStringList keys;
    for (QAction* a : w->Toolbar1->actions()) {
        // Actions without a name, such as separators, are no keys and have no icon to check.
        if (a->objectName().isEmpty()) continue;
        keys << a->objectName();
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
        auto* button = qobject_cast<QToolButton*>(w->Toolbar1->widgetForAction(a));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
    // The order counts too: it is the order of the keys on the toolbar.
    EXPECT_EQ(keys, (QStringList{"edit", "load", "output", "save", "reset"}));
}

TEST_F(AuthorityCommandsWindow, PopupOnAFieldScreenshot) {
    Formgf* w = Open(kLuXun);
    ASSERT_TRUE(w);
    w->mnufullscreen_Click();  // the tree and the strip beside the grid
    // A node under a collapsed parent has no rectangle, so the tree is opened before visualRect is
    // asked for one.
    w->tvwdb->expandAll();
    QApplication::processEvents();
    GridNode* node = FieldNode(*w, "400");
    auto* model = qobject_cast<RecordTreeModel*>(w->tvwdb->model());
    ASSERT_TRUE(model);
    const QRect rect = w->tvwdb->visualRect(model->indexOf(node));
    // A click on the field's node fills the strip, a right-click shows the
    // popup with every field command offered.
    QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
    EXPECT_EQ(w->maskedbox1->text(), "400");
    bool shown = false;
    // ShowPopup does not return while the menu is open, so the checks, the picture and the closing
    // are timed beforehand. If the menu never appears, shown stays false and the test fails.
    QTimer::singleShot(300, [&] {
        shown = w->pop_modify->isVisible();
        EXPECT_TRUE(w->MenuItem("pop_addzd")->isEnabled());
        EXPECT_TRUE(w->MenuItem("pop_addsubzd")->isEnabled());
        Snap(*w, "authority-popup.png", w->pop_modify);
        w->pop_modify->close();
    });
    w->ShowPopup(w->editor->TreeMouseUp(2), w->tvwdb->viewport()->mapToGlobal(rect.center()));
    EXPECT_TRUE(shown);
}

}  // namespace
