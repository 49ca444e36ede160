#include "records/iso2709_writer.h"

#include "platform/error_reporter.h"
#include "platform/runtime_error.h"
#include "platform/text_helpers.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"

namespace {

constexpr int kInvalidCall = 5;
constexpr int kOverflow = 6;
constexpr QChar kFieldTerminator(0x1E);
constexpr QChar kRecordTerminator(0x1D);
constexpr QChar kDelimiter(0x1F);

struct WriteFault {
    int number;
    QString text;
    QString tag;
};

bool IsTag(const QString& tag) { return tag.size() == 3 && IsAsciiDigits(tag); }

// Whether bytes in the named character set are Unicode, as MARC 21
// leader/09 "a" says.
bool IsUnicodeCharsetName(const QString& charset) {
    const QString name = charset.toLower();
    return name == QLatin1String("ucs-2") || name == QLatin1String("unicode") || name == QLatin1String("utf-8") ||
           name == QLatin1String("unicode(utf-8)");
}

// Appends `value` (not negative) in decimal, zero-padded to `width` digits
// and never cut; written in place, as the directory takes three numbers a
// field.
void AppendDigits(QString& out, qsizetype value, int width) {
    char16_t digits[24];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int k = n; k < width; ++k) out += u'0';
    while (n > 0) out += QChar(digits[--n]);
}

QString Digits(qsizetype value, int width) {
    QString out;
    AppendDigits(out, value, width);
    return out;
}

QString Fit(const QString& text, qsizetype from, qsizetype width) {
    return text.mid(from, width).leftJustified(width, u' ', true);
}

class Writer {
public:
    Writer(const QString& charsetName, const QString& type, const colfield& record, MarcRecordKind kind)
        : m_charsetName(charsetName), m_type(type), m_record(record), m_kind(kind) {}

