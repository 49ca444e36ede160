#include "validation/date_checks.h"

#include "records/record_model.h"
#include "validation/check_fields.h"

using namespace validation_detail;

ImprintYears ScanImprintYears(const QString& text) {
    ImprintYears years;
    int run = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!IsDigit(text[i])) {
            run = 0;
            continue;
        }
        if (++run < 4) continue;
        const QString year = text.mid(i - 3, 4);
        run = 0;
        if (years.first.isEmpty()) {
            years.first = year;
        } else {
            years.second = year;
            break;
        }
    }
    return years;
}

namespace {

// The coded dates of one record and the years of its imprint.
struct CodedDates {
    QChar type;        // 008/06 or 100 $a/08, upper case
    QString d1, d2;    // the two four-character dates
    bool d1Marked = false, d1Bad = false;
    bool d2Marked = false, d2Bad = false;
    QString y1, y2;    // first and second year of the imprint; empty when absent
};

CodedDates Derive(const QString& data, int typePos, QChar mark, const QString& imprint) {
    CodedDates d;
    d.type = CharAt(data, typePos).toUpper();
    d.d1 = data.mid(typePos + 1, 4);
    d.d2 = data.mid(typePos + 5, 4);
    auto flags = [mark](const QString& date, bool& marked, bool& bad) {
        for (QChar c : date) {
            if (c == mark)
                marked = true;
            else if (!IsDigit(c))
                bad = true;
        }
    };
    flags(d.d1, d.d1Marked, d.d1Bad);
    flags(d.d2, d.d2Marked, d.d2Bad);
    const ImprintYears years = ScanImprintYears(imprint);
    d.y1 = years.first;
    d.y2 = years.second;
    return d;
}

// Collects the messages of one check; `failed` also covers the silent
// failure of a bad date 1 (already reported by the fixed-field check).
struct Outcome {
    QString messages;
    bool failed = false;
    void Add(const QString& message) {
        messages += message;
        failed = true;
    }
};

// Date 1 of a single-date record against the first imprint year: a bad
// date 1 fails silently; a date 1 with unknown digits is wrong only when the
// imprint has a year; otherwise it must equal that year.
void CompareSingleDate(const CodedDates& d, const QString& message, Outcome& out) {
    if (d.d1Bad) {
        out.failed = true;
        return;
    }
    if (d.d1Marked) {
        if (!d.y1.isEmpty()) out.Add(message);
        return;
    }
    if (d.y1.isEmpty() || d.y1 != d.d1) out.Add(message);
}

// Both dates against both imprint years, in either order.
void CompareTwoDates(const CodedDates& d, const QString& date2Message, const QString& date1Message,
                     Outcome& out) {
    if (d.d1 == d.y1) {
        if (d.d2 != d.y2) out.Add(date2Message);
    } else if (d.d1 == d.y2) {
        if (d.d2 != d.y1) out.Add(date2Message);
    } else {
        out.Add(date1Message);
    }
}

// A record with one imprint year: a second year is `secondYear`, else
// date 1 is compared with the first.
void CompareSingleYear(const CodedDates& d, const QString& secondYear, const QString& date1Message,
                       Outcome& out) {
    if (!d.y2.isEmpty()) {
        out.Add(secondYear);
        return;
    }
    CompareSingleDate(d, date1Message, out);
}

// A publication still going on: one imprint year, date 2 9999.
void CompareOngoing(const CodedDates& d, const QString& secondYear, const QString& not9999,
                    const QString& date1Message, Outcome& out) {
    if (!d.y2.isEmpty()) {
        out.Add(secondYear);
        return;
    }
    if (d.d2 != QLatin1String("9999")) out.Add(not9999);
    CompareSingleDate(d, date1Message, out);
}

bool Finish(const Outcome& out, QStringList& findings, int index) {
    if (!out.messages.isEmpty()) AddFinding(findings, index, out.messages);
    return !out.failed;
}

}  // namespace

