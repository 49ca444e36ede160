#pragma once
// Field access shared by the fixed-field and date checks: the first field
// with exactly a tag, its subfields, and a character at a 0-based position
// (a position past the end is empty and matches nothing).
#include <QChar>
#include <QString>

class colfield;
class field;

namespace validation_detail {

// The first field with exactly `tag`, or nullptr; `index` gets its 1-based
// position when found.
const field* FirstField(const colfield& record, const QString& tag, const QString& marcFormat,
                        int* index = nullptr);

// Data of the field's first subfield whatever its code; empty when none.
QString FirstSubfieldData(const field& f);

// Data of the field's first subfield with code `subid` ("|a"); empty when none.
QString FirstSubfieldData(const field& f, const QString& subid);

// The character at 0-based `pos`, or a null QChar past the end.
inline QChar CharAt(const QString& text, int pos) {
    return pos >= 0 && pos < text.size() ? text[pos] : QChar();
}

inline bool IsLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
inline bool IsLetterOrFill(QChar c) { return IsLetter(c) || c == u'|'; }
inline bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Appends `message` to entry `index - 1` of `findings` (see fixed_field_checks.h).
void AddFinding(QStringList& findings, int index, const QString& message);

}  // namespace validation_detail
