// The template chooser dialog and the template commands of the editor
// window: choosing, switching (only after a good read, asking about unsaved
// edits, the close box changing nothing), the default template, saving over
// a template and saving as a new one.
#include "editorwindow/ui/template_commands.h"
#include "ui_input.h"
#include "window_steps_view.h"
#include "records/iso2709_reader.h"
#include "platform/settings_store.h"
#include "tp_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tptest;

namespace {

QString Module(const QString& name) { return AppState().str_apppath + "module/" + name; }

// Gives the tests a template's fields to compare instead of its raw bytes. A leading FF FE mark is
// removed first, so that the parser starts at the record itself.
colfield ReadTemplate(const QString& path, const QString& type) {
    QByteArray bytes = ReadFileBytes(path);
    if (bytes.startsWith("\xFF\xFE")) bytes.remove(0, 2);
    return ParseIso2709Record("ucs-2", type, 0, bytes);
}

// What a failed or refused switch must leave alone.
struct WindowSnapshot {
    QStringList record, original;
    QString templ, marc, caption;
    int language, material, subm, format;
    // Both records are reduced to lists of field texts and the rest is copied, so later changes to
    // the window cannot reach the snapshot. Take it after the test's own preparations and just
    // before the command under test.
    explicit WindowSnapshot(Formbm& w)
        : record(FieldTexts(w.state.Mcolfield_allRecord)), original(FieldTexts(w.state.col_origrecord)),
          templ(w.state.str_template), marc(w.state.Ms_marcstring), caption(w.windowTitle()), language(w.state.n_language),
          material(w.state.n_material), subm(w.state.n_subm), format(w.state.n_marcformat) {}
    // EXPECT rather than ASSERT is used here, so one failed run reports each value that changed.
    void ExpectSame(Formbm& w) const {
        EXPECT_EQ(FieldTexts(w.state.Mcolfield_allRecord), record);
        EXPECT_EQ(FieldTexts(w.state.col_origrecord), original);
        EXPECT_EQ(w.state.str_template, templ);
        EXPECT_EQ(w.state.Ms_marcstring, marc);
        EXPECT_EQ(w.windowTitle(), caption);
        EXPECT_EQ(w.state.n_language, language);
        EXPECT_EQ(w.state.n_material, material);
        EXPECT_EQ(w.state.n_subm, subm);
        EXPECT_EQ(w.state.n_marcformat, format);
    }
};

using TemplateSwitch = EditorFrameFixture;

TEST_F(TemplateSwitch, WesternSerialYearbookLoadsUsse1) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    ChooserDriver driver(ChooseAndOk("西文", "连续出版物(SE)", "纸本年鉴、丛刊等"));
    ASSERT_TRUE(ChangeTemplate(*w));
    EXPECT_EQ(driver.shown, 1);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("/").toStdString();

    // The file name follows the three choices: us for 西文, se for the serial and 1 for the subtype,
    // with .umu for usmarc. 中文 with 图书(BK) and no subtype gives cnbk0.cmu further down.
    const QString file = Module("usse1.umu");
    EXPECT_EQ(w->state.str_template, file);
    EXPECT_EQ(w->state.Ms_marcstring, "usmarc");
    // Format 0 goes with this usmarc template; the Japanese .cmu template in a later test gives 1.
    EXPECT_EQ(w->state.n_marcformat, 0);
    EXPECT_EQ(w->state.n_language, 1);
    EXPECT_EQ(w->state.n_subm, 1);
    EXPECT_EQ(w->state.n_material, 1);
    EXPECT_TRUE(w->windowTitle().contains(" SE-usmarc")) << w->windowTitle().toStdString();
    // One kind suffix: a second switch replaces it.
    const QStringList expected = FieldTexts(ReadTemplate(file, "usmarc"));
    // An empty expected list would let the comparisons below pass without checking a single field.
    ASSERT_GT(expected.size(), 3);
    // The working copy is the template with the entry date written into 008.
    const QStringList shown = FieldTexts(w->state.Mcolfield_allRecord);
    // This has to stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(shown.size(), expected.size());
    for (int i = 0; i < shown.size(); ++i)
        if (!shown[i].startsWith("008|")) EXPECT_EQ(shown[i], expected[i]);
    // The original and server copies must equal the file in full, 008 included; only the working
    // copy carries the entry date.
    EXPECT_EQ(FieldTexts(w->state.col_origrecord), expected);
    EXPECT_EQ(FieldTexts(w->state.col_serverrecord), expected);
    // The grid shows the template's fields.
    EXPECT_GT(w->state.grid.Rows(), expected.size());

