/*
 * Turns a record into the bytes an update sends and compares a host's character set with the
 * record's. WriteIso2709Record does the encoding, and only its UCS-2 output is reordered here.
 */
#include "records/upload_wire.h"

#include "records/charsets.h"
#include "records/iso2709_writer.h"

namespace {

QString Canonical(const QString& charset) { return IsUcs2Charset(charset) ? QStringLiteral("ucs-2") : charset; }

}  // namespace

bool IsUcs2Charset(const QString& charset) {
    return charset == QLatin1String("ucs-2") || charset == QLatin1String("unicode");
}

bool HostTakesCharset(const QString& hostLanguage, const QString& charset) {
    return Canonical(GetCodecCharset(hostLanguage)) == Canonical(charset);
}

QByteArray EncodeUploadRecord(const QString& charset, const QString& marcFormat, const colfield& record,
                              QString* error, std::optional<MarcRecordKind> kind) {
    Iso2709WriteResult result;
    const QByteArray bytes = WriteIso2709Record(charset, marcFormat, record, &result, kind);
    // Empty bytes count as a failure even when the writer reports ok, hence the fallback text for
    // an empty errorText.
    if (!result.ok || bytes.isEmpty()) {
        if (error) *error = result.errorText.isEmpty() ? QStringLiteral("marc记录出错") : result.errorText;
        return {};
    }
    if (!IsUcs2Charset(charset)) return bytes;
    // The writer gives UTF-16 little-endian; the wire takes it high byte first.
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out.append("\xFE\xFF", 2);
    // Swaps each pair, so 41 00 goes out as 00 41; the bound i + 1 keeps the second read inside
    // the array.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        out.append(bytes[i + 1]);
        out.append(bytes[i]);
    }
    return out;
}
