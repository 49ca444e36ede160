#include "validation/check_digits.h"

#include "platform/user_prompts.h"

#include <gtest/gtest.h>

namespace {

struct DigitCase {
    const char* number;
    const char* kind;
    bool valid;
    const char* message;  // the message box shown, or "" for none
};

// Check digits computed by the published ISBN-10, ISBN-13 (EAN-13) and ISSN
// rules.  Only a blank, sign or letter other than X in an ISBN-10 or ISSN
// position brings a message box.
const DigitCase kCases[] = {
    {"0-306-40615-2", "isbn", true, ""},
    {"0306406152", "isbn", true, ""},
    {"0306406153", "isbn", false, ""},                // wrong check digit
    {"0306406152 (pbk.)", "isbn", true, ""},          // qualifier ignored
    {"0306406152(pbk.)", "isbn", true, ""},
    {"0-8044-2957-X", "isbn", true, ""},              // X as check digit
    {"0-8044-2957-x", "isbn", true, ""},
    {"0X80442957", "isbn", false, ""},                // X before the last position
    {"030640615", "isbn", false, ""},                 // nine digits: too short
    {"0-306-4O615-2", "isbn", false, "ISBN有误"},     // letter O among the digits
    {"0306 406152", "isbn", false, "ISBN有误"},       // blank among the digits
    {"978-0-306-40615-7", "isbn", true, ""},
    {"9780306406157", "isbn", true, ""},
    {"9780306406158", "isbn", false, ""},
    {"979-10-00000-00-8", "isbn", true, ""},
    {"9791000000008", "isbn", true, ""},
    {"978030640615A", "isbn", false, ""},             // ISBN-13 with a letter: no message
    {"978030640615", "isbn", false, ""},              // twelve digits: too short
    {"9780306406157 (v. 1)", "isbn", true, ""},
    // ISBN-10s of the groups 978 and 979 stay ISBN-10s.
    {"9780306404", "isbn", true, ""},
    {"978-0-306-404", "isbn", true, ""},
    {"9791234566 (pbk.)", "isbn", true, ""},
    {"9791234567", "isbn", false, ""},
    // A blank before the 978 makes it an ISBN-10 whose blank is not a digit.
    {" 9780306406157", "isbn", false, "ISBN有误"},
    {"0317-8471", "issn", true, ""},
    {"03178471", "issn", true, ""},
    {"0317-8472", "issn", false, ""},
    {"2434-561X", "issn", true, ""},
    {"2434-561x", "issn", true, ""},
    {"X434-5610", "issn", false, ""},
    {"0317-847", "issn", false, ""},
    {"0317 8471", "issn", false, "ISSN有误"},
    {"0317-8471 (Print)", "issn", true, ""},
    // An ISSN is never read as an ISBN-13.
    {"9780306406157", "issn", false, ""},
};

TEST(CheckIsbnIssn, TableOfNumbers) {
    for (const DigitCase& c : kCases) {
        ScopedScriptedPrompts prompts;
        int focused = 0;
        const bool valid = CheckIsbnIssn(QString::fromUtf8(c.number), QString::fromLatin1(c.kind),
                                         [&focused] { ++focused; });
        EXPECT_EQ(valid, c.valid) << c.number << " " << c.kind;
        const QString expected = QString::fromUtf8(c.message);
        if (expected.isEmpty()) {
            EXPECT_TRUE(prompts.asked().isEmpty()) << c.number;
            EXPECT_EQ(focused, 0) << c.number;
        } else {
            ASSERT_EQ(prompts.asked().size(), 1) << c.number;
            EXPECT_EQ(prompts.asked().first().text, expected) << c.number;
            EXPECT_EQ(prompts.asked().first().title, QStringLiteral("Brelmio"));
            EXPECT_EQ(prompts.asked().first().style, int(vbOKOnly));
            EXPECT_EQ(focused, 1) << c.number;
        }
    }
}

}  // namespace
