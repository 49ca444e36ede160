#include "records/code_pages.h"

#include <iconv.h>

#include <cerrno>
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

}  // namespace

bool CodePageCodec::build(const char* iconvName) {
    iconv_t toUnicode = iconv_open("UTF-16LE", iconvName);
    if (toUnicode == iconv_t(-1)) return false;
    iconv_t fromUnicode = iconv_open(iconvName, "UTF-16LE");
    if (fromUnicode == iconv_t(-1)) {
        iconv_close(toUnicode);
        return false;
    }

    char out[16];
    size_t outSize = 0;
    for (int b = 0; b < 256; ++b) {
        const char in[1] = {char(b)};
        const Probe p = ProbeBytes(toUnicode, in, 1, out, sizeof out, outSize);
        if (p == Probe::Ok) {
            m_single[b] = SingleUnit(out, outSize, kInvalid);
        } else if (p == Probe::Incomplete) {
            m_single[b] = kLead;
            auto row = std::make_unique<char16_t[]>(256);
            for (int t = 0; t < 256; ++t) {
                const char pair[2] = {char(b), char(t)};
                row[t] = ConvertOnce(toUnicode, pair, 2, out, sizeof out, outSize)
                             ? SingleUnit(out, outSize, kInvalid)
                             : kInvalid;
            }
            m_pairs[b] = std::move(row);
        } else {
            m_single[b] = kInvalid;
        }
    }

    m_encode.assign(0x10000, Encoded{});
    for (int u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const char in[2] = {char(u & 0xFF), char(u >> 8)};
        if (!ConvertOnce(fromUnicode, in, 2, out, sizeof out, outSize)) continue;
        if (outSize == 0 || outSize > 3) continue;
        Encoded e;
        e.length = std::uint8_t(outSize);
        for (size_t i = 0; i < outSize; ++i) e.bytes[i] = std::uint8_t(out[i]);
        m_encode[size_t(u)] = e;
    }
    // U+0000 converts to the byte 0 in every code page.
    m_encode[0] = Encoded{1, {0, 0, 0}};

    iconv_close(toUnicode);
    iconv_close(fromUnicode);
    return true;
}

const CodePageCodec* CodePageCodec::ForCodePage(int codePage) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePageCodec>> codecs;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = codecs.find(codePage);
    if (it != codecs.end()) return it->second.get();
    std::unique_ptr<CodePageCodec> codec;
    if (const char* name = IconvNameOfCodePage(codePage)) {
        codec.reset(new CodePageCodec(codePage));
        if (!codec->build(name)) codec.reset();
    }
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
                const char16_t v = m_pairs[b][p[1]];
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

qsizetype CodePageCodec::encode(QStringView text, QByteArray& out) const {
    const qsizetype n = text.size();
    const char16_t* src = text.utf16();
    out.reserve(out.size() + n * 2);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = src[i];
        if (u < 0x80 && m_encode[u].length == 1 && m_encode[u].bytes[0] == u) {
            out.append(char(u));
            continue;
        }
        const Encoded& e = m_encode[u];
        if (e.length == 0) return i;
        out.append(reinterpret_cast<const char*>(e.bytes), e.length);
    }
    return -1;
}
