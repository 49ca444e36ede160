#pragma once
// Requests on union records that go to the union catalogue's web service
// instead of the Z39.50 link: deleting a record, merging duplicates and
// reporting a cataloguing problem.  Each request is the address of a page
// of the service with the record numbers, the cataloguer's identity and
// (for a report) the text as query parameters, and a title; the web page
// window shows it (FormNotify1::ShowWebPage).
//
// The service answers plain HTTP on port 8012 of the union-catalogue host:
// its host is taken from the address ("url" of "hosts\<name>") of the
// default host ("hostname" of "defaulthost1"), so an installation needs no
// setting of its own.  Every parameter value is percent-encoded as UTF-8
// (RFC 3986): record numbers, e-mail address, user name and report text
// cannot add or change a parameter.
#include <QList>
#include <QString>

#include <optional>

class colfield;
class RecordGrid;

// A page to show in the web page window.
struct WebRequest {
    QString str_weburl;    // the page's address
    QString str_webtitle;  // "删除记录请求", "合并记录请求" or "记录问题报告"
};

// The service's base address ("http://host:8012").  SetWebServiceBase
// replaces it (tests); an empty text goes back to the one made from the
// settings.
QString WebServiceBase();
void SetWebServiceBase(const QString& base);

// The cataloguer's user name on the union-catalogue host: "username" of
// section "hosts\" followed by the "hostname" of "defaulthost1"
// (application "d3950urodir"); "" when either is not set.
QString GetDefaultHostUserName();

// Every UTF-16 character of the text as UTF-8 bytes, each byte that is not
// an unreserved character of RFC 3986 (letters, digits, "-", ".", "_", "~")
// written "%" and two upper-case hex digits; a surrogate pair is one
// character (four bytes).
QString UrlEncodeUtf8(const QString& text);

// The deletion request for the editor's record, or, for a record that is no
// union record, nullopt after the message "本条记录不是VESKA正式库记录，不能
// 提交删除请求！".  Parameters: ids (the 099 $a), email, userid.
std::optional<WebRequest> RequestDeleteRecord(const colfield& Mcolfield_allRecord);
// The problem report on the editor's record with the text `str_reporttext`
// (sent as it is, empty included), or nullopt after "本条记录不是VESKA正式库
// 记录，不能提交问题报告！".  Parameters: ids, userid, email, msg.
std::optional<WebRequest> ReportRecordProblem(const colfield& Mcolfield_allRecord, const QString& str_reporttext);

// One marked row of a search window's result grid, as the window reads it
// from the row's hidden columns and its presented record.
struct MarkedResultRow {
    QString hostAddress;    // HostAddress of the row's connection
    QString databaseName;   // the row's database
    QString controlNumber;  // the 001 of the row's record ("" when it has none)
};

// The control numbers of the marked rows that are union records, each
// followed by ",": a row counts when its connection's address equals the
// default host's address ("url" of its host section) and its database is
// one of the default host's four database names that are set; a row
// without 001 adds nothing.  "" when `searchable` is false (a local-records
// window, or one whose search command is disabled).
QString CollectMarkedControlNumbers(const QList<MarkedResultRow>& markedRows, bool searchable);
// The merge and deletion requests of a search window for the numbers that
// CollectMarkedControlNumbers gave, or nullopt after "请选择要合并的记录!" or
// "请选择要删除的记录!" when there are none.  Parameters: ids (the numbers
// joined by ","), then email and userid for a merge, userid and email for a
// deletion.
std::optional<WebRequest> RequestMergeRecords(const QString& markedNumbers);
std::optional<WebRequest> RequestDeleteRecords(const QString& markedNumbers);

// The occurrence of `tag` at grid row `row`: 0 when the tag stands in one
// row only (rows 2 to the last), otherwise the number of rows with that tag
// up to and including `row`.
int GetTagOccurrence(const RecordGrid& grid, const QString& tag, int row);