    ChooserDriver back(ChooseAndOk("中文", "图书(BK)"));
    ASSERT_TRUE(ChangeTemplate(*w));
    EXPECT_EQ(w->state.str_template, Module("cnbk0.cmu"));
    EXPECT_TRUE(w->windowTitle().contains(" BK-cnmarc"));
    EXPECT_FALSE(w->windowTitle().contains("SE-usmarc")) << w->windowTitle().toStdString();
}

TEST_F(TemplateSwitch, CloseBoxChangesNothing) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    // A previous OK would be what the old chooser handed back on closing.
    SharedTemplateChooser().Trans_lan = 1;
    SharedTemplateChooser().trans_material = 1;
    SharedTemplateChooser().trans_code = "unicode(UCS-2)";
    const WindowSnapshot before(*w);
    ScopedScriptedPrompts prompts;
    ChooserDriver driver([](Formselmodule* d) {
        // "chg" mode shows no Cancel button.
        EXPECT_FALSE(d->Command2->isVisible());
        // A language is picked before closing, so the test also covers a choice made on screen but
        // not confirmed with OK.
        Pick(d->Combo3, "西文");
        d->close();
    });
    EXPECT_FALSE(ChangeTemplate(*w));
    EXPECT_EQ(driver.shown, 1);
    before.ExpectSame(*w);
    EXPECT_TRUE(SharedTemplateChooser().IsCancelled());
    // asked() holds file dialogs as well as messages, so this rules out both.
    EXPECT_TRUE(prompts.asked().isEmpty());
}

