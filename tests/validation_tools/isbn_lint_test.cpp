// brelmio-checkrecords' data check against MARC::Lint on the ISBNs of 020 $a:
// the fields Lint calls "bad checksum" are exactly those we report
// "ISBN错误;", apart from the numbers whose digits Lint cannot count (it
// looks for 10 or 13 digits, or 9 and an upper-case X, in one run); for
// those each case below says what we do and why.
#include "platform/settings_store.h"
#include "tool_runs.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// How a number stands with Lint.
enum class LintReads {
    Checksum,     // Lint counts its digits and tests the check digit, as we do
    DigitCount,   // Lint: "wrong number of digits"; we decide as `oursBad` says
};

struct IsbnCase {
    const char* subfields;  // the 020's content
    LintReads lint;
    bool oursBad;           // DigitCount cases only: whether we report "ISBN错误;"
    const char* why;
};

const IsbnCase kCases[] = {
    {"|a0306406152", LintReads::Checksum, false, "ISBN-10"},
    {"|a0306406153", LintReads::Checksum, false, "ISBN-10, wrong check digit"},
    {"|a0-306-40615-2", LintReads::Checksum, false, "hyphens"},
    {"|a0-306-40615-3", LintReads::Checksum, false, "hyphens, wrong check digit"},
    {"|a080442957X", LintReads::Checksum, false, "check digit X"},
    {"|a0804429570", LintReads::Checksum, false, "X was due"},
    {"|a0306406152 (pbk.)", LintReads::Checksum, false, "qualifier"},
    {"|a0306406153 (pbk.)", LintReads::Checksum, false, "qualifier, wrong check digit"},
    {"|a9780306406157", LintReads::Checksum, false, "ISBN-13"},
    {"|a9780306406158", LintReads::Checksum, false, "ISBN-13, wrong check digit"},
    {"|a978-0-306-40615-7", LintReads::Checksum, false, "ISBN-13 with hyphens"},
    {"|a9791000000008", LintReads::Checksum, false, "979 ISBN-13"},
    {"|a9791000000009", LintReads::Checksum, false, "979 ISBN-13, wrong check digit"},
    {"|a9780306404", LintReads::Checksum, false, "ISBN-10 of group 978"},
    {"|a9780306405", LintReads::Checksum, false, "ISBN-10 of group 978, wrong check digit"},
    {"|a9780306404 (pbk.)", LintReads::Checksum, false, "ISBN-10 of group 978 with a qualifier"},
    {"|a9791234566", LintReads::Checksum, false, "ISBN-10 of group 979"},
    {"|a0306406152|a0306406153", LintReads::Checksum, false, "two $a, the second wrong: one line"},
    {"|a9780306406157|c$12.00", LintReads::Checksum, false, "price after the number"},
    // Lint's digit counts.
    {"|a080442957x", LintReads::DigitCount, false,
     "a lower-case x: Lint counts only an upper-case X, we take both"},
    {"|a03064061521", LintReads::DigitCount, false,
     "11 digits: we read the first ten and ignore what follows, Lint counts them all"},
    {"|a030640615", LintReads::DigitCount, true, "9 digits: too short for us too"},
    {"|a978030640615", LintReads::DigitCount, true, "12 digits beginning 978: an ISBN-13 one digit short"},
    {"|a03064O6152", LintReads::DigitCount, true,
     "a letter inside: we ask about it (\"ISBN有误\") and report the field"},
    {"|a08044295X7", LintReads::DigitCount, true, "X before the last place: never a valid ISBN-10"},
};

colfield IsbnRecord(const char* subfields) {
    return Marc21Record({{"000", "", "nam a a"},
                         {"008", "", "880715s1988    mau           000 0 eng d"},
                         {"020", "  ", QString::fromUtf8(subfields)},
                         {"040", "  ", "|aDLC|cDLC"},
                         {"245", "10", "|aCollected works /|cJohn Smith."}});
}

TEST(CheckRecordsIsbn, BadChecksumsAreExactlyOursBesideMarcLint) {
    if (!LintAvailable()) GTEST_SKIP() << "perl with MARC::Lint (libmarc-lint-perl) is missing";
    QList<colfield> records;
    for (const IsbnCase& c : kCases) records << IsbnRecord(c.subfields);
    const QString file = WriteMarc21File(records, QStringLiteral("isbn.mrc"));
    ASSERT_FALSE(file.isEmpty());

    // The test's settings are empty: the tool checks against the delivered rules.
    const ProgramRun ours = RunProgram(CheckRecordsProgram(), {QStringLiteral("-f"), QStringLiteral("utf-8"), file});
    ASSERT_TRUE(ours.started) << CheckRecordsProgram().toStdString();
    ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
    EXPECT_TRUE(ours.err.contains(QLatin1String("checking against the delivered rules"))) << ours.err.toStdString();
    const ProgramRun lint = RunProgram(QStringLiteral("perl"), {LintScript(), file});
    ASSERT_EQ(lint.exitCode, 0) << lint.err.toStdString();

    const QMap<int, QStringList> ourLines = LinesByRecord(ours.out);
    const QMap<int, QStringList> lintLines = LinesByRecord(lint.out);
    ASSERT_EQ(ourLines.size(), int(std::size(kCases))) << ours.out.toStdString();
    ASSERT_EQ(lintLines.size(), int(std::size(kCases))) << lint.out.toStdString();

    int lintBad = 0, lintGood = 0;
    for (int i = 0; i < int(std::size(kCases)); ++i) {
        const IsbnCase& c = kCases[i];
        const QStringList& mine = ourLines[i + 1];
        const QStringList& theirs = lintLines[i + 1];
        // Field 020 is field 3 of the record (the leader first): grid row 4.
        const bool oursBad = mine.contains(QStringLiteral("(4)Warning:\t020字段：ISBN错误;"));
        bool checksum = false, digitCount = false;
        for (const QString& w : theirs) {
            if (!w.startsWith(QLatin1String("020:"))) continue;
            if (w.contains(QLatin1String("bad checksum"))) checksum = true;
            if (w.contains(QLatin1String("wrong number of digits"))) digitCount = true;
        }
        SCOPED_TRACE(std::string(c.subfields) + " (" + c.why + ")\nours: " + mine.join(" | ").toStdString() +
                     "\nlint: " + theirs.join(" | ").toStdString());
        // Every ISBN line names the 020's own row.
        for (const QString& l : mine)
            if (l.contains(QLatin1String("ISBN错误"))) EXPECT_TRUE(l.startsWith(QLatin1String("(4)")));
        EXPECT_EQ(digitCount, c.lint == LintReads::DigitCount) << "Lint reads this number otherwise";
        if (c.lint == LintReads::Checksum) {
            EXPECT_EQ(oursBad, checksum);
            (checksum ? lintBad : lintGood)++;
        } else {
            EXPECT_FALSE(checksum);
            EXPECT_EQ(oursBad, c.oursBad);
        }
        // The box about a character that cannot stand in an ISBN comes only
        // with a letter among the digits.
        EXPECT_EQ(mine.contains(QStringLiteral("ISBN有误")), QByteArray(c.subfields).contains('O'));
    }
    // Both outcomes occurred, so the comparison meant something.
    EXPECT_GE(lintBad, 6);
    EXPECT_GE(lintGood, 6);
}

}  // namespace
