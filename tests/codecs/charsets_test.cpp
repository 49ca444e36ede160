#include "oracles.h"
#include "platform/hex_digit.h"
#include "platform/runtime_error.h"
#include "records/charsets.h"
#include "records/code_pages.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <iconv.h>

#include <cerrno>
#include <optional>

namespace {

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(char(v));
    return b;
}

int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

TEST(GetCodecCharset, MapsHostLanguagesIgnoringCase) {
    const struct {
        const char* language;
        const char* charset;
    } cases[] = {
        {"chinese(sample)", "2052"}, {"French(Canada)", "3084"},  {"french(france)", "1036"},
        {"German(Germany)", "1031"}, {"JAPANESE", "1041"},        {"japanese", "1041"},
        {"Korean", "1042"},          {"unicode", "ucs-2"},        {"unicode(UCS-2)", "ucs-2"},
        {"UNICODE(ucs-2)", "ucs-2"}, {"unicode(UTF-8)", "utf-8"}, {"UCS-2", "ucs-2"},
        {"utf-8", "utf-8"},          {"GBK", "GBK"},              {"", "GBK"},
        {"klingon", "GBK"},          {"2052", "GBK"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetCodecCharset(QString::fromUtf8(c.language)), c.charset) << c.language;
}

TEST(DecodeByteRange, DecodesEveryNamedCharset) {
    const QString zhong = QStringLiteral("中");
    EXPECT_EQ(DecodeByteRange("ucs-2", 0, 4, Bytes({0x41, 0x00, 0x2D, 0x4E})), QStringLiteral("A中"));
    EXPECT_EQ(DecodeByteRange("unicode", 0, 4, Bytes({0x41, 0x00, 0x2D, 0x4E})), QStringLiteral("A中"));
    for (const char* name : {"utf-8", "unicode(utf-8)"})
        EXPECT_EQ(DecodeByteRange(name, 0, 3, Bytes({0xE4, 0xB8, 0xAD})), zhong) << name;
    for (const char* name : {"GBK", "gbk", "Gbk", "default", "2052", "4100"})
        EXPECT_EQ(DecodeByteRange(name, 0, 2, Bytes({0xD6, 0xD0})), zhong) << name;
    // Locale code pages: Japanese, Korean, Traditional Chinese, Western, Cyrillic.
    EXPECT_EQ(DecodeByteRange("1041", 0, 4, Bytes({0x93, 0xFA, 0x96, 0x7B})), QStringLiteral("日本"));
    EXPECT_EQ(DecodeByteRange("1042", 0, 2, Bytes({0xC7, 0xD1})), QStringLiteral("한"));
    EXPECT_EQ(DecodeByteRange("1028", 0, 2, Bytes({0xA4, 0xA4})), zhong);
    for (const char* name : {"1031", "1036", "3084", "1033"})
        EXPECT_EQ(DecodeByteRange(name, 0, 1, Bytes({0xE9})), QStringLiteral("é")) << name;
    EXPECT_EQ(DecodeByteRange("1049", 0, 1, Bytes({0xDF})), QStringLiteral("Я"));
    // A range inside the bytes.
    EXPECT_EQ(DecodeByteRange("GBK", 1, 2, Bytes({0x41, 0xD6, 0xD0, 0x42})), zhong);
}

TEST(DecodeByteRange, Utf16TakesUnitsAsTheyAreAndDropsAnOddByte) {
    EXPECT_EQ(DecodeByteRange("ucs-2", 0, 3, Bytes({0x41, 0x00, 0x42})), QStringLiteral("A"));
    const QString lone = DecodeByteRange("ucs-2", 0, 2, Bytes({0x00, 0xD8}));
    ASSERT_EQ(lone.size(), 1);
    EXPECT_EQ(lone[0].unicode(), 0xD800);
}

TEST(DecodeByteRange, UndecodableBytesBecomeReplacementCharacters) {
    EXPECT_EQ(DecodeByteRange("GBK", 0, 3, Bytes({0x41, 0xFF, 0x42})), QStringLiteral("A\uFFFDB"));
    EXPECT_EQ(DecodeByteRange("GBK", 0, 2, Bytes({0x41, 0xD6})), QStringLiteral("A\uFFFD"));  // cut pair
    EXPECT_EQ(DecodeByteRange("utf-8", 0, 2, Bytes({0x41, 0xC3})), QStringLiteral("A\uFFFD"));
}

// Decoding says whether every byte was text of the character set: a byte
// it does not define (U+FFFD in the text), a cut sequence, an odd byte of
// UTF-16.  A U+FFFD the bytes spell is text.
TEST(AppendDecodedBytes, SaysWhetherEveryByteWasText) {
    const struct {
        const char* charset;
        QByteArray bytes;
        QString text;
        bool whole;
    } cases[] = {
        {"GBK", Bytes({0x41, 0xD6, 0xD0}), QStringLiteral("A中"), true},
        {"GBK", Bytes({0x41, 0xFF, 0x42}), QStringLiteral("A\uFFFDB"), false},
        {"GBK", Bytes({0x41, 0xD6}), QStringLiteral("A\uFFFD"), false},
        {"1049", Bytes({0xC1, 0xFF}), QStringLiteral("Бя"), true},
        {"utf-8", QByteArray("A\xC3\xA0"), QStringLiteral("Aà"), true},
        {"utf-8", QByteArray("A\xEF\xBF\xBD"), QStringLiteral("A\uFFFD"), true},
        {"utf-8", Bytes({0x41, 0xC3}), QStringLiteral("A\uFFFD"), false},
        {"utf-8", Bytes({0x41, 0xE0, 0x80, 0x80}), QString(), false},  // overlong
        {"ucs-2", Bytes({0x41, 0x00}), QStringLiteral("A"), true},
        {"ucs-2", Bytes({0x41, 0x00, 0x42}), QStringLiteral("A"), false},
        {"MARC-8", QByteArray("Caf\xE2" "e"), QStringLiteral("Café"), true},
        {"MARC-8", QByteArray("Caf\xC9"), QStringLiteral("Caf\uFFFD"), false},
    };
    for (const auto& c : cases) {
        QString text;
        const bool whole = AppendDecodedBytes(ResolveCharset(c.charset, CharsetUse::Read), c.bytes.constData(),
                                              c.bytes.size(), text);
        EXPECT_EQ(whole, c.whole) << c.charset << " " << c.bytes.toHex().constData();
        if (!c.text.isNull()) EXPECT_EQ(text, c.text) << c.charset << " " << c.bytes.toHex().constData();
    }
}

TEST(DecodeByteRange, RefusesBadNamesCountsAndRanges) {
    const QByteArray two = Bytes({0x41, 0x42});
    const struct {
        const char* name;
        qsizetype start, count;
        int error;
    } cases[] = {
        {"UCS-2", 0, 2, ErrNo::TypeMismatch},   // not a fixed name, not a number
        {"UTF-8", 0, 2, ErrNo::TypeMismatch},
        {"marc-8", 0, 2, ErrNo::TypeMismatch},
        {"big5", 0, 2, ErrNo::TypeMismatch},
        {"99999", 0, 2, 5},                     // a number that names no locale
        {"GBK", 0, 0, 5},                       // a count of 0 is an error, not an empty text
        {"GBK", 0, -1, 5},
        {"GBK", 1, 2, ErrNo::SubscriptOutOfRange},
        {"GBK", -1, 1, ErrNo::SubscriptOutOfRange},
        {"GBK", 3, 1, ErrNo::SubscriptOutOfRange},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { DecodeByteRange(c.name, c.start, c.count, two); }), c.error)
            << c.name << " " << c.start << " " << c.count;
    EXPECT_EQ(DecodeByteRange("GBK", 1, 1, two), QStringLiteral("B"));
}

