#pragma once
// Helpers of the SearchSession tests: a recording window (the session's
// SearchWindowHost), generated record databases for the test server, and the
// host settings the set-ups read.
#include "../config/config_fixtures.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "query/term_encoding.h"
#include "query/term_quoting.h"
#include "records/code_pages.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <QFile>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>

namespace stest {

using fixtures::Values;

// One ISO 2709 record from (tag, content) pairs; a data field's content is its
// two indicators and subfields marked with '$' (e.g. "1 $a题名").  Text is
// stored in GBK when `gbk`, else in UTF-8.
inline QByteArray Iso2709(const QList<QPair<QString, QString>>& fields, bool gbk) {
    auto encode = [gbk](const QString& text) {
        if (!gbk) return text.toUtf8();
        QByteArray out;
        CodePageCodec::ForCodePage(936)->encode(text, out);
        return out;
    };
    QByteArray directory, data;
    for (const auto& f : fields) {
        QString content = f.second;
        content.replace(QLatin1Char('$'), QChar(0x1F));
        const QByteArray bytes = encode(content) + '\x1E';
        directory += f.first.toLatin1() + QByteArray::number(bytes.size()).rightJustified(4, '0') +
                     QByteArray::number(data.size()).rightJustified(5, '0');
        data += bytes;
    }
    const int base = 24 + int(directory.size()) + 1;
    const int total = base + int(data.size()) + 1;
    const QByteArray leader = QByteArray::number(total).rightJustified(5, '0') + "nam  22" +
                              QByteArray::number(base).rightJustified(5, '0') + "   4500";
    return leader + directory + '\x1E' + data + '\x1D';
}

// A database file of `count` records whose titles hold `word` (numbered
// "word 1", "word 2", ...) and `others` records that do not; returns the
// test server's --db value for it.
inline QString MakeDatabase(const QString& name, const QString& word, int count, int others, bool cnmarc = true) {
    QByteArray all;
    for (int k = 1; k <= count + others; ++k) {
        const QString title = k <= count ? word + QStringLiteral(" %1").arg(k) : QStringLiteral("其他 %1").arg(k);
        const QString id = QStringLiteral("%1%2").arg(name).arg(k, 4, 10, QLatin1Char('0'));
        if (cnmarc)
            all += Iso2709({{QStringLiteral("001"), id}, {QStringLiteral("200"), QStringLiteral("1 $a") + title}}, true);
        else
            all += Iso2709({{QStringLiteral("001"), id}, {QStringLiteral("245"), QStringLiteral("10$a") + title}}, false);
    }
    const QString path = TestTempDir() + QLatin1Char('/') + name + QStringLiteral(".mrc");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(all);
    f.close();
    return cnmarc ? QStringLiteral("%1=%2,syntax=unimarc,charset=gbk,class=5").arg(name, path)
                  : QStringLiteral("%1=%2,syntax=usmarc,charset=utf-8").arg(name, path);
}

// A host record pointing at 127.0.0.1:port (anonymous unless changed).
inline void WriteHost(const QString& name, int port, const QString& databases, const Values& extra = {}) {
    Values v = {{QStringLiteral("port"), QString::number(port)},
                {QStringLiteral("URL"), QStringLiteral("127.0.0.1")},
                {QStringLiteral("language"), QStringLiteral("GBK")},
                {QStringLiteral("checkuser"), QStringLiteral("True")},
                {QStringLiteral("checkpasswd"), QStringLiteral("False")},
                {QStringLiteral("mempasswd"), QStringLiteral("False")},
                {QStringLiteral("multiDB"), QStringLiteral("False")},
                {QStringLiteral("version"), QStringLiteral("3")},
                {QStringLiteral("database"), databases}};
    for (const auto& e : extra) {
        bool replaced = false;
        for (auto& x : v)
            if (x.first == e.first) {
                x.second = e.second;
                replaced = true;
            }
        if (!replaced) v << e;
    }
    fixtures::WriteHost(name, v);
}

// One value of every connection in use, in order (e.g. each one's charset).
template <typename T>
QList<T> EachConnection(const SearchSession& s, T (SearchConnection::*get)() const) {
    QList<T> out;
    for (int i = 0; i < s.ConnectionCount(); ++i) out << (s.Connection(i).*get)();
    return out;
}

// A connection's entries of one kind (hits, batch starts, ...), in order.
inline QList<int> Entries(const SearchConnection& c, int (SearchConnection::*get)(int) const) {
    QList<int> out;
    for (int e = 0; e < c.EntryCount(); ++e) out << (c.*get)(e);
    return out;
}

// The default search selection: hosts in order, each with its databases.
inline void WriteDefaultSelection(const QList<QPair<QString, QStringList>>& hosts) {
    const QString app = QStringLiteral("d3950urodir");
    for (const auto& h : hosts) {
        SaveSetting(app, QStringLiteral("searchhost\\member"), h.first, h.first);
        for (const QString& db : h.second) SaveSetting(app, QStringLiteral("searchhost\\") + h.first, db, db);
    }
}

// Starts the test server with one database, demo_cn, of `count` records
// titled `word` and one other, and the options `extra`; lists UnionCN on it
// (with `host` over the anonymous defaults) as the only default host.
inline bool StartUnionCN(ztest::TestServer& server, const QString& word, int count,
                         const QStringList& extra = {QStringLiteral("--anonymous=guest 3")}, const Values& host = {}) {
    if (!server.start(QStringList{QStringLiteral("--db"), MakeDatabase(QStringLiteral("demo_cn"), word, count, 1)} + extra))
        return false;
    WriteHost(QStringLiteral("UnionCN"), server.port(), QStringLiteral("demo_cn"), host);
    WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("demo_cn")}}});
    return true;
}

