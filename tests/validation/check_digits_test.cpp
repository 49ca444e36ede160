#include "validation/check_digits.h"

#include "platform/user_prompts.h"
#include "wait_limits.h"

#include <QFile>
#include <QProcess>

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

namespace {

// Verdicts of python-stdnum (isbn.is_valid / issn.is_valid) for the numbers,
// one "1"/"0" per line, or empty when python3 with stdnum is not available.
QStringList StdnumVerdicts(const QList<std::pair<QString, QString>>& numbers) {
    // The system interpreter first: that is where the distribution's
    // python3-stdnum lives.
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                   : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter,
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys\nfrom stdnum import isbn, issn\n"
                                 "for line in sys.stdin.read().splitlines():\n"
                                 "    kind, number = line.split('\\t', 1)\n"
                                 "    m = isbn if kind == 'isbn' else issn\n"
                                 "    print('1' if m.is_valid(number) else '0')\n")});
    if (!python.waitForStarted(kWaitLimitMs)) return {};
    for (const auto& [number, kind] : numbers) python.write((kind + u'\t' + number + u'\n').toUtf8());
    python.closeWriteChannel();
    python.waitForFinished(kWaitLimitMs);
    if (python.exitCode() != 0) return {};
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(CheckIsbnIssn, AgreesWithStdnumOutsideNamedClasses) {
    // Every number of the table except two named classes where the two
    // differ by design: text after the number (we ignore a qualifier, stdnum
    // rejects it) and blanks (stdnum drops them, we show the message box).
    QList<std::pair<QString, QString>> numbers;
    QList<bool> ours;
    for (const DigitCase& c : kCases) {
        const QString number = QString::fromUtf8(c.number);
        if (number.contains(u' ') || number.contains(u'(')) continue;
        ScopedScriptedPrompts prompts;
        numbers.append({number, QString::fromLatin1(c.kind)});
        ours.append(CheckIsbnIssn(number, QString::fromLatin1(c.kind)));
    }
    const QStringList verdicts = StdnumVerdicts(numbers);
    if (verdicts.isEmpty()) GTEST_SKIP() << "python3 with stdnum is not available";
    ASSERT_GE(numbers.size(), 25);
    ASSERT_EQ(verdicts.size(), numbers.size());
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(ours[i], verdicts[i] == QLatin1String("1"))
            << numbers[i].first.toStdString() << " " << numbers[i].second.toStdString();
}

}  // namespace