TEST_F(TemplateSwitch, AnUnknownLanguageLetsTheCataloguerPickAnyOfTheFourDatabases) {
    TemplateChooser& chooser = SharedTemplateChooser();
    // 7 matches none of the four databases, so Combo3 starts with no current entry and Combo1
    // stays empty until one is picked.
    chooser.Trans_lan = 7;
    chooser.trans_material = 0;
    chooser.trans_subm = 0;
    ChooserDriver driver([](Formselmodule* d) {
        EXPECT_EQ(d->Combo3->count(), 4);
        EXPECT_EQ(d->Combo3->currentIndex(), -1);
        EXPECT_EQ(d->Combo1->count(), 0);
        // The keyboard picks the last database, the mouse presses OK.
        d->Combo3->setFocus();
        // End moves to the last of the four entries, index 3, which comes back as Trans_lan. The
        // change also fills Combo1 and selects its first entry, 图书(BK), hence material 0.
        PressKey(d->Combo3, Qt::Key_End);
        EXPECT_EQ(d->Combo3->currentText(), "俄文库");
        EXPECT_EQ(d->Combo1->currentText(), "图书(BK)");
        QTest::mouseClick(d->Command1, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowTemplateChooser(nullptr, "sel100"));
    EXPECT_EQ(driver.shown, 1);
    EXPECT_EQ(chooser.Trans_lan, 3);
    EXPECT_EQ(chooser.trans_material, 0);
}

TEST_F(TemplateSwitch, UnsavedEditsAreAskedAboutFirst) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    // Only the working record gets the extra field; col_origrecord keeps its old content, so the
    // two now differ.
    w->state.Mcolfield_allRecord.append("300", "  ", "|a2册", "cnmarc", "nothing");
    const WindowSnapshot before(*w);
    {
        ScopedScriptedPrompts prompts;
        prompts.answer(vbCancel);
        ChooserDriver driver(ChooseAndOk("中文", "图书(BK)"));
        EXPECT_FALSE(ChangeTemplate(*w));
        EXPECT_EQ(prompts.messages(), QStringList({AppState().str_message.value(35)}));
        // The question comes before the chooser, so Cancel must end the command without the dialog
        // being shown at all.
        EXPECT_EQ(driver.shown, 0);
        before.ExpectSame(*w);
    }
    ScopedScriptedPrompts prompts;
    // OK to the question lets the switch go on and gives up the added 300 field.
    prompts.answer(vbOK);
    ChooserDriver driver(ChooseAndOk("中文", "连续出版物(SE)"));
    EXPECT_TRUE(ChangeTemplate(*w));
    EXPECT_EQ(w->state.str_template, Module("cnse0.cmu"));
    // The switched window holds no edits: no question the next time.
    prompts.clear();
    ChooserDriver again(ChooseAndOk("中文", "图书(BK)"));
    EXPECT_TRUE(ChangeTemplate(*w));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(TemplateSwitch, AnUnreadableTemplateLeavesNameKindAndRecord) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    const WindowSnapshot before(*w);
    // The second case has 21 bytes: two for the FF FE mark and 19 of text. An ISO 2709 leader
    // takes 24 characters, so the record is too short in any encoding, and the reader reports
    // error 9.
    const struct {
        QString file;
        QByteArray bytes;  // empty: the file is deleted
        QString message;  // the last message shown
    } cases[] = {
        {"usse1.umu", {}, AppState().str_message.value(9) + Module("usse1.umu")},
        {"usse1.umu", QByteArray("\xFF\xFEnot a record at all", 21), "错误 9：记录短于记录头标"},
    };
    for (const auto& t : cases) {
        // The file is removed in both cases, and the second then writes its own bytes. Neither
        // case therefore depends on what the one before it left on disk.
        QFile::remove(Module(t.file));
        if (!t.bytes.isEmpty()) ASSERT_TRUE(WriteFileBytes(Module(t.file), t.bytes));
        ScopedScriptedPrompts prompts;
        ChooserDriver driver(ChooseAndOk("西文", "连续出版物(SE)", "纸本年鉴、丛刊等"));
        EXPECT_FALSE(ChangeTemplate(*w));
        // Only the last message is compared. value() returns an empty string for index -1, so a
        // run without messages fails the check instead of reading outside the list.
        EXPECT_EQ(prompts.messages().value(prompts.messages().size() - 1), t.message);
        before.ExpectSame(*w);
    }
}

TEST_F(TemplateSwitch, CustomTemplateAsksForTheFileWithTheLanguagesExtensions) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    prompts.answerText(Module("usse0.umu"));
    ChooserDriver driver([](Formselmodule* d) {
        Pick(d->Combo3, "西文");
        Pick(d->Combo1, "自定义模板");
        // The custom entry has no subtypes; the file dialog supplies the path in place of a name
        // built from the choices.
        EXPECT_EQ(d->Combo2->count(), 0);
        d->Command1->click();
    });
    ASSERT_TRUE(ChangeTemplate(*w));
    // The count must stop the test when it is wrong, because the next line takes element 0.
    ASSERT_EQ(prompts.asked().size(), 1);
    const AskedPrompt& dialog = prompts.asked()[0];
    EXPECT_EQ(dialog.kind, AskedPrompt::OpenFile);
    EXPECT_EQ(dialog.text, "选择模板文件");
    EXPECT_TRUE(dialog.extra.contains("*.umu") && !dialog.extra.contains("*.cmu")) << dialog.extra.toStdString();
    EXPECT_EQ(w->state.str_template, Module("usse0.umu"));
    EXPECT_EQ(w->state.Ms_marcstring, "usmarc");

    // Cancel in the file dialog ends the command unchanged.
    const WindowSnapshot before(*w);
    prompts.clear();
    // No answer is scripted for this file dialog, and the command must treat that as a cancel. The
    // window must stay on usse0.umu, the state the snapshot was taken in, and not return to the
    // template it opened with.
    ChooserDriver again([](Formselmodule* d) {
        Pick(d->Combo3, "日文");
        Pick(d->Combo1, "自定义模板");
        d->Command1->click();
    });
    EXPECT_FALSE(ChangeTemplate(*w));
    ASSERT_EQ(prompts.asked().size(), 1);
    // 日文 shares the .cmu extension with 中文, while 西文 above uses .umu.
    EXPECT_TRUE(prompts.asked()[0].extra.contains("*.cmu"));
    before.ExpectSame(*w);
}

