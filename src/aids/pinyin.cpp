/*
 * Turns the Chinese parts of a text into upper-case pinyin with the help of two tables, one for
 * words and one for single characters. TextToPinyin walks the text, copies what lies between the
 * runs and hands each run to LookupPinyin, which tries it as one word and then cuts it greedily
 * from the left. Rows come through two prepared statements and are kept in hashes for the life of
 * the object, so a character already looked up is not queried again. Pick settles the choice where
 * several readings exist.
 */
#include "aids/pinyin.h"

#include "aids/reference_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "records/charsets.h"
#include "records/code_pages.h"

#include <QByteArray>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {

// One flag per UTF-16 code unit: GBK writes it in two bytes.  Surrogates
// stay false: GBK holds no character outside the basic plane.
const std::vector<bool>& DoubleByteTable() {
    // Built once, on the first call, by encoding each candidate; afterwards a test is a plain
    // index by code unit.
    static const std::vector<bool> table = [] {
        std::vector<bool> t(0x10000, false);
        const CodePageCodec* gbk = CodePageCodec::ForCodePage(kSystemCodePage);
        // Without the codec no character counts as double-byte, so texts hold no runs and nothing
        // is looked up.
        if (!gbk) return t;
        QByteArray out;
        for (char32_t u = 0x80; u < 0x10000; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF) continue;
            const QChar c(static_cast<char16_t>(u));
            out.clear();
            if (gbk->encode(QStringView(&c, 1), out) < 0 && out.size() == 2) t[u] = true;
        }
        return t;
    }();
    return table;
}

// The text without the blanks at its start and end (tabs and other
// characters stay).
QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' ')) ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

const QString kNoRomanisation = QStringLiteral("#False#");

}  // namespace

bool IsDoubleByte(QChar c) { return DoubleByteTable()[c.unicode()]; }

// A negative StartPos is read as 0 here, whereas GetChineseFromWord answers it with an empty
// string.
int GetNextChinesePos(const QString& word, int StartPos) {
    const int n = static_cast<int>(word.size());
    for (int i = std::max(StartPos, 0); i < n; ++i)
        if (IsDoubleByte(word.at(i))) return i;
    return n;
}

QString GetChineseFromWord(const QString& word, int StartPos) {
    if (StartPos < 0 || StartPos >= word.size()) return {};
    int end = StartPos;
    while (end < word.size() && IsDoubleByte(word.at(end))) ++end;
    return word.mid(StartPos, end - StartPos);
}

QString PinyinLookup::DefaultPath() { return AppState().str_apppath + kPinyinDbFile; }

PinyinLookup::PinyinLookup(const QString& path) {
    m_db = Database::Open(path.isEmpty() ? DefaultPath() : path, true);
    // Checked before the statements are prepared, so that a missing table is reported by its name
    // and not as an SQL error.
    for (const QString& t : PinyinDatabaseTables())
        if (!m_db->TableExists(t))
            throw RuntimeError(ErrNo::TableNotFound, QStringLiteral("拼音库中没有表 %1").arg(t));
    const auto prepare = [this](const QString& sql) {
        auto q = std::make_unique<QSqlQuery>(m_db->Connection());
        q->setForwardOnly(true);
        if (!q->prepare(sql)) Database::ThrowSqlError(q->lastError(), sql);
        return q;
    };
    // Every word that begins with a character: from the character itself up
    // to (not including) the next code point.
    m_wordQuery = prepare(QStringLiteral("SELECT zw, py FROM word WHERE zw >= ? AND zw < ? ORDER BY zw, rowid"));
    // Order by rowid keeps the stored order of the readings, which matters because Pick takes the
    // first one when there is no chooser.
    m_cellQuery = prepare(QStringLiteral("SELECT py FROM cell WHERE zw = ? ORDER BY rowid"));
}

PinyinLookup::~PinyinLookup() {
    // The statements go before the connection.
    m_wordQuery.reset();
    m_cellQuery.reset();
}

