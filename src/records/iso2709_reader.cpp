#include "records/iso2709_reader.h"

#include "platform/ascii_widen.h"
#include "platform/runtime_error.h"
#include "platform/text_helpers.h"
#include "records/charsets.h"
#include "records/leader_field.h"
#include "records/marc8_decoder.h"
#include "records/utf8_evidence.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr int kInvalidCall = 5;
constexpr QChar kFieldTerminator(0x1E);
constexpr QChar kRecordTerminator(0x1D);
constexpr QChar kDelimiter(0x1F);

// A fault that stops the reading.
struct ReadFault {
    int number;
    QString text;
};

// A number as the leader and directory write it: decimal digits, blanks
// allowed around them.  -1 when the text is not such a number.
qint64 ReadNumber(QStringView text) {
    // Plain digits, the usual case, need no trimming.
    if (!text.isEmpty() && text.size() <= 9) {
        qint64 v = 0;
        bool digits = true;
        for (QChar c : text) {
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            v = v * 10 + (c.unicode() - u'0');
        }
        if (digits) return v;
    }
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 9) return -1;
    qint64 v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Texts for the tags "000".."999" and the indicator pairs of printable ASCII
// characters over static storage: reading a field allocates neither, and
// copies of them share no reference count between threads.  Callers get
// copies, never the table's own objects.
QString TagText(QStringView tag) {
    static char16_t storage[1000][3];
    static const std::vector<QString> tags = [] {
        std::vector<QString> t(1000);
        for (int i = 0; i < 1000; ++i) {
            storage[i][0] = char16_t(u'0' + i / 100);
            storage[i][1] = char16_t(u'0' + i / 10 % 10);
            storage[i][2] = char16_t(u'0' + i % 10);
            t[size_t(i)] = QString::fromRawData(reinterpret_cast<const QChar*>(storage[i]), 3);
        }
        return t;
    }();
    return tags[size_t((tag[0].unicode() - u'0') * 100 + (tag[1].unicode() - u'0') * 10 + (tag[2].unicode() - u'0'))];
}

QString IndicatorText(QStringView text) {
    static char16_t storage[95 * 95][2];
    static const std::vector<QString> pairs = [] {
        std::vector<QString> t(95 * 95);
        for (int a = 0; a < 95; ++a)
            for (int b = 0; b < 95; ++b) {
                char16_t* p = storage[a * 95 + b];
                p[0] = char16_t(0x20 + a);
                p[1] = char16_t(0x20 + b);
                t[size_t(a * 95 + b)] = QString::fromRawData(reinterpret_cast<const QChar*>(p), 2);
            }
        return t;
    }();
    const char16_t a = text[0].unicode(), b = text[1].unicode();
    if (a >= 0x20 && a < 0x7F && b >= 0x20 && b < 0x7F) return pairs[size_t((a - 0x20) * 95 + (b - 0x20))];
    return text.left(2).toString();
}

bool IsTag(QStringView tag) { return tag.size() == 3 && IsAsciiDigits(tag); }

constexpr int kOverflow = 6;

// Whether the unit at byte `at` is `c` (in UTF-16 the unit c 00).
bool UnitAt(const char* data, qint64 at, int b, char c) { return data[at] == c && (b == 1 || data[at + 1] == 0); }

// Just past the first record terminator in [from, size), a whole unit on a
// unit boundary counted from the record's start; -1 when there is none.
qint64 FirstTerminatorEnd(const char* data, qint64 from, qint64 size, int b) {
    for (qint64 at = from; at < size;) {
        const void* hit = std::memchr(data + at, 0x1D, size_t(size - at));
        if (!hit) return -1;
        const qint64 i = static_cast<const char*>(hit) - data;
        if (b == 1) return i + 1;
        if (i % 2 == 0 && i + 1 < size && data[i + 1] == 0) return i + 2;
        at = i + 1;  // the high byte of a character, or a unit cut at the end
    }
    return -1;
}