// The recording window.
class FakeHost : public SearchWindowHost {
public:
    struct Row {
        int conn = -1;
        QString db;
        QString position;
        int shown = 0;
        QByteArray record;
    };

    QStringList statuses, batches, images, captions, queryTexts;
    std::map<SessionCommand, bool> enabled;
    int remoteModes = 0, defaultHostReleases = 0, recordGrids = 0, newResults = 0, scanGrids = 0;
    int displayColumns = 3;
    QStringList loginCaptions;
    std::deque<std::optional<HostLogin>> logins;  // answers of the login dialog, in order
    QueryDialogResult dialog;  // what the query dialog answers
    QList<Row> rows;
    int highlighted = 0, recordsShown = 0, scanRowConn = -1;
    HostTreeNodes lastTree;
    std::function<bool(HostTreeNodes&)> chooser;

    bool isEnabled(SessionCommand c) const {
        const auto it = enabled.find(c);
        return it != enabled.end() && it->second;
    }
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }

    // The query builder's forms of a title query for `word`.
    void SetTitleQuery(const QString& word) {
        dialog = {.search = true,
                  .rpn = QuoteTerm(word) + QStringLiteral("/4////1/"),
                  .display = QStringLiteral("题名=") + word,
                  .unicodeRpn = TermToHex(word, QStringLiteral("utf-8")) + QStringLiteral("/4////1/")};
    }

    void SetStatusText(const QString& text) override { statuses << text; }
    void SetBatchText(const QString& text) override { batches << text; }
    void SetStatusImage(const QString& file) override { images << file; }
    void SetQueryText(const QString& text) override { queryTexts << text; }
    void SetCaption(const QString& text) override { captions << text; }
    void SetCommandEnabled(SessionCommand c, bool on) override { enabled[c] = on; }
    void ReleaseDefaultHostButton() override { ++defaultHostReleases; }
    void SetRemoteMode() override { ++remoteModes; }
    void HostTreeChanged(const HostTreeNodes& nodes) override { lastTree = nodes; }
    bool ChooseHosts(HostTreeNodes& nodes) override { return chooser ? chooser(nodes) : false; }
    std::optional<HostLogin> AskLogin(const QString& caption, const QString&) override {
        loginCaptions << caption;
        if (logins.empty()) return std::nullopt;
        auto a = logins.front();
        logins.pop_front();
        return a;
    }
    QueryDialogResult ShowQueryDialog() override { return dialog; }
    int DisplayColumnCount() override { return displayColumns; }
    void SetupRecordGrid(bool newResult) override {
        ++recordGrids;
        if (newResult) ++newResults;
        rows.clear();
    }
    void SetupScanGrid() override {
        ++scanGrids;
        rows.clear();
    }
    // When set, the present hand-off lists these rows (database names) instead
    // of reading records from the component.
    QStringList syntheticRows;
    int ShowPresentedRecords(int count, ZClient& z, int conn) override {
        if (!syntheticRows.isEmpty()) {
            for (const QString& db : syntheticRows) rows << Row{conn, db, QString(), 0, {}};
            return int(syntheticRows.size());
        }
        int added = 0;
        for (int k = 0; k < count; ++k) {
            if (z.RecordLength() == 0) break;
            rows << Row{conn, z.RecordDatabase(), QString(), 0, ztest::CurrentRecord(z)};
            ++added;
            if (!z.NextRecord()) break;
        }
        return added;
    }
    int ResultRowCount() override { return int(rows.size()); }
    int ResultRowConnection(int row) override { return rows.value(row - 1).conn; }
    QString ResultRowDatabase(int row) override { return rows.value(row - 1).db; }
    QString ResultRowPosition(int row) override { return rows.value(row - 1).position; }
    void NumberResultRow(int row, int shown, int position) override {
        rows[row - 1].shown = shown;
        rows[row - 1].position = QString::number(position);
    }
    void HighlightRow(int row) override { highlighted = row; }
    int HighlightedRow() override { return highlighted; }
    // The window's program end, when a test sets it.
    std::function<void()> programEnd;
    void EndProgram() override {
        if (programEnd) programEnd();
    }
    void ShowCurrentRecord() override { ++recordsShown; }
    int CurrentScanRowConnection() override { return scanRowConn; }
    // What the jump box holds.
    QString jumpText;
    QString JumpText() override { return jumpText; }
};

// Waits until the host's status line has shown `text`.
inline bool WaitForStatus(const FakeHost& host, const QString& text, int ms = kWaitLimitMs) {
    return ztest::WaitFor([&] { return host.statuses.contains(text); }, ms);
}

}  // namespace stest

namespace stest {

// How many of the status texts end in `end`.
inline int CountEnding(const QStringList& texts, const QString& end) {
    int n = 0;
    for (const QString& t : texts)
        if (t.endsWith(end)) ++n;
    return n;
}

// Whether the session uses `connections` connections and each of them is
// initialised.  A search goes to the connections initialised when it is
// sent: a test that searches several databases waits for each of them with
// this, through SetUpAndWait or the window fixture's ConnectDefault, never
// for the first init alone (under load the others come later).
inline bool EveryConnectionInitialised(const SearchSession& s, int connections) {
    if (s.ConnectionCount() != connections) return false;
    for (int i = 0; i < connections; ++i)
        if (s.State(i) != ConnState::Initialised) return false;
    return true;
}

// Sets the session up on the default selection and waits until each of its
// `connections` connections is initialised.
inline bool SetUpAndWait(SearchSession& s, int connections) {
    s.mnucondefault_Click();
    return ztest::WaitFor([&] { return EveryConnectionInitialised(s, connections); });
}

}  // namespace stest