    QByteArray write() {
        const Charset charset = ResolveCharset(m_charsetName, CharsetUse::Write);  // throws for a bad name
        const qsizetype b = charset.unitWidth();
        if (m_record.count() == 0) throw WriteFault{kInvalidCall, QStringLiteral("记录中没有字段"), {}};

        int first = 1;
        QString status = QStringLiteral("     ");
        // Leader/17-19 (/19 only where the record type keeps it, blank
        // elsewhere).
        QString levels = QStringLiteral("   ");
        if (m_record.Item(1).id == QLatin1String("000")) {
            const QString& leader = m_record.Item(1).content;
            status = Fit(leader, 0, 5);
            levels = Fit(leader, 5, KeptLeaderLength(m_type) - 5).leftJustified(3, u' ');
            first = 2;
        }
        // A MARC 21 record in Unicode says so at leader/09, whatever the
        // record held there: under a blank leader/09 (MARC-8) a reader finds
        // MARC-8 characters in many UTF-8 sequences and reads other text.
        if (m_type == QLatin1String("usmarc") && IsUnicodeCharsetName(m_charsetName)) status[4] = u'a';
        const qsizetype n = m_record.count() - first + 1;

        QString directory;
        directory.reserve(n * 12 + 1);
        QByteArray data;
        QString text;
        qsizetype start = 0;
        for (int i = first; i <= m_record.count(); ++i) {
            const field& f = m_record.Item(i);
            if (!IsTag(f.id))
                throw WriteFault{kInvalidCall, QStringLiteral("字段号“%1”不是三位数字").arg(f.id), f.id};
            // "000" is the leader, written into the leader and nowhere else:
            // as a field it would be a second leader that a reader takes for
            // a field of that tag.
            if (f.id == QLatin1String("000"))
                throw WriteFault{kInvalidCall,
                                 QStringLiteral("记录的第 %1 个字段是字段 000（记录头标），不能写入；"
                                                "一条记录只有一个记录头标，它是记录的第一个字段")
                                     .arg(i),
                                 f.id};
            fieldText(f, text);
            const qsizetype before = data.size();
            const qsizetype bad = EncodeText(charset, text, data);
            if (bad >= 0)
                throw WriteFault{kInvalidCall,
                                 QStringLiteral("字段 %1 中的字符 %2 无法用字符集 %3 表示")
                                     .arg(f.id, DescribeCharacterAt(text, bad), m_charsetName),
                                 f.id};
            const qsizetype length = data.size() - before;
            if (length > kIso2709MaxFieldBytes)
                throw WriteFault{kOverflow,
                                 QStringLiteral("字段 %1 长 %2 字节，超过 ISO 2709 的上限 %3 字节")
                                     .arg(f.id).arg(length).arg(kIso2709MaxFieldBytes),
                                 f.id};
            directory += f.id;
            AppendDigits(directory, length, 4);
            AppendDigits(directory, start, 5);
            start += length;
        }
        directory += kFieldTerminator;

        const qsizetype base = b + 12 * b * n + 24 * b;
        const qsizetype total = start + base + b;
        if (total > kIso2709MaxRecordBytes)
            throw WriteFault{kOverflow,
                             QStringLiteral("记录长 %1 字节，超过 ISO 2709 的上限 %2 字节")
                                 .arg(total).arg(kIso2709MaxRecordBytes),
                             {}};
        const QString leader = Digits(total, 5) + status + QStringLiteral("22") + Digits(base, 5) + levels +
                               QStringLiteral("45") +
                               (m_type == QLatin1String("cnmarc") ? QStringLiteral("0 ") : QStringLiteral("00"));

        QByteArray out;
        out.reserve(total);
        // Leader and directory hold only digits, blanks, the tags and what the
        // "000" field gave; the leader parts are checked like any text.
        encodeOrFail(charset, leader + directory, out, QStringLiteral("000"));
        out += data;
        encodeOrFail(charset, QString(kRecordTerminator), out, {});
        if (out.size() != total)
            throw WriteFault{kInvalidCall, QStringLiteral("记录头标中的字符在字符集 %1 中不是单字节").arg(m_charsetName),
                             QStringLiteral("000")};
        // A leader alone would be written without a directory, which no
        // reader opens again (a leader the character set cannot write is
        // told first).
        if (HoldsNothingButItsLeader(m_record))
            throw WriteFault{kInvalidCall, kIso2709NothingButLeader + QStringLiteral("，写出的记录没有目次，不能再读出"),
                             QStringLiteral("000")};
        return out;
    }

private:
    void encodeOrFail(const Charset& charset, const QString& text, QByteArray& out, const QString& tag) {
        const qsizetype bad = EncodeText(charset, text, out);
        if (bad >= 0)
            throw WriteFault{kInvalidCall,
                             QStringLiteral("记录头标中的字符 %1 无法用字符集 %2 表示")
                                 .arg(DescribeCharacterAt(text, bad), m_charsetName),
                             tag};
    }

    // A subfield code is the one character after the bar, and it is written
    // as one byte (one unit in UTF-16): an ASCII character.  Anything else
    // -- no code, two characters, or a character of two or more bytes such
    // as "出" -- would put bytes after the delimiter that a reader takes
    // partly for data; the record is refused instead.
    void checkCode(const field& f, const QString& subid) {
        if (subid.size() == 2 && subid[1].unicode() < 0x80) return;
        QString why;
        if (subid.size() < 2) {
            why = QStringLiteral("字段 %1 中有子字段没有代码").arg(f.id);
        } else {
            QStringList wide;  // the code's characters beyond ASCII, as U+XXXX
            for (const char32_t c : QStringView(subid).mid(1).toUcs4())
                if (c >= 0x80) wide << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
            why = wide.isEmpty() ? QStringLiteral("字段 %1 的子字段代码“%2”多于一个字符").arg(f.id, subid)
                                 : QStringLiteral("字段 %1 的子字段代码“%2”（%3）不是单字节的 ASCII 字符")
                                       .arg(f.id, subid, wide.join(QStringLiteral("、")));
        }
        throw WriteFault{kInvalidCall, why + QStringLiteral("，不能写入；子字段代码应为一个字母或数字"), f.id};
    }