// Whether a record may start at byte `at` (or the bytes end there, or what
// follows a record in a file: a line break, a blank or zero byte): the
// record before it ends there without its record terminator.
bool RecordMayStartAt(const char* data, qint64 at, qint64 size, int b) {
    if (at + b > size) return true;
    const auto c = static_cast<unsigned char>(data[at]);
    if (b == 2 && data[at + 1] != 0) return false;
    return (c >= '0' && c <= '9') || c == '\r' || c == '\n' || c == ' ' || c == 0;
}

// Up to a few hundred characters of the leader or directory, decoded.  When
// the bytes are plain ASCII in a character set that keeps ASCII as it is (the
// usual case) they are widened into a buffer on the stack instead of being
// decoded into a new text: the result is the same.
class SmallText {
public:
    SmallText(const Charset& charset, const char* data, qsizetype count) {
        const int b = charset.unitWidth();
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        const qsizetype units = count / b;
        bool plain = charset.keepsAscii();
        if (plain) {
            m_buffer.resize(units);
            char16_t* out = m_buffer.data();
            // One byte a unit: the ASCII run at the start in one go.
            qsizetype i = b == 1 ? WidenAsciiPrefix(p, units, out) : 0;
            for (; plain && i < units; ++i) {
                plain = p[i * b] < 0x80 && (b == 1 || p[i * b + 1] == 0);
                out[i] = char16_t(p[i * b]);
            }
        }
        if (plain) {
            m_view = QStringView(m_buffer.constData(), units);
        } else {
            m_whole = AppendDecodedBytes(charset, data, count, m_decoded);
            m_view = m_decoded;
        }
    }
    SmallText(const SmallText&) = delete;  // the view may point into the object itself
    SmallText& operator=(const SmallText&) = delete;
    QStringView view() const { return m_view; }
    // Whether every byte was text of the character set.
    bool whole() const { return m_whole; }

private:
    QVarLengthArray<char16_t, 512> m_buffer;
    QString m_decoded;
    QStringView m_view;
    bool m_whole = true;
};

class Reader {
public:
    Reader(const QString& charset, const QString& type, int flag, const QByteArray& bytes, Iso2709ReadResult& result)
        : m_charsetName(charset), m_type(type), m_flag(flag), m_bytes(bytes), m_result(result) {}

