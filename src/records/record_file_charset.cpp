#include "records/record_file_charset.h"

#include "platform/shown_text.h"
#include "records/marc8_evidence.h"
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

// The charset of a record, or the question it waits for.
struct Decision {
    QString charset;  // empty: it waits for `question`
    // The question the bytes raise: asked, or answered by the answers given.
    RecordFileQuestion question = RecordFileQuestion::None;
};

Decision Asks(RecordFileQuestion question) { return {QString(), question}; }

// CNMARC and UNIMARC (and a MARC 21 record whose leader says nothing of
// its encoding) in a file whose name says nothing: the bytes decide.
Decision ByBytes(const QByteArray& record, std::optional<bool> utf8WhenBoth) {
    switch (Utf8EvidenceAgainstGbk(record.constData(), record.size())) {
    case Utf8Evidence::None:
        return {kGbk};
    case Utf8Evidence::Utf8:
        return {kUtf8};
    case Utf8Evidence::Either:
        if (!utf8WhenBoth) return Asks(RecordFileQuestion::Utf8OrGbk);
        return {*utf8WhenBoth ? kUtf8 : kGbk, RecordFileQuestion::Utf8OrGbk};
    }
    return {kGbk};
}

// A number of the leader as the reader reads it: digits, blanks around them
// allowed; -1 when it is no such number.
qint64 LeaderNumber(const char* text, int size) {
    while (size > 0 && *text == ' ') ++text, --size;
    while (size > 0 && text[size - 1] == ' ') --size;
    if (size == 0) return -1;
    qint64 v = 0;
    for (int i = 0; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// A MARC 21 record whose leader/09 is blank, in a file whose name says
// nothing: "utf-8", which the reader reads as MARC-8, or as UTF-8 where the
// bytes are (Marc21BlankLeaderBytesAreUtf8, on the record's own bytes as
// the reader bounds them); GBK where the bytes are no UTF-8 and read as GBK
// but not as MARC-8 (records/marc8_evidence.h); where they read both as
// GBK's Chinese text and as UTF-8 or MARC-8 that is no words of European
// languages, the answer for the file.
Decision Marc21UnderBlankLeader(const QByteArray& record, std::optional<bool> leaderWhenBoth) {
    const char* bytes = record.constData();
    const qsizetype size = record.size();
    if (size < 24) return {kUtf8};  // no leader: the reader stops in any character set
    const qint64 declared = LeaderNumber(bytes, 5);
    const qsizetype own = declared >= 24 && declared < size ? qsizetype(declared) : size;
    auto answered = [&](RecordFileQuestion question, const QString& yes) {
        if (!leaderWhenBoth) return Asks(question);
        return Decision{*leaderWhenBoth ? yes : kGbk, question};
    };
    // UTF-8 first, as the reader decides it.
    const qint64 base = LeaderNumber(bytes + 12, 5);
    if (base > 0 && Marc21BlankLeaderBytesAreUtf8(bytes, own, base)) {
        if (Marc21BlankLeaderUtf8ReadsAsGbkToo(bytes, own))
            return answered(RecordFileQuestion::Utf8OrGbkUnderBlankLeader, kUtf8);
        return {kUtf8};
    }
    switch (Marc8EvidenceAgainstGbk(bytes, own)) {
    case Marc8Evidence::Gbk:
        return {kGbk};
    case Marc8Evidence::Either:
        return answered(RecordFileQuestion::Marc8OrGbk, kUtf8);
    default:
        return {kUtf8};
    }
}

Decision Decide(const RecordFileEncoding& encoding, const QString& marctype, const QByteArray& record,
                const RecordFileAnswers& answers) {
    const bool usmarc = marctype == QLatin1String("usmarc");
    const char coding = usmarc && record.size() >= 10 ? record[9] : 0;  // MARC 21 leader/09
    const bool declares = coding == 'a' || coding == ' ';
    if (encoding.named) {
        // A GBK name against a MARC 21 leader that says Unicode or MARC-8:
        // the bytes decide where they can.
        if (declares && encoding.charset == kGbk) {
            const QString charset = Marc21CharsetUnderGbkName(record, answers.utf8WhenBoth);
            if (charset.isEmpty()) return Asks(RecordFileQuestion::Utf8OrGbk);
            // Whether the answer decided it.
            if (answers.utf8WhenBoth && Marc21CharsetUnderGbkName(record, std::nullopt).isEmpty())
                return {charset, RecordFileQuestion::Utf8OrGbk};
            return {charset};
        }
        return {encoding.charset};
    }
    if (coding == 'a') return {kUtf8};
    if (coding == ' ') return Marc21UnderBlankLeader(record, answers.leaderWhenBoth);
    return ByBytes(record, answers.utf8WhenBoth);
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

void RecordFileAnswers::set(RecordFileQuestion question, bool yes) {
    switch (question) {
    case RecordFileQuestion::None:
        break;
    case RecordFileQuestion::Utf8OrGbk:
        utf8WhenBoth = yes;
        break;
    case RecordFileQuestion::Marc8OrGbk:
    case RecordFileQuestion::Utf8OrGbkUnderBlankLeader:
        leaderWhenBoth = yes;
        break;
    }
}

QString RecordFileRecordCharset(const RecordFileEncoding& encoding, const QString& marctype, const QByteArray& record,
                                const RecordFileAnswers& answers) {
    return Decide(encoding, marctype, record, answers).charset;
}

QString RecordFileRecordCharset(const RecordFileEncoding& encoding, const QString& marctype, const QByteArray& record,
                                std::optional<bool> utf8WhenBoth) {
    return Decide(encoding, marctype, record, RecordFileAnswers{utf8WhenBoth, std::nullopt}).charset;
}

RecordFileQuestion RecordFileRecordQuestion(const RecordFileEncoding& encoding, const QString& marctype,
                                            const QByteArray& record, const RecordFileAnswers& answers) {
    const Decision d = Decide(encoding, marctype, record, answers);
    return d.charset.isEmpty() ? d.question : RecordFileQuestion::None;
}

RecordFileReading RecordFileRecordReading(const RecordFileEncoding& encoding, const QString& marctype,
                                          const QByteArray& record, const RecordFileAnswers& answers) {
    const Decision d = Decide(encoding, marctype, record, answers);
    return {d.charset, d.question};
}

QString RecordFileCharsetQuestion(const RecordFileEncoding& encoding, RecordFileQuestion question,
                                  const QString& fileName, int number) {
    if (question == RecordFileQuestion::Marc8OrGbk)
        return QStringLiteral("文件%1的第%2记录：记录头标（leader/09 为空格）说明是MARC-8编码，文件名没有说明编码，"
                              "其字节按MARC-8和GBK都能读出。是否按MARC-8读入该文件中这样的记录？")
            .arg(IsolatedText(fileName))
            .arg(number);
    if (question == RecordFileQuestion::Utf8OrGbkUnderBlankLeader)
        return QStringLiteral("文件%1的第%2记录：记录头标（leader/09 为空格）说明是MARC-8编码，文件名没有说明编码，"
                              "其字节按UTF-8和GBK都能读出。是否按UTF-8读入该文件中这样的记录？")
            .arg(IsolatedText(fileName))
            .arg(number);
    if (encoding.named) return Utf8OrGbkQuestion(fileName, number);
    return QStringLiteral("文件%1的第%2记录：文件名和记录都没有说明编码，其字节按UTF-8和GBK都能读出。"
                          "是否按UTF-8读入该文件中这样的记录？")
        .arg(IsolatedText(fileName))
        .arg(number);
}

QString RecordFileCharsetQuestion(const RecordFileEncoding& encoding, const QString& fileName, int number) {
    return RecordFileCharsetQuestion(encoding, RecordFileQuestion::Utf8OrGbk, fileName, number);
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
