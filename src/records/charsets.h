#pragma once
// Character-set names and the conversions between record bytes and text.
//
// Names (compared exactly, letter case included, except "GBK"):
//   "GBK" (any case), "default"  the system code page: GBK, code page 936
//   "ucs-2", "unicode"           UTF-16 little-endian, no byte-order mark
//   "utf-8"                      UTF-8
//   "unicode(utf-8)"             UTF-8, for reading only
//   "MARC-8"                     MARC-8, for reading only
//   anything else                a decimal Windows locale id ("2052",
//                                "1041" ...) whose ANSI code page is used
//
// Text in memory is UTF-16 (QString).  UTF-16 bytes that these routines take
// or return are little-endian without a byte-order mark; records on the
// Z39.50 link are big-endian behind FE FF, and Utf16BeToLe/Utf16LeToBe
// convert between the two forms.
#include <QByteArray>
#include <QString>
#include <QStringView>

class CodePageCodec;

// The system's ANSI code page ("GBK", "default").
constexpr int kSystemCodePage = 936;

enum class CharsetKind {
    SystemCodePage,  // "GBK", "default"
    Utf16Le,         // "ucs-2", "unicode"
    Utf8,            // "utf-8", and "unicode(utf-8)" when reading
    Marc8,           // "MARC-8", reading only
    LocaleCodePage,  // a locale id's ANSI code page
};

enum class CharsetUse { Read, Write };

// A resolved character-set name.
struct Charset {
    CharsetKind kind = CharsetKind::SystemCodePage;
    int codePage = kSystemCodePage;         // code-page kinds only
    const CodePageCodec* codec = nullptr;   // code-page kinds only
    bool asciiAsIs = false;                 // every ASCII byte (UTF-16: unit) decodes to itself
    int unitWidth() const { return kind == CharsetKind::Utf16Le ? 2 : 1; }
    bool keepsAscii() const { return asciiAsIs; }
    // Whether DecodeIntoBuffer takes this character set (UTF-16, UTF-8).
    bool decodesIntoBuffer() const { return kind == CharsetKind::Utf16Le || kind == CharsetKind::Utf8; }
};

// Resolves a name for reading or writing.  Throws RuntimeError 13 (type
// mismatch) for a name that is neither fixed nor a number ("UCS-2",
// "unicode(utf-8)" and "MARC-8" for writing), and 5 for a number that names no
// known locale (or a code page the converter lacks).  The last name resolved
// on each thread is remembered, so resolving it for every record costs a
// comparison.
Charset ResolveCharset(const QString& name, CharsetUse use);

// 2 for "ucs-2" and "unicode", 1 for every other name.
int CharsetUnitWidth(const QString& name);
bool IsUtf16CharsetName(const QString& name);

// The ANSI code page of a Windows locale id, 0 when unknown.  0, 1024 and
// 2048 (the neutral, user and system defaults) give the system code page.
int LocaleAnsiCodePage(int localeId);

// The character-set name for a host's language setting ("unicode(UCS-2)" ->
// "ucs-2", "japanese" -> "1041", anything unknown -> "GBK").  Never fails.
QString GetCodecCharset(const QString& language);

// The text of bytes[start .. start+count-1] in `charset`.  Throws RuntimeError
// for a count of 0 or less (5), a range outside the bytes (9) and a name that
// cannot be read (see ResolveCharset).  Undecodable bytes become U+FFFD; an
// odd last byte of UTF-16 forms no character.
QString DecodeByteRange(const QString& charset, qsizetype start, qsizetype count, const QByteArray& bytes);

// The same on a resolved character set and raw bytes; never fails.
// AppendDecodedBytes answers whether every byte was text of the character
// set: false when something became U+FFFD (a byte or sequence the set does
// not define, a UTF-16 unit cut in half) or, in MARC-8, when an escape
// sequence was damaged (marc8_decoder.h).
QString DecodeBytes(const Charset& charset, const char* data, qsizetype size);
bool AppendDecodedBytes(const Charset& charset, const char* data, qsizetype size, QString& out);

// The same straight into `out`, which has room for `size` units (no
// character set gives more units than bytes): returns how many units it
// wrote, or -1 for a character set that decodes only through
// AppendDecodedBytes (code pages, MARC-8: see Charset::decodesIntoBuffer).
// `whole`, when given, is set as AppendDecodedBytes answers.
qsizetype DecodeIntoBuffer(const Charset& charset, const char* data, qsizetype size, char16_t* out,
                           bool* whole = nullptr);

// Appends the bytes of `text` in `charset` to `out`.  Returns -1 when all of
// it was encoded, else the position in `text` of the first character the
// character set cannot hold (nothing of it or after it is appended).  UTF-8
// cannot hold a lone surrogate; UTF-16 holds everything.  UTF-8 and UTF-16
// take the text as it is.  A code page takes it as it is where it can; a
// letter written as a base and combining marks that the code page cannot
// hold so (GBK has no combining marks) is composed (normalization form C of
// that letter alone) and written composed when the code page has the
// composed letter.  Only what has no form in the code page even then is
// refused, at the position of the character that stopped the text as it
// stood.  Text the code page holds as it is is never changed (so a
// compatibility ideograph of GBK stays itself, where normalizing the whole
// text would make it another character).
qsizetype EncodeText(const Charset& charset, QStringView text, QByteArray& out);

// The character at `position` of `text` as U+XXXX (a surrogate pair as one
// code point), for messages about characters that cannot be encoded.
QString DescribeCharacterAt(QStringView text, qsizetype position);

// Byte order of UTF-16 for the Z39.50 link: big-endian, optionally behind
// FE FF, to and from the little-endian form used everywhere else.  A leading
// FE FF is dropped; an odd last byte is dropped.
QByteArray Utf16BeToLe(const QByteArray& bigEndian);
QByteArray Utf16LeToBe(const QByteArray& littleEndian, bool withByteOrderMark = true);