    // Fills `record` as far as the bytes allow; throws ReadFault (or
    // RuntimeError for a bad character-set name) at a fault.  With no
    // record the bytes are read and judged alike, and nothing is kept.
    void read(colfield* record) {
        const Charset charset = ResolveCharset(m_charsetName, CharsetUse::Read);  // throws for a bad name
        const int b = charset.unitWidth();
        const qsizetype size = m_bytes.size();
        if (size < 24 * b) throw ReadFault{ErrNo::SubscriptOutOfRange, QStringLiteral("记录短于记录头标")};
        const SmallText lengthText = decode(charset, 0, 5 * b);
        const qint64 declared = ReadNumber(lengthText.view());
        checkLength(declared, lengthText.view(), b);

        // Base address of the data.
        qint64 base = ReadNumber(decode(charset, 12 * b, 5 * b).view());
        if (base < 0) throw ReadFault{ErrNo::TypeMismatch, QStringLiteral("记录头标中的数据基地址不是数字")};
        if (b == 2 && base % 2 == 1) ++base;
        const qint64 directoryBytes = base - 25 * b;
        if (directoryBytes == 0) {
            // The leader, the directory's terminator and nothing more: what a
            // writer makes of a record whose every field was cut.
            m_result.nothingButLeader = true;
            throw ReadFault{kInvalidCall, kIso2709NothingButLeader + QStringLiteral("（记录没有目次）")};
        }
        if (directoryBytes < 0) throw ReadFault{kInvalidCall, QStringLiteral("记录没有目次")};
        if (24 * b + directoryBytes > size)
            throw ReadFault{ErrNo::SubscriptOutOfRange, QStringLiteral("目次超出记录数据")};
        const qint64 entries = directoryBytes / (12 * b);
        const SmallText directoryText = decode(charset, 24 * b, directoryBytes);
        const QStringView directory = directoryText.view();
        // The kept leader positions: /05-09, /17-18 and, where the record
        // type keeps it, /19 (records/leader_field.h).
        QString leader;
        {
            const qsizetype tail = KeptLeaderLength(m_type) - 5;
            const SmallText a = decode(charset, 5 * b, 5 * b), c = decode(charset, 17 * b, tail * b);
            leader.reserve(a.view().size() + c.view().size());
            leader += a.view();
            leader += c.view();
            if (!a.whole() || !c.whole()) m_result.undecodedFields << TagText(u"000");
        }

        // The bound is the record's own size -- its leader's length when that
        // is a number within the bytes -- not that of whatever follows it in
        // the buffer (a file padded after its record).
        qint64 ownSize = size;
        if (declared >= 24 * b && declared < size) ownSize = declared;

        // USMARC: "unicode(utf-8)" reads UTF-8; "utf-8" with a blank
        // leader/09 is MARC-8, unless the record's bytes are UTF-8
        // (Marc21BlankLeaderBytesAreUtf8: the rule record files are read by).
        Charset fields = charset;
        m_result.charset = m_charsetName;
        bool utf8ByBytes = false;
        if (m_type == QLatin1String("usmarc")) {
            if (m_charsetName == QLatin1String("unicode(utf-8)")) {
                m_result.charset = QStringLiteral("utf-8");
            } else if (m_charsetName == QLatin1String("utf-8") && leader.size() >= 5 && leader[4] == u' ') {
                utf8ByBytes = Marc21BlankLeaderBytesAreUtf8(m_bytes.constData(), ownSize, base);
                if (!utf8ByBytes) {
                    fields = ResolveCharset(QStringLiteral("MARC-8"), CharsetUse::Read);
                    m_result.charset = QStringLiteral("MARC-8");
                }
            }
        }

        const Fields layout{directory, entries, base, qint64(kIso2709ExpansionLimit) * ownSize};
        begin(record, leader, entries);
        readFields(record, fields, layout);
        // Said only of a record whose every field read whole as UTF-8 (a
        // directory that cuts a character leaves its field undecoded).
        m_result.utf8UnderBlankLeader = utf8ByBytes && m_result.undecodedFields.isEmpty();
    }

    // Whether the read came as far as the record's first field (its leader).
    bool begun() const { return m_begun; }

private:
    // Where the fields are: the directory's text and entries, the base
    // address of the data, and how much text the fields may make at most.
    struct Fields {
        QStringView directory;
        qint64 entries;
        qint64 base;
        qint64 textLimit;
    };

    // The record's format and its leader pseudo-field, with room for every
    // field at once (a record of 99,999 bytes has at most 8,333).
    void begin(colfield* record, const QString& leader, qint64 entries) {
        static const QString kNothing = QStringLiteral("nothing");
        m_begun = true;
        if (!record) return;
        SetRecordFormat(*record, m_type, 31, 1, m_flag);
        record->reserve(int(std::min<qint64>(entries, 10000)) + 1);
        record->append(TagText(u"000"), QString(), leader, m_type, kNothing);
    }