TEST(ResolveCharset, WritingRefusesTheReadOnlyNames) {
    for (const char* name : {"unicode(utf-8)", "MARC-8", "UCS-2"})
        EXPECT_EQ(ErrorOf([&] { ResolveCharset(name, CharsetUse::Write); }), ErrNo::TypeMismatch) << name;
    EXPECT_EQ(ResolveCharset("MARC-8", CharsetUse::Read).kind, CharsetKind::Marc8);
    EXPECT_EQ(ResolveCharset("default", CharsetUse::Write).codePage, 936);
    EXPECT_EQ(ResolveCharset("1041", CharsetUse::Write).codePage, 932);
    EXPECT_EQ(ResolveCharset("1042", CharsetUse::Write).codePage, 949);
    EXPECT_EQ(ResolveCharset("1036", CharsetUse::Write).codePage, 1252);
    EXPECT_EQ(CharsetUnitWidth("ucs-2"), 2);
    EXPECT_EQ(CharsetUnitWidth("unicode"), 2);
    EXPECT_EQ(CharsetUnitWidth("UCS-2"), 1);
}

TEST(EncodeText, ReportsTheFirstCharacterACodePageCannotHold) {
    const Charset gbk = ResolveCharset("GBK", CharsetUse::Write);
    QByteArray out("x");
    EXPECT_EQ(EncodeText(gbk, QStringLiteral("中文"), out), -1);
    EXPECT_EQ(out, QByteArray("x\xD6\xD0\xCE\xC4"));
    out.clear();
    // Thai is not in GBK: position 2, and nothing of the text is appended.
    EXPECT_EQ(EncodeText(gbk, QStringLiteral("中a\u0E01b"), out), 2);
    EXPECT_TRUE(out.isEmpty());
    // A character outside the BMP cannot be held by GBK; UTF-8 and UTF-16 hold it.
    const QString emoji = QStringLiteral("a\U0001F600");
    EXPECT_EQ(EncodeText(gbk, emoji, out), 1);
    EXPECT_EQ(DescribeCharacterAt(emoji, 1), QStringLiteral("“\U0001F600” U+1F600"));
    const Charset utf8 = ResolveCharset("utf-8", CharsetUse::Write);
    out.clear();
    EXPECT_EQ(EncodeText(utf8, emoji, out), -1);
    EXPECT_EQ(out, QByteArray("a\xF0\x9F\x98\x80"));
    // A lone surrogate has no UTF-8 form.
    out.clear();
    EXPECT_EQ(EncodeText(utf8, QString(QChar(0xDC00)), out), 0);
    const Charset ucs2 = ResolveCharset("ucs-2", CharsetUse::Write);
    out.clear();
    EXPECT_EQ(EncodeText(ucs2, QStringLiteral("A中"), out), -1);
    EXPECT_EQ(out, Bytes({0x41, 0x00, 0x2D, 0x4E}));
}

