/*
 * Drops at most one leading mark, matching the named charset; other charsets' bytes return
 * unchanged.
 */
#include "records/byte_order_mark.h"

QByteArray StripByteOrderMark(const QByteArray& bytes, const QString& charset) {
    if (charset == QLatin1String("ucs-2") && bytes.startsWith("\xFF\xFE")) return bytes.mid(2);
    if (charset == QLatin1String("utf-8") && bytes.startsWith("\xEF\xBB\xBF")) return bytes.mid(3);
    return bytes;
}