    // Appends the fields of the directory to `record`, their text decoded in
    // `fields`; throws ReadFault at a fault.
    void readFields(colfield* record, const Charset& fields, const Fields& layout) {
        static const QString kNothing = QStringLiteral("nothing");
        static const QString kExchange = QStringLiteral("org");
        const bool usmarc = m_type == QLatin1String("usmarc");
        const QStringView directory = layout.directory;
        const qint64 entries = layout.entries;
        const qint64 base = layout.base;
        const qint64 size = m_bytes.size();
        const qint64 textLimit = layout.textLimit;

        // The decoded text of a field: straight into a buffer of this thread
        // where the character set allows, else through a QString.
        thread_local std::vector<char16_t> buffer;
        thread_local QString text;
        const bool direct = fields.decodesIntoBuffer();
        qint64 textUnits = 0;
        for (qint64 i = 0; i < entries; ++i) {
            const QStringView entry = directory.mid(i * 12, 12);
            if (entry.size() < 12) break;
            const QStringView tag = entry.mid(0, 3);
            const qint64 length = ReadNumber(entry.mid(3, 4));
            const qint64 start = ReadNumber(entry.mid(7, 5));
            if (!IsTag(tag)) {
                m_result.illegalTags << tag.toString();
                if (m_result.status == Iso2709ReadResult::Ok) m_result.status = Iso2709ReadResult::Damaged;
                if (m_result.errorText.isEmpty()) {
                    m_result.errorText = QStringLiteral("非法字段号 %1").arg(tag);
                    m_textIsIllegalTag = true;
                }
                continue;
            }
            if (length < 0 || start < 0)
                throw ReadFault{ErrNo::TypeMismatch, QStringLiteral("字段 %1 的目次项不是数字").arg(tag)};
            const qint64 position = base + start;
            if (position >= size) {
                ++m_result.skippedFields;
                damaged(QStringLiteral("字段 %1 起始于记录数据之外").arg(tag));
                continue;
            }
            qint64 count = length;
            bool cut = false;
            if (position + count > size) {
                count = size - position;
                cut = true;
                ++m_result.cutFields;
                damaged(QStringLiteral("字段 %1 超出记录数据").arg(tag));
            }
            if (count <= 0) throw ReadFault{kInvalidCall, QStringLiteral("字段 %1 的长度为 0").arg(tag)};

            QStringView data;
            bool whole = true;
            qsizetype plainUnits = -1;
            if (direct || fields.kind == CharsetKind::Marc8) {
                if (buffer.size() < size_t(count)) buffer.resize(size_t(count));
                if (!direct) plainUnits = DecodePlainMarc8(m_bytes.constData() + position, count, buffer.data());
            }
            if (direct) {
                data = QStringView(buffer.data(), DecodeIntoBuffer(fields, m_bytes.constData() + position, count,
                                                                   buffer.data(), &whole));
            } else if (plainUnits >= 0) {
                // A MARC-8 field of plain ASCII: its own text.
                data = QStringView(buffer.data(), plainUnits);
            } else {
                text.resize(0);  // keeps the buffer for the next field
                whole = AppendDecodedBytes(fields, m_bytes.constData() + position, count, text);
                data = text;
            }
            // The field terminator goes when it is there; a field cut at the end
            // of the record also loses the record terminator.
            if (data.endsWith(kFieldTerminator)) {
                data.chop(1);
            } else if (cut || position + count == size) {
                if (data.endsWith(kRecordTerminator)) data.chop(1);
                if (data.endsWith(kFieldTerminator)) data.chop(1);
            }
            // Directory entries may point many times at the same bytes: a
            // record's text may grow to a few times its size, no further.
            textUnits += data.size();
            if (textUnits > textLimit) {
                m_result.unreadFields = int(entries - i);
                damaged(QStringLiteral("字段内容超过记录长度的 %1 倍，自字段 %2 起的 %3 个目次项未读")
                            .arg(kIso2709ExpansionLimit)
                            .arg(tag)
                            .arg(entries - i));
                break;
            }
            if (!whole) m_result.undecodedFields << TagText(tag);
            const bool controlTag = tag[0] == u'0' && tag[1] == u'0';
            // A data field whose subfields were all deleted is written as its
            // two indicators alone: it reads back as that data field.
            const bool indicatorsOnly = !controlTag && data.size() == 2;
            const bool control =
                !indicatorsOnly && ((usmarc && controlTag) || data.size() < 3 || data[2] != kDelimiter);
            if (!control && !indicatorsOnly) checkCodes(tag, data.mid(2));
            if (!record) continue;
            const QString tagText = TagText(tag);
            if (control) {
                // The field copies what it keeps: never the reading buffer.
                record->append(tagText, QString(), data, m_type, kNothing);
            } else {
                // The exchange content: from the first delimiter on.
                record->append(tagText, IndicatorText(data), data.mid(2), m_type, kExchange);
            }
        }
    }

