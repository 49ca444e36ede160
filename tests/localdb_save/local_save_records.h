#pragma once
// Small records of the local save tests, built as the editor's parsed copy
// holds them.
#include "records/record_model.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lstest {

inline const QString kThai = QString(QChar(0x0E01));  // THAI CHARACTER KO KAI, not in GBK

// A record of format `marc`: the leader pseudo-field, then each field as
// {tag, indicators, display content}.
inline colfield Record(const QString& marc, const QString& leader, const QList<QStringList>& fields) {
    colfield r;
    r.marctype = marc;
    r.append(QStringLiteral("000"), {}, leader, marc, QStringLiteral("nothing"));
    for (const QStringList& f : fields) r.append(f[0], f[1], f[2], marc, QStringLiteral("nothing"));
    return r;
}

// A CNMARC book with a Chinese title.
inline colfield CnRecord(const QString& title = QStringLiteral("中文书名")) {
    return Record(QStringLiteral("cnmarc"), QStringLiteral("nam0 22"),
                  {{"001", "", "012345"}, {"200", "1 ", "|a" + title + "|f张三著"}});
}

}  // namespace lstest
