#include "editorwindow/ui/record_file_commands.h"

#include "editor/editor_view.h"
#include "editorwindow/record_files.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/error_reporter.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "records/file_type_choice.h"

#include <QAction>
#include <QFileInfo>
#include <QTableView>

RecordFileCommands::RecordFileCommands(Formbm& form, EditorView& steps) : m_form(form), m_steps(steps) {}

int RecordFileCommands::ReadRecordFile(const QString& path) {
    try {
        const RecordFileRead r = ReadRecordFileInto(m_form.state, path);
        if (r == RecordFileRead::BadName) MsgBox(Message(8));
        return r == RecordFileRead::Ok ? -1 : 0;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return 0;
    }
}

int RecordFileCommands::ReadRecordFileAs(const QString& path) {
    EditorFormState& s = m_form.state;
    // A name the reader refuses is told so by ReadRecordFile; a missing file
    // is told here, before name or kind change.
    const bool nameReadable = RecordFileBaseName(path).contains(QLatin1Char('.'));
    if (nameReadable && !QFileInfo(path).isFile()) {
        MsgBox(Message(9) + path);
        return 0;
    }
    const RecordFileKind before = RecordFileKind::Of(s);
    s.str_filename = path;
    // The kind comes from the name: the window holds no handed-over record
    // any more.
    s.flag_kindbyopener = 0;
    m_steps.DetectRecordKind(path);
    s.SyncGridContext();
    if (ReadRecordFile(path) == -1) return -1;
    before.RestoreTo(s);
    return 0;
}

bool RecordFileCommands::HasEdits() const {
    return WorkingCopyEdited(m_form.state);
}

bool RecordFileCommands::AskDropEdits() const {
    return !HasEdits() || MsgBox(Message(35), vbOKCancel) == vbOK;
}

void RecordFileCommands::RebuildQuietly(const std::function<void()>& rebuild) {
    const bool wasEnabled = m_form.updatesEnabled();
    m_form.setUpdatesEnabled(false);
    try {
        rebuild();
    } catch (...) {
        m_form.setUpdatesEnabled(wasEnabled);
        throw;
    }
    m_form.setUpdatesEnabled(wasEnabled);
}

namespace {
// What reopening and restoring reset before the grid is rebuilt: a cell
// editor still open closes unwritten, as its row goes with the rebuild, and
// the edits of the record shown go with it (a row inserted by an add and
// still waiting among them: its number would name another row of the
// rebuilt grid).
void ResetGridEditing(EditorFormState& s) {
    if (s.grid.EditorOpen()) s.grid.CloseEditor();
    s.DropEditsOfShownRecord(s.grid);
}
}  // namespace

void RecordFileCommands::SaveRecordAs(int asText) {
    EditorFormState& s = m_form.state;
    try {
        if (!m_form.CommitBeforeSave()) return;
        const bool text = asText != 0;
        const QString filter = SaveAsFilter(s.Ms_marcstring, text);
        const QString start = s.str_filename.isEmpty() ? AppState().str_apppath + QStringLiteral("temp/")
                                                       : s.str_filename;
        for (;;) {
            QString chosenFilter;
            const auto chosen = Prompts().SaveFileName(QString(), filter, start, &chosenFilter);
            if (!chosen) return;
            // A name without one of the offered endings takes the chosen type's.
            const QString name = ChooseFileType(*chosen, filter, chosenFilter).path;
            if (!IsValidSaveName(name, s.Ms_marcstring, text)) {
                MsgBox(QStringLiteral("文件名有误，请重新选择！文件名应以 %1 结尾。")
                           .arg(SaveNameEndings(s.Ms_marcstring, text)));
                continue;
            }
            // An existing file is replaced only when the user says so.
            if (QFileInfo::exists(name) &&
                MsgBox(QStringLiteral("文件") + IsolatedText(name) + QStringLiteral("已存在，是否替换？"), vbYesNo + vbQuestion) != vbYes)
                continue;
            m_form.WriteRecordFile(name, 0, text);
            return;
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void RecordFileCommands::mnuexport_Click() {
    EditorFormState& s = m_form.state;
    try {
        if (!m_form.CommitBeforeSave()) return;
        if (s.str_exportfile.isEmpty()) {
            const QString filter = ExportFilter(s.Ms_marcstring);
            QString chosenFilter;
            const auto chosen = Prompts().SaveFileName(QString(), filter,
                                                       AppState().str_apppath + QStringLiteral("download/"), &chosenFilter);
            if (!chosen) return;
            // A name without one of the offered endings takes the chosen type's.
            s.str_exportfile = ChooseFileType(*chosen, filter, chosenFilter).path;
        }
        // Always ISO 2709, appended; the name's ending gives the encoding.
        m_form.WriteRecordFile(s.str_exportfile, -1, false);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void RecordFileCommands::mnulastfile1_Click() {
    EditorFormState& s = m_form.state;
    try {
        // An edit still in the cell counts: the cell edit is finished first,
        // as the template switch does.
        m_steps.FinishCellEdit();
        if (!AskDropEdits()) return;
        const QString path = m_form.mnulastfile1->text().mid(3);
        // The window now holds a reopened file, no original cataloguing.
        s.flag_origin = 0;
        if (ReadRecordFileAs(path) != -1) return;

        s.flag_haverecord = 0;
        s.flag_forediting = -1;
        RebuildQuietly([&] {
            ResetGridEditing(s);
            m_steps.PlaceWindow();
            m_steps.AfterRecordLoaded();
            s.SyncGridContext();
            s.grid.ShowRecord(-1);
        });
    } catch (const std::exception& e) {
        m_form.setUpdatesEnabled(true);
        ShowErrorMessage(e);
    }
}

void RecordFileCommands::mnurestore_Click() {
    EditorFormState& s = m_form.state;
    try {
        const bool ok = MsgBox(Message(35), vbOKCancel) == vbOK;
        RebuildQuietly([&] {
            if (ok) {
                s.flag_overwritten = 0;
                RestoreWorkingCopy(s);
                ResetGridEditing(s);
                s.grid.ShowRecord(-1);
                // The closed cell editor's focus goes to the grid, so that
                // the window keeps it when it is active again.
                m_form.fg3->setFocus();
            }
            m_steps.AfterRecordLoaded();
        });
    } catch (const std::exception& e) {
        m_form.setUpdatesEnabled(true);
        ShowErrorMessage(e);
    }
}