    // Notes the subfield codes of a data field's exchange content (from its
    // first delimiter on) that the writer cannot give back.  The codes stand
    // where the record model takes them: the character after the first
    // delimiter, then the one after each delimiter found past the code
    // before it; in a CNMARC 4xx or 604 only the first, as every later
    // subfield there starts with a delimiter and "1" (the delimiters inside
    // its embedded fields are data of that subfield).
    void checkCodes(QStringView tag, QStringView content) {
        const qsizetype n = content.size();
        const bool linking = tag[0] == u'4' || (tag[0] == u'6' && tag[1] == u'0' && tag[2] == u'4');
        const bool embedded = linking && m_type == QLatin1String("cnmarc");
        for (qsizetype pos = 1; pos < n;) {
            const QChar code = content[pos];
            if (code.unicode() >= 0x80) {
                const bool pair = code.isHighSurrogate() && pos + 1 < n && content[pos + 1].isLowSurrogate();
                const qsizetype units = pair ? 2 : 1;
                m_result.unwritableCodes.append({TagText(tag), content.mid(pos, units).toString()});
            }
            if (embedded) break;
            const qsizetype next = content.indexOf(kDelimiter, pos + 1);
            if (next < 0) break;
            pos = next + 1;
        }
    }

    // A record longer than its leader can state is not read: its five
    // digits hold at most kIso2709MaxRecordBytes, so other systems write
    // such a record with a length that is not its own ("99999", "00000",
    // its number cut to five digits), and directory positions that cannot
    // reach the data past that point.  Its leader's length then ends
    // nowhere near its terminator, which lies further than any leader can
    // say.  A record whose length ends at its terminator is looked at no
    // further.
    void checkLength(qint64 declared, QStringView declaredText, int b) {
        const char* data = m_bytes.constData();
        const qint64 size = m_bytes.size();
        const bool lengthFits = declared >= 24 * b && declared <= size;
        if (lengthFits && UnitAt(data, declared - b, b, 0x1D)) return;
        const qint64 end = FirstTerminatorEnd(data, 24 * b, size, b);
        qint64 length = end;
        if (end < 0) {
            // No terminator: a record written without one ends at its
            // leader's length on its last field's terminator.
            if (lengthFits && UnitAt(data, declared - b, b, 0x1E)) return;
            length = size;
        }
        if (length <= kIso2709MaxRecordBytes) return;
        m_result.overlongBytes = length;
        m_result.overlongAtLeast = end < 0;
        m_result.leaderLength = declaredText.toString();
        throw ReadFault{kOverflow, Iso2709OverlongText(m_result, QStringLiteral("记录"))};
    }

    SmallText decode(const Charset& charset, qint64 from, qint64 count) const {
        if (count <= 0 || from < 0 || from + count > m_bytes.size())
            throw ReadFault{ErrNo::SubscriptOutOfRange, QStringLiteral("下标越界")};
        return SmallText(charset, m_bytes.constData() + from, count);
    }

    void damaged(const QString& why) {
        if (m_result.status == Iso2709ReadResult::Ok) m_result.status = Iso2709ReadResult::Damaged;
        // A field lost or cut is what a caller refuses a record for, never
        // its illegal tags (which it names apart): it takes the place of an
        // illegal tag's text.
        if (m_result.errorText.isEmpty() || m_textIsIllegalTag) {
            m_result.errorText = why;
            m_textIsIllegalTag = false;
        }
    }

    const QString& m_charsetName;
    const QString& m_type;
    int m_flag;
    const QByteArray& m_bytes;
    Iso2709ReadResult& m_result;
    bool m_begun = false;
    bool m_textIsIllegalTag = false;  // errorText names an illegal tag, not a lost field
};

