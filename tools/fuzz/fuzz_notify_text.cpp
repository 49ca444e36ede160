// The notification text of an init answer (records split by character 30,
// name and address by character 31), read as UTF-8 and as GBK, and the
// check of each address the browser may open.
#include "records/charsets.h"
#include "update/notifications.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Charset gbk = ResolveCharset(QStringLiteral("GBK"), CharsetUse::Read);
    const char* bytes = reinterpret_cast<const char*>(data);
    const QString texts[] = {QString::fromUtf8(bytes, qsizetype(size)), DecodeBytes(gbk, bytes, qsizetype(size))};
    for (const QString& text : texts) {
        for (const NotifyEntry& e : ParseNotifyText(text)) {
            if (e.name.contains(QChar(30)) || e.name.contains(QChar(31)) || e.url.contains(QChar(30)) ||
                e.url.contains(QChar(31)))
                std::abort();
            IsOpenableNotifyAddress(e.url);
        }
    }
    return 0;
}
