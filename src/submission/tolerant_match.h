#pragma once
// Tolerant matching of a searched word against a value of a record, for the
// duplicate-search check: letter case, equivalent characters and the signs
// "$", "?" and "/" do not count.  Two lookups give the equivalences, both
// read from the settings (application "d3950urodir"), which the system never
// writes:
//
// - grouped equivalences (ReplaceSpecialChar): section "SpecialRep\Member"
//   lists the groups, each value's name a group and its data the high byte
//   of the UTF-16 code unit of the group's characters; section
//   "SpecialRep\<group>" holds "CharList" (the characters as UTF-16LE byte
//   pairs in decimal, low byte first, ascending low bytes) and "RepList"
//   (each character's replacement, separated by "|");
// - flat equivalences (ReplaceEquivalentChar): section "SpecialRep",
//   "CharList" and "RepList", two comma lists of single characters.
//
// A duplicate check reads the tables once into a SpecialRepTables snapshot
// and hands it to every matcher; the overloads without a snapshot read the
// settings store on every lookup.  A malformed table raises RuntimeError 13
// (a member value or list item that is not a number, a missing
// "SpecialRep\Member" section) or 9 (a CharList too short for its range
// test, a RepList longer than its group, a flat RepList shorter than its
// CharList) from the lookup that consults it, through the matcher, to the
// caller.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SpecialRepTables {
public:
    // The tables as the settings store holds them now.  Never throws: what
    // is malformed raises when a lookup consults it, as a lookup on the
    // store would.
    static SpecialRepTables Read();

    // The grouped replacement of the first character of `text`, in lower
    // case, or `text` unchanged when no group gives one (empty text too).
    QString ReplaceSpecialChar(const QString& text) const;
    // The flat equivalent of `text` (one character), in lower case, or
    // `text` unchanged.
    QString ReplaceEquivalentChar(const QString& text) const;

    // The same two lookups for one UTF-16 code unit, and the unit's folded
    // form as MatchWordContained compares it appended to `out`; each worked
    // out once per snapshot.
    QString SpecialOf(QChar c) const;
    QString EquivalentOf(QChar c) const;
    void AppendFolded(QChar c, QString& out) const;

    // One group of "SpecialRep\Member", as read.  Public for the lookup on
    // the store, which reads one group at a time.
    struct Group {
        QString member;                         // the member value (the group's high byte as text)
        QStringList charList;                   // CharList split at ","
        QStringList repList;                    // RepList split at "|"
    };

private:
    bool m_hasMembers = false;                  // "SpecialRep\Member" exists and lists a group
    QList<Group> m_groups;                      // in the order the settings store lists them
    QStringList m_flatChars;                    // flat CharList split at ","
    QStringList m_flatReps;                     // flat RepList split at ","
    QString LookUpSpecial(const QString& text) const;
    QString LookUpEquivalent(const QString& text) const;
    // Answers already worked out, by UTF-16 code unit (a snapshot never
    // changes, so a lookup answers the same every time).
    mutable QHash<char16_t, QString> m_specialSeen;
    mutable QHash<char16_t, QString> m_equivalentSeen;
    mutable QHash<char16_t, QString> m_foldedSeen;
};

// The two lookups on the settings store, read afresh on every call.
QString ReplaceSpecialChar(const QString& text);
QString ReplaceEquivalentChar(const QString& text);

// `value`, read character by character, covers the whole of `word`.
bool MatchWordWhole(const SpecialRepTables& tables, const QString& word, const QString& value);
// A leading part of `value` covers the whole of `word`.
bool MatchWordPrefix(const SpecialRepTables& tables, const QString& word, const QString& value);
// The folded form of `word` occurs in the folded form of `value`.
bool MatchWordContained(const SpecialRepTables& tables, const QString& word, const QString& value);
// The folded form of a text, as MatchWordContained compares it (a checker
// that compares one text with many folds it once).
QString FoldForContainment(const SpecialRepTables& tables, const QString& text);

// The same on the settings store, every lookup reading it again.
bool MatchWordWhole(const QString& word, const QString& value);
bool MatchWordPrefix(const QString& word, const QString& value);
bool MatchWordContained(const QString& word, const QString& value);

// The display name of a union-catalogue language database: "中文库" (0),
// "西文库" (1), "日文库" (2), "俄文库" (3), "" for any other number.
QString GetDatabaseTitle(int language);