// Reads the bytes into `record` (none: judged only), the result in `r`.
void RunReader(const QString& charset, const QString& recordType, int constraintflag, const QByteArray& bytes,
               colfield* record, Iso2709ReadResult& r, bool* begun) {
    r = Iso2709ReadResult{};
    Reader reader(charset, recordType, constraintflag, bytes, r);
    try {
        reader.read(record);
        if (begun) *begun = reader.begun();
        return;
    } catch (const ReadFault& f) {
        r.errorNumber = f.number;
        r.errorText = f.text;
    } catch (const RuntimeError& e) {
        r.errorNumber = e.number();
        r.errorText = e.description();
    } catch (const std::exception& e) {
        r.errorNumber = ErrNo::OutOfMemory;
        r.errorText = QString::fromLocal8Bit(e.what());
    }
    r.status = Iso2709ReadResult::Failed;
    if (begun) *begun = reader.begun();
}

}  // namespace

void SetRecordFormat(colfield& record, const QString& recordType, int subseparator, int submarclen,
                     int constraintflag) {
    record.marctype = recordType;
    record.subseparator = subseparator;
    record.submarclen = submarclen;
    record.constraintflag = constraintflag;
}

colfield ParseIso2709Record(const QString& charset, const QString& recordType, int constraintflag,
                            const QByteArray& bytes, Iso2709ReadResult* result) {
    Iso2709ReadResult local;
    colfield record;
    RunReader(charset, recordType, constraintflag, bytes, &record, result ? *result : local, nullptr);
    return record;
}

Iso2709ReadResult CheckIso2709Record(const QString& charset, const QString& recordType, const QByteArray& bytes,
                                     bool* hasField) {
    Iso2709ReadResult result;
    bool begun = false;
    RunReader(charset, recordType, 0, bytes, nullptr, result, &begun);
    if (hasField) *hasField = begun;
    return result;
}

QString Iso2709IllegalTagsNotice(const Iso2709ReadResult& result, const QString& record) {
    if (result.illegalTags.isEmpty()) return {};
    QStringList shown = result.illegalTags.mid(0, 20);
    if (result.illegalTags.size() > shown.size()) shown << QStringLiteral("…");
    return record + QStringLiteral("存在非法字段，相应字段号为") + shown.join(QStringLiteral("、")) +
           QStringLiteral(",系统将丢失该字段的信息");
}

QString Iso2709OverlongText(const Iso2709ReadResult& result, const QString& record) {
    if (result.overlongBytes <= 0) return {};
    // The leader's five characters as they stand (blanks and all), quoted.
    return QStringLiteral("%1%2 %3 字节，超过记录头标中五位数字的记录长度所能表示的 %4 字节（记录头标中的记录长度为“%5”）")
        .arg(record, result.overlongAtLeast ? QStringLiteral("长于") : QStringLiteral("长"))
        .arg(result.overlongBytes)
        .arg(kIso2709MaxRecordBytes)
        .arg(result.leaderLength);
}

QString Iso2709UndecodedNotice(const Iso2709ReadResult& result, const QString& record) {
    if (result.undecodedFields.isEmpty()) return {};
    QStringList tags;
    for (const QString& tag : result.undecodedFields)
        if (!tags.contains(tag)) tags << tag;
    QStringList shown = tags.mid(0, 20);
    if (tags.size() > shown.size()) shown << QStringLiteral("…");
    return QStringLiteral("%1的字段 %2 不能以%3编码读出").arg(record, shown.join(QStringLiteral("、")), result.charset);
}

