#pragma once
// Which coded-field editor the editing command (Ctrl+E, 修改, 编辑(&E))
// opens for the current row of the bibliographic editor, what it hands over,
// and the entry date it stamps into the value before the editor opens in a
// window begun for original cataloguing.
#include <QDate>
#include <QString>

// The current row as the command sees it.
struct CodedRowInfo {
    int rowKind = 0;     // n_rowkind: 1 root, 2 field row, 3 subfield row
    QString marc;        // Ms_marcstring
    QString tag;         // the node's Tag: the field tag, or the code with its bar ("|a")
    QString parentTag;   // the Tag of the field node of a subfield row
    int language = 0;    // n_language (3 Russian)
};

struct CodedRoute {
    enum Kind { None, Positions, Leader };
    enum Source {
        CurrentRow,  // the current row's content
        NextRow,     // the content of the row below the field row (its first subfield)
    };
    // Which write-back applies: the 008 or the leader as a whole field, the
    // CNMARC field whose only subfield becomes $a, or one coded subfield.
    enum WriteBack { WholeField, FieldAsSubfieldA, Subfield };
    Kind kind = None;
    QString code;   // str_codedtag ("008", "100a", "115b"); empty for the leader
    QString marc;   // str_codedmarc for the 008 and the leader: "usmarc-rus" for a Russian USMARC record
    Source source = CurrentRow;
    WriteBack writeBack = WholeField;
};

// Routing cases 1-7: the 008 of a USMARC record, the coded CNMARC fields
// (as a whole or by coded subfield), the leader of any format; anything else
// opens nothing.
CodedRoute RouteCodedEdit(const CodedRowInfo& row);

// The entry date stamped before the editor opens, in a window whose record
// was begun for original cataloguing: the 008 of 40 or more characters gets
// today's "YYMMDD" at 00-05 (a shorter one is left as it is); the CNMARC
// 100 $a gets "YYYYMMDD" at 0-7 (8 characters or fewer become the date
// alone; an empty value stays empty).  Any other code is left as it is.
QString StampCodedValue(const QString& code, const QString& value, QDate today);
