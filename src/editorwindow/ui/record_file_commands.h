#pragma once
// The editor window's record-file commands: reading a record or template
// file into the window's three record copies, "save as" (ISO 2709 or text),
// export (appending to one file per window), reopening the last file and
// restoring the record as opened.  The file logic is core
// (editorwindow/record_files.h); this class asks the user, writes through
// Formbm::WriteRecordFile and rebuilds the window.
//
// The steps of the window that other parts of the window own (finishing a
// pending cell edit, reading the record's kind from a file name, placing the
// window, the step after every load) are the window's EditorView steps.
#include <QString>

#include <functional>

class EditorView;
class Formbm;

class RecordFileCommands {
public:
    // `steps`: the view whose steps the commands run (the window itself).
    RecordFileCommands(Formbm& form, EditorView& steps);

    // Reads a record or template file into the three record copies: -1 when
    // a record was read, 0 otherwise (the window keeps what it had).  A name
    // without "." in its file name or ending in ".txt" is refused with
    // "文件格式不对"; a missing, empty or unreadable file gives 0 quietly.
    // The load step calls it after it has set the kind from the name.
    int ReadRecordFile(const QString& path);

    // Sets the file name and the kind the name gives (the window's record no
    // longer takes its kind from the opener, so the kind is read from the
    // name), then reads the file;
    // on a failed read name and kind go back to what they were, so the
    // window never holds its old record under the new name and format.  A
    // missing file is reported (str_message 9 + path).  -1 on a good read.
    // Reopening and the template switch read through it.
    int ReadRecordFileAs(const QString& path);

    // True when the working copy differs from the record as opened;
    // AskDropEdits then asks str_message 35 and answers whether to go on.
    bool HasEdits() const;
    bool AskDropEdits() const;

    // "保存记录" → "2709格式" (asText 0) / "文本格式" (asText 1), Ctrl+S, toolbar "save".
    void SaveRecordAs(int asText);
    // "导出记录".
    void mnuexport_Click();
    // The File menu's last-file entry: reopens that file.
    void mnulastfile1_Click();
    // "恢复原记录".
    void mnurestore_Click();

    // Runs `rebuild` with the window's painting stopped, so that a half
    // rebuilt grid is never seen; painting resumes on every path.
    void RebuildQuietly(const std::function<void()>& rebuild);

private:
    Formbm& m_form;
    EditorView& m_steps;
};
