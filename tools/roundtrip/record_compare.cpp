/*
 * Compares two copies of a record and puts each difference found into words, and cuts a file's
 * bytes into the records to compare. CompareRecords has Read lay both sides out as leader,
 * directory entries and terminator, then goes from the leader to the entries, pairing them by the
 * keys Keys makes. Run finds the stretch that differs, and Range, Hex and Shown turn it into text.
 * Within one character set the bytes themselves are compared; across two, FieldText decodes both
 * sides first. The lines are in Chinese and come out in that same order.
 */
#include "record_compare.h"

#include "records/charsets.h"
#include "records/iso2709_reader.h"
#include "records/record_file_charset.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr char16_t kFieldTerminator = 0x1E;

// A record as ISO 2709 lays it out, read a unit at a time.
struct Layout {
    struct Entry {
        QString text;  // the 12 characters
        QString tag;
        QByteArray field;  // the bytes the entry points at, terminator included
    };
    QString leader;
    QList<Entry> entries;
    QByteArray terminator;  // the record's last unit
    bool parsed = false;    // the leader's base address and every entry were numbers within the bytes
};

// `unit` counts characters, not bytes. Two-byte units are little-endian: 45 00 gives 0x0045, "E".
// Nothing is checked here, so the caller keeps `unit` inside the bytes.
char16_t UnitAt(const QByteArray& bytes, qsizetype unit, int b) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    return b == 2 ? char16_t(p[2 * unit] | (p[2 * unit + 1] << 8)) : char16_t(p[unit]);
}

