#pragma once
// Pinyin for Chinese text from the pinyin database "VURIR.mdb" of the
// program folder (tables word and cell, reference_schema.h).
//
// A double-byte character is one that GBK (the codecs' code page 936) writes
// in two bytes: Chinese characters and full-width punctuation; a run is a
// maximal sequence of them.  Characters GBK cannot hold (a surrogate pair
// among them) are not double-byte and pass unchanged, never split.
//
// A run is read as one word of `word` when it is one; otherwise, from its
// start, each position takes the longest `word` entry beginning there, or
// else its character from `cell` (a character missing from `cell` stands for
// itself).  Where the data has several readings the chooser asks, the
// commonest first; a reading "#False#" stands for the piece itself.
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class Database;
class QSqlQuery;

// Whether GBK writes the character in two bytes.
bool IsDoubleByte(QChar c);

// From 0-based StartPos on, the position of the first double-byte
// character; the length of word when there is none.
int GetNextChinesePos(const QString& word, int StartPos);

// The run that begins at StartPos; "" when the character there is not
// double-byte or StartPos is outside the text.
QString GetChineseFromWord(const QString& word, int StartPos);

// One question of the chooser `frmpyts`.
struct PinyinQuestion {
    QString caption;       // where the text comes from: the field's tag and the subfield code ("200|a")
    QString text;          // the run being romanised
    QString item;          // the word or character in question
    QStringList readings;  // its readings in stored order; the first is preselected
};

// Picks one reading.
class PinyinChooser {
public:
    virtual ~PinyinChooser() = default;
    virtual QString ChoosePinyin(const PinyinQuestion& question) = 0;
};

// The pinyin database opened read-only for one command; what it read is kept
// for the rest of the command.
class PinyinLookup {
public:
    static QString DefaultPath();
    // Opens `path` (by default the program folder's VURIR.mdb).  A missing or
    // unreadable file, or one without the two tables, throws RuntimeError.
    explicit PinyinLookup(const QString& path = {});
    ~PinyinLookup();
    PinyinLookup(const PinyinLookup&) = delete;
    PinyinLookup& operator=(const PinyinLookup&) = delete;

    // The chooser asked where the data has several readings; none: the
    // first reading is taken.
    void SetChooser(PinyinChooser* chooser) { m_chooser = chooser; }
    // The caption of the questions that follow ("200|a").
    void SetCaption(const QString& caption) { m_caption = caption; }

    // The text with every run replaced by a blank, its reading in upper case
    // and a blank; everything else stays where it was.
    QString TextToPinyin(const QString& text);
    // The reading of one run in upper case followed by one blank.
    QString LookupPinyin(const QString& run);

private:
    struct WordGroup {
        QHash<QString, QStringList> readings;  // word -> readings in stored order
        qsizetype longest = 0;                 // characters of the longest word
    };
    const WordGroup& WordsStartingWith(QChar first);
    const QStringList& CellReadings(QChar c);
    QStringList WordReadings(const QString& word);
    // The reading of `item` among `readings`: the only one, or the chooser's.
    QString Pick(const QStringList& readings, const QString& run, const QString& item);

    std::shared_ptr<Database> m_db;
    // The two lookups, prepared once for the command.
    std::unique_ptr<QSqlQuery> m_wordQuery;
    std::unique_ptr<QSqlQuery> m_cellQuery;
    PinyinChooser* m_chooser = nullptr;
    QString m_caption;
    QHash<char16_t, WordGroup> m_words;
    QHash<char16_t, QStringList> m_cells;
};