TEST_F(TemplateSwitch, StartTemplateChoiceSetsTheWindowOrCancels) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    {
        // Closing the chooser gives an empty optional, not an empty path. The block ends this
        // driver before the next one is created.
        ChooserDriver driver([](Formselmodule* d) { d->close(); });
        EXPECT_FALSE(ChooseStartTemplate(*w).has_value());
    }
    ChooserDriver driver(ChooseAndOk("日文", "连续出版物(SE)"));
    const auto chosen = ChooseStartTemplate(*w);
    // Dereferencing an empty optional is undefined, so the test must stop here if nothing was
    // chosen.
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, Module("jpse0.cmu"));
    EXPECT_EQ(w->state.str_template, *chosen);
    EXPECT_EQ(w->state.n_language, 2);
    EXPECT_EQ(w->state.n_marcformat, 1);
    EXPECT_TRUE(QFileInfo::exists(*chosen));
}

TEST_F(TemplateSwitch, WindowStepsRunInOrderAndOnlyAfterAGoodRead) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    QStringList calls;
    ewtest::WindowStepsView steps(*w);
    // Each step is replaced by one that adds its name to calls, so the list shows both which steps
    // ran and in what order.
    steps.finishCellEdit = [&] { calls << "finish"; };
    // The replacement sets the kind itself, as usmarc and language 1, because the command relies
    // on this step to fill in those values.
    steps.detectRecordKind = [&](const QString& file) {
        calls << "detect " + QFileInfo(file).fileName();
        w->state.Ms_marcstring = "usmarc";
        w->state.n_language = 1;
    };
    steps.placeWindow = [&] { calls << "place"; };
    // The name is taken from the window and not from an argument, so "after usbk0.umu" also proves
    // that str_template was already set when this step ran.
    steps.afterRecordLoaded = [&] { calls << "after " + w->state.str_template.section('/', -1); };

    ScopedScriptedPrompts prompts;
    {
        ChooserDriver driver(ChooseAndOk("西文", "图书(BK)"));
        ASSERT_TRUE(ChangeTemplate(*w, steps));
    }
    EXPECT_EQ(calls, QStringList({"finish", "detect usbk0.umu", "place", "after usbk0.umu"}));
    EXPECT_EQ(w->state.Ms_marcstring, "usmarc");

    // A failed read runs no step after the read and puts the kind back.
    calls.clear();
    const WindowSnapshot before(*w);
    // Deleting the chosen file makes the read fail after the kind has been detected. The expected
    // list therefore ends with detect, and neither place nor after may appear.
    QFile::remove(Module("cnbk0.cmu"));
    ChooserDriver driver(ChooseAndOk("中文", "图书(BK)"));
    EXPECT_FALSE(ChangeTemplate(*w, steps));
    EXPECT_EQ(calls, QStringList({"finish", "detect cnbk0.cmu"}));
    before.ExpectSame(*w);
}

using TemplateSave = EditorFrameFixture;

