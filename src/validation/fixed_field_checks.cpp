/*
 * Tests single character positions and subfields of coded fields, and holds the field access
 * helpers that the date checks share. Each check finds its field, gathers message text, and adds
 * it to the `findings` entry with the field's 1-based position; true means it added nothing. A
 * field that is absent passes. Data that is too short does not, as a rule, because CharAt gives a
 * null character there, which is neither letter, digit, fill nor blank.
 */
#include "validation/fixed_field_checks.h"

#include "platform/settings_store.h"
#include "records/field_lookup.h"
#include "records/record_model.h"
#include "validation/check_fields.h"

#include <QStringList>

using namespace validation_detail;

namespace validation_detail {

const field* FirstField(const colfield& record, const QString& tag, const QString& marcFormat, int* index) {
    const int found = LocateFieldIndex(record, tag, marcFormat, 1, QStringLiteral("find"));
    // The located position is used only if it lies in the record and its tag is exactly the one
    // asked for. On failure `index` keeps its old value, so callers may use it only after a
    // non-null result.
    if (found < 1 || found > record.count() || record.Item(found).id != tag) return nullptr;
    if (index) *index = found;
    return &record.Item(found);
}

QString FirstSubfieldData(const field& f) {
    if (!f.subfields || f.subfields->count() == 0) return {};
    return f.subfields->Item(1).subcontent;
}

// The first subfield with the code decides even when its data is empty, and the caller cannot tell
// that from a missing subfield.
QString FirstSubfieldData(const field& f, const QString& subid) {
    if (!f.subfields) return {};
    for (int i = 1; i <= f.subfields->count(); ++i)
        if (f.subfields->Item(i).subid == subid) return f.subfields->Item(i).subcontent;
    return {};
}

// `index` must be at least 1. The list grows only as far as needed: index 3 on an empty list makes
// two empty entries and a third with the text. Appending lets several checks report on one field,
// which is why the messages end in a semicolon.
void AddFinding(QStringList& findings, int index, const QString& message) {
    while (findings.size() < index) findings.append(QString());
    findings[index - 1] += message;
}

}  // namespace validation_detail

namespace {

// Pads to two digits: 7 gives "07", 10 gives "10".
QString TwoDigits(int pos) {
    return QStringLiteral("%1").arg(pos, 2, 10, QLatin1Char('0'));
}

}  // namespace

bool CheckUsmarc008(int language, const colfield& record, const QString& marcFormat, QStringList& findings) {
    int index = 0;
    const field* f = FirstField(record, QStringLiteral("008"), marcFormat, &index);
    if (!f) return true;
    const QString& data = f->content;
    QString found;

    if (!IsLetterOrFill(CharAt(data, 6))) found += QStringLiteral("06位应为字母;");

    // Date 1: digits until the first "u", then only "u".
    bool unknownPart = false;
    // "19uu" passes. In "19u5" position 9 sets the flag and position 10 is reported as having to
    // be "u". A wrong character before the first "u" is reported without setting the flag, so the
    // next position is again tested for a digit or "u".
    for (int pos = 7; pos <= 10; ++pos) {
        const QChar c = CharAt(data, pos);
        if (!unknownPart) {
            if (c == u'u')
                unknownPart = true;
            else if (!IsDigit(c))
                found += TwoDigits(pos) + QStringLiteral("位应该是u或数字;");
        } else if (c != u'u') {
            found += TwoDigits(pos) + QStringLiteral("位字符应该是u;");
        }
    }

    if (!IsLetterOrFill(CharAt(data, 15))) found += QStringLiteral("008/15位应为字母;");
    if (!IsLetterOrFill(CharAt(data, 16))) found += QStringLiteral("008/16位应为字母;");
    const QChar c17 = CharAt(data, 17);
    if (!IsLetterOrFill(c17) && c17 != u' ') found += QStringLiteral("008/17位应为字母或空位;");

    if (language == 3) {
        static const QStringList cyrillic = {QStringLiteral("ukr"), QStringLiteral("rus"), QStringLiteral("bel"),
                                             QStringLiteral("bul"), QStringLiteral("scc"), QStringLiteral("mul")};
        // Data ending before position 37 gives an empty code, which is not in the list and so is
        // reported. Lowering the case lets "RUS" pass as "rus".
        const QString code = data.size() >= 38 ? data.mid(35, 3).toLower() : QString();
        if (!cyrillic.contains(code)) found += QStringLiteral("008/35-37位应为mul或rus等西里尔文代码;");
    } else {
        // The three positions share one message, however many of them are wrong.
        bool ok = true;
        for (int pos = 35; pos <= 37; ++pos) ok = ok && IsLetterOrFill(CharAt(data, pos));
        if (!ok) found += QStringLiteral("008/35-37位应为字母;");
    }

    if (found.isEmpty()) return true;
    AddFinding(findings, index, found);
    return false;
}

