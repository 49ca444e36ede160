/*
 * Turns actions on union records into page addresses of the catalogue's web service. Nothing is
 * sent here: a request function checks its input, shows a message and answers nullopt when it
 * cannot go on, or else joins base, page and encoded parameters for the caller to open. Host,
 * e-mail and user name come from the settings. For a search window the marked numbers are
 * collected first, as the merge and bulk deletion requests take that comma-ended list.
 */
#include "submission/record_requests.h"

#include "editor/record_grid.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"
#include "records/marc_view.h"
#include "editor/cell_events_keys.h"

#include <QUrl>

namespace {

// The service's port and pages.
constexpr int kWebServicePort = 8012;
const QString kDeletePage = QStringLiteral("/human/jsp/DelRecord.jsp");
const QString kMergePage = QStringLiteral("/human/jsp/MergeRecord.jsp");
const QString kReportPage = QStringLiteral("/human/jsp/ReportRecord.jsp");

// Kept in a function so that the string exists before its first use, whatever the order of static
// initialisation. Empty means that no override is set.
QString& BaseOverride() {
    static QString base;
    return base;
}

QString DefaultHostName() { return GetSetting(kAppMain, QStringLiteral("defaulthost1"), QStringLiteral("hostname")); }

QString DefaultHostAddress() {
    return GetSetting(kAppMain, QStringLiteral("hosts\\") + DefaultHostName(), QStringLiteral("url"));
}

QString InstitutionEmail() { return GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("Email")); }

// The host part of a host's address ("z.lib.cn", "z.lib.cn:210",
// "tcp:z.lib.cn:210" or a full URL).
QString HostOf(const QString& address) {
    QString text = address.trimmed();
    if (text.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive)) text = text.mid(4);
    if (!text.contains(QLatin1String("://"))) text.prepend(QLatin1String("http://"));
    return QUrl(text, QUrl::StrictMode).host();
}

// The address of a page: the base, the page's path and the parameters in
// the order given, each value encoded.
QString PageAddress(const QString& page, std::initializer_list<std::pair<const char*, QString>> params) {
    QString url = WebServiceBase() + page;
    QChar separator = QLatin1Char('?');
    for (const auto& [name, value] : params) {
        // Only the values are encoded; the parameter names have to be plain ASCII that needs no
        // encoding.
        url += separator + QLatin1String(name) + QLatin1Char('=') + UrlEncodeUtf8(value);
        separator = QLatin1Char('&');
    }
    return url;
}

QString UnionControlNumber(const colfield& record) { return MarcRecordView(record).field("099").subfield(u'a'); }

}  // namespace

QString WebServiceBase() {
    // An override is used as it stands, so it has to bring its own scheme and port.
    if (!BaseOverride().isEmpty()) return BaseOverride();
    QUrl base;
    base.setScheme(QStringLiteral("http"));
    base.setHost(HostOf(DefaultHostAddress()));
    base.setPort(kWebServicePort);
    return base.toString(QUrl::FullyEncoded);
}

void SetWebServiceBase(const QString& base) { BaseOverride() = base; }

QString GetDefaultHostUserName() {
    return GetSetting(kAppMain, QStringLiteral("hosts\\") + DefaultHostName(), QStringLiteral("username"));
}

// Percent-encoding leaves ASCII only, so the Latin-1 conversion loses nothing: "a&b c" becomes
// "a%26b%20c".
QString UrlEncodeUtf8(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

std::optional<WebRequest> RequestDeleteRecord(const colfield& Mcolfield_allRecord) {
    if (!IsUnionRecord(Mcolfield_allRecord)) {
        MsgBox(QStringLiteral("本条记录不是VESKA正式库记录，不能提交删除请求！"), vbOKOnly, ProductTitle());
        return std::nullopt;
    }
    return WebRequest{PageAddress(kDeletePage, {{"ids", UnionControlNumber(Mcolfield_allRecord)},
                                                {"email", InstitutionEmail()},
                                                {"userid", GetDefaultHostUserName()}}),
                      QStringLiteral("删除记录请求")};
}

std::optional<WebRequest> ReportRecordProblem(const colfield& Mcolfield_allRecord, const QString& str_reporttext) {
    if (!IsUnionRecord(Mcolfield_allRecord)) {
        MsgBox(QStringLiteral("本条记录不是VESKA正式库记录，不能提交问题报告！"), vbOKOnly, ProductTitle());
        return std::nullopt;
    }
    // Line breaks in the report text travel as %0D%0A inside msg.
    return WebRequest{PageAddress(kReportPage, {{"ids", UnionControlNumber(Mcolfield_allRecord)},
                                                {"userid", GetDefaultHostUserName()},
                                                {"email", InstitutionEmail()},
                                                {"msg", str_reporttext}}),
                      QStringLiteral("记录问题报告")};
}

QString CollectMarkedControlNumbers(const QList<MarkedResultRow>& markedRows, bool searchable) {
    if (!searchable) return {};
    const QString address = DefaultHostAddress();
    QStringList databases;
    for (const char* language : {"cndatabase", "usdatabase", "rudatabase", "jpdatabase"}) {
        const QString name = GetSetting(kAppMain, QStringLiteral("defaulthost1\\") + QLatin1String(language),
                                        QStringLiteral("databasename"));
        // Unset names are left out; otherwise a row with an empty database name would count as a
        // union row.
        if (!name.isEmpty()) databases << name;
    }
    QString numbers;
    for (const MarkedResultRow& row : markedRows) {
        if (row.hostAddress != address || !databases.contains(row.databaseName)) continue;
        // The comma after the last number stays, as in "101,102,"; the request functions rely on
        // it when they cut the last character.
        if (!row.controlNumber.isEmpty()) numbers += row.controlNumber + QLatin1Char(',');
    }
    return numbers;
}

std::optional<WebRequest> RequestMergeRecords(const QString& markedNumbers) {
    if (markedNumbers.isEmpty()) {
        MsgBox(QStringLiteral("请选择要合并的记录!"), vbOKOnly, ProductTitle());
        return std::nullopt;
    }
    // "101,102," is sent as "101,102". A list without the closing comma would lose the last
    // character of its last number.
    return WebRequest{PageAddress(kMergePage, {{"ids", markedNumbers.chopped(1)},
                                               {"email", InstitutionEmail()},
                                               {"userid", GetDefaultHostUserName()}}),
                      QStringLiteral("合并记录请求")};
}

std::optional<WebRequest> RequestDeleteRecords(const QString& markedNumbers) {
    if (markedNumbers.isEmpty()) {
        MsgBox(QStringLiteral("请选择要删除的记录!"), vbOKOnly, ProductTitle());
        return std::nullopt;
    }
    return WebRequest{PageAddress(kDeletePage, {{"ids", markedNumbers.chopped(1)},
                                                {"userid", GetDefaultHostUserName()},
                                                {"email", InstitutionEmail()}}),
                      QStringLiteral("删除记录请求")};
}

int GetTagOccurrence(const RecordGrid& grid, const QString& tag, int row) {
    int total = 0;
    int upTo = 0;
    // The loop goes on past `row`, since only the full total tells a lone tag from the first of
    // several. With 650 in rows 5, 6 and 8, row 5 gives 1 and row 6 gives 2; a 245 in one row
    // gives 0.
    for (int r = 2; r < grid.Rows(); ++r) {
        if (grid.TextMatrix(r, 2) != tag) continue;
        ++total;
        if (r <= row) ++upTo;
    }
    return total == 1 ? 0 : upTo;
}
