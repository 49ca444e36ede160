/*
 * Tests the way between query terms and hex digits. TermToHex writes the bytes of a term in a
 * named character set, EncodeQueryTerms does this inside a whole query while leaving set names,
 * operators and attributes alone, and HexToText reads UTF-8 hex back. Most failures arrive as a
 * RuntimeError with a number; a broken UTF-16 string shows a message and gives an empty result
 * instead.
 */
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "query/term_encoding.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Returns 0 when f throws nothing, so a missing error fails the comparison. Exceptions of other
// types pass through.
int ErrorNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

// Several names lead to the same bytes, and the name alone can mislead: "big5" and "ucs-2" both
// give UTF-8. The digits are in upper case, the form HexToText accepts.
TEST(TermToHex, WritesTheBytesOfEachCharacterSet) {
    struct Case {
        QString text, charset, hex;
    } cases[] = {
        {"中国", "unicode", "E4B8ADE59BBD"},
        {"中国", "utf-8", "E4B8ADE59BBD"},
        {"中国", "UTF-8", "E4B8ADE59BBD"},  // names compare without regard to case
        {"中国", "ucs-2", "E4B8ADE59BBD"},  // UTF-8 too, not UTF-16
        {"中国", "big5", "E4B8ADE59BBD"},
        {"中国", "unicode(utf-8)", "E4B8ADE59BBD"},
        {"abc", "GBK", "616263"},
        {"abc", "gbk", "616263"},
        {"中国", "GBK", "D6D0B9FA"},
        {"中国", "default", "D6D0B9FA"},  // "default" is GBK
        {"中国", "2052", "D6D0B9FA"},
        {"日本", "1041", "93FA967B"},     // Shift-JIS
        {"ｱ", "1041", "B1"},             // half-width katakana: one byte in Shift-JIS
        {"한국", "1042", "C7D1B1B9"},     // Korean code page
        {"Müller", "1031", "4DFC6C6C6572"},
        {"é", "1036", "E9"},
        {"é", "3084", "E9"},
        {"\t", "GBK", "09"},              // a byte below 16 keeps its leading zero
        {"", "utf-8", ""},
        {"", "GBK", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TermToHex(c.text, c.charset), c.hex) << c.charset.toStdString();
}

TEST(TermToHex, UnknownNamesAreATypeMismatchAndBadUtf16ShowsTheFailureBox) {
    EXPECT_EQ(ErrorNumberOf([] { TermToHex("x", "MARC-8"); }), ErrNo::TypeMismatch);
    EXPECT_EQ(ErrorNumberOf([] { TermToHex("x", "99999"); }), 5);  // no code page
    // A character the code page cannot hold is refused, not sent as "?".
    try {
        // The code page has no place for this character. The error names its code point, and the
        // same text goes through as UTF-8 below.
        TermToHex("a\u0E01", "GBK");
        ADD_FAILURE() << "expected a failure";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 5);
        EXPECT_TRUE(e.description().contains("U+0E01")) << e.description().toStdString();
    }
    EXPECT_EQ(TermToHex("a\u0E01", "utf-8"), "61E0B881");

    ScopedScriptedPrompts prompts;
    // One half of a surrogate pair followed by a letter, which has no valid UTF-8 form.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("a");
    EXPECT_EQ(TermToHex(lone, "utf-8"), "");
    EXPECT_EQ(prompts.messages(), QStringList{"0 2 0 7"});
}

// The difficulty is where a term begins. Set names and operators before it must not be drawn in,
// yet an unquoted term may hold blanks: "b c" gives 622063. A quoted term loses its quotes and
// escapes before encoding. Under GBK and "default" the quoted term stays as it is, but "2052" does
// encode.
TEST(EncodeQueryTerms, EncodesOnlyTermFields) {
    struct Case {
        QString query, charset, expected;
    } cases[] = {
        {"中国/4////1/", "utf-8", "E4B8ADE59BBD/4////1/"},
        {"Set1 中国/4////1/ and", "utf-8", "Set1 E4B8ADE59BBD/4////1/ and"},
        {"中国/4////1/ 王/1003////1/ and", "utf-8", "E4B8ADE59BBD/4////1/ E78E8B/1003////1/ and"},
        {"Set1 Set2 or", "utf-8", "Set1 Set2 or"},
        {"Set1 Set2 or Set3 and 中国/4////1/ and", "utf-8", "Set1 Set2 or Set3 and E4B8ADE59BBD/4////1/ and"},
        {"中 国/4////1/", "utf-8", "E4B8AD20E59BBD/4////1/"},
        // A later multi-word term is encoded whole, not only its last word.
        {"a/4////1/ b c/4////1/ and", "utf-8", "61/4////1/ 622063/4////1/ and"},
        // A quoted term runs to its closing quote and is encoded bare.
        {"\"a/b c\"/4////1/ \"x\"/21////1/ or", "utf-8", "612F622063/4////1/ 78/21////1/ or"},
        {"\"say \\\"hi\\\"\"/4/////", "utf-8", "7361792022686922/4/////"},
        {"中国/1016/111", "2052", "D6D0B9FA/1016/111"},
        {"\"中国\"/4////1/", "GBK", "\"中国\"/4////1/"},
        {"\"中国\"/4////1/", "gbk", "\"中国\"/4////1/"},
        {"\"中国\"/4////1/", "default", "\"中国\"/4////1/"},
        {"/4////1/", "utf-8", "/4////1/"},
        {"", "utf-8", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeQueryTerms(c.query, c.charset), c.expected) << c.query.toStdString();
}

// The name is not checked until a term has to be encoded, so a query of sets alone passes with an
// unknown one.
TEST(EncodeQueryTerms, UnknownCharsetFailsOnlyWhenThereIsATerm) {
    EXPECT_EQ(EncodeQueryTerms("Set1 Set2 and", "MARC-8"), "Set1 Set2 and");
    EXPECT_EQ(ErrorNumberOf([] { EncodeQueryTerms("a/4/////", "MARC-8"); }), ErrNo::TypeMismatch);
}

TEST(HexToText, ReadsUtf8HexAndStopsAtAZeroByte) {
    EXPECT_EQ(HexToText("E4B8ADE59BBD"), "中国");
    // The bytes are 41 00 42 43; reading stops at the zero, so the last two are lost.
    EXPECT_EQ(HexToText("41004243"), "A");
    EXPECT_EQ(HexToText(""), "");
    EXPECT_EQ(HexToText("414"), "A");  // an unpaired last digit is ignored
    EXPECT_EQ(ErrorNumberOf([] { HexToText("e4b8ad"); }), ErrNo::TypeMismatch);
    EXPECT_EQ(ErrorNumberOf([] { HexToText("4G"); }), ErrNo::TypeMismatch);
    // Round trip through the encoder.
    const QString text = QStringLiteral("题名 a/b \"q\" 𠀀");
    EXPECT_EQ(HexToText(TermToHex(text, "unicode")), text);
}
