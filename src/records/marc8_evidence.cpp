#include "records/marc8_evidence.h"

#include "records/charsets.h"
#include "records/code_pages.h"
#include "records/marc8_decoder.h"
#include "records/text_evidence.h"

#include <array>
#include <cstring>

namespace {

// Where the first byte of the upper half is, or `size` when there is none;
// eight bytes a step.
qsizetype FirstUpperByte(const unsigned char* p, qsizetype size) {
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < size && p[i] < 0x80) ++i;
    return i;
}

// Whether MARC-8 in its default sets reads the bytes from `from` on whole:
// every byte of the upper half one the sets define, and every run of
// combining marks followed by a graphic character (a byte below 0x80 other
// than a control, or a graphic character of the Extended Latin set).
bool ReadsAsMarc8(const unsigned char* p, qsizetype from, qsizetype size) {
    static const std::array<Marc8UpperByte, 128> kinds = [] {
        std::array<Marc8UpperByte, 128> k{};
        for (int b = 0; b < 128; ++b) k[size_t(b)] = Marc8DefaultUpperByte(static_cast<unsigned char>(0x80 + b));
        return k;
    }();
    bool mark = false;  // a mark waits for its base
    for (qsizetype i = from; i < size; ++i) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (mark && (b < 0x20 || b == 0x7F)) return false;
            mark = false;
            continue;
        }
        switch (kinds[b - 0x80]) {
        case Marc8UpperByte::Undefined:
            return false;
        case Marc8UpperByte::Mark:
            mark = true;
            break;
        case Marc8UpperByte::Graphic:
            mark = false;
            break;
        case Marc8UpperByte::Control:
            if (mark) return false;
            break;
        }
    }
    return !mark;
}

}  // namespace

Marc8Evidence Marc8EvidenceAgainstGbk(const char* data, qsizetype size) {
    if (size <= 0) return Marc8Evidence::Same;
    if (std::memchr(data, 0x1B, size_t(size))) return Marc8Evidence::Marc8;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const qsizetype first = FirstUpperByte(p, size);
    if (first == size) return Marc8Evidence::Same;
    static const CodePageCodec* const gbk = CodePageCodec::ForCodePage(kSystemCodePage);
    const bool marc8 = ReadsAsMarc8(p, first, size);
    if (!gbk) return marc8 ? Marc8Evidence::Marc8 : Marc8Evidence::Neither;
    // The bytes before `first` are ASCII, each a character of its own in
    // GBK; the two before it say whether the first character beyond ASCII
    // stands in a word (or after a subfield's code).
    const qsizetype from = first >= 2 ? first - 2 : 0;
    // Where MARC-8 reads the bytes, GBK's reading matters only when it holds
    // Chinese text.
    ChineseInGbk chinese = ChineseInGbk::None;
    if (marc8) {
        chinese = ChineseTextInGbk(data + from, size - from);
        if (chinese == ChineseInGbk::None) return Marc8Evidence::Marc8;
    }
    if (marc8 && !ReadsBothAsChineseAndOther(chinese, Marc8ReadsAsWords(data + from, size - from)))
        return Marc8Evidence::Marc8;
    const bool whole = gbk->decodesWhole(data + first, size - first);
    if (!marc8) return whole ? Marc8Evidence::Gbk : Marc8Evidence::Neither;
    return whole ? Marc8Evidence::Either : Marc8Evidence::Marc8;
}
