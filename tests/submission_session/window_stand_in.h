#pragma once
// The editor window as an upload session sees it, without widgets: a
// stand-in for SubmissionHost that records what the window was told and
// answers what a test scripted.
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "submission/submission_session.h"
#include "test_env.h"
#include "validation/record_validator.h"

#include <QStringList>

#include <functional>
#include <optional>

// A fresh local temporary database as the process's, with the cataloguer
// "cat01" logged in.
inline std::shared_ptr<Database> UseFreshLocalDatabase() {
    auto db = Database::Create(TestTempDir() + QStringLiteral("/ravodad.mdb"));
    CreateLocalDatabaseSchema(*db);
    AppState().db_local = db;
    AppState().str_username = QStringLiteral("cat01");
    return db;
}

// The submission state a session of these tests starts from.
inline SubmissionState StartingState() {
    SubmissionState s;
    s.n_updateaction = 1;
    s.flag_uploadtarget = {-1, 0, 0, 0, 0};
    s.str_hostcharset = QStringLiteral("GBK");
    return s;
}

// The window as the session sees it.
class WindowStandIn : public SubmissionHost {
public:
    colfield record, server, original;
    QString format = QStringLiteral("cnmarc");
    bool controls = true;
    QStringList icons, numbers;
    QString panel1, panel2;
    std::optional<std::pair<QString, QString>> login;
    QStringList loginCaptions;

    // The window's own variables the session reads and settles.
    int n_language = 0, n_material = 0, n_subm = 0;
    int flag_editing = -1, flag_overwritten = 0;
    QString str_checkreport;

    colfield& WorkingRecord() override { return record; }
    colfield& ServerRecord() override { return server; }
    colfield& OriginalRecord() override { return original; }
    QString MarcFormat() const override { return format; }
    int& Language() override { return n_language; }
    int& Material() override { return n_material; }
    int& Subtype() override { return n_subm; }
    QString& CheckReport() override { return str_checkreport; }
    bool Overwritten() override { return flag_overwritten == -1; }
    void EndGridEditing() override { flag_editing = 0; }
    void NoteRecordSubmitted() override {}
    void SetSubmitControls(bool enabled) override { controls = enabled; }
    void SetViewNotifyEnabled(bool) override {}
    void SetStatusText(int panel, const QString& text) override { (panel == 1 ? panel1 : panel2) = text; }
    void ShowIcon(const QString& file) override { icons << file; }
    int focused = 0;  // how often the keyboard was put back on the grid
    void FocusGrid() override { ++focused; }
    // The grid side of the number: 001 and 099 $a take it.
    // Runs before the number is written (a test makes it fail there).
    std::function<void()> beforeControlNumber;
    void SetControlNumber(const QString& number) override {
        if (beforeControlNumber) beforeControlNumber();
        numbers << number;
        bool has001 = false;
        for (int i = 1; i <= record.count(); ++i)
            if (record.Item(i).id == QLatin1String("001")) {
                record.Item(i).content = number;
                has001 = true;
            }
        if (!has001) record.insert(QStringLiteral("001"), QString(), number, 1);
        const QString c099 = ControlNumber099(record, number);
        for (int i = 1; i <= record.count(); ++i)
            if (record.Item(i).id == QLatin1String("099")) {
                const QString indicators = record.Item(i).indicator;
                record.Delete(i);
                record.insert(QStringLiteral("099"), indicators, c099, i - 1);
                return;
            }
        record.insert(QStringLiteral("099"), QStringLiteral("  "), c099, 2);
    }
    // The local save: how often it ran, and the options its dialog answers.
    int localSaves = 0;
    std::optional<UploadOptionsAnswer> localSaveAnswer;
    std::optional<UploadOptionsAnswer> SaveToLocalDb() override {
        ++localSaves;
        return localSaveAnswer;
    }
    std::optional<std::pair<QString, QString>> AskRemoteLogin(const QString& caption, const QString&) override {
        loginCaptions << caption;
        return login;
    }
    QStringList moved;
    std::optional<ChooserAnswer> choice;
    QStringList chooserFlags;
    struct NoRows : ValidationRows {
        int RowCount() const override { return 0; }
        int RowOfField(int) const override { return 0; }
        bool IsRowMarked(int) const override { return false; }
        void ResetRowMark(int) override {}
        void MarkRow(int, const QString&) override {}
    } rows;
    // The pending cell edit's commit (a test makes it fail).
    std::function<void()> finishCellEdit;
    void FinishCellEdit() override {
        if (finishCellEdit) finishCellEdit();
    }
    void MoveInvalidIsbnToZ(int occurrence, const QString& tag) override { moved << tag + QString::number(occurrence); }
    std::optional<ChooserAnswer> ChooseTemplate(int, int, int, const QString& flag) override {
        chooserFlags << flag;
        return choice;
    }
    int UploadEditStatus() override { return 0; }
    ValidationRows& CheckRows() override { return rows; }
    QStringList reports;
    void ShowCheckReport(const QString& report) override { reports << report; }
    // The duplicate dialog: what it was shown, and the scripted answer
    // (`whileOpen` runs first, as time passes while a dialog is open).
    QStringList duplicateQuestions;
    QList<DuplicateDialogRow> duplicateRows;
    DuplicateChoice duplicateAnswer;
    std::function<void()> whileOpen;
    DuplicateChoice AskDuplicate(const QString& question, const QList<DuplicateDialogRow>& rows) override {
        duplicateQuestions << question;
        duplicateRows = rows;
        if (whileOpen) whileOpen();
        return duplicateAnswer;
    }
    struct Download {
        colfield record;
        QString host, database;
    };
    QList<Download> downloads;
    void OpenDownloadedRecord(colfield r, const QString& host, const QString& database) override {
        downloads.append({std::move(r), host, database});
    }
    int replaced = 0;
    void RecordReplaced() override { ++replaced; }
    SourceFieldsWindow SourceWindow() override {
        SourceFieldsWindow w;
        w.Mcolfield_allRecord = &record;
        w.col_serverrecord = &server;
        w.Ms_marcstring = format;
        return w;
    }
};