bool CheckUsmarcDates(const colfield& record, const QString& marcFormat, QStringList& findings) {
    int index = 0;
    const field* f008 = FirstField(record, QStringLiteral("008"), marcFormat, &index);
    const field* f260 = FirstField(record, QStringLiteral("260"), marcFormat);
    if (!f008 || !f260) return true;
    const QString imprint = FirstSubfieldData(*f260, QStringLiteral("|c"));
    if (imprint.isEmpty() || f008->content.size() < 15) return true;

    const CodedDates d = Derive(f008->content, 6, u'u', imprint);
    const QString d1Wrong = QStringLiteral("008/07-10与260不对应;");
    const QString bothWrong = QStringLiteral("008/07-10,11-14与260不对应;");
    Outcome out;
    switch (d.type.unicode()) {
    case u'C':
        CompareOngoing(d, QStringLiteral("008/06与260不对应;"), QStringLiteral("008/11-14应为9999;"), d1Wrong, out);
        break;
    case u'D':
    case u'M':
    case u'T':
        if (d.d1Bad) {
            out.failed = true;
            break;
        }
        if (d.d2Bad) {
            out.Add(QStringLiteral("008/11-14应为数字或u;"));
            break;
        }
        if (d.d1Marked || d.d2Marked) {
            if (!d.y1.isEmpty() && !d.y2.isEmpty()) out.Add(bothWrong);
            break;
        }
        if (d.y1.isEmpty() || d.y2.isEmpty()) {
            if (d.type == u'D' && d.d1 == d.d2 && d.d1 == d.y1) break;
            if (d.type == u'M' && d.d2 == QLatin1String("9999") && d.d1 == d.y1)
                out.Add(QStringLiteral("正在陆续出版的多卷书008/11-14用uuuu;"));
            else
                out.Add(bothWrong);
            break;
        }
        CompareTwoDates(d, QStringLiteral("008/11-14与260不对应;"), d1Wrong, out);
        break;
    case u'R':
    case u'S':
        if (d.type == u'S' && d.d2 != QLatin1String("    "))
            out.Add(QStringLiteral("008/11-14应为空位;"));
        else if (d.type == u'R' && d.d2Bad)
            out.Add(QStringLiteral("008/11-14应为数字或u;"));
        CompareSingleYear(d, QStringLiteral("008/06与260不对应;"), d1Wrong, out);
        break;
    default:
        break;
    }
    return Finish(out, findings, index);
}

bool CheckCnmarcDates(const colfield& record, const QString& marcFormat, QStringList& findings) {
    int index = 0;
    const field* f100 = FirstField(record, QStringLiteral("100"), marcFormat, &index);
    const field* f210 = FirstField(record, QStringLiteral("210"), marcFormat);
    if (!f100 || !f210) return true;
    const QString imprint = FirstSubfieldData(*f210, QStringLiteral("|d"));
    const QString coded = FirstSubfieldData(*f100);
    if (imprint.isEmpty() || coded.size() < 17) return true;

    const CodedDates d = Derive(coded, 8, u' ', imprint);
    const QString d1Wrong = QStringLiteral("100/09-12与210不对应;");
    Outcome out;
    switch (d.type.unicode()) {
    case u'A':
        CompareOngoing(d, QStringLiteral("100/08与210不对应;"), QStringLiteral("100/13-16应为9999;"), d1Wrong, out);
        break;
    case u'G':
        if (d.d2Bad) out.Add(QStringLiteral("100/13-16应为数字或空格;"));
        if (d.d2 == QLatin1String("9999")) {
            // Still being published: compared like a current serial.
            CompareSingleYear(d, d1Wrong, d1Wrong, out);
            break;
        }
        if (d.d1Bad) {
            out.failed = true;
            break;
        }
        if (d.d1Marked || d.d2Marked || d.y1.isEmpty() || d.y2.isEmpty()) {
            // With unknown digits only two imprint years make a mismatch;
            // with full dates one year or none is one.
            if ((!d.d1Marked && !d.d2Marked) || (!d.y1.isEmpty() && !d.y2.isEmpty()))
                out.Add(QStringLiteral("100/09-12,13-16与210不对应;"));
            break;
        }
        CompareTwoDates(d, QStringLiteral("100/13-16与210不对应;"), d1Wrong, out);
        break;
    case u'D':
        if (d.d2 != QLatin1String("    ")) out.Add(QStringLiteral("100/13-16应为空位;"));
        CompareSingleYear(d, d1Wrong, d1Wrong, out);
        break;
    default:
        break;
    }
    return Finish(out, findings, index);
}
