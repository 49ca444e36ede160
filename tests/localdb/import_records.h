#pragma once
// Records and record files for the import tests: ISO 2709 records written by
// the program's own writer in a chosen character set, and files made of
// them with a chosen separator and an optional FF FE.
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "records/iso2709_writer.h"
#include "records/record_model.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

// A small CNMARC (or USMARC) record numbered `n`, with Chinese text; `extra`
// goes into its title.
inline QByteArray ImportTestRecord(const QString& charset, int n, const QString& extra = {},
                                   const QString& type = QStringLiteral("cnmarc")) {
    colfield r;
    r.marctype = type;
    r.submarclen = 1;
    const QString kind = QStringLiteral("nothing");
    r.append(QStringLiteral("000"), QString(), QStringLiteral("nam0   "), type, kind);
    r.append(QStringLiteral("001"), QString(), QStringLiteral("REC%1").arg(n, 6, 10, QLatin1Char('0')), type, kind);
    r.append(QStringLiteral("200"), QStringLiteral("1 "),
             QStringLiteral("|a中国图书馆%1%2|f张三著").arg(n).arg(extra), type, kind);
    Iso2709WriteResult result;
    return EncodeIso2709Record(charset, type, r, &result);
}

// The UTF-16LE text of a string (a line break of a UCS-2 file).
inline QByteArray Utf16Le(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// A record file: the records, each followed by `separator`, after FF FE when
// `bom`.
inline QByteArray ImportTestFile(const QList<QByteArray>& records, const QByteArray& separator, bool bom = false) {
    QByteArray file = bom ? QByteArray("\xff\xfe") : QByteArray();
    for (const QByteArray& r : records) file += r + separator;
    return file;
}

// The session of the local administrator ("admin", password "1", userid 1).
inline void LogInLocalAdministrator() {
    ProcessState& s = AppState();
    s.str_username = QStringLiteral("admin");
    s.str_password = QStringLiteral("1");
    s.n_userid = 1;
}

// A local database file with the program's tables and the administrator,
// made the current db_local with the administrator logged in.
inline std::shared_ptr<Database> LocalDatabaseWithAdministrator(const QString& path) {
    std::shared_ptr<Database> db = Database::Create(path);
    CreateLocalDatabaseSchema(*db);
    EnsureLocalAdministrator(*db, QStringLiteral("admin"), QStringLiteral("1"), 1);
    AppState().db_local = db;
    LogInLocalAdministrator();
    return db;
}

// Scripted prompts that stop a run which asks too often: past `limit`
// message boxes the box throws, so a run that would ask forever fails the
// test instead of hanging it.
class BoundedPrompts : public ScopedScriptedPrompts {
public:
    explicit BoundedPrompts(int limit) : m_limit(limit) {}
    MsgResult MsgBox(const QString& text, int style = vbOKOnly, const QString& title = {}) override {
        if (messages().size() >= m_limit) throw std::runtime_error("the run kept asking");
        return ScopedScriptedPrompts::MsgBox(text, style, title);
    }

private:
    int m_limit;
};
