/*
 * Keeps databases of MARC records in memory and answers searches, index scans and uploads on them.
 * addDatabase cuts a file into records, and IndexRecord stores each record's normalised values
 * under the number of the search use they serve. match and scan put their term through the same
 * Normalise, so index and query only meet if both use the same rules. update parses an uploaded
 * record, then refuses it, reports a duplicate, changes a held record or stores a new one; what it
 * keeps is indexed again. Record bytes stay in the database's own character set and are decoded
 * for the index by way of UTF-8.
 */
#include "catalogue.h"
#include "server.h"

#include <QFile>
#include <QRegularExpression>

#include <yaz/yaz-iconv.h>

#include <algorithm>

namespace {

// A name not listed here counts as UTF-8. Several names share one result ("ucs-2" and "utf-16"),
// so callers compare results with qstrcmp to learn whether two character sets are really the same.
const char* IconvName(const QString& charset) {
    const QString c = charset.toLower();
    if (c == QLatin1String("gbk")) return "GBK";
    if (c == QLatin1String("marc-8") || c == QLatin1String("marc8")) return "MARC8";
    if (c == QLatin1String("ucs-2") || c == QLatin1String("utf-16")) return "UTF-16BE";
    return "UTF-8";
}

// The input comes back unchanged when both names are equal, and also when YAZ has no converter for
// the pair.
QByteArray Iconv(const QByteArray& in, const char* to, const char* from) {
    if (qstrcmp(to, from) == 0) return in;
    yaz_iconv_t cd = yaz_iconv_open(to, from);
    if (!cd) return in;
    QByteArray out;
    char buffer[4096];
    char* inp = const_cast<char*>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = yaz_iconv(cd, &inp, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - oLeft));
        if (r == static_cast<size_t>(-1)) {
            // A full buffer is no error in the text: its contents are already appended, and the
            // next turn goes on with an empty one.
            if (yaz_iconv_error(cd) == YAZ_ICONV_E2BIG) continue;
            out.append('?');  // skip what does not convert
            ++inp;
            --inLeft;
        }
    }
    // A call without input makes the converter give out what it still holds back, such as a
    // character waiting for its marks or a closing escape sequence. Without it the end of the text
    // could be lost.
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    yaz_iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - oLeft));
    yaz_iconv_close(cd);
    return out;
}

