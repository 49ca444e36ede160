/*
 * Decides whether a record's bytes are UTF-8 or GBK, first by whether each can read them, then by
 * character counts or the look of the text. Marc21CharsetUnderGbkName turns the result of
 * Utf8EvidenceAgainstGbk into a character set name. For a blank leader/09, one function tests for
 * UTF-8 and another for a rival GBK reading; the second expects bytes already found to be
 * well-formed UTF-8.
 */
#include "records/utf8_evidence.h"

#include "platform/shown_text.h"
#include "records/charsets.h"
#include "records/code_pages.h"
#include "records/text_evidence.h"

#include <QString>
#include <QUtf8StringView>

#include <cstring>

Utf8Evidence Utf8EvidenceAgainstGbk(const char* data, qsizetype size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype characters = 0;  // code points of the UTF-8 reading
    bool beyondAscii = false;
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes[i] >= 0x80) beyondAscii = true;
        // Counts the bytes that are not continuation bytes (10xxxxxx), which in well-formed UTF-8
        // is one for each code point.
        if ((bytes[i] & 0xC0) != 0x80) ++characters;
    }
    if (!beyondAscii || !QUtf8StringView(data, size).isValidUtf8()) return Utf8Evidence::None;
    const CodePageCodec* gbk = CodePageCodec::ForCodePage(kSystemCodePage);
    if (!gbk) return Utf8Evidence::Utf8;
    QString text;
    const bool whole = gbk->decode(data, size, text);
    // C3 A9 is one code point and one GBK pair, so it gives Either. Two three-byte characters are
    // two code points but at most three GBK pairs, so the counts differ and the answer is Utf8.
    return whole && text.size() == characters ? Utf8Evidence::Either : Utf8Evidence::Utf8;
}

bool Marc21BlankLeaderBytesAreUtf8(const char* record, qsizetype size, qsizetype base) {
    if (base < 0 || base >= size) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    // The escape test covers the leader and directory too, while the search for a byte beyond
    // ASCII starts at base.
    if (std::memchr(record, 0x1B, size_t(size))) return false;
    bool beyondAscii = false;
    for (qsizetype i = base; i < size && !beyondAscii; ++i) beyondAscii = bytes[i] >= 0x80;
    return beyondAscii && QUtf8StringView(record, size).isValidUtf8();
}

bool Marc21BlankLeaderUtf8ReadsAsGbkToo(const char* record, qsizetype size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    qsizetype first = 0;
    while (first < size && bytes[first] < 0x80) ++first;
    if (first == size) return false;
    // The two bytes before the first beyond ASCII say whether it stands in a
    // word (or after a subfield's code).
    const qsizetype from = first >= 2 ? first - 2 : 0;
    // Words of European languages are read as UTF-8 whatever GBK makes of
    // them: the UTF-8 reading is weighed first.
    const WordsEvidence words = Utf8ReadsAsWords(record + from, size - from);
    if (words == WordsEvidence::Words) return false;
    if (!ReadsBothAsChineseAndOther(ChineseTextInGbk(record + from, size - from), words)) return false;
    const CodePageCodec* gbk = CodePageCodec::ForCodePage(kSystemCodePage);
    // Starting at the first byte beyond ASCII loses nothing, since the bytes before it are plain
    // ASCII.
    return gbk && gbk->decodesWhole(record + first, size - first);
}

QString Marc21CharsetUnderGbkName(const QByteArray& record, std::optional<bool> utf8WhenBoth) {
    const QString gbk = QStringLiteral("GBK");
    if (record.size() < 10) return gbk;
    const char coding = record[9];  // leader/09
    if (coding != 'a' && coding != ' ') return gbk;
    switch (Utf8EvidenceAgainstGbk(record.constData(), record.size())) {
    case Utf8Evidence::None:
        return gbk;
    case Utf8Evidence::Utf8:
        return QStringLiteral("utf-8");
    case Utf8Evidence::Either:
        // A blank leader/09 stays GBK without a question; the user's answer counts for "a" alone.
        if (coding != 'a') return gbk;
        if (!utf8WhenBoth) return {};
        return *utf8WhenBoth ? QStringLiteral("utf-8") : gbk;
    }
    return gbk;
}

QString Utf8OrGbkQuestion(const QString& fileName, int number) {
    return QStringLiteral("文件%1的第%2记录：记录头标（leader/09 为 a）说明是Unicode编码，文件名说明是GBK编码，"
                          "其字节按UTF-8和GBK都能读出。是否按UTF-8读入该文件中这样的记录？")
        .arg(IsolatedText(fileName))
        .arg(number);
}
