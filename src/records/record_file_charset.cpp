#include "records/record_file_charset.h"

#include "platform/shown_text.h"
#include "records/record_file_names.h"
#include "records/utf8_evidence.h"

namespace {

const QString kUcs2 = QStringLiteral("ucs-2");
const QString kUtf8 = QStringLiteral("utf-8");
const QString kGbk = QStringLiteral("GBK");

// The extension of a file name (after its last "."), empty without one.
QString Extension(const QString& path) {
    const QString name = RecordFileBaseName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool StartsWith(const QByteArray& head, const char* mark, int size) {
    return head.size() >= size && head.left(size) == QByteArray::fromRawData(mark, size);
}

// CNMARC and UNIMARC (and a MARC 21 record whose leader says nothing of
// its encoding) in a file whose name says nothing: the bytes decide.
QString ByBytes(const QByteArray& record, std::optional<bool> utf8WhenBoth) {
    switch (Utf8EvidenceAgainstGbk(record.constData(), record.size())) {
    case Utf8Evidence::None:
        return kGbk;
    case Utf8Evidence::Utf8:
        return kUtf8;
    case Utf8Evidence::Either:
        if (!utf8WhenBoth) return {};
        return *utf8WhenBoth ? kUtf8 : kGbk;
    }
    return kGbk;
}

}  // namespace

bool IsOwnRecordFileName(const QString& path) {
    const QString extension = Extension(path);
    return extension.size() == 3 && QStringLiteral("uflgUFLG").contains(extension.back());
}

RecordFileEncoding DetectRecordFileEncoding(const QString& path, const QByteArray& head) {
    if (StartsWith(head, "\xFF\xFE", 2)) return {kUcs2, 2, 2, true};
    if (!IsOwnRecordFileName(path)) return {kGbk, 1, 0, false};
    switch (Extension(path).back().toLower().unicode()) {
    case 'u':
        return {kUcs2, 2, 0, true};
    case 'f':
        return {kUtf8, 1, StartsWith(head, "\xEF\xBB\xBF", 3) ? 3 : 0, true};
    default:
        return {kGbk, 1, 0, true};
    }
}

QString RecordFileRecordCharset(const RecordFileEncoding& encoding, const QString& marctype, const QByteArray& record,
                                std::optional<bool> utf8WhenBoth) {
    const bool usmarc = marctype == QLatin1String("usmarc");
    const char coding = usmarc && record.size() >= 10 ? record[9] : 0;  // MARC 21 leader/09
    const bool declares = coding == 'a' || coding == ' ';
    if (encoding.named) {
        // A GBK name against a MARC 21 leader that says Unicode or MARC-8:
        // the bytes decide where they can.
        if (declares && encoding.charset == kGbk) return Marc21CharsetUnderGbkName(record, utf8WhenBoth);
        return encoding.charset;
    }
    // "a" is UTF-8; blank is MARC-8 or UTF-8, which the reader tells apart
    // from the bytes when it is handed "utf-8".
    if (declares) return kUtf8;
    return ByBytes(record, utf8WhenBoth);
}

QString RecordFileCharsetQuestion(const RecordFileEncoding& encoding, const QString& fileName, int number) {
    if (encoding.named) return Utf8OrGbkQuestion(fileName, number);
    return QStringLiteral("文件%1的第%2记录：文件名和记录都没有说明编码，其字节按UTF-8和GBK都能读出。"
                          "是否按UTF-8读入该文件中这样的记录？")
        .arg(IsolatedText(fileName))
        .arg(number);
}

bool IsRecordFilePadding(const char* data, qsizetype size, int unitWidth) {
    const int width = unitWidth == 2 ? 2 : 1;
    if (size < width || size % width != 0) return false;
    for (qsizetype i = 0; i < size; i += width) {
        const char c = data[i];
        if (c != ' ' && c != 0 && c != '\r' && c != '\n') return false;
        if (width == 2 && data[i + 1] != 0) return false;
    }
    return true;
}