// "00245" gives 245. An empty text or one with a blank or letter gives -1, so a damaged number is
// told apart from a real zero. The callers pass at most five characters, which cannot overflow.
qint64 Number(QStringView text) {
    if (text.isEmpty()) return -1;
    qint64 v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// An early return leaves `parsed` false but keeps the leader, the terminator and the entries read
// so far; CompareRecords still uses the leader of such a record.
Layout Read(const QByteArray& bytes, int b) {
    Layout r;
    const qsizetype units = bytes.size() / b;
    for (qsizetype i = 0; i < std::min<qsizetype>(24, units); ++i) r.leader += QChar(UnitAt(bytes, i, b));
    if (units > 0) r.terminator = bytes.right(b);
    if (r.leader.size() < 24) return r;
    qint64 base = Number(QStringView(r.leader).mid(12, 5));
    if (base < 0) return r;
    if (b == 2 && base % 2 == 1) ++base;  // as the reader takes an odd UTF-16 base address
    // The base address counts bytes and the loop counts units. In UCS-2 a base of 98 gives 49: 24
    // leader characters, two entries of 12 and the directory's terminator. The minimum keeps
    // UnitAt inside a record cut short.
    const qsizetype end = std::min<qsizetype>(base / b, units);
    for (qsizetype at = 24; at + 12 <= end; at += 12) {
        if (UnitAt(bytes, at, b) == kFieldTerminator) break;
        Layout::Entry e;
        for (qsizetype k = 0; k < 12; ++k) e.text += QChar(UnitAt(bytes, at + k, b));
        e.tag = e.text.left(3);
        // Three characters of tag, four of length, five of start: "245002500043" is tag 245, 25
        // bytes from 43. Both numbers count bytes in either width, so they are added to `base`
        // undivided.
        const qint64 length = Number(QStringView(e.text).mid(3, 4)), start = Number(QStringView(e.text).mid(7, 5));
        if (length < 0 || start < 0 || base + start > bytes.size()) return r;
        e.field = bytes.mid(base + start, length);
        r.entries << e;
    }
    r.parsed = true;
    return r;
}

// Control characters would not show in a message, so a subfield delimiter comes out as <1F> and a
// field terminator as <1E>.
QString Shown(QStringView text) {
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// At most 48 bytes are shown, and for a longer run its full size follows. An empty run happens
// when one side only has extra bytes.
QString Hex(const QByteArray& bytes) {
    constexpr qsizetype kShown = 48;
    if (bytes.isEmpty()) return QStringLiteral("（无）");
    QString hex = QString::fromLatin1(bytes.left(kShown).toHex(' ').toUpper());
    if (bytes.size() > kShown) hex += QStringLiteral(" …（共%1字节）").arg(bytes.size());
    return hex;
}

// The run from the first differing element to the last: [from, toA) of a
// and [from, toB) of b; false when they are the same.
template <typename Seq>
bool Run(const Seq& a, const Seq& b, qsizetype& from, qsizetype& toA, qsizetype& toB) {
    if (a == b) return false;
    from = 0;
    while (from < a.size() && from < b.size() && a[from] == b[from]) ++from;
    // The tail may not reach back into the common start. For "AA" and "AAA" `from` is 2 and no
    // tail is left to take, so the run is empty in the first and one element in the second. "ABCD"
    // and "ABXXD" give [2, 3) and [2, 4).
    qsizetype tail = 0;
    while (tail < a.size() - from && tail < b.size() - from && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    toA = a.size() - tail;
    toB = b.size() - tail;
    return true;
}

// Turns the half-open run counted from 0 into positions counted from 1, ending with the longer
// side: from 2, toA 3, toB 4 reads as 3 to 4.
QString Range(qsizetype from, qsizetype toA, qsizetype toB, const QString& unit) {
    const qsizetype last = std::max(toA, toB);
    return from + 1 == last ? QStringLiteral("第%1%2").arg(from + 1).arg(unit)
                            : QStringLiteral("第%1至%2%3").arg(from + 1).arg(last).arg(unit);
}

// Each entry's key: its tag and which occurrence of the tag it is.
QList<QString> Keys(const Layout& r) {
    QHash<QString, int> seen;
    QList<QString> keys;
    // The count starts at 1 for each tag: 245, 500, 500 become "245#1", "500#1", "500#2".
    for (const Layout::Entry& e : r.entries) keys << e.tag + QLatin1Char('#') + QString::number(++seen[e.tag]);
    return keys;
}

// "245", or "245（第2个）" for the second field of the tag.
QString KeyName(const QString& key) {
    const QString tag = key.section(QLatin1Char('#'), 0, 0);
    const int n = key.section(QLatin1Char('#'), 1).toInt();
    return n == 1 ? tag : QStringLiteral("%1（第%2个）").arg(tag).arg(n);
}

QString FieldName(const QString& key) { return QStringLiteral("字段 ") + KeyName(key); }

// Without composing, a letter followed by a combining mark on one side would differ from the same
// letter in one character on the other.
QString FieldText(const QByteArray& field, const QString& charset) {
    QString text = DecodeBytes(ResolveCharset(charset, CharsetUse::Read), field.constData(), field.size());
    if (text.endsWith(QChar(kFieldTerminator))) text.chop(1);
    return text.normalized(QString::NormalizationForm_C);
}

}  // namespace

QStringList CompareRecords(const QString& name, const ComparedRecord& in, const ComparedRecord& out) {
    const bool sameCharset = in.charset.compare(out.charset, Qt::CaseInsensitive) == 0;
    // Equal bytes settle it only within one character set; in two, the same bytes can stand for
    // different text.
    if (sameCharset && in.bytes == out.bytes) return {};
    const int bIn = CharsetUnitWidth(in.charset), bOut = CharsetUnitWidth(out.charset);
    const Layout a = Read(in.bytes, bIn), b = Read(out.bytes, bOut);
    QStringList lines;
    auto say = [&](const QString& what) { lines << name + what; };

    // The leader, position by position; in two character sets the lengths
    // and the base address count other bytes.
    for (int p = 0; p < 24; ++p) {
        if (!sameCharset && ((p >= 0 && p <= 4) || (p >= 12 && p <= 16))) continue;
        // mid() past the end of a short leader gives an empty string, which is reported as （无）.
        const QString x = a.leader.mid(p, 1), y = b.leader.mid(p, 1);
        if (x != y)
            say(QStringLiteral("头标/%1：输入“%2”，输出“%3”")
                    .arg(p, 2, 10, QLatin1Char('0'))
                    .arg(x.isEmpty() ? QStringLiteral("（无）") : Shown(x),
                         y.isEmpty() ? QStringLiteral("（无）") : Shown(y)));
    }
    // The leader differences already found stay in the answer. When neither side parsed, the
    // message names the input.
    if (!a.parsed || !b.parsed) {
        // No structure to name the bytes by: the run that differs.
        qsizetype from = 0, toA = 0, toB = 0;
        if (sameCharset && Run(in.bytes, out.bytes, from, toA, toB))
            say(QStringLiteral("（%1不是完整的ISO 2709记录）：%2不同：输入 %3，输出 %4")
                    .arg(a.parsed ? QStringLiteral("输出") : QStringLiteral("输入"),
                         Range(from, toA, toB, QStringLiteral("字节")), Hex(in.bytes.mid(from, toA - from)),
                         Hex(out.bytes.mid(from, toB - from))));
        else if (!sameCharset)
            say(QStringLiteral("：%1不是完整的ISO 2709记录，未逐字段比较")
                    .arg(a.parsed ? QStringLiteral("输出") : QStringLiteral("输入")));
        return lines;
    }

    // The directory: its tags in order, then each entry.
    QStringList tagsA, tagsB;
    for (const auto& e : a.entries) tagsA << e.tag;
    for (const auto& e : b.entries) tagsB << e.tag;
    // The order counts too: 245 500 against 500 245 gives a line here even if the fields pair up
    // below.
    if (tagsA != tagsB) say(QStringLiteral("目次的字段不同：输入 %1，输出 %2").arg(tagsA.join(u' '), tagsB.join(u' ')));
    const QList<QString> keysA = Keys(a), keysB = Keys(b);
    for (qsizetype i = 0; i < keysA.size(); ++i) {
        // Pairing by key keeps one lost field from shifting all that follow. Among repeats it does
        // shift: if the first of two 500s is lost, the input's first is compared with the one
        // left, and its second is told as only in the input.
        const qsizetype j = keysB.indexOf(keysA[i]);
        if (j < 0) {
            say(QStringLiteral("%1只在输入中").arg(FieldName(keysA[i])));
            continue;
        }
        const Layout::Entry &x = a.entries[i], &y = b.entries[j];
        // The entry holds length and start, so one longer field also gives a line for later
        // entries whose start moved.
        if (sameCharset && x.text != y.text)
            say(QStringLiteral("目次项 %1：输入“%2”，输出“%3”").arg(KeyName(keysA[i]), Shown(x.text), Shown(y.text)));
        qsizetype from = 0, toA = 0, toB = 0;
        if (sameCharset) {
            if (Run(x.field, y.field, from, toA, toB))
                say(QStringLiteral("%1：%2不同：输入 %3，输出 %4")
                        .arg(FieldName(keysA[i]), Range(from, toA, toB, QStringLiteral("字节")),
                             Hex(x.field.mid(from, toA - from)), Hex(y.field.mid(from, toB - from))));
        } else {
            const QString tx = FieldText(x.field, in.charset), ty = FieldText(y.field, out.charset);
            if (Run(tx, ty, from, toA, toB))
                say(QStringLiteral("%1：%2不同：输入“%3”，输出“%4”")
                        .arg(FieldName(keysA[i]), Range(from, toA, toB, QStringLiteral("个字符")),
                             Shown(QStringView(tx).mid(from, toA - from)),
                             Shown(QStringView(ty).mid(from, toB - from))));
        }
    }
    for (const QString& key : keysB)
        if (!keysA.contains(key)) say(QStringLiteral("%1只在输出中").arg(FieldName(key)));
    if (sameCharset && a.terminator != b.terminator)
        say(QStringLiteral("记录结束符：输入 %1，输出 %2").arg(Hex(a.terminator), Hex(b.terminator)));

    // Bytes that none of the above names (between fields, say): every
    // difference is told.
    qsizetype from = 0, toA = 0, toB = 0;
    if (lines.isEmpty() && sameCharset && Run(in.bytes, out.bytes, from, toA, toB))
        say(QStringLiteral("：%1不同：输入 %2，输出 %3")
                .arg(Range(from, toA, toB, QStringLiteral("字节")), Hex(in.bytes.mid(from, toA - from)),
                     Hex(out.bytes.mid(from, toB - from))));
    return lines;
}

QList<QByteArray> SplitRecordFile(const QByteArray& file, int unitWidth) {
    const int width = unitWidth == 2 ? 2 : 1;
    QList<QByteArray> records;
    for (qsizetype pos = 0; pos < file.size();) {
        const char c = file[pos];
        // In two-byte units a line break or terminator takes its high byte with it, while a zero
        // byte is passed over singly.
        if (c == '\r' || c == '\n' || c == '\x1d' || c == 0) {
            pos += width == 2 && c != 0 ? 2 : 1;
            continue;
        }
        // Padding after the last record (blanks some files are filled with)
        // is no record.
        if (IsRecordFilePadding(file.constData() + pos, file.size() - pos, width)) break;
        const qsizetype size = Iso2709RecordSize(file.constData() + pos, file.size() - pos, width, true);
        // Where no record size can be found the split ends, and the bytes from there on give no
        // record. A positive size also makes sure the loop moves on.
        if (size <= 0) break;
        records << file.mid(pos, size);
        pos += size;
    }
    return records;
}
