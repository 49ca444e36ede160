#include "query/term_quoting.h"
#include "search/rpn_query.h"
#include "search/z_charset.h"

#include <gtest/gtest.h>

#include <functional>

#include <yaz/oid_db.h>
#include <yaz/querytowrbuf.h>
#include <yaz/wrbuf.h>

namespace {

// The query as YAZ prints a type-1 query (PQF), after building it with ODR.
std::string Pqf(const QString& query, const RpnTermRules& rules, QString* error = nullptr) {
    const RpnQuery q = ParseRpnQuery(query, rules);
    if (error) *error = q.error;
    if (!q.ok) return "REFUSED";
    ODR o = odr_createmem(ODR_ENCODE);
    Z_RPNQuery* rpn = BuildZRpnQuery(o, q, yaz_oid_attset_bib_1, nullptr);
    WRBUF w = wrbuf_alloc();
    yaz_rpnquery_to_wrbuf(w, rpn);
    std::string out = wrbuf_cstr(w);
    wrbuf_destroy(w);
    odr_destroy(o);
    return out;
}

RpnTermRules Gbk() { return {}; }
RpnTermRules Utf8Hex() {
    RpnTermRules r;
    r.hexTerms = true;
    r.charset = QStringLiteral("utf-8");
    return r;
}

QString HexOf(const QByteArray& b) { return zwire::EncodeHex(b); }

}  // namespace

