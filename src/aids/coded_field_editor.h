#pragma once
// The coded-field position editor without its window (`formedit`): one
// fixed-length coded value (the USMARC 008, the CNMARC 100 $a or a coded
// subfield of the CNMARC fields 105-192) split into position groups with
// their captions, the value list of each group from the reference database
// (`specialfield`), the characters a group takes, and the whole value
// (`mskall`), which every change of a group writes at once.
//
// A group's box always shows the value's characters at the group's
// positions, so box and whole value agree by construction.  Typing after a
// box's last position is refused; the whole value is changed only through
// the groups (it is read-only in the dialog).
#include "aids/coded_positions.h"
#include "aids/reference_store.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What a caller hands the editor.  A caller that names no format gets
// "usmarc": the format never carries over from another caller.
struct CodedFieldRequest {
    QString code;                           // str_codedtag: "008", "100a", "115b" ...
    QString value;                          // str_codedvalue
    int type = 0;                           // n_codedtype: the material type, for "008"
    QString marc = QStringLiteral("usmarc");  // str_codedmarc, read for "008" only
};

// The first `specialfield` row of (field key, position key), or nullopt.
using PositionValueLookup = std::function<std::optional<PositionValues>(const QString& field, const QString& position)>;

// A lookup over a reference store the caller keeps open.
PositionValueLookup LookupIn(ReferenceStore& store);

class CodedFieldEditor {
public:
    // Loads the request: its table row, today's date for an empty 008 or
    // 100a, a shorter non-empty value padded with blanks, the groups.  A code
    // the table does not know gives an editor without groups (isKnown false).
    CodedFieldEditor(const CodedFieldRequest& request, PositionValueLookup lookup, QDate today);

    bool isKnown() const { return m_known; }
    const QString& code() const { return m_code; }       // str_fieldcode
    int typeDigit() const { return m_typeDigit; }        // n_typedigit
    const QString& marcFormat() const { return m_marc; }  // str_marcformat
    int valueLength() const { return m_length; }         // n_valuelength
    int lastGroup() const { return m_groups.size() - 1; }  // n_lastgroup
    const QString& value() const { return m_value; }     // mskall's text
    QString listKey() const { return CodedListKey(m_code, m_typeDigit); }

    const QList<CodedGroupInfo>& groups() const { return m_groups; }
    // The text of group g's box: the value's characters at its positions.
    QString GroupText(int g) const;
    // The absolute position (from 0) of offset k of group g.
    int Position(int g, int k) const { return m_groups.value(g).first + k; }

    // ---- The value list of a group.
    struct ValueList {
        bool found = false;   // a specialfield row exists ("没找到记录" otherwise)
        QStringList entries;  // what List1 shows
    };
    // Reads group g's list and, when a row exists, makes g the current group.
    ValueList ListOf(int g);

    // ---- Typing and moving.
    int currentGroup() const { return m_curGroup; }     // n_curgroup
    int caretPos() const { return m_caretPos; }         // n_caretpos (from 1; 0 before any move)
    // The caret moved to offset k (from 0) of group g's box.
    void MoveCaret(int g, int k);
    // Whether `ch` may be typed at offset k of group g: the accepted keys,
    // the group's scope as a character class, and a list of codes of the
    // scope's first item's length.
    bool Accepts(int g, int k, QChar ch);
    // The result of a key typed into a box.
    struct Typed {
        bool accepted = false;
        int caret = 0;       // the box's caret offset afterwards
        int focusGroup = -1; // the group whose box takes the focus next, -1 none
    };
    Typed Type(int g, int k, QChar ch);
    // Tab and Down: the next group's box; Up: the previous one (wrapping, and
    // for "008" and "100a" skipping the date entered on file).
    int NextGroup(int g) const;
    int PreviousGroup(int g) const;

    // ---- Choosing from the list of the current group: the entry's code
    // ("#" a blank) goes into the box at n_caretpos.  Answers the caret
    // offset the box gets back, -1 when nothing was written.
    int Choose(const QString& entry);
    // The code of a list entry: its text before the first blank, "#" read as
    // a blank ("##" two, a final "#" one).
    static QString EntryCode(const QString& entry);

    // The result of OK: the whole value.
    QString Result() const { return m_value; }

private:
    std::optional<PositionValues> Row(int g) const;
    // Writes `text` over group g's positions (blanks fill any gap before it;
    // nothing beyond the value's length is kept).
    void SetGroupText(int g, const QString& text);
    int FirstVisible(int from, int step) const;

    PositionValueLookup m_lookup;
    bool m_known = false;
    QString m_code;
    int m_typeDigit = 0;
    QString m_marc;
    int m_length = 0;
    QString m_value;
    QList<CodedGroupInfo> m_groups;
    int m_curGroup = 0;
    int m_caretPos = 0;
};
