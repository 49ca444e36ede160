// Pinyin of texts over the seeded pinyin database and over small databases
// made here for the data's special cases.
#include "aids/pinyin.h"
#include "aids/reference_schema.h"
#include "aids_fixture.h"
#include "platform/database.h"
#include "platform/runtime_error.h"
#include "test_env.h"

#include <QFile>
#include <QTextStream>

#include <iostream>

namespace {

// Answers every question with a scripted reading and records the questions.
class ScriptedChooser : public PinyinChooser {
public:
    QStringList answers;
    QList<PinyinQuestion> asked;
    QString ChoosePinyin(const PinyinQuestion& q) override {
        asked << q;
        return answers.isEmpty() ? q.readings.first() : answers.takeFirst();
    }
};

// A pinyin database of the given rows (table, zw, py) at `path`.
void MakePinyinDb(const QString& path, const QList<QStringList>& rows) {
    auto db = Database::Create(path);
    CreatePinyinDatabaseSchema(*db);
    for (const QStringList& r : rows)
        db->Execute(QStringLiteral("INSERT INTO %1 (zw, py) VALUES (?, ?)").arg(r[0]), {r[1], r[2]});
    db->Close();
}

TEST(PinyinRuns, DoubleByteIsTwoBytesInGbk) {
    struct Case {
        QString text;
        int start;
        int next;
        QString run;
    } cases[] = {
        {"ab中国c", 0, 2, "中国"},
        {"ab中国c", 3, 3, "国"},
        {"ab中国c", 4, 5, ""},
        {"2008年北京", 0, 4, "年北京"},
        {"《红楼梦》，x", 0, 0, "《红楼梦》，"},  // full-width punctuation is double-byte
        {"", 0, 0, ""},
        // U+20000 (a surrogate pair) is not in GBK: passed over whole.
        {QString::fromUtf8("a\xF0\xA0\x80\x80中"), 0, 3, "中"},
        {QString::fromUtf8("\xF0\xA0\x80\x80"), 0, 2, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetNextChinesePos(c.text, c.start), c.next) << c.text.toStdString() << " " << c.start;
        EXPECT_EQ(GetChineseFromWord(c.text, c.next), c.run) << c.text.toStdString();
    }
    EXPECT_TRUE(IsDoubleByte(QChar(0x4E2D)));   // 中
    EXPECT_TRUE(IsDoubleByte(QChar(0xFF0C)));   // ，
    EXPECT_FALSE(IsDoubleByte(QChar('a')));
    EXPECT_FALSE(IsDoubleByte(QChar(0xD840)));  // a high surrogate
    EXPECT_FALSE(IsDoubleByte(QChar(0x0E01)));  // Thai: GBK cannot hold it
    EXPECT_EQ(GetChineseFromWord("中", 5), "");
    EXPECT_EQ(GetChineseFromWord("中", -1), "");
}

class SeededPinyin : public AidsFixture {};

TEST_F(SeededPinyin, TextsReadWithTheLongestWordAtEachPosition) {
    PinyinLookup py;
    struct Case {
        QString text;
        QString pinyin;
    } cases[] = {
        // One space before and after every reading; everything else stays.
        {"中国 北京", " ZHONG GUO   BEI JING "},
        {"2008年北京", "2008 NIAN BEI JING "},
        // Not one word: 重庆, 银行 and 年鉴 each are.
        {"重庆银行年鉴", " CHONG QING YIN HANG NIAN JIAN "},
        {"Abc-12", "ABC-12"},
        {"", ""},
        // A character the data lacks stands for itself, a surrogate pair passes whole.
        {QString::fromUtf8("张\xF0\xA0\x80\x80三"), QString::fromUtf8(" ZHANG \xF0\xA0\x80\x80 SAN ")},
        {"绿色", " LÜ SE "},
    };
    for (const Case& c : cases) EXPECT_EQ(py.TextToPinyin(c.text), c.pinyin) << c.text.toStdString();
    EXPECT_EQ(py.LookupPinyin("北京"), "BEI JING ");
    EXPECT_EQ(py.LookupPinyin("，"), "， ");
}

TEST_F(SeededPinyin, ChooserAsksOnlyWhereTheDataCannotDecide) {
    ScriptedChooser chooser;
    chooser.answers << "chong";
    PinyinLookup py;
    py.SetChooser(&chooser);
    py.SetCaption("200|a");
    // 重 alone has two common readings; 长征 is a word.
    EXPECT_EQ(py.TextToPinyin("重走长征路").toLower().trimmed(), "chong zou chang zheng lu");
    ASSERT_EQ(chooser.asked.size(), 1);
    EXPECT_EQ(chooser.asked[0].caption, "200|a");
    EXPECT_EQ(chooser.asked[0].text, "重走长征路");
    EXPECT_EQ(chooser.asked[0].item, "重");
    EXPECT_EQ(chooser.asked[0].readings, (QStringList{"zhong", "chong"}));
    chooser.asked.clear();
    EXPECT_EQ(py.TextToPinyin("重庆银行").toLower().trimmed(), "chong qing yin hang");
    EXPECT_TRUE(chooser.asked.isEmpty());
}

TEST(PinyinData, SpecialReadingsAndAskingOnce) {
    const QString path = TestTempDir() + "/VURIR.mdb";
    MakePinyinDb(path, {{"word", "甲乙", "#False#"},
                        {"word", "丙丁", "bing ding"},
                        {"word", "丙丁", "bing zheng"},
                        {"cell", "甲", "jia"},
                        {"cell", "戊", "#False#"},
                        {"cell", "己", "ji"}});
    ScriptedChooser chooser;
    chooser.answers << "bing zheng";
    PinyinLookup py(path);
    py.SetChooser(&chooser);
    EXPECT_EQ(py.LookupPinyin("甲乙"), "甲乙 ");            // "#False#": the run itself
    EXPECT_EQ(py.LookupPinyin("丙丁"), "BING ZHENG ");      // two rows: asked once
    ASSERT_EQ(chooser.asked.size(), 1);
    EXPECT_EQ(chooser.asked[0].readings, (QStringList{"bing ding", "bing zheng"}));
    EXPECT_EQ(py.LookupPinyin("己戊庚"), "JI 戊 庚 ");        // no row, or "#False#": the character
    EXPECT_EQ(py.LookupPinyin("甲乙己"), "甲乙 JI ");         // a "#False#" word inside a run
}

TEST(PinyinData, MissingOrBrokenDatabaseFails) {
    try {
        PinyinLookup py(TestTempDir() + "/none/VURIR.mdb");
        FAIL() << "opened a missing database";
    } catch (const RuntimeError& e) {
        EXPECT_TRUE(e.number() == ErrNo::DbFileNotFound || e.number() == ErrNo::DbPathNotValid) << e.number();
    }
    const QString empty = TestTempDir() + "/empty.mdb";
    Database::Create(empty)->Close();
    EXPECT_THROW(PinyinLookup{empty}, RuntimeError);
}

// The rows (kind, text, reading) of a hand-read file of tests/data/pinyin.
QList<QStringList> HandRead(const QString& file) {
    QList<QStringList> rows;
    QFile f(TestDataDir() + "/pinyin/" + file);
    if (!f.open(QIODevice::ReadOnly)) return rows;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith('#') || line.isEmpty()) continue;
        rows << line.split('\t');
    }
    return rows;
}

