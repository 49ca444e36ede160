#pragma once
// The small settings of the host and database dialog: the query points
// (Query_Points and query_points_property\basic_key under "D3950Urodir"), the
// proxy (section proxy under "d3950urodir") and the interlibrary-loan type
// (loadtype\loadtype under "d3950urodir\myapp").
#include <QString>
#include <QStringList>

// --- query points ---------------------------------------------------------------

// The number (use attribute) of the query point of a name: the last entry in
// stored order whose caption equals it; "" when none.
QString QueryPointNumberOf(const QString& name);

// "添加检索点": both boxes must be filled ("请完全填写域值") and neither the
// number nor the name may exist ("检索点重复").  Writes the point and appends
// its number to basic_key.
bool AddQueryPoint(const QString& number, const QString& name);

// "删除检索点": asks "请确定该检索点未被使用，否则可能出错。是否继续？"; on Yes
// removes every point whose caption equals `name` and takes their numbers out
// of basic_key.  When no point has that caption nothing changes.  Returns
// the number of points removed.
int DeleteQueryPoint(const QString& name);

// The items of a comma list without those equal to `item`, order kept.
QString RemoveFromCommaList(const QString& list, const QString& item);

// --- proxy --------------------------------------------------------------------------

struct ProxySettings {
    bool enabled = false;  // "Proxy Protocal" "Yes" (else "Not")
    QString server;        // "Proxy Server"
    QString port;          // "Port"
    QString user;          // "User name"
    QString password;      // "Password"
};
ProxySettings LoadProxySettings();
// Refuses a port that is not 1 to 65535 (an empty port only while the proxy
// is off) with "对不起，端口不正确，请重新输入！".
bool SaveProxySettings(const ProxySettings& proxy);

// --- interlibrary-loan type ---------------------------------------------------

// The entries of the loan-type list, entry n standing for the number n.
QStringList LoanTypeEntries();
// The stored loan type ("1" when missing); -1 when it is not one of 0 to 3.
int LoadLoanType();
void SaveLoanType(int number);
