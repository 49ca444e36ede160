#pragma once
// Records of the demo union catalogue (brelmio-testserver --demo), searched
// and presented through the program's own Z39.50 client as a search window
// fetches them: as the server sends them (bytes) and as a search window
// reads them.
#include "query/term_quoting.h"
#include "records/iso2709_reader.h"
#include "records/record_model.h"
#include "search/zclient.h"
#include "z_test_support.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace demotest {

// A record of the demo catalogue and how a search window reads it.
struct DemoRecord {
    const char* database;
    const char* number;
    const char* type;
    const char* charset;
    const char* title;  // in the title field's $a
};
inline const DemoRecord kHongLouMeng{"demo_cn", "VSK 012005000001", "cnmarc", "GBK", "红楼梦"};
inline const DemoRecord kSanGuo{"demo_cn", "VSK 012005000002", "cnmarc", "GBK", "三国演义"};
inline const DemoRecord kKnuth{"demo_us", "VSK 022005000001", "usmarc", "utf-8", "The art of computer programming"};

// The records `query` finds in the record's database of the server on
// `port`, every one presented, as the server sent them.
inline QList<QByteArray> SearchBytes(int port, const DemoRecord& r, const QString& query) {
    ZClient z;
    ztest::Recorder rec(&z);
    QList<QByteArray> out;
    if (!ztest::ConnectAndInit(z, rec, port)) return out;
    if (!z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QString::fromUtf8(r.database), query)) return out;
    const ztest::Event* found = rec.waitFor(QStringLiteral("SearchResponse"));
    if (!found || found->i(1) < 1) return out;
    if (!z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, found->i(1)) ||
        !rec.waitFor(QStringLiteral("PresentResponse")))
        return out;
    do out << ztest::CurrentRecord(z);
    while (z.NextRecord());
    return out;
}

// The same records as a search window reads them.
inline QList<colfield> Search(int port, const DemoRecord& r, const QString& query) {
    QList<colfield> out;
    for (const QByteArray& bytes : SearchBytes(port, r, query))
        out << ParseIso2709Record(QString::fromUtf8(r.charset), QString::fromUtf8(r.type), -1, bytes);
    return out;
}

// The query of the record whose control number is `number`.
inline QString NumberQuery(const QString& number) {
    return QuoteTerm(number) + QStringLiteral("/12////100/");
}

// The one record the server holds under `number`; an empty record when it
// holds none or more than one.
inline colfield Fetch(int port, const DemoRecord& r, const QString& number) {
    const QList<colfield> found = Search(port, r, NumberQuery(number));
    return found.size() == 1 ? found.first() : colfield();
}

}  // namespace demotest
