// The per-field rule family of brelmio-checkrecords (--rules=2) side by side
// with MARC::Lint's check_record on one MARC 21 file: clean records and
// records with one planted fault each.  Findings are compared as (record,
// tag, kind, code); every difference must belong to one of the named classes
// below, each explained where it is decided.
#include "platform/settings_store.h"
#include "seed/seed_defaults.h"
#include "tool_runs.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>

namespace {

// One finding.  `kind` is one of the comparable kinds both checkers know
// ("unknown-tag", "field-repeat", "indicator", "subfield-undefined",
// "subfield-repeat") or a kind only one of them has.
struct Finding {
    QString tag, kind, code;
    bool operator<(const Finding& o) const {
        return std::tie(tag, kind, code) < std::tie(o.tag, o.kind, o.code);
    }
    std::string str() const { return (tag + u' ' + kind + u' ' + code).toStdString(); }
};
using Findings = QMap<Finding, int>;  // finding, how many times reported

// A message pattern: group 1 the tag, group 2 (when there is one) the
// indicator position or subfield code.
struct Pattern {
    const char* regex;  // UTF-8
    const char* kind;
};

// The finding of the first pattern that matches, else kind "other" with the
// whole line as its code (never explained, so it fails the comparison).
template <size_t N>
Finding Classify(const QString& line, const Pattern (&patterns)[N], const QString& tagOfOther) {
    for (const Pattern& p : patterns) {
        const QRegularExpressionMatch m = QRegularExpression(QString::fromUtf8(p.regex)).match(line);
        if (m.hasMatch()) return {m.captured(1), QString::fromLatin1(p.kind), m.captured(2)};
    }
    return {tagOfOther, QStringLiteral("other"), line};
}

// Our messages, composed as the rule checker composes them (Chinese).
Finding OurFinding(const QString& line) {
    static const Pattern patterns[] = {
        {"^字段 (\\d{3}) 在规则中不存在\\.$", "unknown-tag"},
        {"^字段 (\\d{3}) 是不可重复的\\.$", "field-repeat"},
        {"^字段 (\\d{3}) 无指示符(\\d),", "indicator"},
        {"^字段 (\\d{3})的指示符(\\d) 在规则中未被定义,", "indicator"},
        {"^字段 (\\d{3})的指示符(\\d) 的取值范围是 ", "indicator"},
        {"^字段 (\\d{3})的第 \\d+ 个子字段 \\|(.) 在规则中不存在\\.$", "subfield-undefined"},
        {"^字段 (\\d{3})的第 \\d+ 个子字段 \\|(.) 是不可重复的\\.$", "subfield-repeat"},
    };
    return Classify(line, patterns, line.mid(3, 3));
}

// MARC::Lint's warnings.  Lint's own checks (245, 041/043, 1XX, 880) are
// kinds of their own, whatever their wording.
Finding LintFinding(const QString& line) {
    static const Pattern patterns[] = {
        {"^(\\d{3}): Field is not repeatable\\.$", "field-repeat"},
        {"^(\\d{3}): Indicator (\\d) must be ", "indicator"},
        {"^(\\d{3}): Subfield _(.) is not allowed\\.$", "subfield-undefined"},
        {"^(\\d{3}): Subfield _(.) is not repeatable\\.$", "subfield-repeat"},
        {"^(1XX): Only one 1XX tag is allowed", "one-1xx"},
        {"^(880): No subfield 6\\.$", "880-link"},
        {"^(04[13]): Subfield _(.)", "language-or-area-code"},
        {"^(245): (.*)$", "245-style"},
    };
    return Classify(line, patterns, line.left(3));
}

bool IsLocalField(const QString& tag) {
    return (tag.startsWith(QLatin1String("09")) && tag.size() == 3) || tag == QLatin1String("920") ||
           tag == QLatin1String("998");
}

// The class of a finding only one side reported (or reported more often),
// or empty when no class explains it.
QString DifferenceClass(const Finding& f, bool oursOnly, const Findings& ours) {
    if (oursOnly) {
        // Lint skips every tag its table does not hold; we report it.
        if (f.kind == QLatin1String("unknown-tag")) return QStringLiteral("ours: unknown tag");
        // Our rule tree holds the union catalogue's local fields, Lint's does not.
        if (IsLocalField(f.tag)) return QStringLiteral("ours: local field");
        // Lint checks an 880 under the rules of the tag its $6 links to (and
        // only warns when there is no $6); we check it by the 880's own rule.
        if (f.tag == QLatin1String("880")) return QStringLiteral("880");
        return {};
    }
    // Lint's own checks beyond the tag table: 245 articles and punctuation,
    // the 041/043 code lists, one 1XX per record, 880 links.
    if (f.kind == QLatin1String("245-style")) return QStringLiteral("Lint only: 245 article or punctuation");
    if (f.kind == QLatin1String("language-or-area-code")) return QStringLiteral("Lint only: 041/043 codes");
    if (f.kind == QLatin1String("one-1xx")) return QStringLiteral("Lint only: one 1XX");
    if (f.kind == QLatin1String("880-link")) return QStringLiteral("880");
    // Lint warns on every further occurrence of a non-repeatable subfield; we
    // report the subfield once per field.
    if (f.kind == QLatin1String("subfield-repeat") && ours.value(f) > 0)
        return QStringLiteral("repeated subfield reported once by us");
    return {};
}

using Fields = std::initializer_list<std::array<QString, 3>>;

// A clean book record; `extra` fields are added in tag order (block order:
// a field goes after the last one of its hundred).
colfield Book(Fields extra = {}, const QString& title245 = QStringLiteral("10")) {
    colfield r = Marc21Record({{"000", "", "nam a a"},
                               {"001", "", "ocm000000001"},
                               {"005", "", "20240101120000.0"},
                               {"008", "", "880715s1988    mau           000 0 eng d"},
                               {"040", "  ", "|aDLC|cDLC"},
                               {"100", "1 ", "|aSmith, John,|d1950-"},
                               {"245", title245, "|aCollected works /|cJohn Smith."},
                               {"260", "  ", "|aNew York :|bScience Press,|c1988."},
                               {"300", "  ", "|axii, 420 p. ;|c24 cm."},
                               {"650", " 0", "|aScience|xHistory."},
                               {"700", "1 ", "|aDoe, Jane."}});
    for (const auto& f : extra) r.append(f[0], f[1], f[2], r.marctype, QStringLiteral("nothing"));
    return r;
}

struct Planted {
    const char* what;
    colfield record;
    QList<Finding> ours;  // what we must find (empty: a clean record)
};

QList<Planted> PlantedRecords() {
    QList<Planted> p;
    p.append({"clean", Book(), {}});
    p.append({"clean, more fields",
              Book({{"020", "  ", "|a0306406152"},
                    {"250", "  ", "|a2nd ed."},
                    {"490", "0 ", "|aStudies in science ;|vv. 12"},
                    {"500", "  ", "|aIncludes index."},
                    {"650", " 0", "|aTheory."}}),
              {}});
    p.append({"unknown tag", Book({{"999", "  ", "|aLocal data"}}), {{"999", "unknown-tag", ""}}});
    p.append({"NR field repeated, adjacent",
              Book({{"240", "10", "|aWorks."}, {"240", "10", "|aSelections."}}), {{"240", "field-repeat", ""}}});
    {
        // 245, 250, 245: the same hundred, so the order stays as written.
        colfield r = Book({{"250", "  ", "|a2nd ed."}, {"245", "10", "|aOther works /|cJohn Smith."}});
        p.append({"NR field repeated, apart", r, {{"245", "field-repeat", ""}}});
    }
    p.append({"bad indicator", Book({}, QStringLiteral("20")), {{"245", "indicator", "1"}}});
    p.append({"bad second indicator", Book({{"651", " 9", "|aFrance."}}), {{"651", "indicator", "2"}}});
    p.append({"undefined subfield", Book({{"500", "  ", "|aA note.|kNot a code of 500."}}),
              {{"500", "subfield-undefined", "k"}}});
    p.append({"NR subfield repeated",
              Book({{"250", "  ", "|a2nd ed.|a3rd ed.|a4th ed."}}), {{"250", "subfield-repeat", "a"}}});
    p.append({"local fields",
              Book({{"095", "12", "|aTP312"}, {"920", "  ", "|a100010"}, {"998", "  ", "|a11|a12"}}), {}});
    p.append({"Lint's own checks",
              Book({{"041", "0 ", "|axyz"},
                    {"043", "  ", "|an-zz---"},
                    {"110", "2 ", "|aScience Society."},
                    {"880", "  ", "|aUnlinked text."}}),
              {}});
    {
        colfield r = Book();
        for (int i = 1; i <= r.count(); ++i)
            if (r.Item(i).id == QLatin1String("245")) {
                r.Item(i).subfields->Item(1).subcontent = QStringLiteral("The collected works /");
                r.Item(i).content = r.Item(i).contentrefresh();
            }
        p.append({"245 article", r, {}});
    }
    return p;
}

TEST(CheckRecordsFieldRules, DifferencesFromMarcLintAreAllExplained) {
    if (!LintAvailable()) GTEST_SKIP() << "perl with MARC::Lint (libmarc-lint-perl) is missing";
    // The delivered rule tree in the user's settings, which the tool reads.
    SeedSettings({});
    SettingsStore::resetInstance();

    const QList<Planted> planted = PlantedRecords();
    QList<colfield> records;
    for (const Planted& p : planted) records << p.record;
    const QString file = WriteMarc21File(records, QStringLiteral("fields.mrc"));
    ASSERT_FALSE(file.isEmpty());

    const ProgramRun ours = RunProgram(CheckRecordsProgram(), {QStringLiteral("--rules=2"), file});
    ASSERT_TRUE(ours.started) << CheckRecordsProgram().toStdString();
    ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
    EXPECT_FALSE(ours.err.contains(QLatin1String("delivered rules"))) << "the user's rule tree was not read";
    const ProgramRun lint = RunProgram(QStringLiteral("perl"), {LintScript(), file});
    ASSERT_EQ(lint.exitCode, 0) << lint.err.toStdString();
    const QMap<int, QStringList> ourLines = LinesByRecord(ours.out);
    const QMap<int, QStringList> lintLines = LinesByRecord(lint.out);
    ASSERT_EQ(ourLines.size(), planted.size()) << ours.out.toStdString();
    ASSERT_EQ(lintLines.size(), planted.size()) << lint.out.toStdString();

    QMap<QString, int> classes;  // how often each class explained a difference
    for (int i = 0; i < planted.size(); ++i) {
        const Planted& p = planted[i];
        SCOPED_TRACE(std::string("record ") + std::to_string(i + 1) + " (" + p.what + ")\nours: " +
                     ourLines[i + 1].join(" | ").toStdString() + "\nlint: " + lintLines[i + 1].join(" | ").toStdString());
        Findings mine, theirs;
        bool passed = false;
        for (const QString& l : ourLines[i + 1]) {
            if (l == QStringLiteral("字段检测正确")) {
                passed = true;
                continue;
            }
            ++mine[OurFinding(l)];
        }
        for (const QString& l : lintLines[i + 1]) ++theirs[LintFinding(l)];
        // The family passes exactly when it reports nothing.
        EXPECT_EQ(passed, mine.isEmpty());
        for (const Finding& f : p.ours) EXPECT_GT(mine.value(f), 0) << "not found: " << f.str();
        if (p.ours.isEmpty() && QByteArray(p.what).startsWith("clean")) {
            EXPECT_TRUE(mine.isEmpty());
            EXPECT_TRUE(theirs.isEmpty());
        }

        Findings all = mine;
        for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) all[it.key()];
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const int a = mine.value(it.key()), b = theirs.value(it.key());
            if (a == b) continue;
            const QString cls = DifferenceClass(it.key(), a > b, mine);
            EXPECT_FALSE(cls.isEmpty()) << "unexplained difference: " << it.key().str() << " ours " << a << " Lint "
                                        << b;
            if (!cls.isEmpty()) ++classes[cls];
        }
    }
    // Each planted difference showed up, so each class was really compared.
    for (const char* cls : {"ours: unknown tag", "ours: local field", "Lint only: 245 article or punctuation",
                            "Lint only: 041/043 codes", "Lint only: one 1XX", "880",
                            "repeated subfield reported once by us"})
        EXPECT_GT(classes.value(QString::fromUtf8(cls)), 0) << cls;
}

}  // namespace