// Gives -1 when the digits run past the end or one of them is no digit, so callers test for a
// negative value before using it as a length or address.
int DigitsAt(const QByteArray& b, int pos, int n) {
    if (pos + n > b.size()) return -1;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = b[pos + i];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Digits(25, 4) gives "0025". A value with more digits than `width` is not cut, so it must fit, or
// what follows it in the leader or directory moves.
QByteArray Digits(int value, int width) {
    return QByteArray::number(value).rightJustified(width, '0');
}

// Subfields of a data field: (code, value).
std::vector<std::pair<char, QByteArray>> Subfields(const QByteArray& data) {
    std::vector<std::pair<char, QByteArray>> out;
    // The piece before the first delimiter is the indicators, which mid(1) drops. "10", then $a
    // "Title" and $b "rest", gives ('a', "Title") and ('b', "rest"). A delimiter with nothing
    // after it is left out.
    for (const QByteArray& part : data.split('\x1F').mid(1))
        if (!part.isEmpty()) out.emplace_back(part[0], part.mid(1));
    return out;
}

// The first three characters of an entry are the tag, the others the subfield codes that count:
// "245ab" takes 245 $a and $b but not $c.
bool Wanted(const QByteArray& tag, char code, const char* const* list) {
    for (const char* const* p = list; *p; ++p) {
        const char* spec = *p;  // "245ab"
        if (tag == QByteArray(spec, 3) && strchr(spec + 3, code)) return true;
    }
    return false;
}

// The kCn lists serve databases whose syntax is unimarc, the kUs lists the others. Wanted stops
// only at the closing nullptr, so each list must keep it.
const char* const kUsTitle[] = {"245ab", "246a", "130a", "240a", nullptr};
const char* const kUsAuthor[] = {"100a", "110a", "111a", "700a", "710a", "711a", nullptr};
const char* const kUsIsbn[] = {"020a", nullptr};
const char* const kUsIssn[] = {"022a", nullptr};
const char* const kUsHeading[] = {"100a", "110a", "111a", "130a", "150a", "151a", nullptr};
const char* const kCnTitle[] = {"200ae", "500a", "517a", nullptr};
const char* const kCnAuthor[] = {"200f", "700a", "701a", "702a", "710a", "711a", "712a", nullptr};
const char* const kCnIsbn[] = {"010a", nullptr};
const char* const kCnIssn[] = {"011a", nullptr};
const char* const kCnHeading[] = {"200a", "210a", "215a", "220a", "230a", "250a", nullptr};

// `truncation` carries the Z39.50 truncation attribute. Both texts are expected to have gone
// through Normalise, as the comparisons heed case and spacing.
bool Matches(const QString& value, const QString& term, int truncation) {
    switch (truncation) {
    // Right truncation works on the whole value or on a single word: "hou" finds "the red house".
    case 1: {
        if (value.startsWith(term)) return true;
        for (const QString& w : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (w.startsWith(term)) return true;
        return false;
    }
    case 2: return value.endsWith(term);
    // No truncation: a one-word term must equal a word of the value, while a term of several words
    // must equal the value as a whole.
    case 100: {
        if (value == term) return true;
        for (const QString& w : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (w == term) return true;
        return false;
    }
    case 101: {
        QString pattern = QRegularExpression::escape(term);
        // escape() has already put a backslash before the signs, so the escaped forms are what is
        // replaced: "ho#e" becomes "ho\#e" and then "ho.*e". Escaping afterwards would undo the
        // wildcards. The pattern is not anchored and may match inside the value.
        pattern.replace(QLatin1String("\\#"), QLatin1String(".*")).replace(QLatin1String("\\?"), QLatin1String("."));
        return QRegularExpression(pattern).match(value).hasMatch();
    }
    default: return value.contains(term);  // 0 (none given) and 3: anywhere
    }
}

}  // namespace

QString DecodeBytes(const QByteArray& bytes, const QString& charset) {
    // MARC-8 gives combining marks after their letters; compare in composed form.
    return QString::fromUtf8(Iconv(bytes, "UTF-8", IconvName(charset))).normalized(QString::NormalizationForm_C);
}

QByteArray EncodeText(const QString& text, const QString& charset) {
    return Iconv(text.toUtf8(), IconvName(charset), "UTF-8");
}

QByteArray ConvertRecord(const QByteArray& record, const QString& from, const QString& to) {
    if (QString::compare(from, to, Qt::CaseInsensitive) == 0) return record;
    // Between byte character sets the fields are converted one by one and
    // the directory is made again: their lengths change (a GBK character
    // takes two bytes, in UTF-8 three).  A record that does not parse is
    // converted whole.
    // A UTF-16 record whose leader and directory count bytes (two a
    // character) becomes a byte-charset record field by field.
    if (qstrcmp(IconvName(from), "UTF-16BE") == 0 && qstrcmp(IconvName(to), "UTF-16BE") != 0) {
        // As a QString the record has one index per two-byte unit, so the byte counts in its
        // leader and directory are halved below.
        const QString text = QString::fromUtf8(Iconv(record, "UTF-8", "UTF-16BE"));
        const QByteArray ascii = text.toLatin1();  // leader and directory are digits and letters
        // A base address of 00098 becomes 49: 24 leader characters, two entries and the
        // terminator. One that is no number comes out as 0 and ends at the test for less than 25
        // below.
        const int base = DigitsAt(ascii, 12, 5) / 2;
        std::vector<MarcField> out;
        for (int pos = 24; pos + 12 <= base - 1 && pos + 12 <= ascii.size(); pos += 12) {
            if (text.at(pos) == QChar(0x1E)) break;
            const int len = DigitsAt(ascii, pos + 3, 4) / 2;
            const int start = DigitsAt(ascii, pos + 7, 5) / 2;
            // An entry that is empty or points outside the text gives the whole record back
            // unconverted rather than with a field missing.
            if (len < 1 || start < 0 || base + start + len > text.size()) return record;
            QString data = text.mid(base + start, len);
            if (data.endsWith(QChar(0x1E))) data.chop(1);
            out.push_back({ascii.mid(pos, 3), Iconv(data.toUtf8(), IconvName(to), "UTF-8")});
        }
        if (base < 25) return record;
        // Lengths, starts and base address are counted anew from the converted bytes; the old ones
        // do not matter any more.
        return BuildIso2709(ascii.left(24), out);
    }
    QByteArray leader;
    std::vector<MarcField> fields;
    // A byte-charset record goes out in UTF-16 as the union catalogue writes
    // one: field by field, its leader and directory counting bytes (two a
    // character), as the other way above reads it.
    if (qstrcmp(IconvName(to), "UTF-16BE") == 0 && qstrcmp(IconvName(from), "UTF-16BE") != 0 &&
        ParseIso2709(record, &leader, &fields)) {
        QString directory, data;
        for (const MarcField& f : fields) {
            const QString body = QString::fromUtf8(Iconv(f.data, "UTF-8", IconvName(from))) + QChar(0x1E);
            // Length and start are in bytes, terminator included: five characters make a body of
            // six and a length of 0012. `data` must be measured before the body is added, since
            // its size so far is the field's start.
            directory += QString::fromLatin1(f.tag.left(3) + Digits(static_cast<int>(body.size() * 2), 4) +
                                             Digits(static_cast<int>(data.size() * 2), 5));
            data += body;
        }
        directory += QChar(0x1E);
        // `directory` already ends in its terminator here. Two entries make 25 characters, so the
        // base address is 2 * (24 + 25) = 98.
        const int base = 2 * (24 + static_cast<int>(directory.size()));
        const int total = base + 2 * (static_cast<int>(data.size()) + 1);
        // Padding or cutting to exactly 24 makes sure positions 0 to 4 and 12 to 16 exist to be
        // replaced.
        QByteArray l = leader.leftJustified(24, ' ', true);
        l.replace(0, 5, Digits(total, 5));
        l.replace(12, 5, Digits(base, 5));
        const QString text = QString::fromLatin1(l) + directory + data + QChar(0x1D);
        return Iconv(text.toUtf8(), "UTF-16BE", "UTF-8");
    }
    const bool ucs2 = qstrcmp(IconvName(from), "UTF-16BE") == 0 || qstrcmp(IconvName(to), "UTF-16BE") == 0;
    // UTF-16 gets this far when the byte record did not parse, or when both names mean UTF-16, in
    // which case Iconv returns the bytes as they are.
    if (ucs2 || !ParseIso2709(record, &leader, &fields)) return Iconv(record, IconvName(to), IconvName(from));
    for (MarcField& f : fields) f.data = Iconv(f.data, IconvName(to), IconvName(from));
    return BuildIso2709(leader, fields);
}

// Checks the leader's numbers and each entry against the record's own length; bytes after that
// length are allowed and ignored. A bad entry may leave `leader` and `fields` partly filled, so
// they count only when the result is true.
bool ParseIso2709(const QByteArray& record, QByteArray* leader, std::vector<MarcField>* fields) {
    if (record.size() < 25) return false;
    const int length = DigitsAt(record, 0, 5);
    const int base = DigitsAt(record, 12, 5);
    // 25 is the least for both numbers: the leader's 24 bytes and one terminator. A -1 from
    // DigitsAt falls out here too.
    if (length < 25 || length > record.size() || base < 25 || base > length) return false;
    *leader = record.left(24);
    fields->clear();
    // The byte before the base address is the directory's terminator, so entries must end ahead of
    // it. With a base of 49 they are read at 24 and 36.
    for (int pos = 24; pos + 12 <= base - 1; pos += 12) {
        if (record[pos] == '\x1E') break;
        const int len = DigitsAt(record, pos + 3, 4);
        const int start = DigitsAt(record, pos + 7, 5);
        if (len < 0 || start < 0 || base + start + len > length) return false;
        QByteArray data = record.mid(base + start, len);
        // Fields are held without their terminator; BuildIso2709 puts it back and counts it.
        if (data.endsWith('\x1E')) data.chop(1);
        fields->push_back({record.mid(pos, 3), data});
    }
    return true;
}

// Field data comes without terminators. Fields of 5 and 10 bytes get lengths 0006 and 0011 and
// starts 00000 and 00006; the base address is 24 + 25 = 49 and the total 49 + 17 + 1 = 67.
QByteArray BuildIso2709(const QByteArray& leader, const std::vector<MarcField>& fields) {
    QByteArray directory, data;
    for (const MarcField& f : fields) {
        const QByteArray body = f.data + '\x1E';
        directory += f.tag.left(3) + Digits(static_cast<int>(body.size()), 4) + Digits(static_cast<int>(data.size()), 5);
        data += body;
    }
    directory += '\x1E';
    const int base = 24 + static_cast<int>(directory.size());
    const int total = base + static_cast<int>(data.size()) + 1;
    QByteArray l = leader.leftJustified(24, ' ', true);
    l.replace(0, 5, Digits(total, 5));
    l.replace(12, 5, Digits(base, 5));
    // These leader positions describe the layout written here, two indicators, two-character
    // subfield codes and entries of 4 and 5 digits, so they are set whatever the given leader had.
    l.replace(10, 2, "22");
    l.replace(20, 4, "4500");
    return l + directory + data + '\x1D';
}

// Makes forms that should be found alike the same: "Title /" and "title" both give "title". For an
// ISBN or ISSN hyphens and blanks go as well, so "0-306-40615-2" becomes "0306406152". The result
// depends on `use`, so a term must be normalised with the use it is searched under.
QString Catalogue::Normalise(const QString& s, int use) {
    QString t = s.normalized(QString::NormalizationForm_C).toLower().simplified();
    if (use == UseIsbn || use == UseIssn) t.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    while (!t.isEmpty() && QStringLiteral(" /:;,.=").contains(t.back())) t.chop(1);
    return t.trimmed();
}

void Catalogue::IndexRecord(const Database& db, ServerRecord* rec) {
    // Clearing first lets the same record be indexed again after its bytes change. A record that
    // does not parse is left with no index and is not found by a search.
    rec->index.clear();
    rec->shown.clear();
    QByteArray leader;
    std::vector<MarcField> fields;
    if (!ParseIso2709(rec->bytes, &leader, &fields)) return;
    const bool cn = db.syntax == QLatin1String("unimarc");
    // `index` and `shown` grow together, so the same position in both belongs to one value; scan
    // relies on this to find the text to show. A value with nothing left after normalising goes
    // into neither.
    auto add = [rec](int use, const QString& value) {
        const QString n = Normalise(value, use);
        if (n.isEmpty()) return;
        rec->index[use] << n;
        QString shownValue = value.simplified();
        while (!shownValue.isEmpty() && QStringLiteral(" /:;,.=").contains(shownValue.back())) shownValue.chop(1);
        rec->shown[use] << shownValue;
    };
    for (const MarcField& f : fields) {
        // Control fields have no subfields. Of them only 001 is indexed, and it is left out of
        // UseAny.
        if (f.tag.startsWith("00")) {
            const QString value = DecodeBytes(f.data, db.charset);
            if (f.tag == "001") {
                rec->controlNumber = value.trimmed();
                add(UseControlNumber, value);
            }
            continue;
        }
        for (const auto& [code, raw] : Subfields(f.data)) {
            const QString value = DecodeBytes(raw, db.charset);
            add(UseAny, value);
            if (Wanted(f.tag, code, cn ? kCnTitle : kUsTitle)) add(UseTitle, value);
            if (Wanted(f.tag, code, cn ? kCnAuthor : kUsAuthor)) add(UseAuthor, value);
            // A heading of an authority record is found under author and under title. A tag that
            // is also in the author list is entered twice there, which scan evens out.
            if (db.authority && Wanted(f.tag, code, cn ? kCnHeading : kUsHeading)) {
                add(UseAuthor, value);
                add(UseTitle, value);
            }
            if (Wanted(f.tag, code, cn ? kCnIsbn : kUsIsbn)) add(UseIsbn, value);
            if (Wanted(f.tag, code, cn ? kCnIssn : kUsIssn)) add(UseIssn, value);
        }
    }
}

// Takes a spec such as "books=books.mrc,syntax=unimarc,charset=gbk". On failure `error` is set and
// no database is added, as the new one joins the list only at the end.
bool Catalogue::addDatabase(const QString& spec, QString* error) {
    const QStringList parts = spec.split(QLatin1Char(','));
    const qsizetype eq = parts[0].indexOf(QLatin1Char('='));
    if (eq <= 0) {
        *error = QStringLiteral("database spec without NAME=FILE: %1").arg(spec);
        return false;
    }
    Database db;
    db.name = parts[0].left(eq);
    const QString file = parts[0].mid(eq + 1);
    int recordClass = 0;
    // The options come before the file is read because IndexRecord needs the syntax, the character
    // set and the authority mark.
    for (const QString& opt : parts.mid(1)) {
        if (opt.startsWith(QLatin1String("syntax="))) db.syntax = opt.mid(7).toLower();
        else if (opt.startsWith(QLatin1String("charset="))) db.charset = opt.mid(8).toLower();
        else if (opt == QLatin1String("authority")) db.authority = true;
        else if (opt.startsWith(QLatin1String("class="))) recordClass = opt.mid(6).toInt();
        else if (opt.startsWith(QLatin1String("digit="))) db.digit = opt.mid(6).toInt();
        else {
            *error = QStringLiteral("unknown database option %1").arg(opt);
            return false;
        }
    }
    // "NAME=" with no file makes a database without records.
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(file);
            return false;
        }
        const QByteArray all = f.readAll();
        qsizetype pos = 0;
        while (pos < all.size()) {
            const int len = DigitsAt(all, static_cast<int>(pos), 5);
            // Records are cut by the length in their first five digits. The lower limit also
            // catches a length that is no number and keeps `pos` moving.
            if (len < 25 || pos + len > all.size()) {
                *error = QStringLiteral("%1: broken record at byte %2").arg(file).arg(pos);
                return false;
            }
            ServerRecord rec;
            rec.bytes = all.mid(pos, len);
            rec.recordClass = recordClass;
            IndexRecord(db, &rec);
            db.records.push_back(std::move(rec));
            pos += len;
            while (pos < all.size() && (all[pos] == '\n' || all[pos] == '\r')) ++pos;
        }
    }
    // The lock is taken after reading and indexing, so a large file does not hold up other
    // threads.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_databases.push_back(std::move(db));
    return true;
}

