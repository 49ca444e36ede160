/*
 * Connects the coded field editor, the controlled vocabulary menu and the special character picker
 * to the editor and search windows. Registration stores two commands under their keys and fills
 * one picker slot for each window. Each command, when run, builds a fresh EditorAidsWindow over
 * the window's form state, and the aid functions work on the record through it. Exceptions derived
 * from std::exception that are thrown while coded fields are edited or the vocabulary is loaded
 * end in ShowErrorMessage.
 */
#include "editoraids/ui/coded_field_commands.h"

#include "aids/entry_date.h"
#include "aids/reference_store.h"
#include "aids/ui/Dlg_SpecialChar.h"
#include "aids/ui/form000.h"
#include "aids/ui/formedit.h"
#include "aids/ui/vocabulary_popup.h"
#include "editor/editor_view.h"
#include "editoraids/coded_field_edit.h"
#include "editorwindow/editor_command_registry.h"
#include "platform/error_reporter.h"
#include "platform/runtime_error.h"
#include "searchwindow/ui/search_window_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>

namespace {

// The two dialogs over the editor window.
class CodedFieldDialogsQt : public CodedFieldDialogs {
public:
    explicit CodedFieldDialogsQt(QWidget* parent) : m_parent(parent) {}
    std::optional<QString> EditPositions(const CodedFieldRequest& request) override {
        return RunCodedFieldEditor(m_parent, request);
    }
    std::optional<QString> EditLeader(const QString& value, const QString& marc) override {
        return RunLeaderEditor(m_parent, value, marc);
    }

private:
    QWidget* m_parent;
};

// The callbacks hold references to the window and its form state, so the result must not outlive
// either; both commands keep it as a local. The chooser and isbnDialogs pointers stay null here.
EditorAidsWindow AidsOf(EditorWindowContext& w) {
    EditorFormState& s = w.FormState();
    EditorAidsWindow a{s.grid, s};
    a.commitCellEdit = [&w] { return w.CommitCellEdit(0, -1); };
    a.finishCellEdit = [&w] { w.FinishCellEdit(); };
    a.doEvents = [] { QCoreApplication::processEvents(); };
    a.focusGrid = [&s] {
        if (s.view) s.view->FocusGrid();
    };
    return a;
}

void EditCodedFieldCommand(EditorWindowContext& w) {
    EditorFormState& s = w.FormState();
    EditorAidsWindow a = AidsOf(w);
    CodedFieldDialogsQt dialogs(w.DialogParent());
    try {
        // The grid context is synced only when the edit returns true; a false result or an
        // exception leaves it as it was.
        if (EditCodedField(a, CodedRecordCodes{s.n_material, s.n_language, s.flag_origin}, dialogs,
                           EntryDateToday()))
            s.SyncGridContext();
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    // Reached after a caught error too, so the grid gets the focus back either way.
    a.FocusGrid();
}

void ControlledVocabularyCommand(EditorWindowContext& w) {
    EditorAidsWindow a = AidsOf(w);
    const QString key = CurrentVocabularyKey(a);
    if (key.isEmpty()) return;
    VocabularyMenu menu;
    try {
        // The store is destroyed at the end of this block, before the menu is shown, so the menu
        // must not depend on it.
        std::unique_ptr<ReferenceStore> store = ReferenceStore::Open();
        menu = BuildVocabularyMenu(store->ControlledVocabulary(key));
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e);
        return;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return;
    }
    if (menu.isEmpty()) return;
    const int id = ExecVocabularyMenu(w.DialogParent(), menu, QCursor::pos());
    // An id that is neither kOwnTerm nor within kFirstTerm to kLastTerm changes nothing.
    if (id == VocabularyMenu::kOwnTerm) setnullmenuval(a);
    else if (id >= VocabularyMenu::kFirstTerm && id <= VocabularyMenu::kLastTerm) setmenuval(a, menu.ValueOf(id));
}

}  // namespace

void RegisterCodedFieldCommands() {
    EditorCommands& r = EditorCommandRegistry();
    r.Register(QStringLiteral("mnueditedit"), [](EditorWindowContext& w) { EditCodedFieldCommand(w); });
    r.Register(QStringLiteral("pop_controlledvol"), [](EditorWindowContext& w) { ControlledVocabularyCommand(w); });

    EditorServices().pickSpecialChar = [](QWidget* parent, const QString& ranges, const QString& text, int selStart,
                                          const QString& stands) {
        const SpecialCharPick pick = RunSpecialCharPicker(parent, ranges, text, selStart, stands);
        // A choice is returned whatever FormType says, so the caller has to test it; the search
        // window's picker below filters on "OK" itself.
        return std::optional<SpecialCharChoice>(
            SpecialCharChoice{pick.FormType, pick.ReturnString, pick.ReturnPos, pick.ReturnStands});
    };
    SearchWindowServicesRegistry().pickSpecialChar =
        [](const QString& ranges, const frmQuery::SpecialCharEdit& source) -> std::optional<frmQuery::SpecialCharEdit> {
        // This callback is handed no parent widget, so the active window serves, which is null
        // when no window of the application has the focus.
        const SpecialCharPick pick =
            RunSpecialCharPicker(QApplication::activeWindow(), ranges, source.text, source.caret);
        if (pick.FormType != QLatin1String("OK")) return std::nullopt;
        return frmQuery::SpecialCharEdit{pick.ReturnString, pick.ReturnPos};
    };
}