    // The field as it stands in the record: a control field's content, or a
    // data field's indicators and subfields; then the field terminator.  A
    // field with subfields is a data field whatever its indicators (missing
    // positions are written blank): written as a control field, its
    // subfields would be lost in its display text.
    void fieldText(const field& f, QString& text) {
        text.resize(0);  // keeps the buffer of the previous field
        if (f.indicator.isEmpty() && !f.subfields) {
            text += f.content;
            text += kFieldTerminator;
            return;
        }
        if (!f.subfields)
            throw WriteFault{kInvalidCall, QStringLiteral("字段 %1 有指示符但没有子字段").arg(f.id), f.id};
        if (f.indicator.size() > 2)
            throw WriteFault{kInvalidCall, QStringLiteral("字段 %1 的指示符“%2”超过两个字符").arg(f.id, f.indicator),
                             f.id};
        text += f.indicator;
        if (f.indicator.size() < 2) text += QStringView(u"  ").left(2 - f.indicator.size());
        const bool embedded = EmbedsFields(m_type, m_kind, f.id);
        const colsubfield& subs = *f.subfields;
        for (int k = 1; k <= subs.count(); ++k) {
            const subfield& s = subs.Item(k);
            if (s.subid.isEmpty()) continue;
            checkCode(f, s.subid);
            text += kDelimiter;
            text += QStringView(s.subid).mid(1, 1);
            if (embedded) {
                const qsizetype from = text.size();
                text += s.subcontent;
                for (qsizetype j = from; j < text.size(); ++j)
                    if (text[j] == u'|') text[j] = kDelimiter;
            } else {
                text += s.subcontent;
            }
        }
        text += kFieldTerminator;
    }

    const QString& m_charsetName;
    const QString& m_type;
    const colfield& m_record;
    const MarcRecordKind m_kind;
};

}  // namespace

QByteArray EncodeIso2709Record(const QString& charset, const QString& recordType, const colfield& record,
                               Iso2709WriteResult* result, std::optional<MarcRecordKind> kind) {
    Iso2709WriteResult local;
    Iso2709WriteResult& r = result ? *result : local;
    r = Iso2709WriteResult{};
    try {
        return Writer(charset, recordType, record, kind.value_or(RecordKindOf(record, recordType))).write();
    } catch (const WriteFault& f) {
        r.errorNumber = f.number;
        r.errorText = f.text;
        r.tag = f.tag;
    } catch (const RuntimeError& e) {
        r.errorNumber = e.number();
        r.errorText = e.description();
    } catch (const std::exception& e) {
        r.errorNumber = ErrNo::OutOfMemory;
        r.errorText = QString::fromLocal8Bit(e.what());
    }
    r.ok = false;
    return {};
}

QByteArray WriteIso2709Record(const QString& charset, const QString& recordType, const colfield& record,
                              Iso2709WriteResult* result, std::optional<MarcRecordKind> kind) {
    Iso2709WriteResult local;
    Iso2709WriteResult& r = result ? *result : local;
    QByteArray bytes = EncodeIso2709Record(charset, recordType, record, &r, kind);
    if (!r.ok) {
        MsgBox(QStringLiteral("marc记录出错"), vbOKOnly, ProductTitle());
        ShowErrorMessage(r.errorNumber, QString(), r.errorText);
    }
    return bytes;
}

void SetMarc21CodingFor(colfield& record, const QString& recordType, const QString& charset) {
    if (recordType != QLatin1String("usmarc") || record.count() == 0) return;
    field& leader = record.Item(1);
    if (leader.id != QLatin1String("000") || leader.content.size() <= 5) return;
    QChar& coding = leader.content[4];
    if (IsUnicodeCharsetName(charset)) coding = QLatin1Char('a');
    else if (coding == QLatin1Char('a')) coding = QLatin1Char(' ');
}
