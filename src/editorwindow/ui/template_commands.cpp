/*
 * Lets the user pick a template for the bibliographic window, switches the window to it, and
 * stores the current template as default or as a file. ChooseTemplate turns the chooser's state
 * into a path and kind numbers; ChooseStartTemplate copies these into the window's state, while
 * ChangeTemplate hands only the path to SwitchTemplate, which works through the step object
 * defined here. The saving commands finish the pending cell edit before anything is written, so
 * that a value still being typed is included.
 */
#include "editorwindow/ui/template_commands.h"

#include "editor/editor_view.h"
#include "editor/template_switch.h"
#include "editorwindow/record_files.h"
#include "editorwindow/template_chooser.h"
#include "editorwindow/ui/Formbm.h"
#include "editorwindow/ui/Formselmodule.h"
#include "editorwindow/ui/record_file_commands.h"
#include "platform/error_reporter.h"
#include "platform/file_exists.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "records/file_type_choice.h"

#include <QFileInfo>
#include <QTableView>

namespace {

const QString kDefaultSection = QStringLiteral("defaultmodule\\defaultmodule");

// The bibliographic window's steps of a template switch: the template read
// into the window's three record copies under the kind its name gives (the
// reader tells the user why it could not), the grid rebuilt with painting
// stopped, never half seen.
class BibliographicTemplateSwitch : public TemplateSwitchSteps {
public:
    BibliographicTemplateSwitch(Formbm& w, EditorView& steps) : m_w(w), m_steps(steps) {}
    // Copies the kind out of the window's state, so that RestoreKind can put it back when the new
    // template does not take effect.
    void KeepKind() override { m_kind = RecordFileKind::Of(m_w.state); }
    void RestoreKind() override { m_kind.RestoreTo(m_w.state); }
    void TakeKindOf(const QString& path) override { m_steps.DetectRecordKind(path); }
    bool ReadTemplate(const QString& path) override {
        const RecordFileRead r = ReadRecordFileInto(m_w.state, path);
        if (r == RecordFileRead::Ok) return true;
        // A record the reader could not read has been reported by the reader.
        if (r == RecordFileRead::Missing) MsgBox(Message(9) + path);
        else if (r == RecordFileRead::BadName) MsgBox(Message(8));
        // Every result but Ok ends here, also those that got no message above.
        return false;
    }
    void TakeTemplateName(const QString& path) override { m_w.state.str_template = path; }
    void ShowTemplateRecord() override {
        EditorFormState& st = m_w.state;
        // The temporary object serves only for its painting guard, which turns painting on again
        // even when a step throws.
        RecordFileCommands(m_w, m_steps).RebuildQuietly([&] {
            m_steps.PlaceWindow();
            st.SyncGridContext();
            st.grid.ShowRecord(-1);
            m_steps.AfterRecordLoaded();
            // Set after the record is loaded, because the font depends on the language number the
            // state holds by then.
            m_w.fg3->setFont(QFont(st.n_language == 3 ? QStringLiteral("Times New Roman") : QStringLiteral("宋体")));
        });
    }

private:
    Formbm& m_w;
    EditorView& m_steps;
    // Means something only after KeepKind has run; RestoreKind must not come before it.
    RecordFileKind m_kind;
};

// The chooser's template for the window, with the file of "自定义模板";
// nullopt when cancelled.
std::optional<TemplateChoice> ChooseTemplate(Formbm& w) {
    ProcessState& s = AppState();
    ShowTemplateChooser(&w, QStringLiteral("chg"));
    // The chooser is shared by the process, so its fields are read only after it has been shown
    // for this window.
    const TemplateChooser& chooser = SharedTemplateChooser();
    if (chooser.IsCancelled()) return std::nullopt;
    TemplateChoice choice = BuildTemplateName(chooser, s.str_apppath, w.state.n_marcformat);
    if (chooser.trans_material == kChooserCustom) {
        auto file = Prompts().OpenFileName(Message(27), CustomTemplateFilter(chooser.Trans_lan),
                                           s.str_apppath + QStringLiteral("module"));
        if (!file) return std::nullopt;
        // The picked file replaces the built name; the language, material and format numbers still
        // come from the chooser.
        choice.str_template = *file;
    }
    return choice;
}

}  // namespace

