/*
 * Loads, checks and stores three independent groups of settings: query points, the proxy and the
 * loan type. A query point is an entry whose name is the number and whose value is the caption,
 * and its number also stands in the comma list basic_key. Adding and deleting a point change both
 * places in one batch to keep them in step. The proxy and the loan type each have a load and a
 * save function that must agree on the same keys.
 */
#include "config/query_points.h"

#include "config/host_records.h"
#include "config/setting_values.h"
#include "platform/process_state.h"
#include "platform/resource_strings.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

#include <cmath>

namespace {

void Tell(const QString& text) { MsgBox(text, vbOKOnly, ProductTitle()); }

const QString kQueryPoints = QStringLiteral("Query_Points");
const QString kProperty = QStringLiteral("query_points_property");
const QString kBasicKey = QStringLiteral("basic_key");
const QString kAppProxy = QStringLiteral("d3950urodir");

}  // namespace

// --- query points ---------------------------------------------------------------

QString QueryPointNumberOf(const QString& name) {
    QString number;
    for (const auto& kv : GetAllSettings(kAppMain, kQueryPoints))
        if (kv.second == name) number = kv.first;
    // The loop runs on after a match, so a later entry wins: with 4 and then 21 both captioned
    // "Title", the answer is "21".
    return number;
}

bool AddQueryPoint(const QString& number, const QString& name) {
    if (number.isEmpty() || name.isEmpty()) {
        Tell(ResString(3549));
        return false;
    }
    // The number is the entry's name, so saving one that exists would overwrite its caption.
    // Captions must differ too, because QueryPointNumberOf and DeleteQueryPoint find points by
    // caption alone.
    for (const auto& kv : GetAllSettings(kAppMain, kQueryPoints)) {
        if (kv.first == number || kv.second == name) {
            Tell(ResString(3548));
            return false;
        }
    }
    SettingsBatch batch;
    SaveSetting(kAppMain, kQueryPoints, number, name);
    const QString keys = GetSetting(kAppMain, kProperty, kBasicKey);
    // Appending "7" to "4,21" gives "4,21,7"; an empty list becomes "7" without a leading comma.
    SaveSetting(kAppMain, kProperty, kBasicKey, keys.isEmpty() ? number : keys + QLatin1Char(',') + number);
    batch.commit();
    return true;
}

int DeleteQueryPoint(const QString& name) {
    if (MsgBox(QStringLiteral("请确定该检索点未被使用，否则可能出错。是否继续？"), vbYesNo, ProductTitle()) != vbYes)
        return 0;
    if (!SettingKeyExists(kAppMain, kQueryPoints)) return 0;
    // All matching numbers are gathered before anything is deleted, so an unknown caption ends
    // without a write.
    QStringList numbers;
    for (const auto& kv : GetAllSettings(kAppMain, kQueryPoints))
        if (kv.second == name) numbers << kv.first;
    if (numbers.isEmpty()) return 0;
    SettingsBatch batch;
    QString keys = GetSetting(kAppMain, kProperty, kBasicKey);
    for (const QString& n : numbers) {
        DeleteSettingValue(kAppMain, kQueryPoints, n);
        keys = RemoveFromCommaList(keys, n);
    }
    SaveSetting(kAppMain, kProperty, kBasicKey, keys);
    batch.commit();
    return int(numbers.size());
}

// Whole items are compared, not pieces of text: taking "2" out of "12,2,21,2" leaves "12,21".
QString RemoveFromCommaList(const QString& list, const QString& item) {
    if (list.isEmpty()) return list;
    QStringList kept;
    for (const QString& part : list.split(QLatin1Char(','), Qt::KeepEmptyParts))
        if (part != item) kept << part;
    return kept.join(QLatin1Char(','));
}

// --- proxy --------------------------------------------------------------------------

ProxySettings LoadProxySettings() {
    ProxySettings p;
    p.enabled = GetSetting(kAppProxy, QStringLiteral("proxy"), QStringLiteral("Proxy Protocal")) == QLatin1String("Yes");
    p.server = GetSetting(kAppProxy, QStringLiteral("proxy"), QStringLiteral("Proxy Server"));
    p.port = GetSetting(kAppProxy, QStringLiteral("proxy"), QStringLiteral("Port"));
    p.user = GetSetting(kAppProxy, QStringLiteral("proxy"), QStringLiteral("User name"));
    p.password = GetSetting(kAppProxy, QStringLiteral("proxy"), QStringLiteral("Password"));
    return p;
}

bool SaveProxySettings(const ProxySettings& p) {
    // A port that is filled in is checked even while the proxy is off: then "" is accepted, but
    // "70000" is refused. With the proxy on, "" is refused as well.
    if ((p.enabled || !p.port.isEmpty()) && !IsPortDigits(p.port)) {
        Tell(QStringLiteral("对不起，端口不正确，请重新输入！"));
        return false;
    }
    const QString s = QStringLiteral("proxy");
    SettingsBatch batch;
    SaveSetting(kAppProxy, s, QStringLiteral("Proxy Protocal"), p.enabled ? QStringLiteral("Yes") : QStringLiteral("Not"));
    SaveSetting(kAppProxy, s, QStringLiteral("Proxy Server"), p.server);
    SaveSetting(kAppProxy, s, QStringLiteral("Port"), p.port);
    SaveSetting(kAppProxy, s, QStringLiteral("User name"), p.user);
    SaveSetting(kAppProxy, s, QStringLiteral("Password"), p.password);
    batch.commit();
    return true;
}

// --- interlibrary-loan type ---------------------------------------------------

QStringList LoanTypeEntries() {
    return {QStringLiteral("0----不提供馆际互借"), QStringLiteral("1----返回式馆际互借"), QStringLiteral("2----文献传递"),
            QStringLiteral("3----提供电子传递")};
}

int LoadLoanType() {
    const QString v = GetSetting(AppState().str_appname, QStringLiteral("loadtype"), QStringLiteral("loadtype"),
                                 QStringLiteral("1"));
    bool ok = false;
    const double n = v.trimmed().toDouble(&ok);
    // Whole numbers in other spellings pass, so " 3 " gives 3 and "2.0" gives 2, while "1.5", "4"
    // and plain words give -1.
    if (!ok || n != std::floor(n) || n < 0 || n > 3) return -1;
    return int(n);
}

// The number is stored as given; the range is checked only by LoadLoanType, which answers -1 for
// anything outside 0 to 3.
void SaveLoanType(int number) {
    SaveSetting(AppState().str_appname, QStringLiteral("loadtype"), QStringLiteral("loadtype"), QString::number(number));
}