TEST_F(TemplateSave, DefaultTemplateIsStoredOrRefused) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    ScopedScriptedPrompts prompts;
    // With no template name there is nothing to store, so the command only shows a message.
    w->state.str_template.clear();
    SetDefaultTemplate(*w);
    EXPECT_EQ(prompts.messages(), QStringList({"没有模板文件"}));

    prompts.clear();
    w->state.str_template = Module("usse1.umu");
    SetDefaultTemplate(*w);
    EXPECT_EQ(prompts.messages(), QStringList({"缺省模板" + Module("usse1.umu") + "已设置"}));
    // The setting is read back from the store, so the message alone is not taken as proof. The
    // doubled backslash is one backslash in the section name.
    EXPECT_EQ(GetSetting(AppState().str_appname, "defaultmodule\\defaultmodule", "filename"), Module("usse1.umu"));
}

TEST_F(TemplateSave, SavingOverAModuleTemplateAsksAndNoSavesAsNew) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    const QString file = Module("cnbk0.cmu");
    w->state.str_template = file;
    const QByteArray old = ReadFileBytes(file);
    ScopedScriptedPrompts prompts;
    // The answers are used in order: No to changing the basic template, then Cancel in the save
    // dialog that No leads to. That is why two prompts are expected and the file keeps its bytes.
    prompts.answer(vbNo).answerCancel();
    SaveTemplate(*w);
    ASSERT_EQ(prompts.asked().size(), 2);
    EXPECT_EQ(prompts.asked()[0].text, "是否修改系统基本模板？");
    EXPECT_EQ(prompts.asked()[1].kind, AskedPrompt::SaveFile);
    EXPECT_TRUE(prompts.asked()[1].extra.contains("*.cmu"));
    EXPECT_EQ(ReadFileBytes(file), old);

    prompts.clear();
    prompts.answer(vbYes);
    SaveTemplate(*w);
    // Fields are compared, not bytes, by reading the saved file back through the same parser.
    EXPECT_EQ(FieldTexts(ReadTemplate(file, "cnmarc")), FieldTexts(w->state.Mcolfield_allRecord));
    EXPECT_EQ(w->state.str_template, file);
}

TEST_F(TemplateSave, SaveAsTemplateAsksBeforeReplacing) {
    Formbm* w = Open();
    ASSERT_TRUE(w);
    w->state.str_template = Module("cnbk0.cmu");
    const QString target = Module("mybook.cmu");

    // A new name is written without a question.
    ScopedScriptedPrompts prompts;
    prompts.answerText(target);
    SaveAsTemplate(*w);
    EXPECT_EQ(prompts.messages(), QStringList({"保存到" + target}));
    EXPECT_EQ(FieldTexts(ReadTemplate(target, "cnmarc")), FieldTexts(w->state.Mcolfield_allRecord));
    // Saving as a new template changes str_filename to the new file but leaves str_template on the
    // one the window was using.
    EXPECT_EQ(w->state.str_template, Module("cnbk0.cmu"));
    EXPECT_EQ(w->state.str_filename, target);

    // An existing one: No keeps it, Yes replaces it.
    ASSERT_TRUE(WriteFileBytes(target, "keep me"));
    prompts.clear();
    prompts.answerText(target).answer(vbNo);
    SaveAsTemplate(*w);
    // After No the question is the only message; a 保存到 line would mean that the file had been
    // written.
    EXPECT_EQ(prompts.messages(), QStringList({"文件" + target + "已存在，是否替换？"}));
    EXPECT_EQ(ReadFileBytes(target), "keep me");

    prompts.clear();
    prompts.answerText(target).answer(vbYes);
    SaveAsTemplate(*w);
    EXPECT_EQ(prompts.messages(), QStringList({"文件" + target + "已存在，是否替换？", "保存到" + target}));
    EXPECT_EQ(FieldTexts(ReadTemplate(target, "cnmarc")), FieldTexts(w->state.Mcolfield_allRecord));

    // Cancel writes nothing.
    QFile::remove(target);
    prompts.clear();
    prompts.answerCancel();
    SaveAsTemplate(*w);
    EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace
