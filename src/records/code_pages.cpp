#include "records/code_pages.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <map>
#include <mutex>

const char* IconvNameOfCodePage(int codePage) {
    switch (codePage) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    default: return nullptr;
    }
}

namespace {

// One iconv conversion of a short input, with the converter's state flushed
// and reset afterwards (some code pages hold back a base character to join
// it with a following combining mark).  Returns false on any error.
bool ConvertOnce(iconv_t cd, const char* in, size_t inSize, char* out, size_t outCapacity, size_t& outSize) {
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inSize;
    char* outPtr = out;
    size_t outLeft = outCapacity;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    bool ok = r != size_t(-1) && inLeft == 0;
    if (ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1)) ok = false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    outSize = outCapacity - outLeft;
    return ok;
}

// Like ConvertOnce, but tells an incomplete input (the first byte of a pair)
// apart from an invalid one.
enum class Probe { Ok, Incomplete, Invalid };
Probe ProbeBytes(iconv_t cd, const char* in, size_t inSize, char* out, size_t outCapacity, size_t& outSize) {
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inSize;
    char* outPtr = out;
    size_t outLeft = outCapacity;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    Probe result = Probe::Ok;
    if (r == size_t(-1)) result = errno == EINVAL ? Probe::Incomplete : Probe::Invalid;
    else if (inLeft != 0) result = Probe::Invalid;
    if (result == Probe::Ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1)) result = Probe::Invalid;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    outSize = outCapacity - outLeft;
    return result;
}

// The single UTF-16 code unit of a conversion result, or `fallback`.
char16_t SingleUnit(const char* out, size_t outSize, char16_t fallback) {
    if (outSize != 2) return fallback;
    const auto lo = static_cast<unsigned char>(out[0]);
    const auto hi = static_cast<unsigned char>(out[1]);
    const char16_t u = char16_t(lo | (hi << 8));
    if (u >= 0xD800 && u <= 0xDFFF) return fallback;
    return u;
}

// Converts many short inputs ("items", each `itemSize` bytes) in few iconv
// calls: the items go in one buffer, each followed by `separator`, which
// every code page converts to `separatorOut` and which no item's result
// holds; the result is cut at the converted separators.  `take(i, result,
// size)` gets each item that converted, in order; an item iconv refuses is
// passed over (not taken) and the conversion goes on after it (`passesOver`:
// the converter itself passes over what it cannot convert, leaving an empty
// piece, and stops only at the end of a stretch).  Answers
// false when the result cannot be cut into exactly one piece per item (the
// caller then converts the items one by one).
template <typename Take>
bool ConvertItems(iconv_t cd, bool passesOver, const char* items, size_t count, size_t itemSize,
                  const char* separator, size_t separatorSize, const char* separatorOut, size_t separatorOutSize,
                  Take take) {
    const size_t stride = itemSize + separatorSize;
    std::vector<char> in(count * stride);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(in.data() + i * stride, items + i * itemSize, itemSize);
        std::memcpy(in.data() + i * stride + itemSize, separator, separatorSize);
    }
    std::vector<char> out(count * (16 + separatorOutSize));
    size_t item = 0;  // the first item not yet converted
    while (item < count) {
        char* inPtr = in.data() + item * stride;
        size_t inLeft = (count - item) * stride;
        char* outPtr = out.data();
        size_t outLeft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t consumed = size_t(inPtr - in.data());
        if (r == size_t(-1) && (errno != EILSEQ || consumed % stride != 0)) return false;
        if (r != size_t(-1) && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1)) return false;
        // Items from `item` up to the one at the input pointer converted.
        const size_t converted = consumed / stride - item;
        const char* piece = out.data();
        const char* const end = outPtr;
        for (size_t k = 0; k < converted; ++k) {
            const char* cut = piece;
            while (cut + separatorOutSize <= end && std::memcmp(cut, separatorOut, separatorOutSize) != 0)
                cut += separatorOutSize;
            if (cut + separatorOutSize > end) return false;
            take(item + k, piece, size_t(cut - piece));
            piece = cut + separatorOutSize;
        }
        if (piece != end) return false;
        item += converted;
        // The item iconv refused.  A converter that passes over what it
        // cannot convert stops only to say it did so: it goes on from where
        // it stopped, unless it stopped without converting anything.
        if (r == size_t(-1) && (!passesOver || converted == 0)) ++item;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return true;
}

}  // namespace

CodePageCodec::~CodePageCodec() {
    if (m_toUnicode) iconv_close(static_cast<iconv_t>(m_toUnicode));
}

bool CodePageCodec::build(const char* iconvName) {
    iconv_t toUnicode = iconv_open("UTF-16LE", iconvName);
    if (toUnicode == iconv_t(-1)) return false;
    m_toUnicode = toUnicode;
    char out[16];
    size_t outSize = 0;
    for (int b = 0; b < 256; ++b) {
        const char in[1] = {char(b)};
        const Probe p = ProbeBytes(toUnicode, in, 1, out, sizeof out, outSize);
        if (p == Probe::Ok)
            m_single[b] = SingleUnit(out, outSize, kInvalid);
        else
            m_single[b] = p == Probe::Incomplete ? kLead : kInvalid;
    }
    return true;
}

const char16_t* CodePageCodec::row(unsigned char lead) const {
    const char16_t* known = m_rows[lead].load(std::memory_order_acquire);
    if (known) return known;
    std::lock_guard<std::mutex> lock(m_rowsMutex);
    known = m_rows[lead].load(std::memory_order_relaxed);
    if (known) return known;
    // The 256 pairs of the lead byte, converted in one go.  A line feed is
    // the same character in every code page, one byte there and one unit in
    // UTF-16, and no other character's bytes hold it.
    const char lineFeed[2] = {'\n', 0};
    const auto toUnicode = static_cast<iconv_t>(m_toUnicode);
    auto made = std::make_unique<char16_t[]>(256);
    char pairs[512];
    for (int t = 0; t < 256; ++t) {
        made[t] = kInvalid;
        pairs[2 * t] = char(lead);
        pairs[2 * t + 1] = char(t);
    }
    const bool cut = ConvertItems(toUnicode, false, pairs, 256, 2, lineFeed, 1, lineFeed, 2,
                                  [&](size_t t, const char* result, size_t size) {
                                      made[t] = SingleUnit(result, size, kInvalid);
                                  });
    if (!cut) {
        char out[16];
        size_t outSize = 0;
        for (int t = 0; t < 256; ++t)
            made[t] = ConvertOnce(toUnicode, pairs + 2 * t, 2, out, sizeof out, outSize)
                          ? SingleUnit(out, outSize, kInvalid)
                          : kInvalid;
    }
    m_pairs[lead] = std::move(made);
    m_rows[lead].store(m_pairs[lead].get(), std::memory_order_release);
    return m_pairs[lead].get();
}

const std::vector<CodePageCodec::Encoded>& CodePageCodec::encodeTable() const {
    std::call_once(m_encodeOnce, [this] { buildEncode(); });
    return m_encode;
}

void CodePageCodec::buildEncode() const {
    // The decode table turned round: each unit one byte or byte pair
    // decodes to is encoded as those bytes, which is what iconv's encoder
    // gives for it.  A unit several byte sequences decode to (a few code
    // pages, CP932's duplicate characters among them) is encoded as iconv
    // encodes it.  A unit no sequence decodes to is left for the complete
    // table (encodedRest), made only when an encode meets one.
    m_encode.assign(0x10000, Encoded{});
    std::vector<std::uint8_t> sources(0x10000, 0);  // byte sequences per unit, up to 2
    const auto add = [&](char16_t u, const unsigned char* bytes, std::uint8_t length) {
        if (u == kInvalid || u == kLead) return;
        if (sources[u] < 2) ++sources[u];
        if (sources[u] > 1) return;
        Encoded& e = m_encode[u];
        e.length = length;
        for (std::uint8_t i = 0; i < length; ++i) e.bytes[i] = bytes[i];
    };
    for (int b = 0; b < 256; ++b) {
        const unsigned char lead = static_cast<unsigned char>(b);
        if (m_single[b] != kLead) {
            add(m_single[b], &lead, 1);
            continue;
        }
        const char16_t* pairs = row(lead);
        for (int t = 0; t < 256; ++t) {
            const unsigned char pair[2] = {lead, static_cast<unsigned char>(t)};
            add(pairs[t], pair, 2);
        }
    }
    iconv_t fromUnicode = iconv_open(IconvNameOfCodePage(m_codePage), "UTF-16LE");
    char out[16];
    size_t outSize = 0;
    for (int u = 0; u < 0x10000; ++u) {
        if (sources[size_t(u)] < 2) continue;
        m_encode[size_t(u)] = Encoded{};
        const char unit[2] = {char(u & 0xFF), char(u >> 8)};
        if (fromUnicode != iconv_t(-1) && ConvertOnce(fromUnicode, unit, 2, out, sizeof out, outSize) &&
            outSize > 0 && outSize <= 3) {
            m_encode[size_t(u)].length = std::uint8_t(outSize);
            for (size_t i = 0; i < outSize; ++i) m_encode[size_t(u)].bytes[i] = std::uint8_t(out[i]);
        }
    }
    if (fromUnicode != iconv_t(-1)) iconv_close(fromUnicode);
    // U+0000 converts to the byte 0 in every code page.
    m_encode[0] = Encoded{1, {0, 0, 0}};
}

const CodePageCodec::Encoded& CodePageCodec::encodedRest(char16_t u) const {
    std::call_once(m_restOnce, [this] { m_rest = BuildEncodeTable(IconvNameOfCodePage(m_codePage)); });
    static const Encoded kNone{};
    return m_rest.empty() ? kNone : m_rest[u];
}

std::vector<CodePageCodec::Encoded> CodePageCodec::BuildEncodeTable(const char* iconvName) {
    std::vector<Encoded> table;
    if (!iconvName) return table;
    iconv_t fromUnicode = iconv_open(iconvName, "UTF-16LE");
    if (fromUnicode == iconv_t(-1)) return table;
    const char lineFeed[2] = {'\n', 0};
    char out[16];
    size_t outSize = 0;

    // Every UTF-16 code unit but the surrogates and the line feed itself,
    // converted a block at a time.  Most units of the plane are not in the
    // code page; a converter that passes over what it cannot convert (an
    // empty piece) spares a new start of iconv after each of them, which
    // costs as much as the rest of the block.
    iconv_t passOver = iconv_open((std::string(iconvName) + "//IGNORE").c_str(), "UTF-16LE");
    iconv_t blocks = passOver != iconv_t(-1) ? passOver : fromUnicode;
    table.assign(0x10000, Encoded{});
    auto keep = [&](int u, const char* result, size_t size) {
        if (size == 0 || size > 3) return;
        Encoded e;
        e.length = std::uint8_t(size);
        for (size_t i = 0; i < size; ++i) e.bytes[i] = std::uint8_t(result[i]);
        table[size_t(u)] = e;
    };
    constexpr int kBlock = 4096;
    std::vector<char> units;
    std::vector<int> codes;
    for (int first = 0; first < 0x10000; first += kBlock) {
        units.clear();
        codes.clear();
        for (int u = first; u < first + kBlock; ++u) {
            if ((u >= 0xD800 && u <= 0xDFFF) || u == '\n') continue;
            units.push_back(char(u & 0xFF));
            units.push_back(char(u >> 8));
            codes.push_back(u);
        }
        if (codes.empty()) continue;
        const bool cut = ConvertItems(blocks, blocks == passOver, units.data(), codes.size(), 2, lineFeed, 2, lineFeed, 1,
                                      [&](size_t i, const char* result, size_t size) { keep(codes[i], result, size); });
        if (cut) continue;
        for (size_t i = 0; i < codes.size(); ++i) {
            table[size_t(codes[i])] = Encoded{};
            if (ConvertOnce(fromUnicode, units.data() + 2 * i, 2, out, sizeof out, outSize))
                keep(codes[i], out, outSize);
        }
    }
    if (ConvertOnce(fromUnicode, lineFeed, 2, out, sizeof out, outSize)) keep('\n', out, outSize);
    table[0] = Encoded{1, {0, 0, 0}};

    if (passOver != iconv_t(-1)) iconv_close(passOver);
    iconv_close(fromUnicode);
    return table;
}

std::unique_ptr<CodePageCodec> CodePageCodec::Build(int codePage) {
    const char* name = IconvNameOfCodePage(codePage);
    if (!name) return nullptr;
    std::unique_ptr<CodePageCodec> codec(new CodePageCodec(codePage));
    if (!codec->build(name)) codec.reset();
    return codec;
}

const CodePageCodec* CodePageCodec::ForCodePage(int codePage) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePageCodec>> codecs;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = codecs.find(codePage);
    if (it != codecs.end()) return it->second.get();
    std::unique_ptr<CodePageCodec> codec = Build(codePage);
    const CodePageCodec* result = codec.get();
    codecs.emplace(codePage, std::move(codec));
    return result;
}

bool CodePageCodec::decode(const char* data, qsizetype size, QString& out) const {
    const qsizetype base = out.size();
    out.resize(base + size);  // never more units than bytes
    char16_t* dst = reinterpret_cast<char16_t*>(out.data()) + base;
    char16_t* const start = dst;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
    bool whole = true;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80 && m_single[b] == b) {
            *dst++ = b;
            ++p;
            continue;
        }
        const char16_t u = m_single[b];
        if (u == kLead) {
            if (p + 1 < end) {
                const char16_t v = row(b)[p[1]];
                if (v != kInvalid) {
                    *dst++ = v;
                    p += 2;
                    continue;
                }
            }
            *dst++ = 0xFFFD;
            whole = false;
            ++p;
            continue;
        }
        if (u == kInvalid) {
            *dst++ = 0xFFFD;
            whole = false;
        } else {
            *dst++ = u;
        }
        ++p;
    }
    out.resize(base + (dst - start));
    return whole;
}

bool CodePageCodec::decodesWhole(const char* data, qsizetype size) const {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
    while (p < end) {
        const char16_t u = m_single[*p];
        if (u == kLead) {
            if (p + 1 >= end || row(*p)[p[1]] == kInvalid) return false;
            p += 2;
            continue;
        }
        if (u == kInvalid) return false;
        ++p;
    }
    return true;
}

qsizetype CodePageCodec::encode(QStringView text, QByteArray& out) const {
    const qsizetype n = text.size();
    const char16_t* src = text.utf16();
    out.reserve(out.size() + n * 2);
    // An ASCII unit whose byte decodes to it is written as that byte, which
    // is what iconv makes of it; only other units need the encode table.
    const std::vector<Encoded>* table = nullptr;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = src[i];
        if (u < 0x80 && m_single[u] == u) {
            out.append(char(u));
            continue;
        }
        if (!table) table = &encodeTable();
        const Encoded& known = (*table)[u];
        const Encoded& e = known.length != 0 ? known : encodedRest(u);
        if (e.length == 0) return i;
        out.append(reinterpret_cast<const char*>(e.bytes), e.length);
    }
    return -1;
}