TEST(RpnQuery, TurnsPostfixQueriesIntoBib1Rpn) {
    struct Case {
        QString query;
        RpnTermRules rules;
        std::string pqf;
    };
    const QString q1 = QuoteTerm(QStringLiteral("art")) + QStringLiteral("/4////1/");
    const QString q2 = QuoteTerm(QStringLiteral("Knuth")) + QStringLiteral("/1003/3///1/");
    const Case cases[] = {
        // one basic row: use 4, truncation 1
        {q1, Gbk(), "@attrset Bib-1 @attr 1=4 @attr 5=1 art"},
        // all six attribute types, in their order
        {QuoteTerm(QStringLiteral("x")) + QStringLiteral("/4/3/1/2/100/1"), Gbk(),
         "@attrset Bib-1 @attr 1=4 @attr 2=3 @attr 3=1 @attr 4=2 @attr 5=100 @attr 6=1 x"},
        // postfix and / or / not with result-set operands
        {q1 + QStringLiteral(" ") + q2 + QStringLiteral(" and"), Gbk(),
         "@attrset Bib-1 @and @attr 1=4 @attr 5=1 art @attr 1=1003 @attr 2=3 @attr 5=1 Knuth"},
        {QStringLiteral("Set1 Set2 or ") + q1 + QStringLiteral(" not"), Gbk(),
         "@attrset Bib-1 @not @or @set Set1 @set Set2 @attr 1=4 @attr 5=1 art"},
        // blanks and "/" inside a quoted term stay in the term
        {QuoteTerm(QStringLiteral("a b/4////1/ c")) + QStringLiteral("/4////1/"), Gbk(),
         "@attrset Bib-1 @attr 1=4 @attr 5=1 \"a b/4////1/ c\""},
        // UTF-8 hex terms of a Unicode connection
        {QStringLiteral("E4B8ADE59BBD/4////1/ E78E8B/1003////1/ and"), Utf8Hex(),
         "@attrset Bib-1 @and @attr 1=4 @attr 5=1 中国 @attr 1=1003 @attr 5=1 王"},
        // the quoted form after hex encoding loses its quotes and escapes
        {HexOf(QuoteTerm(QStringLiteral("say \"hi\" / there")).toUtf8()) + QStringLiteral("/4"), Utf8Hex(),
         "@attrset Bib-1 @attr 1=4 \"say \\\"hi\\\" / there\""},
        // the authority form: everything before the first "/" is the term
        {QStringLiteral("Smith, John/1016/111"), Gbk(), "@attrset Bib-1 @attr 1=1016 @attr 2=111 \"Smith, John\""},
        {HexOf(QStringLiteral("鲁迅").toUtf8()) + QStringLiteral("/1016/111"), Utf8Hex(),
         "@attrset Bib-1 @attr 1=1016 @attr 2=111 鲁迅"},
        // a use field that is no number is sent as text (the server answers it)
        {QuoteTerm(QStringLiteral("x")) + QStringLiteral("/title////"), Gbk(), "@attrset Bib-1 @attr 1=title x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Pqf(c.query, c.rules), c.pqf) << c.query.toStdString();
}

TEST(RpnQuery, EncodesTextTermsInTheConnectionCodePage) {
    const RpnQuery q = ParseRpnQuery(QuoteTerm(QStringLiteral("中国")) + QStringLiteral("/4"), Gbk());
    ASSERT_TRUE(q.ok);
    EXPECT_EQ(q.nodes[static_cast<size_t>(q.root)].operand.term, QByteArray("\xD6\xD0\xB9\xFA"));

    // A locale connection's hex terms are code-page bytes; a quoted term that
    // went through the hex encoder is read back in that code page.
    RpnTermRules cp932;
    cp932.hexTerms = true;
    cp932.charset = QStringLiteral("1041");
    const QString term = QStringLiteral("表示\\");  // 表 ends in the byte 0x5C in CP932
    QByteArray encoded, bare;
    ASSERT_TRUE(zwire::EncodeText(QuoteTerm(term), cp932.charset, &encoded));
    ASSERT_TRUE(zwire::EncodeText(term, cp932.charset, &bare));
    const RpnQuery h = ParseRpnQuery(HexOf(encoded) + QStringLiteral("/4"), cp932);
    ASSERT_TRUE(h.ok) << h.error.toStdString();
    EXPECT_EQ(h.nodes[static_cast<size_t>(h.root)].operand.term, bare);
    // The term encoder writes the bare term's bytes; those go as they are.
    const RpnQuery b = ParseRpnQuery(HexOf(bare) + QStringLiteral("/4"), cp932);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.nodes[static_cast<size_t>(b.root)].operand.term, bare);
}

TEST(RpnQuery, RefusesWhatCannotBeReadWithoutGuessing) {
    const struct {
        QString query;
        RpnTermRules rules;
    } cases[] = {
        {QString(), Gbk()},
        {QStringLiteral("art/4////1/"), Gbk()},                      // unquoted text outside the authority form
        {QStringLiteral("art/4////1/"), Utf8Hex()},                  // not hex
        {QStringLiteral("e4b8ad/4"), Utf8Hex()},                     // hex is written in upper case
        {QStringLiteral("\"open/4////1/"), Gbk()},                   // quote not closed
        {QStringLiteral("\"a\"x/4"), Gbk()},                         // text after the closing quote
        {QStringLiteral("\"a\"/4/1/2/3/4/5/6"), Gbk()},              // more than seven fields
        {QStringLiteral("\"a\"/4 and"), Gbk()},                      // operator without two operands
        {QStringLiteral("\"a\"/4 \"b\"/4"), Gbk()},                  // operands left over
        {QStringLiteral("A B/1016/111 \"x\"/4 and"), Utf8Hex()},     // plain text is only the whole authority query
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(Pqf(c.query, c.rules, &error), "REFUSED") << c.query.toStdString();
        if (!c.query.isEmpty()) EXPECT_FALSE(error.isEmpty());
    }
}

TEST(RpnQuery, ScanTermsMayBeQuotedHexOrPlain) {
    auto term = [](const QString& t, const RpnTermRules& r) {
        const RpnQuery q = ParseScanTerm(t, r);
        if (!q.ok) return QByteArray("REFUSED");
        const RpnOperand& op = q.nodes[static_cast<size_t>(q.root)].operand;
        QByteArray out = op.term;
        for (const RpnAttribute& a : op.attributes) out += " " + QByteArray::number(a.type) + "=" + QByteArray::number(a.value);
        return out;
    };
    EXPECT_EQ(term(QStringLiteral("\"a/b\"/4"), Gbk()), QByteArray("a/b 1=4"));
    EXPECT_EQ(term(QStringLiteral("art/1003"), Gbk()), QByteArray("art 1=1003"));
    EXPECT_EQ(term(QStringLiteral("E4B8AD/4"), Utf8Hex()), QByteArray("\xE4\xB8\xAD 1=4"));
    EXPECT_EQ(term(QStringLiteral("\"open/4"), Gbk()), QByteArray("REFUSED"));
}

// A term typed in double quotes is searched as the text between them, the
// same on a GBK connection (the quoted form), a Unicode one (UTF-8 hex of
// the term as typed) and a locale one (the quoted form in hex); quotes that
// do not enclose the whole term stay.
TEST(RpnQuery, ATermTypedInQuotesIsSearchedAsTheTextBetweenThemOnEveryConnection) {
    RpnTermRules cp936;
    cp936.hexTerms = true;
    cp936.charset = QStringLiteral("2052");
    auto term = [](const QString& query, const RpnTermRules& rules) {
        const RpnQuery q = ParseRpnQuery(query, rules);
        EXPECT_TRUE(q.ok) << query.toStdString() << ": " << q.error.toStdString();
        return q.ok ? q.nodes[static_cast<size_t>(q.root)].operand.term : QByteArray("REFUSED");
    };
    auto encoded = [](const QString& text, const QString& charset) {
        QByteArray out;
        EXPECT_TRUE(zwire::EncodeText(text, charset, &out));
        return out;
    };
    struct Case {
        const char* connection;
        QString typed;
        std::function<QString(const QString&)> query;  // the typed term's query on the connection
        RpnTermRules rules;
        QString sent;  // the text whose bytes go on the wire
    };
    const QString tail = QStringLiteral("/1016////");
    auto quoted = [tail](const QString& t) { return QuoteTerm(t) + tail; };
    auto utf8Hex = [tail](const QString& t) { return HexOf(t.toUtf8()) + tail; };
    auto localeHex = [tail, encoded](const QString& t) { return HexOf(encoded(QuoteTerm(t), QStringLiteral("2052"))) + tail; };
    const QString china = QStringLiteral("中国");
    const QString inQuotes = QStringLiteral("\"中国\"");
    const QString partly = QStringLiteral("say \"hi\"");
    const Case cases[] = {
        {"GBK", inQuotes, quoted, Gbk(), china},
        {"GBK", china, quoted, Gbk(), china},
        {"GBK", partly, quoted, Gbk(), partly},
        {"UTF-8", inQuotes, utf8Hex, Utf8Hex(), china},
        {"UTF-8", china, utf8Hex, Utf8Hex(), china},
        {"UTF-8", partly, utf8Hex, Utf8Hex(), partly},
        {"locale 2052", inQuotes, localeHex, cp936, china},
        {"locale 2052", china, localeHex, cp936, china},
        {"locale 2052", partly, localeHex, cp936, partly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.connection) + " " + c.typed.toStdString());
        EXPECT_EQ(term(c.query(c.typed), c.rules), encoded(c.sent, c.rules.charset));
    }
}