qsizetype Iso2709RecordSize(const char* data, qsizetype size, int unitWidth, bool atEnd) {
    const int b = unitWidth == 2 ? 2 : 1;
    if (size <= 0) return 0;
    if (size < 5 * b) return atEnd ? size : 0;
    // The record length: five digits (each b bytes, the digit in the low byte).
    qint64 length = 0;
    bool number = true;
    for (int k = 0; k < 5; ++k) {
        const auto lo = static_cast<unsigned char>(data[k * b]);
        const bool highZero = b == 1 || data[k * b + 1] == 0;
        if (lo < '0' || lo > '9' || !highZero) {
            number = false;
            break;
        }
        length = length * 10 + (lo - '0');
    }
    const qsizetype scanned = std::min(size, kIso2709RecordScanLimit);
    if (number && length >= 24 * b) {
        if (length > size) return atEnd ? size : 0;
        if (UnitAt(data, length - b, b, 0x1D)) return length;
        // A record written without its terminator ends on its last field's.
        if (UnitAt(data, length - b, b, 0x1E) && RecordMayStartAt(data, length, size, b)) return length;
        // The length ends no record: the next terminator decides.  One past
        // what a leader can state ends a record longer than its leader can
        // state (which the reader names); one before it leaves the record
        // to its leader's word.
        const qint64 end = FirstTerminatorEnd(data, 24 * b, scanned, b);
        if (end < 0) return !atEnd && size < kIso2709RecordScanLimit ? 0 : length;
        return end > kIso2709MaxRecordBytes ? qsizetype(end) : length;
    }
    // No usable length: up to the next record terminator.
    const qint64 end = FirstTerminatorEnd(data, 0, scanned, b);
    if (end >= 0) return qsizetype(end);
    if (size >= kIso2709RecordScanLimit) return kIso2709RecordScanLimit;
    return atEnd ? size : 0;
}

QString Iso2709UnwritableCodesText(const Iso2709ReadResult& result) {
    if (result.unwritableCodes.isEmpty()) return {};
    constexpr int kShown = 5;
    QStringList shown;
    for (const Iso2709ReadResult::CodeFault& f : result.unwritableCodes) {
        if (shown.size() == kShown) {
            shown << QStringLiteral("…");
            break;
        }
        QStringList points;  // the code's character as U+XXXX
        for (const char32_t c : QStringView(f.code).toUcs4())
            points << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        shown << QStringLiteral("字段 %1 的子字段代码“|%2”（%3）").arg(f.tag, f.code, points.join(QStringLiteral("、")));
    }
    return shown.join(QStringLiteral("、"));
}

namespace {

// The unit at unit index `i` of a record of unit width `w` as an ASCII
// character, or -1 when it is none (UTF-16: a high byte other than 0).
int AsciiUnit(const QByteArray& bytes, qsizetype i, int w) {
    const qsizetype at = i * w;
    if (at + w > bytes.size()) return -1;
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c >= 0x80 || (w == 2 && bytes[at + 1] != 0)) return -1;
    return c;
}

// The number of `count` units from unit `i` as the reader takes it (digits,
// blanks around them); -1 when it is none.
qint64 UnitNumber(const QByteArray& bytes, qsizetype i, int count, int w) {
    QString text;
    for (int k = 0; k < count; ++k) {
        const int c = AsciiUnit(bytes, i + k, w);
        if (c < 0) return -1;
        text += QChar(c);
    }
    text = text.trimmed();
    if (text.isEmpty()) return -1;
    qint64 v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Writes `value` as `count` digits from unit `i`; false when it needs more.
bool PutUnitNumber(QByteArray& bytes, qsizetype i, int count, int w, qint64 value) {
    if (value < 0) return false;
    const QByteArray digits = QByteArray::number(value).rightJustified(count, '0');
    if (digits.size() != count) return false;
    for (int k = 0; k < count; ++k) {
        bytes[(i + k) * w] = digits[k];
        if (w == 2) bytes[(i + k) * w + 1] = 0;
    }
    return true;
}

}  // namespace

