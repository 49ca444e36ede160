#pragma once
// Code-page conversion tables (GBK/CP936, CP932, CP949, CP950, CP125x ...)
// built from the C library's iconv on first use.  A table answers for every
// byte and byte pair of the code page, and for every UTF-16 code unit, what
// iconv makes of it; after that, converting a field is a table walk instead
// of an iconv call, and a character the code page cannot hold is found
// exactly.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CodePageCodec {
public:
    // The codec of a Windows code page number, or nullptr when iconv has no
    // such code page.  Built once per process and kept; thread-safe.
    static const CodePageCodec* ForCodePage(int codePage);
    // A codec built afresh and not kept (what ForCodePage builds once), or
    // nullptr.
    static std::unique_ptr<CodePageCodec> Build(int codePage);

    int codePage() const { return m_codePage; }

    // Appends the text of `size` bytes to `out`.  A byte (or byte pair) that
    // the code page does not define becomes U+FFFD, and the answer is then
    // false; true when every byte was a character of the code page.
    bool decode(const char* data, qsizetype size, QString& out) const;

    // Appends the bytes of `text` to `out`.  Stops at the first character the
    // code page cannot hold (a surrogate pair counts as one character) and
    // returns its position in `text`; returns -1 when all of it was encoded.
    qsizetype encode(QStringView text, QByteArray& out) const;

private:
    explicit CodePageCodec(int codePage) : m_codePage(codePage) {}
    bool build(const char* iconvName);

    static constexpr char16_t kInvalid = 0xFFFF;
    static constexpr char16_t kLead = 0xFFFE;

    int m_codePage = 0;
    std::array<char16_t, 256> m_single{};                      // kLead: first byte of a pair
    std::array<std::unique_ptr<char16_t[]>, 256> m_pairs{};    // per lead byte: 256 code units
    // Per UTF-16 code unit: up to three bytes and their count (0: cannot hold).
    struct Encoded {
        std::uint8_t length = 0;
        std::uint8_t bytes[3] = {0, 0, 0};
    };
    std::vector<Encoded> m_encode;
};

// The iconv name of a Windows code page ("CP936" ...), or nullptr.
const char* IconvNameOfCodePage(int codePage);