// Writes to the window's state only after a completed choice, so a cancel leaves it as it was. It
// does not read the template; the caller gets the path.
std::optional<QString> ChooseStartTemplate(Formbm& w) {
    auto choice = ChooseTemplate(w);
    if (!choice) return std::nullopt;
    EditorFormState& st = w.state;
    st.n_language = choice->n_language;
    st.n_material = choice->n_material;
    st.n_subm = choice->n_subm;
    st.n_marcformat = choice->n_marcformat;
    st.str_template = choice->str_template;
    return choice->str_template;
}

bool ChangeTemplate(Formbm& w) { return ChangeTemplate(w, w); }

bool ChangeTemplate(Formbm& w, EditorView& steps) {
    EditorFormState& st = w.state;
    try {
        // Must come before the comparison below: a value still in the cell editor is not yet part
        // of the working copy and would be lost without the question.
        steps.FinishCellEdit();
        if (WorkingCopyEdited(st) && MsgBox(Message(35), vbOKCancel) != vbOK) return false;
        // The kind comes from the template's name: the window holds no
        // handed-over record any more.
        st.flag_kindbyopener = 0;
        auto choice = ChooseTemplate(w);
        if (!choice) return false;
        // Only the path goes on from here; the choice's kind numbers are dropped, unlike in
        // ChooseStartTemplate.
        BibliographicTemplateSwitch switchSteps(w, steps);
        return SwitchTemplate(choice->str_template, st.grid, st, switchSteps);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
}

// Stores the path of the template the window holds, not its content; with no template it only
// shows message 36.
void SetDefaultTemplate(Formbm& w) {
    ProcessState& s = AppState();
    const QString t = w.state.str_template;
    if (!t.isEmpty()) {
        SaveSetting(s.str_appname, kDefaultSection, QStringLiteral("Filename"), t);
        MsgBox(QStringLiteral("缺省模板") + IsolatedText(t) + QStringLiteral("已设置"), vbOKOnly, ProductTitle());
    } else {
        MsgBox(Message(36), vbOKOnly, ProductTitle());
    }
    w.fg3->setFocus();
}

void SaveTemplate(Formbm& w) {
    w.FinishCellEdit();
    const QString t = w.state.str_template;
    if (t.isEmpty()) {
        SaveAsTemplate(w);
        return;
    }
    // A module template (".?m?") is replaced only when the user agrees.
    if (t.right(3).mid(1, 1) == QLatin1String("m")) {
        // The test takes the middle letter of the last three, in lower case: "basic.cmu" gives
        // "cmu" and so "m", and asks; "basic.iso" gives "s" and is written without a question.
        // Answering no leads to saving under another name, not to a cancel.
        if (MsgBox(QStringLiteral("是否修改系统基本模板？"), vbYesNo) == vbYes) w.WriteRecordFile(t, 0, false);
        else SaveAsTemplate(w);
        w.fg3->setFocus();
        return;
    }
    w.WriteRecordFile(t, 0, false);
}

void SaveAsTemplate(Formbm& w) {
    w.FinishCellEdit();
    QString filter;
    if (w.state.Ms_marcstring == QLatin1String("usmarc")) filter = QStringLiteral("usmarc record unicode Text (*.umu)");
    else if (w.state.Ms_marcstring == QLatin1String("cnmarc")) filter = QStringLiteral("cnmarc record unicode Text (*.cmu)");
    QString chosenFilter;
    const auto typed = Prompts().SaveFileName(QString(), filter, AppState().str_apppath + QStringLiteral("module"),
                                              &chosenFilter);
    // A cancelled dialog and an empty name both end the command with nothing written.
    if (!typed || typed->isEmpty()) return;
    // A name without the template ending takes it: the ending names the encoding.
    const QString name = ChooseFileType(*typed, filter, chosenFilter).path;
    // Tested on the completed name, as the dialog may have seen only the typed one: "basic" can
    // become "basic.cmu", which may exist. Any answer but yes ends the command, whereas
    // SaveRecordAs asks for a name again.
    if (QFileInfo::exists(name) &&
        MsgBox(QStringLiteral("文件") + IsolatedText(name) + QStringLiteral("已存在，是否替换？"), vbYesNo + vbQuestion) != vbYes)
        return;
    // The last argument false asks for the ISO 2709 form, not text, as in SaveRecordAs.
    w.WriteRecordFile(name, 0, false);
}
