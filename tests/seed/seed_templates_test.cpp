// The default bibliographic templates: one for every choice of the template
// chooser, each a UCS-2 record file that reads back into a record whose
// fields, indicators and subfields the rule tree of its format knows.
#include "platform/rule_tree.h"
#include "records/iso2709_reader.h"
#include "records/leader_field.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"
#include "seed_test_print.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Whether an indicator character is allowed by its rule: "UN" a blank only,
// otherwise one bracket class ("01", " 0-8").
bool IndicatorAllowed(const QString& rule, QChar c) {
    // The blank-only rule has to be settled before the scan, which would otherwise take "U" and
    // "N" as the two allowed characters and refuse the blank.
    if (rule == "UN") return c == ' ';
    // Single characters and ranges may be mixed. For " 0-8" the blank at 0 is compared as itself,
    // then "0" at 1 is seen to start a range, '0' to '8' is tested, and i moves past the end.
    for (qsizetype i = 0; i < rule.size(); ++i) {
        // The bound on i + 2 keeps the look-ahead inside the string, so a dash at the very end is
        // compared as an ordinary character.
        if (i + 2 < rule.size() && rule[i + 1] == '-') {
            if (c >= rule[i] && c <= rule[i + 2]) return true;
            i += 2;
        } else if (rule[i] == c) {
            return true;
        }
    }
    // An empty rule gets here without any comparison, so it allows no character at all.
    return false;
}

// The names the template chooser builds: language code, material code,
// subtype position, "." format letter "m" "u".
const QStringList kChooserTemplates{
    "cnbk0.cmu",  "cnse0.cmu",    "cnse1.cmu",    "cnmu0.cmu",    "cnmp0.cmu", "usbk0.umu", "usse0.umu",
    "usse1.umu",  "usse2.umu",    "usse3.umu",    "usmu0.umu",    "usmp0.umu", "usis0.umu", "usrdabk0.umu",
    "usrdase0.umu", "usrdase1.umu", "jpbk0.cmu", "jpse0.cmu",   "rubk0.umu", "ruse0.umu"};

TEST(SeedTemplates, EveryChooserTemplateReadsBackUnderItsRules) {
    SeedOptions o;
    o.passwordIterations = 1000;
    SeedDefaults(o);
    const QString module = TestHome() + "/module/";
    for (const QString& name : kChooserTemplates) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ReadFileBytes(module + name);
        // The ASSERT checks leave the whole test body, so the first unreadable template also ends
        // the check of the names after it.
        ASSERT_GT(bytes.size(), 100);
        // A record file in UCS-2 starts with the byte-order mark, which the
        // record file reader skips.
        ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
        // The format follows the extension and not the language prefix: jpbk0.cmu is read as
        // cnmarc, but rubk0.umu as usmarc.
        const QString format = name.contains(".c") ? "cnmarc" : "usmarc";
        Iso2709ReadResult result;
        const colfield record = ParseIso2709Record("ucs-2", format, -1, bytes.mid(2), &result);
        ASSERT_TRUE(result.ok()) << result.errorText;
        // Items are numbered from 1, and this count also makes the Item(1) calls below valid.
        ASSERT_GE(record.count(), 8);
        EXPECT_EQ(record.Item(1).id, "000");
        // The kept leader differs by format: the samples in the next test have 7 characters for
        // cnmarc and 8 for usmarc.
        EXPECT_EQ(record.Item(1).content.size(), KeptLeaderLength(format));
        for (int i = 1; i <= record.count(); ++i) {
            const field& f = record.Item(i);
            SCOPED_TRACE(f.id.toStdString());
            // A tag that the rule tree knows gives itself back as its "field" value.
            EXPECT_EQ(GetRuleValue(format, f.id, "field"), f.id);
            const bool control = GetRuleValue(format, f.id, "nosubfieldflag") == "True";
            EXPECT_EQ(control, !f.subfields.has_value());
            // A control field has no subfield list, and the checks below dereference it.
            if (control) continue;
            // Fatal, because the next two checks index both characters.
            ASSERT_EQ(f.indicator.size(), 2);
            EXPECT_TRUE(IndicatorAllowed(GetRuleValue(format, f.id, "indicator1"), f.indicator[0]));
            EXPECT_TRUE(IndicatorAllowed(GetRuleValue(format, f.id, "indicator2"), f.indicator[1]));
            const QStringList known = RuleSubfieldMembers(format, f.id);
            for (int j = 1; j <= f.subfields->count(); ++j) {
                const QString code = f.subfields->Item(j).subid;
                // Rule members and record subfields write their codes differently: 0 converts a
                // record's code to the rule form, -1 below converts a rule key to the form found
                // in the content.
                EXPECT_TRUE(known.contains(ConvertSubfieldKey(0, code))) << code;
            }
            // Mandatory subfields are there.
            for (const QString& key : known)
                if (GetRuleValue(format, f.id, "necessary", key) == "M")
                    EXPECT_TRUE(f.content.contains(ConvertSubfieldKey(-1, key))) << key;
        }
        // Mandatory fields are there.
        for (const QString& tag : RuleFieldMembers(format)) {
            if (GetRuleValue(format, tag, "necessary") != "M") continue;
            bool present = false;
            // Repeated fields are fine; one match is enough.
            for (int i = 1; i <= record.count(); ++i) present = present || record.Item(i).id == tag;
            EXPECT_TRUE(present) << tag;
        }
    }
}

TEST(SeedTemplates, FixedLengthsAndLeadersFitTheRecordKind) {
    SeedOptions o;
    o.passwordIterations = 1000;
    SeedDefaults(o);
    struct Expect {
        const char* name;
        const char* leader;
    };
    const Expect cases[] = {
        {"cnbk0.cmu", "nam0   "}, {"cnse0.cmu", "nas0   "}, {"cnmu0.cmu", "ncm0   "}, {"cnmp0.cmu", "nem0   "},
        {"usbk0.umu", "nam a i "}, {"usse2.umu", "nas a i "}, {"usis0.umu", "nai a i "}, {"rubk0.umu", "nam a1i "},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.name);
        const QString name = QString::fromLatin1(e.name);
        const QString format = name.contains(".c") ? "cnmarc" : "usmarc";
        const colfield record =
            ParseIso2709Record("ucs-2", format, -1, ReadFileBytes(TestHome() + "/module/" + name).mid(2));
        // No result object is passed to this parse, so the count is what guards Item(1) when
        // nothing was read.
        ASSERT_GT(record.count(), 0);
        EXPECT_EQ(record.Item(1).content, QString::fromLatin1(e.leader));
        for (int i = 1; i <= record.count(); ++i) {
            const field& f = record.Item(i);
            // toInt gives 0 for empty or non-numeric text, so a field without a fixed length is
            // left unchecked.
            const int length = GetRuleValue(format, f.id, "length").toInt();
            if (length > 0) EXPECT_EQ(f.content.size(), length) << f.id;
            if (!f.subfields) continue;
            for (int j = 1; j <= f.subfields->count(); ++j) {
                const subfield& s = f.subfields->Item(j);
                const int subLength = GetRuleValue(format, f.id, "length", s.subid).toInt();
                // An empty subfield passes whatever its fixed length; only one that the template
                // already fills must match it exactly.
                if (subLength > 0 && !s.subcontent.isEmpty()) EXPECT_EQ(s.subcontent.size(), subLength) << f.id << s.subid;
            }
        }
    }
}

}  // namespace
