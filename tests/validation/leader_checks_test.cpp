// The validator's leader tests and normalisation by level and language.
#include "validation/leader_checks.h"

#include "records/record_model.h"

#include <gtest/gtest.h>

namespace {

// Stored leader: /05 /06 /07 /08 /09 /17 /18, and a MARC 21 record's /19,
// which no level reads or sets.
TEST(CheckLeader, TestsAndNormalisationTable) {
    struct Case {
        const char* what;
        // Characters 0 to 7 stand for /05, /06, /07, /08, /09, /17, /18 and /19, so in "nam a3a"
        // the 3 is /17.
        const char* stored;
        // The row names give the meaning: 0 Chinese, 1 Western, 2 Japanese, 3 Russian.
        int language;
        const char* level;
        // Some positions are tested and others overwritten. "aam2 3i" at level X keeps its wrong
        // /05, /08 and /17, each with a message, while the i at /18 is blanked silently. At level
        // J "cam0  i" is rewritten without a message to "nam  3 ".
        const char* after;
        const char* messages;
    } cases[] = {
        {"three characters padded", "nam", 0, "X", "nam    ", ""},
        {"Chinese X clean", "nam0 1 ", 0, "X", "nam0 1 ", ""},
        {"Chinese X /05 /08 /17", "aam2 3i", 0, "X", "aam2 3 ", "头标区/05应为n,c或p;头标区/08应为0或空位;头标区/17应为1或空位;"},
        {"Japanese X /08 a", "camam1 ", 2, "X", "camam1 ", "头标区/08应为0或空位;"},
        {"Western X /09 b set silently", "nam b a", 1, "X", "nam a a", ""},
        {"Western X /17 3", "nam a3a", 1, "X", "nam a3a", "头标区/17应为1或空位;"},
        {"Western X /05 x /08 0 /18 c", "xam0a c", 1, "X", "xam0a c",
         "头标区/05应为n,a,c或p;头标区/08应为a或空位;头标区/18应为a或i;"},
        {"Russian X /17 blank, /18 set to i", "nam a  ", 3, "X", "nam a i", "头标区/17应为4或1;"},
        {"Russian X /17 4", "pam  4i", 3, "X", "pam a4i", ""},
        {"Chinese J", "cam0  i", 0, "J", "nam  3 ", ""},
        {"Western J", "cama2 i", 1, "J", "nam a7i", ""},
        {"Russian J", "cama2  ", 3, "J", "nam a7i", ""},
        {"Japanese S", "cam0 1i", 2, "S", "nam  4 ", ""},
        {"Western S", "pam 2 a", 1, "S", "nam a5a", ""},
        {"Western S /18 c", "pam 2 c", 1, "S", "nam a5c", "头标区/18应为a或i;"},
        {"Russian S: only /05 /08 /18", "pama2  ", 3, "S", "nam 2 i", ""},
        {"Western X keeps /19", "nam b ab", 1, "X", "nam a ab", ""},
        {"Western J keeps /19", "cama2 ia", 1, "J", "nam a7ia", ""},
        {"Russian S keeps /19", "pama2  c", 3, "S", "nam 2 ic", ""},
    };
    for (const Case& c : cases) {
        // Built anew for each row, because CheckLeader changes the leader inside the record it is
        // given.
        colfield r;
        r.append("000", "", c.stored, "usmarc", "");
        r.append("245", "10", "|aT", "usmarc", "");
        QString messages;
        const bool ok = CheckLeader(r, c.language, c.level, messages);
        EXPECT_EQ(r.Item(1).content, QString::fromUtf8(c.after)) << c.what;
        EXPECT_EQ(messages, QString::fromUtf8(c.messages)) << c.what;
        // Silent normalisation does not count as a failure; only a message makes the result false.
        EXPECT_EQ(ok, messages.isEmpty()) << c.what;
    }
}

}  // namespace