// A letter written as a base and combining marks goes to a code page
// composed when the code page holds it only so (GBK has no combining marks);
// text the code page holds as it stands is never changed (a compatibility
// ideograph of GBK stays itself), and UTF-8 and UTF-16 keep the text as it
// came.  What has no form even composed is refused at the character that
// stopped it.
TEST(EncodeText, ComposesALetterTheCodePageHoldsOnlyComposed) {
    const QString decomposed = QStringLiteral("Voila\u0300 l'e\u0301te\u0301");
    const struct {
        const char* charset;
        QString text;
        QByteArray bytes;  // empty: refused
        qsizetype refusedAt;
    } cases[] = {
        {"GBK", decomposed, QByteArray("Voil\xA8\xA4 l'\xA8\xA6t\xA8\xA6"), -1},
        {"GBK", QStringLiteral("中a\u0300文"), QByteArray("\xD6\xD0\xA8\xA4\xCE\xC4"), -1},
        {"GBK", QStringLiteral("u\u0308\u0304"), QByteArray("\xA8\xB5"), -1},  // ǖ, two marks
        {"GBK", QString(QChar(0xF92C)), QByteArray("\xFD\x9C"), -1},           // not made 郎
        {"GBK", QStringLiteral("ai\u0306b"), QByteArray(), 2},                 // ĭ: no GBK form
        {"GBK", QStringLiteral("\u0301x"), QByteArray(), 0},                   // a mark with no base
        {"1033", decomposed, QByteArray("Voil\xE0 l'\xE9t\xE9"), -1},
        {"1066", QStringLiteral("a\u0300"), QByteArray("a\xCC"), -1},         // held as it stands
        {"utf-8", decomposed, decomposed.toUtf8(), -1},
    };
    for (const auto& c : cases) {
        QByteArray out("x");
        const qsizetype at = EncodeText(ResolveCharset(c.charset, CharsetUse::Write), c.text, out);
        EXPECT_EQ(at, c.refusedAt) << c.charset << " " << c.text.toStdString();
        EXPECT_EQ(out, c.refusedAt < 0 ? "x" + c.bytes : QByteArray("x")) << c.charset << " " << c.text.toStdString();
    }
    QByteArray ucs2;
    EXPECT_EQ(EncodeText(ResolveCharset("ucs-2", CharsetUse::Write), decomposed, ucs2), -1);
    EXPECT_EQ(ucs2.size(), decomposed.size() * 2);
}

