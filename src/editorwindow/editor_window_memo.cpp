#include "editorwindow/editor_window_memo.h"

#include "platform/database.h"

#include <QVariant>

QString ReadRecordMemo(Database* db, const QString& editid, int recordid) {
    if (!db || recordid == 0 || !db->IsOpen()) return {};
    try {
        const QVariant v = db->Scalar(QStringLiteral("select message from table_marc where editid=? and recordid=?"),
                                      {editid, recordid});
        if (v.isNull()) return {};
        return v.toString();
    } catch (const std::exception&) {
        return {};
    }
}