bool CheckCnmarc100And102(const colfield& record, const QString& marcFormat, QStringList& findings) {
    bool passed = true;
    int index = 0;
    if (const field* f = FirstField(record, QStringLiteral("100"), marcFormat, &index)) {
        const QString data = FirstSubfieldData(*f);
        // A missing or empty first subfield skips the tests, which would otherwise report every
        // position.
        if (!data.isEmpty()) {
            QString found;
            if (!IsLetterOrFill(CharAt(data, 8))) found += QStringLiteral("08位应为字母;");
            // Date 1: digits until the first blank, then only blanks.
            bool unknownPart = false;
            // "19  " passes and "19 5" is reported at position 12. Data that ends inside the date
            // is reported too, since the null character past the end is not a blank.
            for (int pos = 9; pos <= 12; ++pos) {
                const QChar c = CharAt(data, pos);
                if (!unknownPart) {
                    if (c == u' ')
                        unknownPart = true;
                    else if (!IsDigit(c))
                        found += TwoDigits(pos) + QStringLiteral("位应该是数字;");
                } else if (c != u' ') {
                    found += TwoDigits(pos) + QStringLiteral("位应该是空格;");
                }
            }
            if (!found.isEmpty()) {
                AddFinding(findings, index, found);
                passed = false;
            }
        }
    }

    // `index` is reused and now holds the position of field 102, so the message for field 100 has
    // to be added before this.
    if (const field* f = FirstField(record, QStringLiteral("102"), marcFormat, &index); f && f->subfields) {
        bool wrong = false;
        for (int i = 1; i <= f->subfields->count(); ++i) {
            const subfield& s = f->subfields->Item(i);
            if (s.subid != QLatin1String("|b")) continue;
            // The length test is needed besides the digit loop, which an empty "|b" would pass.
            bool sixDigits = s.subcontent.size() == 6;
            for (QChar c : s.subcontent) sixDigits = sixDigits && IsDigit(c);
            wrong = wrong || !sixDigits;
        }
        // One message covers the field, however many of its "|b" subfields are wrong.
        if (wrong) {
            AddFinding(findings, index, QStringLiteral("|b子字段应该是6位数字;"));
            passed = false;
        }
    }
    return passed;
}

bool CheckMapCodedFields(int /*subtype*/, const colfield& record, const QString& marcFormat,
                         QStringList& findings) {
    bool passed = true;
    int index = 0;
    // The first subfield counts whatever its code, and its data must be exactly "h" to be
    // reported; longer data beginning with "h" passes.
    if (const field* f = FirstField(record, QStringLiteral("106"), marcFormat, &index);
        f && FirstSubfieldData(*f) == QLatin1String("h")) {
        AddFinding(findings, index, QStringLiteral("不应为h;"));
        passed = false;
    }
    if (const field* f = FirstField(record, QStringLiteral("121"), marcFormat, &index)) {
        const QString a = FirstSubfieldData(*f, QStringLiteral("|a"));
        // An empty or missing "|a" passes, but one shorter than nine characters is reported. The
        // comparison is case-sensitive, so "C" is reported as well.
        if (!a.isEmpty() && CharAt(a, 8) != u'c') {
            AddFinding(findings, index, QStringLiteral("|a/08位应为c;"));
            passed = false;
        }
    }
    return passed;
}

bool CheckHoldingsCode(bool newRecord, const colfield& workingRecord, const QString& /*marcFormat*/,
                       QStringList& findings) {
    const QString library = GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("name"));
    // Without an institution name nothing is checked. Trimming serves this test only; the
    // comparison below uses the name as stored.
    if (library.trimmed().isEmpty()) return true;

    bool passed = true;
    // Goes through the whole record instead of using FirstField, so every field 920 and each "|a"
    // in it is looked at.
    for (int i = 1; i <= workingRecord.count(); ++i) {
        const field& f = workingRecord.Item(i);
        if (f.id != QLatin1String("920") || !f.subfields) continue;
        for (int s = 1; s <= f.subfields->count(); ++s) {
            const subfield& sub = f.subfields->Item(s);
            if (sub.subid != QLatin1String("|a")) continue;
            const QString& code = sub.subcontent;
            // In a new record only codes equal to the institution's own name are tested; in an
            // existing one every code is.
            if (newRecord && code != library) continue;
            // These two codes are accepted although they do not begin with six digits.
            if (code == QLatin1String("SS01") || code == QLatin1String("F44010")) continue;
            // A library code is six digits: a sign, exponent, blank or point
            // makes no code even where it would read as a number.
            bool digits = !code.isEmpty();
            // Characters after the sixth are free: "123456A" passes, "12345A" does not. An empty
            // code is already wrong from the line above.
            for (QChar c : QStringView(code).left(6)) digits = digits && IsDigit(c);
            if (!digits) {
                // Each bad "|a" appends its own message, so a field with two of them carries the
                // text twice.
                AddFinding(findings, i, QStringLiteral("|a子字段的前6位应为数字;"));
                passed = false;
            }
        }
    }
    return passed;
}