QByteArray Iso2709WithoutIllegalTags(const QString& charset, const QByteArray& bytes) {
    int w = 1;
    try {
        w = ResolveCharset(charset, CharsetUse::Read).unitWidth();
    } catch (const std::exception&) {
        return {};
    }
    const qsizetype size = bytes.size();
    if (size < 24 * w) return {};
    // Where the reader takes the data and the directory to be.
    const qint64 base = UnitNumber(bytes, 12, 5, w);
    if (base < 0) return {};
    const qint64 baseBytes = w == 2 && base % 2 == 1 ? base + 1 : base;
    const qint64 directoryBytes = baseBytes - 25 * w;
    if (directoryBytes <= 0 || 24 * w + directoryBytes > size) return {};
    const qint64 entries = directoryBytes / (12 * w);
    // In a one-byte character set a directory byte beyond ASCII may start a
    // character of several bytes, and the reader's entries would no longer
    // stand where the bytes' do; in UTF-16 every unit is one character.
    if (w == 1)
        for (qint64 i = 24; i < 24 + entries * 12; ++i)
            if (AsciiUnit(bytes, i, w) < 0) return {};

    struct Entry {
        qint64 unit;  // the entry's first unit
        bool illegal;
        qint64 length;
        qint64 start;
    };
    std::vector<Entry> list;
    list.reserve(size_t(entries));
    int illegal = 0;
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 unit = 24 + i * 12;
        bool tag = true;
        for (int k = 0; k < 3; ++k) {
            const int c = AsciiUnit(bytes, unit + k, w);
            tag = tag && c >= '0' && c <= '9';
        }
        list.push_back({unit, !tag, UnitNumber(bytes, unit + 3, 4, w), UnitNumber(bytes, unit + 7, 5, w)});
        if (!tag) ++illegal;
    }
    if (illegal == 0) return bytes;

    // The data bytes: 1 where a kept field lies, 2 where only the fields of
    // illegal tags lie (those go); a field's bytes are taken out only when
    // they lie whole inside the data (and in UTF-16 on whole units).
    const qint64 dataSize = size - baseBytes;
    if (dataSize < 0) return {};  // a base address past the record's bytes
    std::vector<char> mark(size_t(dataSize), 0);
    const auto inData = [&](const Entry& e) {
        return e.length > 0 && e.start >= 0 && e.start + e.length <= dataSize &&
               (w == 1 || (e.start % 2 == 0 && e.length % 2 == 0));
    };
    for (const Entry& e : list) {
        if (e.illegal || e.start < 0 || e.length < 0) continue;
        const qint64 end = std::min(e.start + e.length, dataSize);
        for (qint64 k = e.start; k < end; ++k) mark[size_t(k)] = 1;
    }
    for (const Entry& e : list) {
        if (!e.illegal || !inData(e)) continue;
        for (qint64 k = e.start; k < e.start + e.length; ++k)
            if (mark[size_t(k)] == 0) mark[size_t(k)] = 2;
    }
    // Removed bytes before each data position.
    std::vector<qint64> removedBefore(size_t(dataSize) + 1, 0);
    for (qint64 k = 0; k < dataSize; ++k)
        removedBefore[size_t(k) + 1] = removedBefore[size_t(k)] + (mark[size_t(k)] == 2);
    const qint64 removedData = removedBefore[size_t(dataSize)];
    const qint64 removedDirectory = qint64(illegal) * 12 * w;

    QByteArray out;
    out.reserve(size - removedDirectory - removedData);
    out.append(bytes.constData(), 24 * w);
    for (const Entry& e : list) {
        if (e.illegal) continue;
        const qsizetype at = out.size();
        out.append(bytes.constData() + e.unit * w, 12 * w);
        // A kept field after removed bytes starts earlier by as many.
        if (e.start >= 0 && e.start <= dataSize && removedBefore[size_t(e.start)] > 0 &&
            !PutUnitNumber(out, at / w + 7, 5, w, e.start - removedBefore[size_t(e.start)]))
            return {};
    }
    // The rest of the directory (its terminator) as it stands.
    out.append(bytes.constData() + (24 + entries * 12) * w, baseBytes - (24 + entries * 12) * w);
    for (qint64 k = 0; k < dataSize; ++k)
        if (mark[size_t(k)] != 2) out.append(bytes[baseBytes + k]);

    if (!PutUnitNumber(out, 12, 5, w, base - removedDirectory)) return {};
    const qint64 declared = UnitNumber(bytes, 0, 5, w);
    if (declared >= 0 && !PutUnitNumber(out, 0, 5, w, std::max<qint64>(declared - removedDirectory - removedData, 0)))
        return {};
    return out;
}
