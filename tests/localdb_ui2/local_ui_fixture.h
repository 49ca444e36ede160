#pragma once
// The local-records window's test world (three local users in the frame,
// rows as the editor saves them, the mouse on the grid) with the row
// commands, the comparison, the user manager and the statistics installed
// too; rows with records of any fields, and marks in the grid.
#include "../searchwindow_ui/local_records_fixture.h"

#include "localdb/ui/Frmuser.h"

namespace lltest {

struct FieldSpec {
    QString tag;
    QString indicator;
    QString content;
};

inline QByteArray RecordOf(const QString& type, const QList<FieldSpec>& fields,
                           const QString& charset = QStringLiteral("GBK")) {
    colfield r;
    r.marctype = type;
    r.submarclen = 1;
    for (const FieldSpec& f : fields) r.append(f.tag, f.indicator, f.content, type, QStringLiteral("nothing"));
    return WriteIso2709Record(charset, type, r);
}

class LocalUiTest : public LocalRecordsWindowTest {
protected:
    void SetUp() override {
        RegisterEditorUserCommands();
        LocalRecordsWindowTest::SetUp();
    }

    // A row of the owner with the given record, as the editor's save makes it.
    int AddRecordOf(int owner, const QByteArray& record, int editstatus, const QString& message = {}) {
        LocalRecordRow row;
        row.editid = QString::number(owner);
        row.editmarc = record;
        row.editstatus = editstatus;
        row.marctype = QStringLiteral("usmarc");
        row.language = QStringLiteral("GBK");
        row.message = message;
        row.edittime = QStringLiteral("20261213");
        return LocalRecordStore(*db).AddRecord(row);
    }

    // A proof-reader's save of a row with the given record.
    void ProofSaveOf(int recordid, int checker, int finishStatus, const QByteArray& record, const QString& message) {
        ASSERT_TRUE(LocalRecordStore(*db).UpdateProofRecord(recordid, record, QStringLiteral("GBK"),
                                                            QString::number(checker), finishStatus,
                                                            QStringLiteral("20261213"), message));
    }

    int RowCount() { return db->Scalar(QStringLiteral("SELECT count(*) FROM table_marc")).toInt(); }
    bool Stored(int recordid) {
        return db->Scalar(QStringLiteral("SELECT 1 FROM table_marc WHERE recordid = ?"), {recordid}).isValid();
    }

    static QStringList Ids(std::initializer_list<int> ids) {
        QStringList out;
        for (int i : ids) out << QString::number(i);
        return out;
    }
    // Marks a row (a click in the last column).
    static void Mark(frmqueryresult* w, int row) { Click(w, row, w->rows().MarkerColumn()); }
};

}  // namespace lltest