// Counts the questions and takes the first reading, as the chooser's
// preselection does when the cataloguer just presses Enter.
class CountingChooser : public PinyinChooser {
public:
    int asked = 0;
    QString ChoosePinyin(const PinyinQuestion& q) override {
        ++asked;
        return q.readings.first();
    }
};

// The hand-read titles: the first reading at every question.
TEST_F(SeededPinyin, HandReadTitles) {
    const QList<QStringList> rows = HandRead("titles.tsv");
    CountingChooser chooser;
    PinyinLookup py;
    py.SetChooser(&chooser);
    QHash<QString, int> total, right, asked;
    for (const QStringList& cells : rows) {
        ASSERT_EQ(cells.size(), 3) << cells.join('\t').toStdString();
        const int before = chooser.asked;
        const QString got = py.TextToPinyin(cells[1]).toLower().simplified();
        ++total[cells[0]];
        asked[cells[0]] += chooser.asked - before;
        if (got == cells[2]) ++right[cells[0]];
        else std::cerr << "not as read by hand: " << cells[1].toStdString() << " -> " << got.toStdString() << "\n";
    }
    ASSERT_GE(total["ordinary"] + total["polyphone"], 160);
    for (const char* kind : {"ordinary", "polyphone"})
        std::cerr << kind << ": " << right[kind] << " of " << total[kind] << " right with the first reading, "
                  << asked[kind] << " questions\n";
    EXPECT_GE(right["ordinary"] * 100, total["ordinary"] * 95);
    EXPECT_GE(right["polyphone"] * 100, total["polyphone"] * 90);
}

// Answers each question with the reading of the hand-read text at the
// question's place, when it offers that reading; the first otherwise.
class HandReadingChooser : public PinyinChooser {
public:
    QStringList syllables;  // the hand reading of the text, one per character
    int asked = 0;
    QString ChoosePinyin(const PinyinQuestion& q) override {
        ++asked;
        const qsizetype at = q.text.indexOf(q.item);
        const QString wanted = syllables.mid(at, q.item.size()).join(' ');
        return q.readings.contains(wanted) ? wanted : q.readings.first();
    }
};

// Surnames and place names whose character is commonly read otherwise: a
// place name is read right as a word; a surname is right either at once or
// among the readings the chooser offers.
TEST_F(SeededPinyin, SurnamesAreOfferedAndPlacesReadRight) {
    const QList<QStringList> rows = HandRead("names.tsv");
    HandReadingChooser chooser;
    PinyinLookup py;
    py.SetChooser(&chooser);
    QHash<QString, int> total, first, offered, asked;
    for (const QStringList& cells : rows) {
        ASSERT_EQ(cells.size(), 3) << cells.join('\t').toStdString();
        ++total[cells[0]];
        PinyinLookup plain;
        if (plain.TextToPinyin(cells[1]).toLower().simplified() == cells[2]) ++first[cells[0]];
        chooser.syllables = cells[2].split(' ');
        const int before = chooser.asked;
        const QString got = py.TextToPinyin(cells[1]).toLower().simplified();
        asked[cells[0]] += chooser.asked - before;
        if (got == cells[2]) ++offered[cells[0]];
        else std::cerr << "neither read nor offered: " << cells[1].toStdString() << " -> " << got.toStdString() << "\n";
        if (cells[0] == "place")
            EXPECT_EQ(chooser.asked, before) << "a question on the place " << cells[1].toStdString();
    }
    for (const char* kind : {"name", "place"})
        std::cerr << kind << ": " << first[kind] << " of " << total[kind] << " right with the first reading, "
                  << offered[kind] << " right or offered, " << asked[kind] << " questions\n";
    ASSERT_EQ(total["name"], 18);
    EXPECT_EQ(offered["name"], total["name"]);
    EXPECT_EQ(first["place"], total["place"]);
}

}  // namespace
