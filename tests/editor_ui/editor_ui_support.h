#pragma once
// Support of the editor window tests: the record they open, fetched from the
// demo union catalogue server as a cataloguer's search would fetch it.
#include "query/term_quoting.h"
#include "records/iso2709_reader.h"
#include "records/record_model.h"
#include "z_test_support.h"

#include <gtest/gtest.h>

namespace edtest {

using namespace ztest;

// "红楼梦" as the demo catalogue delivers it: searched by title on demo_cn
// over a GBK connection, presented, and read as a CNMARC record.
inline colfield FetchHongloumeng() {
    TestServer server;
    if (!server.start({QStringLiteral("--demo")})) {
        ADD_FAILURE() << "test server did not start";
        return {};
    }
    ZClient z;
    Recorder rec(&z);
    z.SetConnectionCharset(QStringLiteral("GBK"));
    if (!ConnectAndInit(z, rec, server.port())) {
        ADD_FAILURE() << "no connection";
        return {};
    }
    EXPECT_TRUE(z.Search(QStringLiteral("s1"), QStringLiteral("Set1"), QStringLiteral("demo_cn"),
                         QuoteTerm(QStringLiteral("红楼梦")) + QStringLiteral("/4////1/")));
    const Event* found = rec.waitFor(QStringLiteral("SearchResponse"));
    if (!found || found->i(1) != 1) {
        ADD_FAILURE() << "search found no single record";
        return {};
    }
    EXPECT_TRUE(z.Present(QStringLiteral("p1"), QStringLiteral("Set1"), 1, 1));
    if (!rec.waitFor(QStringLiteral("PresentResponse"))) {
        ADD_FAILURE() << "no present response";
        return {};
    }
    Iso2709ReadResult result;
    colfield record = ParseIso2709Record(QStringLiteral("GBK"), QStringLiteral("cnmarc"), 0, CurrentRecord(z), &result);
    EXPECT_TRUE(result.ok()) << result.errorText.toStdString();
    return record;
}

}  // namespace edtest
