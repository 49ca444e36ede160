#pragma once
// Code-page conversion tables (GBK/CP936, CP932, CP949, CP950, CP125x ...)
// built from the C library's iconv on first use.  A table answers for every
// byte and byte pair of the code page, and for every UTF-16 code unit, what
// iconv makes of it; after that, converting a field is a table walk instead
// of an iconv call, and a character the code page cannot hold is found
// exactly.  Each table is made when first needed: the pairs of a lead byte
// when a text first holds that lead byte, the encode table (made from the
// decode table) at the first encode of a unit beyond ASCII, and what iconv
// makes of the units no byte sequence decodes to only when an encode meets
// one (asking iconv about all 65,536 units costs more than the rest of a
// short program run).
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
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

    // Whether every byte (or byte pair) of `size` bytes is a character of the
    // code page: what decode() answers, without making the text.
    bool decodesWhole(const char* data, qsizetype size) const;

    // Whether `byte` begins a pair of bytes (GBK: 0x81-0xFE).
    bool isLeadByte(unsigned char byte) const { return m_single[byte] == kLead; }

    // Appends the bytes of `text` to `out`.  Stops at the first character the
    // code page cannot hold (a surrogate pair counts as one character) and
    // returns its position in `text`; returns -1 when all of it was encoded.
    qsizetype encode(QStringView text, QByteArray& out) const;

    ~CodePageCodec();
    CodePageCodec(const CodePageCodec&) = delete;
    CodePageCodec& operator=(const CodePageCodec&) = delete;

private:
    explicit CodePageCodec(int codePage) : m_codePage(codePage) {}
    bool build(const char* iconvName);

    static constexpr char16_t kInvalid = 0xFFFF;
    static constexpr char16_t kLead = 0xFFFE;

    // Per UTF-16 code unit: up to three bytes and their count (0: cannot hold).
    struct Encoded {
        std::uint8_t length = 0;
        std::uint8_t bytes[3] = {0, 0, 0};
    };

    // The 256 code units of the pairs of a lead byte, made on first use.
    const char16_t* row(unsigned char lead) const;
    // The encode table, made on first use from the decode table.
    const std::vector<Encoded>& encodeTable() const;
    void buildEncode() const;
    // What iconv makes of every unit, made on the first encode of a unit
    // that the encode table does not hold (then most often one the code
    // page cannot hold either).
    const Encoded& encodedRest(char16_t u) const;
    static std::vector<Encoded> BuildEncodeTable(const char* iconvName);

    int m_codePage = 0;
    void* m_toUnicode = nullptr;                               // the iconv converter the rows are made with
    std::array<char16_t, 256> m_single{};                      // kLead: first byte of a pair
    mutable std::mutex m_rowsMutex;                            // making a row
    mutable std::array<std::atomic<const char16_t*>, 256> m_rows{};  // per lead byte, once made
    mutable std::array<std::unique_ptr<char16_t[]>, 256> m_pairs{};  // their storage
    mutable std::once_flag m_encodeOnce;
    mutable std::vector<Encoded> m_encode;
    mutable std::once_flag m_restOnce;
    mutable std::vector<Encoded> m_rest;
};

// The iconv name of a Windows code page ("CP936" ...), or nullptr.
const char* IconvNameOfCodePage(int codePage);
