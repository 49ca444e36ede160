#pragma once
// MARC 21 records longer than their leader can state (more than 99,999
// bytes), written as other systems write them: the directory and the data
// are real, the lengths are what those systems make of numbers that do not
// fit five digits.  Real files carry such records (test files of 123,375
// and of 1,096,887 bytes are public); these are made here, of any length.
//
// - MARC::Record (Perl, libmarc-record-perl) writes the record length
//   "99999" and each directory position with as many digits as it has
//   ("%05d": six past 99,999), its base address counted as if every entry
//   had twelve characters.  PerlWrittenOverlongRecord runs it.
// - OverlongRecord writes the directory with every position cut to its low
//   five digits, the base address right, and the leader's length as the
//   caller gives it ("00000" never filled in, the length's low or high five
//   digits).
#include "test_env.h"
#include "wait_limits.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

namespace overlong {

// The record's text, ASCII and UTF-8 (leader/09 "a"): field n holds
// "Note n " and then the same letters again.
inline QByteArray NoteText(int n, qsizetype length) {
    QByteArray text = QByteArray("Note ") + QByteArray::number(n) + " Caf\xC3\xA9 ";
    while (text.size() < length) text += "abcdefghij";
    text.truncate(length);
    // A UTF-8 character cut at the end would be no text.
    while (!text.isEmpty() && (uchar(text.back()) & 0xC0) == 0x80) text.chop(1);
    while (!text.isEmpty() && uchar(text.back()) >= 0xC0) text.chop(1);
    while (text.size() < length) text += 'z';
    return text;
}

// A MARC 21 record of exactly `total` bytes (at least 1,000): 001, then 500
// notes of at most 9,990 bytes.  `leaderLength` (five characters) stands at
// leader/00-04; directory positions keep their low five digits.
inline QByteArray OverlongRecord(qsizetype total, const QByteArray& leaderLength) {
    const QByteArray control = "ovl0001\x1e";
    constexpr qsizetype kNote = 9990;  // a note field's bytes: indicators, code, text, terminator
    // The fewest notes that reach the total with 24 + 12n + 1 + data + 1
    // bytes; the last takes what is left, the one before gives it some
    // when that is too little.
    qsizetype notes = 1;
    const auto fixed = [&](qsizetype n) { return 24 + 12 * (n + 1) + 1 + qsizetype(control.size()) + 1; };
    while (fixed(notes) + notes * kNote < total) ++notes;
    QList<qsizetype> lengths(notes, kNote);
    lengths.last() = total - fixed(notes) - (notes - 1) * kNote;
    if (lengths.last() < 100 && notes > 1) {
        lengths[notes - 2] -= 100;
        lengths.last() += 100;
    }
    const qsizetype base = 24 + 12 * (notes + 1) + 1;
    QByteArray directory = "001" + QByteArray::number(control.size()).rightJustified(4, '0') + "00000";
    QByteArray data = control;
    for (int n = 1; n <= notes; ++n) {
        const QByteArray field = "  \x1f" "a" + NoteText(n, lengths[n - 1] - 5) + "\x1e";
        directory += "500" + QByteArray::number(field.size()).rightJustified(4, '0') +
                     QByteArray::number(data.size() % 100000).rightJustified(5, '0');
        data += field;
    }
    const QByteArray leader =
        leaderLength + "nam a22" + QByteArray::number(base).rightJustified(5, '0') + " a 4500";
    return leader + directory + "\x1e" + data + "\x1d";
}

// The same notes written by MARC::Record, `total` bytes or a little more
// (its six-digit positions lengthen the directory); empty when Perl or the
// module is missing.
inline QByteArray PerlWrittenOverlongRecord(qsizetype total) {
    const QString script = QStringLiteral(
        "use MARC::Record; binmode STDOUT;"
        "my ($total) = @ARGV; my $r = MARC::Record->new(); $r->leader('00000nam a2200000 a 4500');"
        "$r->append_fields(MARC::Field->new('001', 'ovl0001'));"
        "my $n = 0; my $size = 24 + 12 + 1 + 8 + 1;"
        "while ($size < $total) { $n++; my $left = $total - $size - 12;"
        "  my $len = $left > 9990 ? 9990 : ($left < 20 ? 20 : $left);"
        "  my $t = \"Note $n Caf\\xc3\\xa9 \" . ('abcdefghij' x 1000);"
        "  $t = substr($t, 0, $len - 5);"
        "  $r->append_fields(MARC::Field->new('500', ' ', ' ', a => $t)); $size += 12 + $len; }"
        "{ local $SIG{__WARN__} = sub {}; print $r->as_usmarc(); }");
    QProcess p;
    p.start(QStringLiteral("perl"), {QStringLiteral("-e"), script, QString::number(total)});
    if (!p.waitForFinished(kWaitLimitMs) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

}  // namespace overlong