// The code-page tables give what iconv gives for a whole text.
TEST(CodePageCodec, AgreesWithIconvOnLongTexts) {
    for (int cp : {936, 932, 949, 950, 1251, 1252}) {
        const CodePageCodec* codec = CodePageCodec::ForCodePage(cp);
        ASSERT_NE(codec, nullptr) << cp;
        // Random text from the characters the code page holds and gives back
        // (a few code pages map several characters to one byte sequence).
        QString text;
        auto* rng = QRandomGenerator::global();
        while (text.size() < 4000) {
            const char16_t u = char16_t(rng->bounded(0x20, 0xFFFE));
            QByteArray probe;
            if (QChar::isSurrogate(u) || codec->encode(QStringView(&u, 1), probe) >= 0) continue;
            QString back;
            codec->decode(probe.constData(), probe.size(), back);
            if (back != QString(QChar(u))) continue;
            text.append(QChar(u));
        }
        QByteArray ours;
        ASSERT_EQ(codec->encode(text, ours), -1);

        iconv_t cd = iconv_open("UTF-16LE", IconvNameOfCodePage(cp));
        ASSERT_NE(cd, iconv_t(-1));
        QByteArray wide(ours.size() * 4 + 16, '\0');
        char* in = ours.data();
        size_t inLeft = size_t(ours.size());
        char* out = wide.data();
        size_t outLeft = size_t(wide.size());
        ASSERT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), size_t(-1)) << cp;
        iconv(cd, nullptr, nullptr, &out, &outLeft);
        iconv_close(cd);
        const QString viaIconv = QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.constData()),
                                                    (wide.size() - qsizetype(outLeft)) / 2);
        QString decoded;
        codec->decode(ours.constData(), ours.size(), decoded);
        EXPECT_EQ(decoded, viaIconv) << cp;
        EXPECT_EQ(decoded, text) << cp;
    }
}

// What iconv makes of one short input on its own (state reset before,
// flushed after): its bytes, or nothing when it refuses it; `incomplete` is
// set when the input is the start of a longer sequence.
std::optional<QByteArray> IconvAlone(iconv_t cd, const QByteArray& input, bool* incomplete = nullptr) {
    char out[32];
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char* outPtr = out;
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    if (incomplete) *incomplete = r == size_t(-1) && errno == EINVAL;
    bool ok = r != size_t(-1) && inLeft == 0;
    if (ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1)) ok = false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (!ok) return std::nullopt;
    return QByteArray(out, qsizetype(sizeof out - outLeft));
}

// The one UTF-16 unit of a conversion result (no surrogate), or U+FFFD.
QString OneUnit(const std::optional<QByteArray>& wide) {
    if (!wide || wide->size() != 2) return QString(QChar(0xFFFD));
    const char16_t u = char16_t(uchar(wide->at(0)) | (uchar(wide->at(1)) << 8));
    return QChar::isSurrogate(u) ? QString(QChar(0xFFFD)) : QString(QChar(u));
}

