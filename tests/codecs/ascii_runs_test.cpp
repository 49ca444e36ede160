/*
 * Checks the functions that widen ASCII bytes to UTF-16, narrow UTF-16 to bytes and recognise
 * strings of digits. The first test builds an input for each pair of length and stop position,
 * runs the converters on it, and compares the returned count, the copied characters and a sentinel
 * just past the end. The second walks a table of short strings.
 */
#include "platform/ascii_widen.h"
#include "platform/text_helpers.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace {

// Every length around the 8- and 16-byte steps, with the first non-ASCII
// byte (or unit) at every position or nowhere: the run ends exactly there and
// what it covers is copied unchanged.
TEST(AsciiRuns, WidenAndNarrowStopAtTheFirstNonAsciiCharacter) {
    for (qsizetype n = 0; n <= 40; ++n) {
        for (qsizetype stop = 0; stop <= n; ++stop) {  // stop == n: all ASCII
            for (unsigned char other : {0x80, 0xC3, 0xFF}) {
                std::vector<unsigned char> bytes(static_cast<size_t>(n));
                // ASCII up to `stop`, anything after it.
                for (qsizetype i = 0; i < n; ++i)
                    bytes[size_t(i)] = static_cast<unsigned char>(i < stop ? 0x20 + (i * 7) % 0x5F : (i * 13) % 256);
                if (stop < n) bytes[size_t(stop)] = other;
                std::vector<char16_t> wide(size_t(n) + 1, 0xFFFF);
                ASSERT_EQ(WidenAsciiPrefix(bytes.data(), n, wide.data()), stop) << n << " " << stop;
                for (qsizetype i = 0; i < stop; ++i) ASSERT_EQ(wide[size_t(i)], bytes[size_t(i)]);
                EXPECT_EQ(wide[size_t(n)], 0xFFFF) << "wrote past n";
            }
            // 0x100 and 0x4E2D have a low byte below 0x80, and 0xFF80 is negative as a signed
            // 16-bit value, so looking at the low byte alone or comparing as signed would take
            // them for ASCII.
            for (char16_t other : {char16_t(0x80), char16_t(0xFF), char16_t(0x100), char16_t(0x4E2D), char16_t(0xFF80)}) {
                std::vector<char16_t> units(static_cast<size_t>(n));
                for (qsizetype i = 0; i < n; ++i) units[size_t(i)] = char16_t(0x20 + (i * 5) % 0x5F);
                if (stop < n) units[size_t(stop)] = other;
                // The generated units run from 0x20 to 0x7E, so 0x7F in the extra element cannot
                // come from a copied character.
                std::vector<char> narrow(size_t(n) + 1, '\x7F');
                ASSERT_EQ(NarrowAsciiPrefix(units.data(), n, narrow.data()), stop) << n << " " << stop;
                for (qsizetype i = 0; i < stop; ++i) ASSERT_EQ(char16_t(narrow[size_t(i)]), units[size_t(i)]);
                EXPECT_EQ(narrow[size_t(n)], '\x7F') << "wrote past n";
            }
        }
    }
}

// '/' (0x2F) and ':' (0x3A) lie right beside '0' and '9' and catch a range check that is off by
// one.
TEST(AsciiDigits, OnlyNonEmptyRunsOfAsciiDigits) {
    const struct {
        const char16_t* text;
        bool digits;
    } cases[] = {
        {u"0", true},          {u"0123456789", true}, {u"", false},         {u" 1", false},
        {u"1 ", false},        {u"12a", false},       {u"-1", false},       {u"+1", false},
        {u"\uFF11\uFF12", false},  // full-width digits
        {u"\u0661\u0662", false},  // Arabic-Indic digits
        {u"/", false},         {u":", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAsciiDigits(QStringView(c.text)), c.digits) << QString::fromUtf16(c.text).toStdString();
}

}  // namespace
