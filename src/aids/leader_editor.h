#pragma once
// The leader editor without its window (`form000`): the leader characters
// the record keeps (/05-09, /17, /18, and in a MARC 21 record /19), a list of
// codes for each position by MARC format, the one ticked entry of the
// position shown, and the value a chosen code changes.
#include <QString>
#include <QStringList>

class LeaderEditor {
public:
    // `value` (str_codedvalue) and `marc` (str_codedmarc: "usmarc",
    // "usmarc-rus", "cnmarc" or another format).  An empty value takes the
    // format's default; a shorter one is padded with blanks to seven
    // characters so that every position keeps its place.  What the value
    // holds past them (a MARC 21 record's /19) is kept as it is.
    LeaderEditor(const QString& value, const QString& marc);

    // The positions every format shows: /05-09, /17, /18.
    static constexpr int kPositions = 7;
    // The positions this format shows: a MARC 21 record ("usmarc", and
    // "usmarc-rus" for its Russian cataloguing) adds /19, the multipart
    // resource record level, as position 7.
    int Positions() const;
    const QString& value() const { return m_value; }
    const QString& marc() const { return m_marc; }
    // The character of position k (Text1(k)); a blank for a position the
    // value does not reach (a MARC 21 value of seven characters has /19
    // blank, as the record is written).
    QString Text(int k) const;
    // The captions of the options; /08 and /09 by format.
    QStringList Captions() const;
    // The code list of position k in this format ("code<=>meaning" entries).
    QStringList Entries(int k) const;
    static QStringList Entries(int k, const QString& marc);
    // The entry of position k whose code is the position's character, or -1.
    int TickedEntry(int k) const;
    // Writes the code of entry `entry` of position k into the value (a value
    // too short for k is first padded with blanks).
    void Choose(int k, int entry);
    // The code of an entry: its first character, "#" a blank.
    static QChar EntryCode(const QString& entry);

private:
    QString m_value;
    QString m_marc;
};