// Every entry of a code page's tables is what iconv makes of that byte,
// byte pair or UTF-16 unit alone: every byte and pair decoded, every unit of
// the Basic Multilingual Plane encoded.
TEST(CodePageCodec, EveryTableEntryIsWhatIconvMakesOfItAlone) {
    for (int cp : {936, 932, 949, 950, 874, 1250, 1251, 1252, 1255, 1258}) {
        const CodePageCodec* codec = CodePageCodec::ForCodePage(cp);
        ASSERT_NE(codec, nullptr) << cp;
        iconv_t toUnicode = iconv_open("UTF-16LE", IconvNameOfCodePage(cp));
        iconv_t fromUnicode = iconv_open(IconvNameOfCodePage(cp), "UTF-16LE");
        ASSERT_NE(toUnicode, iconv_t(-1));
        ASSERT_NE(fromUnicode, iconv_t(-1));
        int wrong = 0;
        for (int b = 0; b < 256 && wrong < 10; ++b) {
            bool lead = false;
            const QByteArray single(1, char(b));
            const std::optional<QByteArray> alone = IconvAlone(toUnicode, single, &lead);
            QString decoded;
            codec->decode(single.constData(), 1, decoded);
            const QString expected = lead ? QString(QChar(0xFFFD)) : OneUnit(alone);
            if (decoded != expected) {
                ++wrong;
                ADD_FAILURE() << cp << ": byte " << b;
            }
            if (!lead) continue;
            for (int t = 0; t < 256 && wrong < 10; ++t) {
                const QByteArray pair = single + char(t);
                const std::optional<QByteArray> wide = IconvAlone(toUnicode, pair);
                QString pairDecoded, trail;
                codec->decode(pair.constData(), 2, pairDecoded);
                codec->decode(pair.constData() + 1, 1, trail);
                const QString unit = OneUnit(wide);
                const QString pairExpected = unit != QString(QChar(0xFFFD)) ? unit : QChar(0xFFFD) + trail;
                if (pairDecoded != pairExpected) {
                    ++wrong;
                    ADD_FAILURE() << cp << ": pair " << b << " " << t;
                }
            }
        }
        for (int u = 1; u < 0x10000 && wrong < 10; ++u) {
            if (QChar::isSurrogate(char16_t(u))) continue;
            const QByteArray unit = QByteArray(1, char(u & 0xFF)) + char(u >> 8);
            const std::optional<QByteArray> bytes = IconvAlone(fromUnicode, unit);
            const char16_t c = char16_t(u);
            QByteArray ours;
            const qsizetype stop = codec->encode(QStringView(&c, 1), ours);
            const bool holds = bytes && !bytes->isEmpty() && bytes->size() <= 3;
            if (holds ? (stop != -1 || ours != *bytes) : stop != 0) {
                ++wrong;
                ADD_FAILURE() << cp << ": unit " << u;
            }
        }
        iconv_close(toUnicode);
        iconv_close(fromUnicode);
    }
}

TEST(Utf16ByteOrder, ConvertsBetweenTheLinkAndMemoryForms) {
    const QByteArray le = Bytes({0x41, 0x00, 0x2D, 0x4E});
    const QByteArray be = Utf16LeToBe(le);
    EXPECT_EQ(be, Bytes({0xFE, 0xFF, 0x00, 0x41, 0x4E, 0x2D}));
    EXPECT_EQ(Utf16LeToBe(le, false), Bytes({0x00, 0x41, 0x4E, 0x2D}));
    EXPECT_EQ(Utf16BeToLe(be), le);
    EXPECT_EQ(Utf16BeToLe(Bytes({0x00, 0x41, 0x4E, 0x2D, 0x00})), le);  // odd last byte dropped
    EXPECT_TRUE(Utf16BeToLe({}).isEmpty());
}

TEST(HexDigitValue, UpperCaseLettersAndDecimalNumbers) {
    const struct {
        const char* text;
        int value;
    } good[] = {{"0", 0}, {"9", 9}, {"A", 10}, {"B", 11}, {"C", 12}, {"D", 13}, {"E", 14}, {"F", 15},
                {"12", 12}, {" 7 ", 7}, {"-3", -3}};
    for (const auto& g : good) EXPECT_EQ(HexDigitValue(QString::fromLatin1(g.text)), g.value) << g.text;
    EXPECT_EQ(HexDigitValue(QChar(u'F')), 15);
    for (const char* bad : {"a", "f", "G", "", " ", "1A", "AB", "0x1"})
        EXPECT_EQ(ErrorOf([&] { HexDigitValue(QString::fromLatin1(bad)); }), ErrNo::TypeMismatch) << bad;
    EXPECT_EQ(ErrorOf([] { HexDigitValue(QStringLiteral("40000")); }), 6);
}

}  // namespace
