/*
 * Tests or rewrites the coded positions of a record's leader, depending on the cataloguing level
 * and language. CheckLeader works on a padded copy of the first field's content, gathers messages
 * through one local helper, and stores the copy back at the end. The record must therefore already
 * have a first field.
 */
#include "validation/leader_checks.h"

#include "records/record_model.h"

namespace {

// Indexes of the leader positions in the stored leader (a MARC 21 record's
// /19 follows them, untouched here).
enum LeaderSlot : int { kL05 = 0, kL06 = 1, kL07 = 2, kL08 = 3, kL09 = 4, kL17 = 5, kL18 = 6 };

bool IsCnmarcLanguage(int language) { return language == 0 || language == 2; }
bool IsUsmarcLanguage(int language) { return language == 1 || language == 3; }

// A blank in the list is an allowed value like the others; the terminating zero ends the scan.
bool OneOf(QChar c, const char* allowed) {
    for (const char* p = allowed; *p; ++p)
        if (c == QLatin1Char(*p)) return true;
    return false;
}

}  // namespace

bool CheckLeader(colfield& record, int language, const QString& level, QString& leaderErrors) {
    field& leader = record.Item(1);
    QString l = leader.content;
    // Slots up to index 6 are read and written below, so a shorter text would be indexed past its
    // end.
    if (l.size() < 7) l += QString(7 - l.size(), QLatin1Char(' '));
    bool ok = true;
    const auto fail = [&](const char* message) {
        leaderErrors += QString::fromUtf8(message);
        ok = false;
    };
    if (level == QLatin1String("X")) {
        if (IsCnmarcLanguage(language)) {
            if (!OneOf(l[kL05], "cnp")) fail("头标区/05应为n,c或p;");
            if (!OneOf(l[kL08], "0 ")) fail("头标区/08应为0或空位;");
        } else if (IsUsmarcLanguage(language)) {
            if (!OneOf(l[kL05], "ancp")) fail("头标区/05应为n,a,c或p;");
            if (!OneOf(l[kL08], "a ")) fail("头标区/08应为a或空位;");
        }
        if (language == 3) {
            if (!OneOf(l[kL17], "41")) fail("头标区/17应为4或1;");
        } else if (language >= 0 && language <= 2) {
            if (!OneOf(l[kL17], "1 ")) fail("头标区/17应为1或空位;");
        }
        if (IsUsmarcLanguage(language)) l[kL09] = QLatin1Char('a');
    } else {
        // Outside level "X" these positions are overwritten, not tested, so whatever the editor
        // entered there is lost.
        l[kL05] = QLatin1Char('n');
        l[kL08] = QLatin1Char(' ');
        const bool brief = level == QLatin1String("J");
        if (IsCnmarcLanguage(language)) {
            l[kL17] = QLatin1Char(brief ? '3' : '4');
        } else if (language == 1 || (brief && language == 3)) {
            // Language 3 at a level other than "J" does not come here and keeps its /17 and /09.
            l[kL17] = QLatin1Char(brief ? '7' : '5');
            l[kL09] = QLatin1Char('a');
        }
    }
    if (language == 1) {
        if (!OneOf(l[kL18], "ai")) fail("头标区/18应为a或i;");
    } else if (language == 3) {
        l[kL18] = QLatin1Char('i');
    } else if (IsCnmarcLanguage(language)) {
        l[kL18] = QLatin1Char(' ');
    }
    // Stored even when a test failed, so the padding and the set values reach the record either
    // way.
    leader.content = l;
    return ok;
}