// The reference points into m_words, and a later insert may move the entry, so use it before
// asking for another character.
const PinyinLookup::WordGroup& PinyinLookup::WordsStartingWith(QChar first) {
    auto it = m_words.find(first.unicode());
    // A character without words is stored as an empty group too, which spares a second query for
    // it.
    if (it != m_words.end()) return *it;
    WordGroup group;
    QSqlQuery& q = *m_wordQuery;
    q.bindValue(0, QString(first));
    q.bindValue(1, QString(QChar(static_cast<char16_t>(first.unicode() + 1))));
    if (!q.exec()) Database::ThrowSqlError(q.lastError(), q.lastQuery());
    while (q.next()) {
        const QString zw = q.value(0).toString();
        // One-character rows are left out: words are matched from two characters up, and single
        // characters are read from `cell`.
        if (zw.size() < 2) continue;
        group.readings[zw] << q.value(1).toString();
        group.longest = std::max(group.longest, zw.size());
    }
    q.finish();
    return *m_words.insert(first.unicode(), std::move(group));
}

QStringList PinyinLookup::WordReadings(const QString& word) {
    if (word.size() < 2) return {};
    return WordsStartingWith(word.at(0)).readings.value(word);
}

const QStringList& PinyinLookup::CellReadings(QChar c) {
    auto it = m_cells.find(c.unicode());
    if (it != m_cells.end()) return *it;
    QStringList readings;
    QSqlQuery& q = *m_cellQuery;
    q.bindValue(0, QString(c));
    if (!q.exec()) Database::ThrowSqlError(q.lastError(), q.lastQuery());
    while (q.next()) readings << q.value(0).toString();
    q.finish();
    return *m_cells.insert(c.unicode(), readings);
}

// `readings` must not be empty, since first() is taken without a test. Callers check this, and a
// word found in a group has at least one reading.
QString PinyinLookup::Pick(const QStringList& readings, const QString& run, const QString& item) {
    QString reading = readings.size() == 1 || !m_chooser ? readings.first()
                                                          : m_chooser->ChoosePinyin({m_caption, run, item, readings});
    return reading == kNoRomanisation ? item : reading;
}

QString PinyinLookup::LookupPinyin(const QString& run) {
    QString reading;
    if (run.size() >= 2) {
        const QStringList whole = WordReadings(run);
        if (!whole.isEmpty()) {
            reading = Pick(whole, run, run);
        } else {
            // The longest word at each position, else the character.
            for (qsizetype i = 0; i < run.size();) {
                // Fetched anew at each position, as the words depend on the character standing
                // there.
                const WordGroup& group = WordsStartingWith(run.at(i));
                qsizetype taken = 0;
                // With a longest word of 4 and 3 characters left, lengths 3 and 2 are tried; the
                // first hit sets `taken` and ends the loop.
                for (qsizetype len = std::min(group.longest, run.size() - i); len >= 2 && taken == 0; --len) {
                    // A key over the run's own characters: nothing is copied.
                    const auto hit = group.readings.constFind(QString::fromRawData(run.constData() + i, len));
                    if (hit == group.readings.cend()) continue;
                    // hit.key() is the hash's own string, while the search key merely borrows the
                    // buffer of `run`.
                    reading += QLatin1Char(' ') + Pick(*hit, run, hit.key());
                    taken = len;
                }
                if (taken == 0) {
                    const QString c = run.mid(i, 1);
                    const QStringList& cell = CellReadings(run.at(i));
                    reading += QLatin1Char(' ') + (cell.isEmpty() ? c : Pick(cell, run, c));
                    taken = 1;
                }
                // `taken` is at least 1 by now, so the loop always moves on.
                i += taken;
            }
        }
    } else if (run.size() == 1) {
        const QStringList& cell = CellReadings(run.at(0));
        reading = cell.isEmpty() ? run : Pick(cell, run, run);
    }
    // Each piece was added with a blank before it; the trim drops the leading one and a single
    // blank closes the run. An empty run gives just that blank.
    return (TrimBlanks(reading) + QLatin1Char(' ')).toUpper();
}

QString PinyinLookup::TextToPinyin(const QString& text) {
    QString result;
    result.reserve(text.size() * 4);
    int pos = 0;
    const int n = static_cast<int>(text.size());
    while (pos < n) {
        const int next = GetNextChinesePos(text, pos);
        result += QStringView(text).mid(pos, next - pos);
        pos = next;
        // Below n there is a double-byte character at pos, so the run has at least one character
        // and pos advances. With the reading "zhong", "a中b" becomes "A ZHONG B".
        if (pos < n) {
            const QString run = GetChineseFromWord(text, pos);
            result += QLatin1Char(' ') + LookupPinyin(run);
            pos += static_cast<int>(run.size());
        }
    }
    // Upper case also reaches the copied text, so Latin letters between the runs change as well.
    return result.toUpper();
}