// `syntax` is kept as given, unlike in addDatabase, and is compared exactly elsewhere, so it
// should be lower case.
bool Catalogue::addEmptyDatabase(const QString& name, const QString& syntax, const QString& charset, bool authority) {
    Database db;
    db.name = name;
    db.syntax = syntax;
    db.charset = charset;
    db.authority = authority;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_databases.push_back(std::move(db));
    return true;
}

// `syntax` must be "usmarc" or "unimarc" to be matched in findForUpdate, and `target` is looked up
// by name only then. The first fitting route wins.
void Catalogue::routeUpdates(const QString& name, const QString& syntax, const QString& target) {
    m_updateRoutes.push_back({name, syntax, target});
}

// Names may repeat; this gives the first, and findForUpdate tells them apart by syntax.
int Catalogue::find(const QString& name) const {
    for (size_t i = 0; i < m_databases.size(); ++i)
        if (m_databases[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

int Catalogue::findForUpdate(const QString& name, const QString& syntaxOid) const {
    // The Z39.50 object identifiers of the two record syntaxes; another one leaves `wanted` empty.
    const QString wanted = syntaxOid == QLatin1String("1.2.840.10003.5.10")  ? QStringLiteral("usmarc")
                           : syntaxOid == QLatin1String("1.2.840.10003.5.1") ? QStringLiteral("unimarc")
                                                                              : QString();
    // A fitting route decides alone: if its target does not exist the answer is -1, with no
    // fallback to the name.
    for (const UpdateRoute& r : m_updateRoutes)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0 && r.syntax == wanted) return find(r.target);
    int first = -1;
    for (size_t i = 0; i < m_databases.size(); ++i) {
        if (m_databases[i].name.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (first < 0) first = static_cast<int>(i);
        if (!wanted.isEmpty() && m_databases[i].syntax == wanted) return static_cast<int>(i);
    }
    // With no database of the wanted syntax, the first of that name takes the update.
    return first;
}

QString Catalogue::Heading(const Database& db, const QByteArray& record) {
    QByteArray leader;
    std::vector<MarcField> fields;
    if (!ParseIso2709(record, &leader, &fields)) return {};
    // Headings stand in the 2XX block in UNIMARC and in the 1XX block otherwise. A field of the
    // block without $a is passed over for the next.
    const char block = db.syntax == QLatin1String("unimarc") ? '2' : '1';
    for (const MarcField& f : fields) {
        if (!f.tag.startsWith(block)) continue;
        for (const QByteArray& part : f.data.split('\x1F'))
            if (part.startsWith('a')) return DecodeBytes(part.mid(1), db.charset).trimmed();
    }
    return {};
}

// Gives positions in the database's record list, each once however many values match. `dbIndex`
// must be valid, as find returns it when not negative.
std::set<int> Catalogue::match(int dbIndex, const SearchTerm& term) const {
    std::set<int> out;
    const Database& db = m_databases[static_cast<size_t>(dbIndex)];
    const int use = term.use == 0 ? static_cast<int>(UseAny) : term.use;
    const QString t = Normalise(term.text, use);
    for (size_t i = 0; i < db.records.size(); ++i) {
        const auto it = db.records[i].index.find(use);
        if (it == db.records[i].index.end()) continue;
        for (const QString& v : it->second) {
            // Without this a control number searched with no truncation would be looked for
            // anywhere, and "12" would find each number containing it.
            const int trunc = use == UseControlNumber && term.truncation == 0 ? 100 : term.truncation;
            if (Matches(v, t, trunc)) {
                out.insert(static_cast<int>(i));
                break;
            }
        }
    }
    return out;
}

std::vector<Catalogue::ScanEntry> Catalogue::scan(const std::vector<int>& dbs, int use, const QString& start,
                                                  int position, int count) const {
    std::map<QString, std::pair<QString, int>> terms;  // normalised -> (shown, records)
    for (int d : dbs) {
        for (const ServerRecord& r : m_databases[static_cast<size_t>(d)].records) {
            const auto idx = r.index.find(use);
            const auto shown = r.shown.find(use);
            if (idx == r.index.end() || shown == r.shown.end()) continue;
            // A record counts once for a term, even when the term stands in several of its fields.
            std::set<QString> seen;
            for (qsizetype i = 0; i < idx->second.size(); ++i) {
                const QString& n = idx->second[i];
                if (!seen.insert(n).second) continue;
                auto& e = terms[n];
                // The text shown is that of the first record with the term; later spellings only
                // add to the count.
                if (e.first.isEmpty()) e.first = shown->second.value(i);
                ++e.second;
            }
        }
    }
    // The map has sorted the terms by normalised form, which the search for the start below
    // depends on.
    std::vector<std::pair<QString, std::pair<QString, int>>> list(terms.begin(), terms.end());
    const QString s = Normalise(start, use);
    qsizetype at = 0;
    while (at < static_cast<qsizetype>(list.size()) && list[static_cast<size_t>(at)].first < s) ++at;
    // `position` says where in the answer the start term should stand, counted from 1: with the
    // term at 10 and position 3 the list begins at 8. Near the front fewer terms come before it.
    qsizetype first = std::max<qsizetype>(0, at - (position - 1));
    std::vector<ScanEntry> out;
    for (qsizetype i = first; i < static_cast<qsizetype>(list.size()) && static_cast<int>(out.size()) < count; ++i)
        out.push_back({list[static_cast<size_t>(i)].second.first, list[static_cast<size_t>(i)].second.second});
    return out;
}

namespace {

// The first $a and the first $b of the first 099 (the union catalogue's
// number and the operation code), decoded.
struct UnionIdentity {
    QString number;
    QString code;
};

// A part without its subfield stays empty, and HeldRecord takes an empty number as no record.
UnionIdentity IdentityOf(const Database& db, const std::vector<MarcField>& fields) {
    UnionIdentity id;
    for (const MarcField& f : fields) {
        if (f.tag != "099") continue;
        for (const auto& [code, raw] : Subfields(f.data)) {
            if (code == 'a' && id.number.isEmpty()) id.number = DecodeBytes(raw, db.charset).trimmed();
            if (code == 'b' && id.code.isEmpty()) id.code = DecodeBytes(raw, db.charset).trimmed();
        }
        break;
    }
    return id;
}

// The data of the first `code` subfield of the first `tag` field, decoded.
QString FirstSubfield(const Database& db, const std::vector<MarcField>& fields, const char* tag, char code) {
    for (const MarcField& f : fields) {
        if (f.tag != tag) continue;
        for (const auto& [c, raw] : Subfields(f.data))
            if (c == code) return DecodeBytes(raw, db.charset).trimmed();
        return {};
    }
    return {};
}

// Inserts `field` before the first field whose tag sorts after its own.
void InsertInTagOrder(std::vector<MarcField>* fields, MarcField field) {
    // Strictly greater, so a field lands after those with its own tag: a second 920 follows the
    // first. With no greater tag it goes to the end.
    auto at = std::find_if(fields->begin(), fields->end(), [&](const MarcField& f) { return f.tag > field.tag; });
    fields->insert(at, std::move(field));
}

// The fields of a record as the catalogue stores it under `number`: 001 the
// number and, in a bibliographic database, one 099 holding only $a the
// number (the operation code that came in $b is not kept); every other
// field as sent.
std::vector<MarcField> StoredFields(const Database& db, const QString& number, const std::vector<MarcField>& fields) {
    std::vector<MarcField> stored;
    stored.push_back({"001", EncodeText(number, db.charset)});
    const QByteArray identity = QByteArray("\x1F" "a") + EncodeText(number, db.charset);
    // Starting as true for an authority database keeps a 099 from being added at the end; one that
    // was sent passes through unchanged.
    bool has099 = db.authority;
    for (const MarcField& f : fields) {
        if (f.tag == "001") continue;
        if (f.tag == "099" && !db.authority) {
            const qsizetype firstSubfield = f.data.indexOf('\x1F');
            const QByteArray indicators = f.data.left(firstSubfield < 0 ? f.data.size() : firstSubfield);
            // The first 099 keeps its place and its indicators, padded or cut to two; further ones
            // are dropped.
            if (!has099) stored.push_back({"099", indicators.leftJustified(2, ' ', true) + identity});
            has099 = true;
            continue;
        }
        stored.push_back(f);
    }
    if (!has099) InsertInTagOrder(&stored, {"099", "  " + identity});
    return stored;
}

// The stored record of `number` in `db`, or null.
ServerRecord* HeldRecord(Database& db, const QString& number) {
    // Records without a 001 have an empty control number too and would otherwise match. The
    // pointer leads into db.records and is good only until a record is added there.
    if (number.isEmpty()) return nullptr;
    for (ServerRecord& r : db.records)
        if (r.controlNumber == number) return &r;
    return nullptr;
}

// Bytes and index change together, or searches would go on finding the old text.
void Replace(const Database& db, ServerRecord* target, const QByteArray& leader, const std::vector<MarcField>& fields) {
    target->bytes = BuildIso2709(leader, fields);
    Catalogue::IndexRecord(db, target);
}

Catalogue::UpdateResult Answer(Catalogue::UpdateResult::Kind kind, const ServerRecord& rec, const QString& message) {
    Catalogue::UpdateResult result;
    result.kind = kind;
    result.controlNumber = rec.controlNumber;
    result.record = rec.bytes;
    result.message = message;
    return result;
}

}  // namespace

// The order of the tests matters: first what 099 says about a held record, then duplicates, then
// the action, where 1 stores and 2 replaces. The lock is held throughout, so the number given out
// and the record stored under it belong together.
Catalogue::UpdateResult Catalogue::update(int dbIndex, int action, const QByteArray& record, const QString& mode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Database& db = m_databases[static_cast<size_t>(dbIndex)];
    UpdateResult result;
    if (mode == QLatin1String("failure")) {
        result.message = QStringLiteral("记录格式错误，上载失败");
        return result;
    }
    QByteArray leader;
    std::vector<MarcField> fields;
    if (!ParseIso2709(record, &leader, &fields)) {
        result.message = QStringLiteral("记录不是 ISO 2709 格式");
        return result;
    }
    ServerRecord incoming;
    incoming.bytes = record;
    // Indexing the upload like a stored record gives its control number and ISBNs in the form the
    // database's records have.
    IndexRecord(db, &incoming);

    // The record already in the database: same control number, else same ISBN.
    int existing = -1;
    for (size_t i = 0; i < db.records.size() && existing < 0; ++i) {
        const ServerRecord& r = db.records[i];
        if (!incoming.controlNumber.isEmpty() && r.controlNumber == incoming.controlNumber) existing = static_cast<int>(i);
    }
    int sameIsbn = -1;
    const QStringList isbns = incoming.index[UseIsbn];
    // ISBNs are compared normalised, so hyphens make no difference. The first record sharing one
    // is taken.
    for (size_t i = 0; i < db.records.size() && sameIsbn < 0 && !isbns.isEmpty(); ++i) {
        const auto it = db.records[i].index.find(UseIsbn);
        if (it == db.records[i].index.end()) continue;
        for (const QString& v : isbns)
            if (it->second.contains(v)) sameIsbn = static_cast<int>(i);
    }
    // A union record sent back: its 099 $a names a record of the catalogue,
    // its $b says what to do with it.
    const UnionIdentity identity = IdentityOf(db, fields);
    // In "duplicate" mode no held record is looked up, so the branches below cannot answer ahead
    // of the duplicate one.
    ServerRecord* held = mode == QLatin1String("duplicate") ? nullptr : HeldRecord(db, identity.number);
    if (held && identity.code == QLatin1String("u")) {  // update: the record replaces it
        Replace(db, held, leader, StoredFields(db, identity.number, fields));
        return Answer(UpdateResult::Replaced, *held, QStringLiteral("记录更新成功"));
    }
    if (held && identity.code == QLatin1String("m") && g_config.mergeRecords) {
        // merge: the record replaces the one of its number, under that number
        Replace(db, held, leader, StoredFields(db, identity.number, fields));
        return Answer(UpdateResult::Replaced, *held, QStringLiteral("记录合并成功"));
    }
    if (held && identity.code == QLatin1String("d")) {
        result.message = QStringLiteral("%1：删除记录请提交删除记录请求").arg(identity.number);
        return result;
    }
    // Codes "n" and "m" go on to the duplicate test and may be stored under a new number; "m" gets
    // here when merging is switched off.
    if (held && action == 1 && identity.code != QLatin1String("n") && identity.code != QLatin1String("m")) {
        // holdings: the library's holdings fields join the union record
        QByteArray heldLeader;
        std::vector<MarcField> heldFields;
        ParseIso2709(held->bytes, &heldLeader, &heldFields);
        // Only the 920 fields are taken from the upload. One already held with the same data is
        // skipped, so sending it twice adds nothing.
        for (const MarcField& f : fields) {
            if (f.tag != "920") continue;
            if (std::none_of(heldFields.begin(), heldFields.end(),
                             [&](const MarcField& h) { return h.tag == f.tag && h.data == f.data; }))
                InsertInTagOrder(&heldFields, f);
        }
        Replace(db, held, heldLeader, heldFields);
        return Answer(UpdateResult::Replaced, *held, QStringLiteral("馆藏上载成功"));
    }
    // Resubmitted after a duplicate answer with 997 ($a "u", $b the e-mail
    // address): stored under a new number for manual handling.
    const bool manual = g_config.manualHandling && std::any_of(fields.begin(), fields.end(),
                                                                [](const MarcField& f) { return f.tag == "997"; });
    // A 997 under manual handling gets past this test, or the resubmitted record would meet the
    // same answer again. In "auto" mode only storing with a known ISBN counts as a duplicate.
    const bool duplicate = !manual && (mode == QLatin1String("duplicate") ||
                                       (mode == QLatin1String("auto") && action == 1 && sameIsbn >= 0));
    if (duplicate) {
        // "duplicate" mode needs some record to name even without a shared ISBN: the first one, or
        // in an empty database a number made of the prefix filled up with zeros to 16.
        const int which = sameIsbn >= 0 ? sameIsbn : (db.records.empty() ? -1 : 0);
        result.kind = UpdateResult::Duplicate;
        result.controlNumber = which >= 0 ? db.records[static_cast<size_t>(which)].controlNumber
                                          : g_config.numberPrefix.leftJustified(16, QLatin1Char('0'));
        result.message = QStringLiteral("库中已有相同记录，请下载和维护库中的相同记录［%1］").arg(result.controlNumber);
        return result;
    }
    // Replacing goes by the control number in 001, and the bytes are kept as sent, without
    // StoredFields.
    if (action == 2) {
        if (existing < 0) {
            result.message = QStringLiteral("库中没有控制号为 %1 的记录，无法更新").arg(incoming.controlNumber);
            return result;
        }
        ServerRecord& target = db.records[static_cast<size_t>(existing)];
        target.bytes = record;
        IndexRecord(db, &target);
        return Answer(UpdateResult::Replaced, target, QStringLiteral("记录更新成功"));
    }
    if (action != 1) {
        result.message = QStringLiteral("不支持的操作 %1").arg(action);
        return result;
    }
    // New record: a new 16-character control number, the database's digit
    // after the prefix ("VSK 01…" Chinese, "VSK 02…" Western).
    QString prefix = g_config.numberPrefix;
    if (g_config.databaseDigits && db.digit > 0) prefix += QStringLiteral("0%1").arg(db.digit);
    // The number fills what the prefix leaves of 16: "VSK 01" leaves ten digits, so 7 gives "VSK
    // 010000000007". A longer prefix still gets at least one digit. The counter is shared by all
    // databases.
    const QString number =
        prefix + QStringLiteral("%1").arg(m_nextNumber++, static_cast<int>(qMax<qsizetype>(1, 16 - prefix.size())), 10, QLatin1Char('0'));
    ServerRecord rec;
    // StoredFields puts the new number in place of the 001 that was sent, so the index built next
    // finds the record under it.
    rec.bytes = BuildIso2709(leader, StoredFields(db, number, fields));
    IndexRecord(db, &rec);
    db.records.push_back(rec);
    if (!manual) return Answer(UpdateResult::Stored, rec, QStringLiteral("记录上载成功"));
    QString message = QStringLiteral("记录上载成功，已进入人工干预库");
    // Read from the fields as sent; a 997 without $b just leaves this sentence out of the message.
    const QString email = FirstSubfield(db, fields, "997", 'b');
    if (!email.isEmpty()) message += QStringLiteral("，处理结果将以Email通知%1").arg(email);
    return Answer(UpdateResult::Stored, rec, message);
}
